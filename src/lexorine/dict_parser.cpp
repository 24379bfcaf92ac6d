#include "lexorine/dict_parser.h"

#include <cstring>
#include <string>

#include "host/extfile_routines.h"
#include "host/host.h"
#include "lexorine/chinese_rules.h"
#include "lexorine/kcj_matching.h"
#include "lexorine/simple_parser.h"

namespace {

struct LanguageEntry {
  int32_t code;
  const char *prefix;
  const char *dictName;
  int32_t minTextSize;
  DBTParagraphParser parser;
  DBTClassFunction classFunction;
};

const LanguageEntry kLanguages[] = {
    {DBT_LANG_SIMPLIFIED_CHINESE, "simplified-chinese", "dict_zh", 65536, ParseParagraph_cn,
     func_SetHashNode_cn},
    {DBT_LANG_TRADITIONAL_CHINESE, "traditional-chinese", "dict_zt", 65536, ParseParagraph_cn,
     func_SetHashNode_cn},
    {DBT_LANG_JAPANESE, "japanese", "dict_jp", 65536, ParseParagraph_jp, func_SetHashNode_jp},
    {DBT_LANG_KOREAN, "korean", "dict_kr", 0, ParseParagraph_kr, func_SetHashNode_kr},
};

const LanguageEntry *findLanguage(int32_t code) {
  for (const LanguageEntry &l : kLanguages)
    if (l.code == code) return &l;
  return nullptr;
}

// Everything the set-up may have acquired, whatever state it reached.
void releaseContext(DBTParseContext *ctx) {
  if (ctx->initialised) ctx->encoding = 0;
  if (ctx->toUtf16) nls_transcoder_destroy(ctx->toUtf16);
  if (ctx->toSession) nls_transcoder_destroy(ctx->toSession);
  ctx->toUtf16 = ctx->toSession = nullptr;
  if (ctx->transBuffer) xmfree(ctx->transBuffer, static_cast<size_t>(ctx->transBufferSize));
  ctx->transBuffer = nullptr;
  ctx->transBufferSize = 0;
  if (ctx->dictionary) {
    if (dictCacheHolds(ctx->dictionary)) {
      ctx->dictionary = nullptr;
    } else {
      UnloadDict(ctx);
      xmfree(ctx->dictionary, sizeof(DictInfo));
      ctx->dictionary = nullptr;
    }
  }
  if (ctx->nls) nls_unload(ctx->nls);
  ctx->nls = nullptr;
  ctx->initialised = 0;
}

// UTF-16 to UTF-8, for a context without a session transcoder.
int32_t utf16ToUtf8(const uint16_t *u, int32_t count, unsigned char *out, int32_t size) {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t c = u[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c & 0x3FF) << 10) + (u[i + 1] & 0x3FF);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    unsigned char b[4];
    int32_t k;
    if (c < 0x80) { b[0] = static_cast<unsigned char>(c); k = 1; }
    else if (c < 0x800) { b[0] = 0xC0 | (c >> 6); b[1] = 0x80 | (c & 0x3F); k = 2; }
    else if (c < 0x10000) {
      b[0] = 0xE0 | (c >> 12); b[1] = 0x80 | ((c >> 6) & 0x3F); b[2] = 0x80 | (c & 0x3F); k = 3;
    } else {
      b[0] = 0xF0 | (c >> 18); b[1] = 0x80 | ((c >> 12) & 0x3F);
      b[2] = 0x80 | ((c >> 6) & 0x3F); b[3] = 0x80 | (c & 0x3F); k = 4;
    }
    if (n + k > size) break;
    std::memcpy(out + n, b, static_cast<size_t>(k));
    n += k;
  }
  return n;
}

}  // namespace

const char *dbtDictionaryName(int32_t code) {
  const LanguageEntry *l = findLanguage(code);
  return l ? l->dictName : nullptr;
}

int32_t GetDBCSLanguageCode(char *language) {
  if (!language) return DBT_LANG_NONE;
  wzstrlo(language, wzstlen(language));
  for (const LanguageEntry &l : kLanguages)
    if (std::strncmp(language, l.prefix, std::strlen(l.prefix)) == 0) return l.code;
  return DBT_LANG_NONE;
}

int32_t SetLanguage(DBTParseContext *ctx, int32_t code) {
  const LanguageEntry *l = findLanguage(code);
  if (!ctx || !l) {
    xpmlog(842, 151);
    return QUV_RC_FAILURE;
  }
  ctx->languageCode = l->code;
  ctx->dictName = l->dictName;
  ctx->minTextDictSize = l->minTextSize;
  ctx->paragraphParser = l->parser;
  ctx->classFunction = l->classFunction;
  return 0;
}

