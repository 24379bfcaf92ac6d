#include "lexorine/parents.h"

#include <cstring>
#include <string>

#include "host/host.h"
#include "lexorine/roles.h"
#include "lexorine/term_table.h"

namespace {

int32_t readInt(const char *p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

bool sameNoCase(const char *a, int32_t alen, const char *b, int32_t blen) {
  return alen == blen && (alen == 0 || wzbcup(a, b, alen) == 0);
}

int32_t makeTree(quv_tkb_ext *ext, int32_t duplicates, quv_tkb_tree **out) {
  quv_tkb_params params{};
  params.key_kind = QUV_TKB_KEY_STRING;
  params.duplicates = duplicates;
  params.copy_data = 1;
  int32_t rc = tkb_create(ext, &params, out);
  if (rc == QUV_TKB_NO_MEMORY || (rc == 0 && !*out)) return QUV_RC_POOL_EXHAUSTED;
  return rc;
}

}  // namespace

int32_t parentRecordLength(int32_t termLength, int32_t roleLength) {
  int32_t n = PARENT_RECORD_HEAD + termLength + 1 + (roleLength > 0 ? roleLength + 1 : 0);
  return (n + 15) / 16 * 16;
}

int32_t buildParentRecord(char *buf, int32_t capacity, int32_t source, const char *term,
                          int32_t termLength, const char *role, int32_t roleLength) {
  if (!buf || termLength < 0 || (termLength > 0 && !term)) return -1;
  if (roleLength < 0 || !role) roleLength = 0;
  int32_t length = parentRecordLength(termLength, roleLength);
  if (length > capacity) return -1;
  std::memset(buf, 0, static_cast<size_t>(length));
  std::memcpy(buf, &source, 4);
  std::memcpy(buf + 4, &termLength, 4);
  std::memcpy(buf + 8, &roleLength, 4);
  char *text = buf + PARENT_RECORD_HEAD;
  if (termLength > 0) std::memcpy(text, term, static_cast<size_t>(termLength));
  if (roleLength > 0) {
    text[termLength] = ' ';
    std::memcpy(text + termLength + 1, role, static_cast<size_t>(roleLength));
  }
  return length;
}

bool readParentRecord(const void *data, int32_t length, parentView *view) {
  if (!data || !view || length < PARENT_RECORD_HEAD + 1) return false;
  const char *p = static_cast<const char *>(data);
  parentView v{};
  v.source = readInt(p);
  v.termLength = readInt(p + 4);
  v.roleLength = readInt(p + 8);
  if (v.termLength < 0 || v.roleLength < 0) return false;
  int64_t keyLength = int64_t{v.termLength} + (v.roleLength > 0 ? int64_t{v.roleLength} + 1 : 0);
  if (PARENT_RECORD_HEAD + keyLength + 1 > length) return false;
  v.keyLength = static_cast<int32_t>(keyLength);
  v.text = p + PARENT_RECORD_HEAD;
  if (v.text[v.keyLength] != 0) return false;
  v.role = v.roleLength > 0 ? v.text + v.termLength + 1 : nullptr;
  *view = v;
  return true;
}

int32_t normalizeParentTree(quv_tkb_ext *ext, quv_tkb_tree *termTable, quv_tkb_tree *parentTable,
                            int32_t nextTermNum, quv_tkb_tree **childToParent,
                            quv_tkb_tree **parentToChildren) {
  if (!termTable || !parentTable || !childToParent || !parentToChildren) return QUV_RC_FAILURE;
  *childToParent = nullptr;
  *parentToChildren = nullptr;
  int32_t rc = makeTree(ext, 0, childToParent);
  if (rc != 0) return rc;
  rc = makeTree(ext, 1, parentToChildren);
  if (rc != 0) return rc;
  quv_tkb_cursor *cursor = nullptr;
  rc = tkb_cursor_open(parentTable, &cursor);
  if (rc != 0 || !cursor) return rc == 0 || rc == QUV_TKB_NO_MEMORY ? QUV_RC_POOL_EXHAUSTED : rc;

  for (;;) {
    const void *childKey = nullptr;
    int32_t childKeyLength = 0;
    void *data = nullptr;
    int32_t dataLength = 0;
    rc = tkb_cursor_next(cursor, QUV_TKB_NEXT, &childKey, &childKeyLength, &data, &dataLength);
    if (rc == QUV_TKB_NOT_FOUND) {
      rc = 0;
      break;
    }
    if (rc != 0) break;
    parentView p;
    if (!readParentRecord(data, dataLength, &p)) continue;  // not a record of ours
    const void *record = data;
    int32_t recordLength = dataLength;

    // Resolve the chain of parents; a cycle stops at the replacement limit.
    void *found = nullptr;
    int32_t foundLength = 0;
    rc = tkb_find(parentTable, p.text, p.keyLength, &found, &foundLength);
    parentView f;
    bool stays = rc == 0 && readParentRecord(found, foundLength, &f) &&
                 sameNoCase(f.text, f.keyLength, p.text, p.keyLength);
    if (!stays) {
      int32_t replaced = 0;
      while (rc == 0 && replaced < PARENT_CHAIN_LIMIT) {
        if (!readParentRecord(found, foundLength, &f)) break;
        p = f;
        record = found;
        recordLength = foundLength;
        ++replaced;
        rc = tkb_find(parentTable, p.text, p.keyLength, &found, &foundLength);
      }
    }
    if (rc != 0 && rc != QUV_TKB_NOT_FOUND) break;

    rc = tkb_insert(*childToParent, childKey, childKeyLength, record, recordLength, 0, nullptr,
                    nullptr);
    if (rc != 0 && rc != QUV_TKB_KEY_EXISTS) break;

    void *childData = nullptr;
    int32_t childDataLength = 0;
    termRecord child{};
    bool haveChild = tkb_find(termTable, childKey, childKeyLength, &childData, &childDataLength) == 0 &&
                     childData && childDataLength >= static_cast<int32_t>(sizeof(termRecord));
    if (haveChild) std::memcpy(&child, childData, sizeof child);

    termRecord parent{};
    parent.termLength = p.termLength;
    parent.roleLength = p.roleLength > 0 ? p.roleLength : -1;
    assignAttribute(p.text, p.termLength, &parent);
    bool entityRole = p.roleLength > 0 && isEntity(p.role, p.roleLength) &&
                      !(p.roleLength == 10 && std::memcmp(p.role, "NOUN_GROUP", 10) == 0);
    if (entityRole || (haveChild && std::memcmp(child.attribute, ZX_ATTR_ENTITY, 8) == 0))
      std::memcpy(parent.attribute, ZX_ATTR_ENTITY, 8);
    parent.flags = TERM_FLAG_PARENT;
    parent.childFreq = haveChild ? child.freq : 0;
    parent.termNum = nextTermNum;

    void *stored = nullptr;
    int32_t storedLength = 0;
    rc = tkb_insert(termTable, p.text, p.keyLength, &parent, sizeof parent, 0, &stored,
                    &storedLength);
    if (rc == 0) {
      ++nextTermNum;
    } else if (rc == QUV_TKB_KEY_EXISTS && stored &&
               storedLength >= static_cast<int32_t>(sizeof(termRecord))) {
      termRecord existing;
      std::memcpy(&existing, stored, sizeof existing);
      existing.flags |= TERM_FLAG_PARENT;
      // A term that is its own parent adds nothing to itself.
      if (!sameNoCase(static_cast<const char *>(childKey), childKeyLength, p.text, p.keyLength))
        existing.childFreq += parent.childFreq;
      std::memcpy(stored, &existing, sizeof existing);
    } else {
      break;
    }

    // Cursor keys come back without their NUL; the entry stores it.
    std::string withNul(static_cast<const char *>(childKey), static_cast<size_t>(childKeyLength));
    rc = tkb_insert(*parentToChildren, p.text, p.keyLength, withNul.c_str(), childKeyLength + 1,
                    0, nullptr, nullptr);
    if (rc != 0) break;
  }
  tkb_cursor_close(cursor);
  return rc == QUV_TKB_NO_MEMORY ? QUV_RC_POOL_EXHAUSTED : rc;
}
