// The term look-up data set read back by key.
#include "zxutil/zx_lookup.h"

#include <cstring>
#include <string>

#include "zxutil/zx_read.h"

namespace {

enum : int32_t { PART_TERM = 1, PART_ROLE = 2, PART_ATTRIBUTE = 4 };

// Opens the data set with its index over KEY and a buffer holding the
// parts asked for, each at its own length, in the order TERM, ROLE,
// ATTRIBUTE.
int32_t openLookup(termLookup *l, int32_t parts) {
  if (l->dataSetNameLength <= 0) {
    xpmlog(710, 885);
    return 885;
  }
  if (!l->dataSet) {
    int32_t rc = xoopen(l->dataSetName, l->dataSetNameLength, QUV_DS_INPUT, &l->dataSet);
    if (rc != 0) {
      xprrlog(0, rc);
      l->dataSet = nullptr;
      return 885;
    }
    // Defining the index again finds the one the KEY reader made.
    int32_t keyVar = l->keyPosition > 0 ? l->keyPosition : 1;
    int32_t id = 0;
    rc = xikdef2(l->dataSet, l->keyName, 1, &keyVar, &id);
    if (rc == 0) rc = xikset(l->dataSet, id);
    if (rc != 0) {
      xpmlog(710, 885);
      return rc;
    }
    l->indexId = id;
    l->indexSelected = 1;
  }
  const struct {
    int32_t part, present, length;
    const char *name;
  } wanted[] = {{PART_TERM, 1, l->termLength, "TERM"},
                {PART_ROLE, l->rolePresent, l->roleLength, "ROLE"},
                {PART_ATTRIBUTE, l->attributePresent, l->attributeLength, "ATTRIBUTE"}};
  int32_t size = 0;
  for (const auto &w : wanted) {
    if (!(parts & w.part)) continue;
    if (!w.present) {
      const int n = static_cast<int>(std::strlen(w.name));
      xpmlog(710, 825, n, w.name, n, w.name);
      return 531;
    }
    size += w.length;
  }
  if (l->valueBuffer) xmpfree(xmglobal(), l->valueBuffer);
  l->valueBuffer = static_cast<char *>(xmpalloc(xmglobal(), static_cast<size_t>(size), 0));
  if (!l->valueBuffer) {
    l->valueSize = 0;
    xpmlog(710, 800);
    return 532;
  }
  l->valueSize = size;
  std::memset(l->valueBuffer, ' ', static_cast<size_t>(size));
  l->getList = reinterpret_cast<void *>(static_cast<intptr_t>(parts));
  return 0;
}

}  // namespace

int32_t initTermLookup(termLookup *l) {
  if (l->opened) return 0;
  l->opened = 1;
  return openLookup(l, PART_TERM);
}

int32_t initTermTagLookup(termLookup *l) {
  if (l->opened) return 0;
  return openLookup(l, PART_TERM | PART_ROLE);
}

int32_t initTermTagAttrLookup(termLookup *l) {
  return openLookup(l, PART_TERM | PART_ROLE | PART_ATTRIBUTE);
}

int32_t initTermAttrLookup(termLookup *l) { return openLookup(l, PART_TERM | PART_ATTRIBUTE); }

int32_t lookupTerm(int64_t key, termLookup *l) {
  if (!l->valueBuffer || !l->dataSet) return 0;
  // A key that is not found must not leave the previous term's text.
  std::memset(l->valueBuffer, ' ', static_cast<size_t>(l->valueSize));
  char k[8];
  int32_t rc = wzcsdbl(static_cast<double>(key), k);
  if (rc == 0) rc = xikpnt(l->dataSet, l->indexId, k, QUV_IK_EQ, k, QUV_IK_EQ);
  if (rc != 0) {
    xprrlog(0, rc);
    return 0;
  }
  rc = xoget(l->dataSet);
  if (rc != 0) {
    if (!zxuEnd(rc)) xprrlog(0, rc);
    return 0;
  }
  const auto parts = static_cast<int32_t>(reinterpret_cast<intptr_t>(l->getList));
  char *at = l->valueBuffer;
  if (parts & PART_TERM) {
    xvget1c(l->dataSet, l->termPosition, at, l->termLength);
    at += l->termLength;
  }
  if (parts & PART_ROLE) {
    xvget1c(l->dataSet, l->rolePosition, at, l->roleLength);
    at += l->roleLength;
  }
  if (parts & PART_ATTRIBUTE) xvget1c(l->dataSet, l->attributePosition, at, l->attributeLength);
  return 0;
}

int32_t createLookup(int32_t *lookupIndexed, termLookup *l) {
  closeTermLookup(l);
  quv_dataset *ds = nullptr;
  int32_t rc = xoopen(l->dataSetName, l->dataSetNameLength, QUV_DS_UPDATE, &ds);
  if (rc != 0) {
    xprrlog(0, rc);
    return 885;
  }
  int32_t keyVar = l->keyPosition > 0 ? l->keyPosition : 1;
  int32_t id = 0;
  rc = xikdef2(ds, l->keyName, 1, &keyVar, &id);
  if (rc == 0) rc = xikset(ds, id);
  if (rc != 0) {
    xpmlog(710, 885);
    xoclose(ds, QUV_DS_CLOSE_KEEP);
    return 885;
  }
  if (*lookupIndexed == 0) *lookupIndexed = 1;
  rc = xoclose(ds, QUV_DS_CLOSE_KEEP);
  if (rc != 0) {
    xprrlog(0, rc);
    return 885;
  }
  return 0;
}

void closeTermLookup(termLookup *l) {
  if (l->dataSet) xoclose(l->dataSet, QUV_DS_CLOSE_KEEP);
  l->dataSet = nullptr;
  if (l->valueBuffer) xmpfree(xmglobal(), l->valueBuffer);
  l->valueBuffer = nullptr;
  l->valueSize = 0;
  l->opened = 0;
  l->indexSelected = 0;
}

int64_t findTermKey(termLookup *l, const char *text, int32_t length) {
  if (l->dataSetNameLength <= 0) return -1;
  zxuInput in;
  if (in.open(l->dataSetName, l->dataSetNameLength) != 0) return -1;
  const int32_t termVar = in.find({"TERM"});
  int32_t width = 0;
  if (!termVar || in.type(termVar, &width) != QUV_VAR_CHARACTER) return -1;
  while (length > 0 && text[length - 1] == ' ') --length;
  std::string buf(static_cast<size_t>(width), ' ');
  double key = 0;
  if (!in.bindNumber(1, &key)) return -1;
  while (xvread(in.ds) == 0) {
    xvget1c(in.ds, termVar, buf.data(), width);
    int32_t n = wzstrip(buf.data(), width);
    if (n == length && std::memcmp(buf.data(), text, static_cast<size_t>(n)) == 0)
      return quv_is_missing(key) ? -1 : static_cast<int64_t>(key);
  }
  return -1;
}