void chkLangEnc(DBTParseContext *ctx) {
  int32_t code = 0;
  char enc4[5] = {0};
  if (nls_session_locale(ctx->nls, &code, enc4) != 0) return;
  // A Unicode session holds every language. The host names UTF-8 "utf-8",
  // so both spellings of the prefix count.
  if (std::strncmp(enc4, "utf8", 4) == 0 || std::strncmp(enc4, "utf-", 4) == 0) return;
  bool fits;
  switch (ctx->languageCode) {
    case DBT_LANG_SIMPLIFIED_CHINESE: fits = code == 25; break;
    case DBT_LANG_TRADITIONAL_CHINESE: fits = code >= 26 && code <= 29; break;
    case DBT_LANG_JAPANESE: fits = code == 75; break;
    case DBT_LANG_KOREAN: fits = code == 76; break;
    default:
      xpslog("%s", "Language name is not available!");
      return;
  }
  if (!fits) xpmlog(842, 321);
}

int32_t initDBTParse(DBTParseContext *ctx, char *language, const char *encoding,
                     const char *directory) {
  if (!directory) {
    xpmlog(842, 125);
    return QUV_RC_FAILURE;
  }
  if (!ctx) return QUV_RC_FAILURE;
  std::memset(static_cast<void *>(ctx), 0, sizeof *ctx);
  auto fail = [&](int32_t code) {
    releaseContext(ctx);
    return code;
  };
  int32_t sessionEncoding = 0;
  if (nls_load("tknls", -1, &ctx->nls) != 0 || !ctx->nls) return fail(QUV_RC_FAILURE);
  if (nls_session_encoding(ctx->nls, &sessionEncoding) != 0) return fail(QUV_RC_FAILURE);
  ctx->encoding = sessionEncoding;
  if (InitDictInfo(&ctx->dictionary) != 0) return fail(QUV_RC_FAILURE);
  if (!language || !encoding) return fail(QUV_RC_FAILURE);
  if (SetLanguage(ctx, GetDBCSLanguageCode(language)) != 0) return fail(QUV_RC_FAILURE);

  // The extension takes names one 32-bit unit per character.
  std::u32string wide;
  for (const char *p = encoding; *p; ++p)
    wide.push_back(*p == '_' ? U'-' : static_cast<char32_t>(static_cast<unsigned char>(*p)));
  while (!wide.empty() && wide.back() == U' ') wide.pop_back();
  int32_t number = 0;
  if (nls_encoding_number_wide(ctx->nls, reinterpret_cast<const uint32_t *>(wide.data()),
                               static_cast<int32_t>(wide.size()), &number) != 0)
    return fail(QUV_RC_FAILURE);
  ctx->encoding = number;

  chkLangEnc(ctx);

  if (ctx->encoding != QUV_ENC_UTF16) {
    if (nls_transcoder_create(ctx->nls, ctx->encoding, QUV_ENC_UTF16, &ctx->toUtf16) != 0 ||
        !ctx->toUtf16)
      return fail(QUV_RC_FAILURE);
    ctx->transBuffer = static_cast<unsigned char *>(xmalloc(DBT_TRANSCODE_BUFFER, 0));
    if (!ctx->transBuffer) {
      xprrlog(0, QUV_RC_POOL_EXHAUSTED);
      return fail(QUV_RC_POOL_EXHAUSTED);
    }
    ctx->transBufferSize = DBT_TRANSCODE_BUFFER;
  }
  if (nls_transcoder_create(ctx->nls, QUV_ENC_UTF16, sessionEncoding, &ctx->toSession) != 0)
    ctx->toSession = nullptr;  // terms are then written as UTF-8

  int32_t rc = InitDictEnv(ctx, directory);
  if (rc != 0) {
    xpmlog(842, 126);
    return fail(rc);
  }
  ctx->initialised = 1;
  return 0;
}

void deinitDBTParse(DBTParseContext *ctx) {
  if (!ctx || ctx->languageCode == 0) return;
  releaseContext(ctx);
}

termNode *zxobspar(char *text, int32_t length, char *language, const char *encoding,
                   int32_t option, int32_t *table) {
  if (GetDBCSLanguageCode(language) == DBT_LANG_NONE) return zxparssb(text, length, 1, option, table);

  char value[1024] = {0};
  std::string dir;
  int32_t n = wzosvar("QUVROOT", value);
  if (n > 0) dir = std::string(value, static_cast<size_t>(std::min(n, 1023))) + "/misc/zxine";
  auto *directory = static_cast<char *>(xmalloc(dir.size() + 1, QUV_ALLOC_ZERO));
  if (!directory) {
    xpslog("%s", "zxobspar: out of memory!");
    return nullptr;
  }
  std::memcpy(directory, dir.data(), dir.size());

  DBTParseContext ctx;
  if (initDBTParse(&ctx, language, encoding, directory) != 0) {
    xmfree(directory, dir.size() + 1);
    xpmlog(842, 124);
    return nullptr;
  }
  termNode *list = zxparsdb(text, length, &ctx);
  xmfree(directory, dir.size() + 1);
  deinitDBTParse(&ctx);
  return list;
}

