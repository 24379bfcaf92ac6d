#include "lexorine/kcj_matching.h"

#include <cstring>

#include "lexorine/chinese_rules.h"

const uint16_t alpha_symbol_punctuation[6] = {0x002C, 0x002E, 0x003A, 0xFF0C, 0xFF0E, 0xFF1A};

namespace {

constexpr uint16_t kLF = 0x000A, kCR = 0x000D;

uint32_t languageBit(int32_t code) {
  switch (code) {
    case DBT_LANG_KOREAN: return DICT_CLASS_KOREAN;
    case DBT_LANG_JAPANESE: return DICT_CLASS_JAPANESE;
    case DBT_LANG_SIMPLIFIED_CHINESE:
    case DBT_LANG_TRADITIONAL_CHINESE: return DICT_CLASS_CHINESE;
    default: return 0;
  }
}

bool isAsp(uint16_t u) { return InWordsArray(alpha_symbol_punctuation, 6, u) != 0; }

bool isHigh(uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The document scan shared by the three languages.
termNode *scanParagraph(DBTParseContext *ctx, uint16_t *units, int32_t count) {
  ctx->first = ctx->last = nullptr;
  if (!units || count <= 0) return nullptr;
  const uint32_t langBit = languageBit(ctx->languageCode);
  const uint32_t wordBits = langBit | DICT_CLASS_ALNUM | DICT_CLASS_SYMBOL;
  const bool joinLines = ctx->languageCode != DBT_LANG_KOREAN && !ctx->traceFile;

  int32_t runStart = 0, runLen = 0, runBase = 0, chars = 0;
  auto flush = [&]() {
    if (runLen > 0) DoMatch(ctx, units + runStart, runLen, runBase);
    runLen = 0;
  };

  int32_t i = 0;
  while (i < count) {
    const uint16_t u = units[i];
    if (dbtClass(ctx, u) & wordBits) {
      if (runLen == 0) {
        runStart = i;
        runBase = chars;
      }
      // The run is kept contiguous: a dropped line break moves the units
      // after it down.
      units[runStart + runLen++] = u;
      ++chars;
      ++i;
      if (runLen == DBT_MAX_RUN) flush();
      continue;
    }
    if (isHigh(u)) {
      flush();
      if (i + 1 < count && isLow(units[i + 1])) {
        const uint32_t cp = ((uint32_t{u} & 0x3FF) << 10) + (units[i + 1] & 0x3FF) + 0x10000;
        if ((cp >= 0x20000 && cp <= 0x2A6DF) || (cp >= 0x2F800 && cp <= 0x2FA1D))
          pushTerm(ctx, units + i, 2, chars);
        i += 2;
      } else {
        ++i;
      }
      ++chars;
      continue;
    }
    if (joinLines && (u == kLF || u == kCR)) {
      int32_t breaks = 0, j = i;
      while (j < count && (units[j] == kLF || units[j] == kCR)) {
        j += (units[j] == kCR && j + 1 < count && units[j + 1] == kLF) ? 2 : 1;
        ++breaks;
        ++chars;
      }
      if (j >= count) break;  // the pending run is processed below
      if (breaks == 1 && runLen > 0 && (dbtClass(ctx, units[runStart + runLen - 1]) & langBit) &&
          (dbtClass(ctx, units[j]) & langBit)) {
        --chars;  // the break joins the two lines
        i = j;
        continue;
      }
      flush();
      i = j;
      continue;
    }
    flush();
    ++chars;
    ++i;
  }
  flush();
  return ctx->first;
}

void resetSegments(DBTParseContext *ctx, int32_t n) {
  for (int32_t i = 0; i <= n; ++i) ctx->segments[i] = {i + 1, 1};
}

void emitSegments(DBTParseContext *ctx, const uint16_t *run, int32_t n, int32_t base) {
  for (int32_t i = 0; i < n;) {
    int32_t end = ctx->segments[i].end;
    if (end <= i || end > n) end = i + 1;
    if (ctx->segments[i].keep) pushTerm(ctx, run + i, end - i, base + i);
    i = end;
  }
}

}  // namespace

uint32_t dbtClass(const DBTParseContext *ctx, uint16_t unit) {
  return dictClassEntry(ctx->dictionary, unit) & ~DICT_POSITION_MASK;
}

termNode *ParseParagraph_kr(DBTParseContext *ctx, uint16_t *units, int32_t count) {
  return scanParagraph(ctx, units, count);
}
termNode *ParseParagraph_cn(DBTParseContext *ctx, uint16_t *units, int32_t count) {
  return scanParagraph(ctx, units, count);
}
termNode *ParseParagraph_jp(DBTParseContext *ctx, uint16_t *units, int32_t count) {
  return scanParagraph(ctx, units, count);
}

void DoMatch(DBTParseContext *ctx, const uint16_t *run, int32_t n, int32_t base) {
  switch (ctx->languageCode) {
    case DBT_LANG_KOREAN: DoMatch_kr(ctx, run, n, base); break;
    case DBT_LANG_JAPANESE: DoMatch_jp(ctx, run, n, base); break;
    case DBT_LANG_SIMPLIFIED_CHINESE:
    case DBT_LANG_TRADITIONAL_CHINESE: DoMatch_cn(ctx, run, n, base); break;
    default: break;
  }
}

void DoMatch_kr(DBTParseContext *ctx, const uint16_t *run, int32_t n, int32_t base) {
  if (n <= 0 || n > DBT_MAX_RUN) return;
  resetSegments(ctx, n);
  CheckSpecialRule_kr(ctx, run, n);
  emitSegments(ctx, run, n, base);
}

void DoMatch_cn(DBTParseContext *ctx, const uint16_t *run, int32_t n, int32_t base) {
  if (n <= 0 || n > DBT_MAX_RUN) return;
  resetSegments(ctx, n);
  MatchFromDict(ctx, run, n);
  CheckSpecialRule_cn(ctx, run, n);
  emitSegments(ctx, run, n, base);
}

void DoMatch_jp(DBTParseContext *ctx, const uint16_t *run, int32_t n, int32_t base) {
  if (n <= 0 || n > DBT_MAX_RUN) return;
  resetSegments(ctx, n);
  MatchFromDict(ctx, run, n);
  CheckSpecialRule_jp(ctx, run, n);
  emitSegments(ctx, run, n, base);
}

int32_t MatchFromDict(DBTParseContext *ctx, const uint16_t *run, int32_t n) {
  return MatchTerms_RMM(ctx, run, n);
}

int32_t LongestMatchEndingAt(const DictInfo *dict, const uint16_t *run, int32_t a) {
  const uint32_t e = dictSectionBPosition(dict, run[a]);
  if (e == 0) return 1;
  const unsigned char *area = dict->nodesB;
  const int32_t areaSize = dictNodeAreaSize(dict, 1);
  const int32_t withValues = dict->tableA ? 1 : 0;
  int32_t best = 1, consumed = 1;
  int64_t pos = int64_t{e} - 1;
  DictNodeView v;
  // Child records always lie after their parent, so the walk ends; every
  // record is checked against the area before it is read.
  while (pos < areaSize && dictReadNode(area, areaSize, static_cast<int32_t>(pos), withValues, &v)) {
    if (v.flags & DICT_NODE_TERM) best = consumed;
    if (a - consumed < 0) break;
    const uint16_t key = run[a - consumed];
    int32_t low = 0, high = v.count - 1, found = -1;
    while (low <= high) {
      const int32_t mid = (low + high) / 2;
      uint16_t k;
      std::memcpy(&k, v.keys + 2 * mid, 2);
      if (k == key) {
        found = mid;
        break;
      }
      if (k < key) low = mid + 1; else high = mid - 1;
    }
    if (found < 0) break;
    uint32_t off;
    if (v.offsetWidth == 4) {
      std::memcpy(&off, v.offsets + 4 * found, 4);
    } else {
      uint16_t o;
      std::memcpy(&o, v.offsets + 2 * found, 2);
      off = o;
    }
    ++consumed;
    if (off == 0) {
      best = consumed;
      break;
    }
    pos = int64_t{v.end} + off - 1;
  }
  return best;
}

int32_t MatchTerms_RMM(DBTParseContext *ctx, const uint16_t *run, int32_t n) {
  const DictInfo *dict = ctx->dictionary;
  int32_t a = n - 1;
  while (a >= 0) {
    const int32_t len = dict ? LongestMatchEndingAt(dict, run, a) : 1;
    if (len >= 2) {
      ctx->segments[a - len + 1].end = a + 1;
      a -= len;
    } else {
      a -= 1;
    }
  }
  return 0;
}

int32_t CheckRule_EngString(DBTParseContext *ctx, const uint16_t *run, int32_t n, int32_t *p,
                            int32_t *count) {
  const int32_t s = *p;
  if (s >= n || !dbtSingle(ctx, s)) return 0;
  const uint32_t c0 = dbtClass(ctx, run[s]);
  if (!(c0 & (DICT_CLASS_ALNUM | DICT_CLASS_SYMBOL)) || isAsp(run[s])) return 0;
  bool hasAlnum = c0 & DICT_CLASS_ALNUM;
  int32_t e = s + 1;
  while (e < n && dbtSingle(ctx, e)) {
    const uint16_t v = run[e];
    const uint32_t c = dbtClass(ctx, v);
    if (c & DICT_CLASS_ALNUM) {
      hasAlnum = true;
    } else if ((c & DICT_CLASS_SYMBOL) && !isAsp(v)) {
    } else if (isAsp(v) && e + 1 < n && dbtSingle(ctx, e + 1) &&
               (dbtClass(ctx, run[e + 1]) & DICT_CLASS_ALNUM)) {
    } else {
      break;
    }
    ++e;
  }
  if (!hasAlnum) return 0;
  ctx->segments[s].end = e;
  *p = e;
  if (count) *count += e - s;
  return e - s;
}

int32_t CheckRule_KoreanFullTerm(DBTParseContext *ctx, const uint16_t *run, int32_t n, int32_t *p,
                                 int32_t *count) {
  const int32_t s = *p;
  int32_t e = s;
  while (e < n && dbtSingle(ctx, e) && (dbtClass(ctx, run[e]) & DICT_CLASS_KOREAN)) ++e;
  if (e == s) return 0;
  ctx->segments[s].end = e;
  *p = e;
  if (count) *count += e - s;
  return e - s;
}

void CheckSpecialRule_kr(DBTParseContext *ctx, const uint16_t *run, int32_t n) {
  int32_t p = 0;
  while (p < n) {
    if (dbtSingle(ctx, p)) {
      int32_t count = 0;
      if (CheckRule_KoreanFullTerm(ctx, run, n, &p, &count) > 0) continue;
      if (CheckRule_EngString(ctx, run, n, &p, &count) > 0) continue;
      if (dbtClass(ctx, run[p]) & DICT_CLASS_SYMBOL) ctx->segments[p].keep = 0;
    }
    p = ctx->segments[p].end;
  }
}

void CheckSpecialRule_jp(DBTParseContext *ctx, const uint16_t *run, int32_t n) {
  int32_t p = 0;
  while (p < n) {
    if (dbtSingle(ctx, p)) {
      int32_t count = 0;
      if (CheckRule_EngString(ctx, run, n, &p, &count) > 0) continue;
    }
    p = ctx->segments[p].end;
  }
}

void CheckSpecialRule_cn(DBTParseContext *ctx, const uint16_t *run, int32_t n) {
  int32_t p = 0;
  while (p < n) {
    if (dbtSingle(ctx, p)) {
      int32_t count = 0;
      if (CheckRule_ArabNumber(ctx, run, n, &p, &count) > 0) continue;
      if (CheckRule_EngString(ctx, run, n, &p, &count) > 0) continue;
      if (CheckRule_NumberHeaderWord(ctx, run, n, &p, &count) > 0) continue;
      {
        // A lone numeral is no number: the segment stays single and the
        // name rules look at it again.
        int32_t q = p, c = 0;
        if (CheckRule_ChineseNumber(ctx, run, n, &q, &c) >= 2) {
          p = q;
          continue;
        }
        ctx->segments[p].end = p + 1;
        count = 0;
      }
      if (CheckRule_PersonName_CN(ctx, run, n, &p, &count) > 0) continue;
      if (CheckRule_PlaceName(ctx, run, n, &p, &count) > 0) continue;
      if (dbtClass(ctx, run[p]) & DICT_CLASS_SYMBOL) ctx->segments[p].keep = 0;
    }
    p = ctx->segments[p].end;
  }
}
