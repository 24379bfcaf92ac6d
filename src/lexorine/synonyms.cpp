#include "lexorine/synonyms.h"

#include <algorithm>
#include <cstring>

#include "host/dataset_routines.h"
#include "host/tkbplus_routines.h"
#include "lexorine/lexorine_step.h"
#include "lexorine/roles.h"
#include "lexorine/term_case.h"

int32_t warnFlag = 0;

namespace {

constexpr int32_t kMinRoleWidth = 12;
constexpr int32_t kMinBuffer = 1024;

int32_t trimmed(const char *s, int32_t n) {
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

int32_t roundUp16(int32_t n) { return (n + 15) / 16 * 16; }

// Pool blocks freed on every way out.
struct PoolBlock {
  char *p = nullptr;
  size_t n = 0;
  bool take(int32_t size) {
    n = static_cast<size_t>(size > 0 ? size : 1);
    p = static_cast<char *>(xmalloc(n, QUV_ALLOC_ZERO));
    return p != nullptr;
  }
  ~PoolBlock() {
    if (p) xmfree(p, n);
  }
};

bool isPartOfSpeech(const char *role, int32_t length) {
  for (const char *pos : zx_pos)
    if (wzstcom(role, length, pos, static_cast<int32_t>(std::strlen(pos))) == 0) return true;
  return false;
}

int32_t len(const char *s) { return static_cast<int32_t>(std::strlen(s)); }

// A character variable's number and width; 0 when absent or not character.
int32_t findCharVar(quv_dataset *ds, const char *name, int32_t *width) {
  int32_t v = xvfind(ds, name, len(name));
  if (v <= 0) return 0;
  quv_var_info info{};
  if (xvname(ds, v, &info) != 0 || info.type != QUV_VAR_CHARACTER || info.length <= 0) return 0;
  *width = info.length;
  return v;
}

}  // namespace

int32_t synonymKeySize(int32_t termLength, int32_t roleLength) {
  return std::max(kMinBuffer, termLength + 1 + std::max(roleLength, kMinRoleWidth) + 1);
}

int32_t synonymRecordSize(int32_t parentLength, int32_t roleLength) {
  return std::max(kMinBuffer, roundUp16(PARENT_RECORD_HEADER + parentLength + 1 +
                                        std::max(roleLength, kMinRoleWidth) + 1));
}

int32_t addCategory(const char *term, int32_t termLength, const char *role, int32_t roleLength,
                    const char *parent, int32_t parentLength, const char *parentRole,
                    int32_t parentRoleLength, char *keyBuffer, char *recordBuffer,
                    quv_tkb_tree *table) {
  if (termLength < 0 || roleLength < 0 || parentLength < 0 || parentRoleLength < 0)
    return QUV_RC_FAILURE;
  int32_t keyLength = termLength;
  std::memcpy(keyBuffer, term, static_cast<size_t>(termLength));
  if (roleLength > 0) {
    keyBuffer[keyLength++] = ' ';
    std::memcpy(keyBuffer + keyLength, role, static_cast<size_t>(roleLength));
    keyLength += roleLength;
  }
  keyBuffer[keyLength] = 0;

  int32_t textLength = parentLength + 1;
  if (parentRoleLength > 0) textLength += parentRoleLength + 1;
  int32_t size = roundUp16(PARENT_RECORD_HEADER + textLength);
  std::memset(recordBuffer, 0, static_cast<size_t>(size));
  int32_t source = 1;
  std::memcpy(recordBuffer, &source, 4);
  std::memcpy(recordBuffer + 4, &parentLength, 4);
  int32_t storedRole = parentRoleLength > 0 ? parentRoleLength : 0;
  std::memcpy(recordBuffer + 8, &storedRole, 4);
  char *text = recordBuffer + PARENT_RECORD_HEADER;
  std::memcpy(text, parent, static_cast<size_t>(parentLength));
  if (parentRoleLength > 0) {
    text[parentLength] = ' ';
    std::memcpy(text + parentLength + 1, parentRole, static_cast<size_t>(parentRoleLength));
  }

  int32_t rc = tkb_insert(table, keyBuffer, keyLength, recordBuffer, size, 0, nullptr, nullptr);
  if (rc == QUV_TKB_KEY_EXISTS) {
    // The later synonym wins.
    warnFlag = 1;
    rc = tkb_replace(table, keyBuffer, keyLength, recordBuffer, size);
  }
  if (rc == QUV_TKB_NO_MEMORY) rc = QUV_RC_POOL_EXHAUSTED;
  return rc;
}

int32_t populateSynWithEntity(const char *term, int32_t termLength, const char *parent,
                              int32_t parentLength, const char *parentRole,
                              int32_t parentRoleLength, char *keyBuffer, char *recordBuffer,
                              quv_tkb_tree *table, parseOptions * /*options*/) {
  warnFlag = 0;
  for (int32_t i = 0; i < ZX_BOTH_COUNT; ++i) {
    // Entity roles first, then the part-of-speech roles.
    const char *r = i < ZX_ENT_COUNT ? zx_ent[i] : zx_pos[i - ZX_ENT_COUNT];
    int32_t rc = addCategory(term, termLength, r, len(r), parent, parentLength, parentRole,
                             parentRoleLength, keyBuffer, recordBuffer, table);
    if (rc != 0) return rc;
  }
  if (warnFlag) {
    // The record buffer holds the parent text of the last entry.
    int32_t n = parentLength + (parentRoleLength > 0 ? parentRoleLength + 1 : 0);
    xpmlog(710, 952, n, recordBuffer + PARENT_RECORD_HEADER);
  }
  return 0;
}

int32_t makeSynList(quv_dataset *syn, quv_tkb_tree **table, quv_tkb_ext *ext, quv_pool *pool,
                    parseOptions *options, docState *doc) {
  if (table) *table = nullptr;
  if (!syn || !table || !options) return QUV_RC_FAILURE;
  warnFlag = 0;
  char member[64] = {}, library[64] = {};
  int32_t rc = 0;
  PoolBlock termBuf, parentBuf, trBuf, prBuf, catBuf, key, record;
  auto finish = [&](int32_t code) {
    xoclose(syn, 0);
    return code;
  };

  if ((rc = xoinfo(syn, QUV_DSI_MEMBER, nullptr, member, sizeof member)) != 0 ||
      (rc = xoinfo(syn, QUV_DSI_LIBRARY, nullptr, library, sizeof library)) != 0 ||
      (rc = xffile(syn, 70, 0, 0)) != 0)
    return finish(rc);

  int32_t wCat = 0, wParent = 0, wTerm = 0, wPr = 0, wTr = 0;
  int32_t vCat = findCharVar(syn, "category", &wCat);
  int32_t vParent = findCharVar(syn, "parent", &wParent);
  int32_t vTerm = findCharVar(syn, "term", &wTerm);
  int32_t vPr = findCharVar(syn, "parentrole", &wPr);
  int32_t vTr = findCharVar(syn, "termrole", &wTr);
  bool roleMode = vPr > 0 && vTr > 0;
  if (vTerm <= 0 || vParent <= 0 || (!roleMode && vCat <= 0)) {
    xpmlog(710, 964);
    if (!(options->flags & PO_FAILURE_TEXT)) {
      char text[1024];
      int32_t n = xpmstr(text, 710, 964);
      if (n > 0 && setSyslexorine(text, n, 0) == 0) options->flags |= PO_FAILURE_TEXT;
    }
    return finish(0);
  }

  int32_t wRole = roleMode ? std::max(std::max(wTr, wPr), kMinRoleWidth)
                           : std::max(wCat, kMinRoleWidth);
  if (doc) {
    doc->longestTerm = std::max({doc->longestTerm, wTerm, wParent});
    doc->longestRole =
        std::max({doc->longestRole, kMinRoleWidth, roleMode ? wTr : wCat});
  }
  if (!termBuf.take(wTerm) || !parentBuf.take(wParent) ||
      (roleMode && (!trBuf.take(wRole) || !prBuf.take(wRole))) ||
      (!roleMode && !catBuf.take(wRole)) || !key.take(synonymKeySize(wTerm, wRole)) ||
      !record.take(synonymRecordSize(wParent, wRole)))
    return finish(QUV_RC_POOL_EXHAUSTED);

  quv_tkb_params params{};
  params.key_kind = QUV_TKB_KEY_STRING;
  params.pool = pool;
  params.copy_data = 1;
  if (tkb_create(ext, &params, table) != 0 || !*table) {
    *table = nullptr;
    return finish(QUV_RC_POOL_EXHAUSTED);
  }

  const bool tagging = options->flags & PO_TAGGING;
  auto plain = [&](const char *t, int32_t tl, const char *r, int32_t rl, const char *p,
                   int32_t pl, const char *pr, int32_t prl) -> int32_t {
    int32_t before = warnFlag;
    int32_t code = addCategory(t, tl, r, rl, p, pl, pr, prl, key.p, record.p, *table);
    if (code == 0 && !before && warnFlag) xpmlog(710, 951, len(key.p), key.p);
    return code;
  };
  auto silentEntities = [&](const char *t, int32_t tl, const char *p, int32_t pl,
                            const char *pr, int32_t prl) -> int32_t {
    for (const char *e : zx_ent) {
      bool withOwn = prl == 0;
      int32_t code = addCategory(t, tl, e, len(e), p, pl, withOwn ? e : pr,
                                 withOwn ? len(e) : prl, key.p, record.p, *table);
      if (code != 0) return code;
    }
    return 0;
  };

  bool readEnded = false;
  for (;;) {
    rc = xvread(syn);
    if (rc != 0) {
      readEnded = true;
      break;
    }
    if ((rc = xvget1c(syn, vTerm, termBuf.p, wTerm)) != 0 ||
        (rc = xvget1c(syn, vParent, parentBuf.p, wParent)) != 0)
      break;
    int32_t tl = trimmed(termBuf.p, wTerm);
    lowerTermText(options->sessionEncoding, termBuf.p, tl);
    int32_t pl = trimmed(parentBuf.p, wParent);
    const char *tr = nullptr, *pr = nullptr;
    int32_t trl = 0, prl = 0;
    if (roleMode) {
      if ((rc = xvget1c(syn, vTr, trBuf.p, wRole)) != 0 ||
          (rc = xvget1c(syn, vPr, prBuf.p, wRole)) != 0)
        break;
      trl = fixRoleCase(trBuf.p, wRole);
      prl = fixRoleCase(prBuf.p, wRole);
      tr = trBuf.p;
      pr = prBuf.p;
      if (prl == 0) {
        pr = tr;
        prl = trl;
      }
    } else {
      if ((rc = xvget1c(syn, vCat, catBuf.p, wRole)) != 0) break;
      trl = prl = fixRoleCase(catBuf.p, wRole);
      tr = pr = catBuf.p;
    }

    const char *T = termBuf.p, *P = parentBuf.p;
    if (tagging) {
      if (trl > 0 && prl > 0) {
        if (!roleMode && isEntity(pr, prl))
          rc = populateSynWithEntity(T, tl, P, pl, pr, prl, key.p, record.p, *table, options);
        else
          rc = plain(T, tl, tr, trl, P, pl, pr, prl);
      } else if (prl > 0) {
        warnFlag = 0;
        for (const char *r : zx_ent)
          if ((rc = addCategory(T, tl, r, len(r), P, pl, pr, prl, key.p, record.p, *table)) != 0)
            break;
        for (const char *r : zx_pos) {
          if (rc != 0) break;
          rc = addCategory(T, tl, r, len(r), P, pl, pr, prl, key.p, record.p, *table);
        }
        if (rc == 0 && warnFlag) xpmlog(710, 952, pl + 1 + prl, record.p + PARENT_RECORD_HEADER);
      } else {
        warnFlag = 0;
        bool reported = false;
        for (const char *r : zx_both) {
          rc = addCategory(T, tl, r, len(r), P, pl, r, len(r), key.p, record.p, *table);
          if (rc != 0) break;
          if (warnFlag && !reported) {
            xpmlog(710, 952, len(key.p), key.p);
            reported = true;
          }
        }
      }
    } else if (prl == 0) {
      rc = plain(T, tl, nullptr, 0, P, pl, nullptr, 0);
      if (rc == 0) rc = silentEntities(T, tl, P, pl, nullptr, 0);
    } else if (!isPartOfSpeech(pr, prl)) {
      rc = plain(T, tl, nullptr, 0, P, pl, pr, prl);
      if (rc == 0) rc = silentEntities(T, tl, P, pl, pr, prl);
    } else {
      rc = plain(T, tl, nullptr, 0, P, pl, nullptr, 0);
    }
    if (rc != 0) break;
  }
  if (readEnded) {
    xpmlog(842, 200, len(member), member, len(library), library);
    if ((rc & static_cast<int32_t>(0x803fffff)) == 0x801) rc = 0;
  }
  return finish(rc);
}