termNode *zxparsdb(char *text, int32_t length, DBTParseContext *ctx) {
  if (!ctx || !text) return nullptr;
  int32_t n = wzstrip(text, length);
  if (n <= 0) return nullptr;
  if (ctx->encoding == QUV_ENC_UTF16 && n >= 2) {
    uint16_t first;
    std::memcpy(&first, text, 2);
    if (first == 0xFFFE)
      for (int32_t i = 0; i + 1 < n; i += 2) std::swap(text[i], text[i + 1]);
  }
  uint16_t *units;
  int32_t count;
  // The units are read in place only when they are aligned; otherwise they
  // go through the buffer like transcoded text.
  const bool aligned = reinterpret_cast<uintptr_t>(text) % alignof(uint16_t) == 0;
  const int64_t need = ctx->toUtf16 ? int64_t{n} * 3 : (aligned ? 0 : n);
  if (need > ctx->transBufferSize) {
    if (ctx->transBuffer) xmfree(ctx->transBuffer, static_cast<size_t>(ctx->transBufferSize));
    ctx->transBufferSize = 0;
    ctx->transBuffer =
        need > 2147483647 ? nullptr : static_cast<unsigned char *>(xmalloc(size_t(need), 0));
    if (!ctx->transBuffer) {
      xprrlog(0, QUV_RC_POOL_EXHAUSTED);
      return nullptr;
    }
    ctx->transBufferSize = static_cast<int32_t>(need);
  }
  if (ctx->toUtf16) {
    int32_t outLen = 0;
    int32_t rc =
        nls_transcode(ctx->toUtf16, text, n, ctx->transBuffer, ctx->transBufferSize, &outLen);
    // Characters the source could not hold arrive as U+FFFD; the text is
    // still worth parsing.
    if (rc != 0 && rc != QUV_NLS_PARTIAL) {
      xpmlog(842, 138);
      return nullptr;
    }
    units = reinterpret_cast<uint16_t *>(ctx->transBuffer);
    count = outLen / 2;
  } else if (!aligned) {
    std::memcpy(ctx->transBuffer, text, static_cast<size_t>(n));
    units = reinterpret_cast<uint16_t *>(ctx->transBuffer);
    count = n / 2;
  } else {
    units = reinterpret_cast<uint16_t *>(text);
    count = n / 2;
  }
  if (count == 0) return nullptr;
  return ParseParagraph(ctx, units, count);
}

termNode *ParseParagraph(DBTParseContext *ctx, uint16_t *units, int32_t count) {
  if (!ctx || !ctx->paragraphParser) return nullptr;
  return ctx->paragraphParser(ctx, units, count);
}

int32_t SetHashNode(DBTParseContext *ctx, uint16_t unit, uint32_t *entry) {
  if (!ctx || !ctx->classFunction) {
    xpslog("%s", "Function pointer 'SetHashNode' is invalid");
    return QUV_RC_FAILURE;
  }
  ctx->classFunction(unit, entry);
  return 0;
}

int32_t pushTerm(DBTParseContext *ctx, const uint16_t *units, int32_t count, int32_t offset) {
  if (count > DBT_MAX_TERM_UNITS) {
    xpmlog(842, 152, static_cast<int>(count));
    return QUV_RC_FAILURE;
  }
  if (count <= 0) return 0;
  unsigned char out[1024];
  int32_t outLen = 0;
  if (ctx->toSession) {
    int32_t rc = nls_transcode(ctx->toSession, units, 2 * count, out, sizeof out, &outLen);
    if (rc != 0 && !ctx->reportedTermError) {
      xpmlog(842, rc == QUV_NLS_FAILED ? 139 : 140);
      ctx->reportedTermError = 1;
      return QUV_RC_FAILURE;
    }
    if (outLen < 0 || outLen > static_cast<int32_t>(sizeof out)) outLen = 0;
  } else {
    outLen = utf16ToUtf8(units, count, out, sizeof out);
  }
  if (outLen == 0) return 0;
  auto *node = static_cast<termNode *>(xmalloc(sizeof(termNode), QUV_ALLOC_ZERO));
  auto *text = node ? static_cast<char *>(xmalloc(static_cast<size_t>(outLen) + 1, QUV_ALLOC_ZERO))
                    : nullptr;
  if (!text) {
    if (node) xmfree(node, sizeof(termNode));
    xprrlog(0, QUV_RC_POOL_EXHAUSTED);
    return QUV_RC_POOL_EXHAUSTED;
  }
  std::memcpy(text, out, static_cast<size_t>(outLen));
  node->term = text;
  node->termLength = outLen;
  node->attribute = 2;
  node->offset = offset;
  if (ctx->last) ctx->last->next = node; else ctx->first = node;
  ctx->last = node;
  return 0;
}

