// The DOC= reader: each document's row, filter mark and target level, and
// the table of target levels.
#include <algorithm>
#include <vector>

#include "host/tkbplus_routines.h"
#include "zxutil/zx_documents.h"
#include "zxutil/zx_read.h"
#include "zxutil/zx_session.h"

namespace {

constexpr char kDocNames[] = "_DOCUMENT_, KEY or INDEX";

// A level's record in the tree of target values.
struct levelRecord {
  int32_t levelNumber;
  int32_t docs;
};

// The tree of target values, destroyed on every path.
struct levelTree {
  quv_tkb_ext *ext = nullptr;
  quv_tkb_tree *tree = nullptr;
  ~levelTree() {
    if (tree) {
      if (int32_t rc = tkb_destroy(tree); rc != 0) xprrlog(0, rc);
    }
    if (ext) {
      if (int32_t rc = tkb_unload(ext); rc != 0) xprrlog(0, rc);
    }
  }
};

}  // namespace

int32_t zxurdoc(termDocMatrix *m, procedureBlock *proc, zxuSession *) {
  zxuInput in;
  int32_t rc = in.open(proc->docData);
  if (rc != 0) return rc;
  const int64_t nobs = in.observations();
  if (nobs < 0) {
    xpmlog(710, 15);
    return 531;
  }
  if (nobs == 0) {
    xpmlog(710, 861, ZXS("DOC"));
    return 531;
  }
  // The target: its type and width.
  int32_t target = proc->targetVar;
  std::vector<char> value;
  if (target > 0) {
    proc->missingTargetDocs = 0;
    quv_var_info info{};
    if ((rc = xvname(in.ds, target, &info)) != 0) return rc;
    proc->targetType = info.type == QUV_VAR_CHARACTER ? 2 : 1;
    proc->targetWidth = proc->targetType == 2 ? std::max(info.length, 1) : 8;
    value.assign(static_cast<size_t>(proc->targetWidth), ' ');
  }
  const int32_t docVar = in.find({"_DOCUMENT_", "INDEX", "KEY"});
  if (!docVar) {
    xpmlog(710, 827, ZXS("_DOCUMENT_, KEY, or INDEX"), ZXS("DOC"));
    return 531;
  }
  const int32_t filterVar = in.find({"FILTER"});
  double doc = 0, filter = 0, number = 0;
  if (!in.bindNumber(docVar, &doc)) {
    xpmlog(710, 827, ZXS("_DOCUMENT_, KEY, or INDEX"), ZXS("DOC"));
    return 531;
  }
  if (filterVar && !in.bindNumber(filterVar, &filter)) {
    xpmlog(710, 825, ZXS("FILTER"), ZXS("DOC"));
    return 531;
  }
  const bool numericTarget = target > 0 && proc->targetType == 1;
  if (numericTarget && !in.bindNumber(target, &number)) {
    xpmlog(710, 825, ZXS("Target"), ZXS("DOC"));
    target = 0;
  }
  levelTree levels;
  if (target > 0) {
    if (tkb_load("tkbplus", -1, &levels.ext) != 0) return QUV_RC_POOL_EXHAUSTED;
    quv_tkb_params p{numericTarget ? QUV_TKB_KEY_INT32 : QUV_TKB_KEY_FIXED,
                     numericTarget ? 0 : proc->targetWidth, nullptr, 0, 1, 0};
    if (tkb_create(levels.ext, &p, &levels.tree) != 0) return QUV_RC_POOL_EXHAUSTED;
  }

  // First pass: the largest document number.
  int64_t largest = 0, obs = 0;
  while ((rc = xvread(in.ds)) == 0) {
    ++obs;
    if (!zxuCheckNumber(doc, obs, kDocNames, "DOC")) return 531;
    largest = std::max(largest, static_cast<int64_t>(doc));
  }
  if (!zxuEnd(rc)) {
    xprrlog(0, rc);
    return 531;
  }
  if (largest < m->numDocs) {
    xpmlog(710, 542);
    return 542;
  }
  if (largest > m->numDocs) {
    xpmlog(710, 541);
    if (m->docPool) xmpooldl(m->docPool);
    m->docs = nullptr;
    m->docPool = xmpoolcr(nullptr, 0, 1024, QUV_POOL_LONG_LIVED);
    const uint64_t bytes = static_cast<uint64_t>(largest) * sizeof(docEntry);
    auto *docs = m->docPool ? static_cast<docEntry *>(xmpalloc(m->docPool, bytes, QUV_ALLOC_ZERO))
                            : nullptr;
    if (!docs) {
      m->numDocs = 0;
      xpmlog(710, 800);
      return 532;
    }
    for (int64_t d = 0; d < largest; ++d) docs[d].docId = -1;
    m->docs = docs;
    m->numDocs = largest;
    m->invertedDirty = 1;
  }

  // Second pass: the documents and their levels.
  xvrewnd(in.ds);
  int32_t nextLevel = 0;
  int64_t row = 0;
  while (xvread(in.ds) == 0) {
    docEntry &e = m->docs[static_cast<int64_t>(doc) - 1];
    int32_t level = ZXU_NO_LEVEL;
    if (target > 0) {
      bool missing;
      int32_t intKey = 0;
      const void *key;
      int32_t keyLength;
      if (numericTarget) {
        missing = quv_is_missing(number) || number != number;
        intKey = zxuInt32(number);
        key = &intKey;
        keyLength = 4;
      } else {
        xvget1c(in.ds, target, value.data(), proc->targetWidth);
        missing = wzstrip(value.data(), proc->targetWidth) == 0;
        key = value.data();
        keyLength = proc->targetWidth;
      }
      if (missing) {
        ++proc->missingTargetDocs;
      } else {
        levelRecord fresh{nextLevel, 1};
        void *stored = nullptr;
        rc = tkb_insert(levels.tree, key, keyLength, &fresh, sizeof fresh, 0, &stored, nullptr);
        if (rc == 0) {
          level = nextLevel++;
        } else if (rc == QUV_TKB_KEY_EXISTS) {
          auto *old = static_cast<levelRecord *>(stored);
          ++old->docs;
          level = old->levelNumber;
        } else {
          return rc;
        }
      }
    }
    e.targetLevel = level;
    e.column = row++;
    e.docId = static_cast<int64_t>(doc) - 1;
    e.filterStamp = filterVar ? zxuInt32(filter) : 0;
  }

  if (target > 0) {
    proc->targetLevelCount = nextLevel;
    xpmlog(710, 860, nextLevel);
    if (proc->targetLevelPool) xmpooldl(proc->targetLevelPool);
    proc->targetLevelPool = nullptr;
    proc->targetLevels = nullptr;
    if (nextLevel > 0) {
      proc->targetLevelPool = xmpoolcr(nullptr, 0, 1024, QUV_POOL_LONG_LIVED);
      auto *table = proc->targetLevelPool
                        ? static_cast<zxuTargetLevel *>(xmpalloc(
                              proc->targetLevelPool,
                              static_cast<size_t>(nextLevel) * sizeof(zxuTargetLevel), QUV_ALLOC_ZERO))
                        : nullptr;
      if (!table) return QUV_RC_POOL_EXHAUSTED;
      proc->targetLevels = table;
      quv_tkb_cursor *cursor = nullptr;
      if (tkb_cursor_open(levels.tree, &cursor) != 0) return QUV_RC_POOL_EXHAUSTED;
      const void *key = nullptr;
      int32_t keyLength = 0;
      void *data = nullptr;
      while (tkb_cursor_next(cursor, QUV_TKB_NEXT, &key, &keyLength, &data, nullptr) == 0) {
        const auto *rec = static_cast<const levelRecord *>(data);
        zxuTargetLevel &t = table[rec->levelNumber];
        t.levelNumber = rec->levelNumber;
        t.levelDocs = rec->docs;
        if (!numericTarget) {
          t.value = static_cast<char *>(
              xmpalloc(proc->targetLevelPool, static_cast<size_t>(proc->targetWidth), 0));
          if (!t.value) {
            tkb_cursor_close(cursor);
            return QUV_RC_POOL_EXHAUSTED;
          }
          std::memcpy(t.value, key, static_cast<size_t>(proc->targetWidth));
        }
      }
      tkb_cursor_close(cursor);
    }
  }
  m->invertedDirty = 1;
  return 0;
}