// ---- Sorted unit arrays ----------------------------------------------------------------

int32_t InWordsArray(const uint16_t *array, int32_t count, uint16_t unit) {
  if (!array) return 0;
  int32_t low = 0, high = count - 1;
  while (low <= high) {
    const int32_t mid = (low + high) / 2;
    if (array[mid] == unit) return 1;
    if (array[mid] < unit) low = mid + 1; else high = mid - 1;
  }
  return 0;
}

int32_t InDWordsArray(const uint16_t (*array)[2], int32_t count, const uint16_t *pair) {
  if (!array || !pair) return 0;
  int32_t low = 0, high = count - 1;
  while (low <= high) {
    const int32_t mid = (low + high) / 2;
    const uint16_t *m = array[mid];
    if (m[0] == pair[0] && m[1] == pair[1]) return 1;
    if (m[0] < pair[0] || (m[0] == pair[0] && m[1] < pair[1])) low = mid + 1; else high = mid - 1;
  }
  return 0;
}

int32_t CheckWordsArray(const char *name, const uint16_t *array, int32_t count) {
  if (!array) {
    xpslog("array '%s' is null.", name ? name : "");
    return -1;
  }
  for (int32_t i = 1; i < count; ++i) {
    if (array[i] < array[i - 1]) {
      xpslog("array '%s' is not sorted. check the %d character", name ? name : "", i);
      return -1;
    }
    if (array[i] == array[i - 1]) {
      xpslog("There are some duplicate characters in array '%s' . check the %d character",
             name ? name : "", i);
      return -1;
    }
  }
  return 0;
}

int32_t CheckDWordsArray(const char *name, const uint16_t (*array)[2], int32_t count) {
  if (!array) {
    xpslog("array '%s' is null.", name ? name : "");
    return -1;
  }
  for (int32_t i = 1; i < count; ++i) {
    const uint16_t *a = array[i - 1], *b = array[i];
    if (b[0] < a[0] || (b[0] == a[0] && b[1] < a[1])) {
      xpslog("array '%s' is not sorted. check the %d character", name ? name : "", i);
      return -1;
    }
    if (b[0] == a[0] && b[1] == a[1]) {
      xpslog("There are some duplicate characters in array '%s' . check the %d character",
             name ? name : "", i);
      return -1;
    }
  }
  return 0;
}

int32_t CheckAllArray() {
  if (CheckWordsArray("alpha_symbol_punctuation", alpha_symbol_punctuation, 6) != 0) return -1;
  return CheckChineseArrays();
}

// ---- Trace file -----------------------------------------------------------------------

int32_t fOpenZxOutputFile(DBTParseContext *ctx, const char *path) {
  std::string p = path ? path : "";
  while (!p.empty() && p.back() == ' ') p.pop_back();
  quv_extfile *f = nullptr;
  const uint16_t mark = 0xFEFF;
  bool ok = ctx && !p.empty() &&
            wxasgn(&f, "", "DISK    ", p.c_str(), static_cast<int32_t>(p.size()), 0) == 0 && f;
  if (ok) {
    wxdelet(f);
    ok = wxopen(f, QUV_XF_OUTPUT, 1024) == 0 && wxwrite(f, &mark, 2) >= 0;
  }
  if (!ok) {
    if (f) wxclose(f);
    xpmlog(842, 136, static_cast<int>(p.size()), p.c_str());
    return QUV_RC_FAILURE;
  }
  if (ctx->traceFile) wxclose(ctx->traceFile);
  ctx->traceFile = f;
  return 0;
}

int32_t pushOtherCharacters(DBTParseContext *ctx, const uint16_t *units, int32_t count) {
  if (!ctx || !ctx->traceFile || !units || count <= 0) return 0;
  wxwrite(ctx->traceFile, units, 2 * count);
  if (!(count == 1 && (units[0] == 0x000A || units[0] == 0x000D))) {
    const uint16_t blank = 0x0020;
    wxwrite(ctx->traceFile, &blank, 2);
  }
  return 0;
}

void fCloseZxOutputFile(DBTParseContext *ctx) {
  if (!ctx || !ctx->traceFile) return;
  wxclose(ctx->traceFile);
  ctx->traceFile = nullptr;
}
