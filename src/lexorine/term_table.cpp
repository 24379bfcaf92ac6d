#include "lexorine/term_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/dataset_routines.h"
#include "host/host.h"
#include "lexorine/parents.h"
#include "lexorine/lexorine_step.h"
#include "lexorine/roles.h"
#include "lexorine/term_case.h"

namespace {

// Records live in tree memory; they are read and written through copies so
// that nothing depends on how the tree aligns its data blocks.
template <typename T>
T loadRecord(const void *p) {
  T r;
  std::memcpy(&r, p, sizeof r);
  return r;
}
template <typename T>
void storeRecord(void *p, const T &r) {
  std::memcpy(p, &r, sizeof r);
}

bool sameTextNoCase(const char *a, int32_t alen, const char *b, int32_t blen) {
  return alen == blen && alen > 0 && wzbcup(a, b, alen) == 0;
}

// Whether a selection list holds the text as one entry (same length, equal
// without regard to case).
bool listHas(const selectionList &list, const char *text, int32_t length) {
  if (!list.text || !list.entries || !text || length <= 0) return false;
  for (int32_t i = 0; i < list.count; ++i) {
    const selectionEntry &e = list.entries[i];
    if (e.start < 0 || e.length <= 0 || e.start > list.textLength - e.length) continue;
    if (sameTextNoCase(list.text + e.start, e.length, text, length)) return true;
  }
  return false;
}

// Whether an attribute (8 bytes) starts with one of the list's entries.
bool listPrefixOf(const selectionList &list, const char *attribute) {
  if (!list.text || !list.entries) return false;
  for (int32_t i = 0; i < list.count; ++i) {
    const selectionEntry &e = list.entries[i];
    if (e.start < 0 || e.length <= 0 || e.start > list.textLength - e.length) continue;
    if (e.length <= ZX_ATTR_WIDTH && wzbcup(list.text + e.start, attribute, e.length) == 0)
      return true;
  }
  return false;
}

// The role a node keeps in its term key: none when roles were not wanted
// for it, or when the role filter runs without tagging and the role is not
// an entity's (entities keep theirs unless `entityException` is off).
int32_t keyRoleLength(const termNode *node, uint32_t flags, bool entityException) {
  if (!node->tag || node->tagLength <= 0) return -1;
  if ((flags & PO_ROLE_FILTER) && !(flags & PO_TAGGING)) {
    if (!entityException || !isEntity(node->tag, node->tagLength)) return -1;
  }
  return node->tagLength;
}

// Looks a lower-cased copy of text up in a fixed-key list tree; texts longer
// than the key width are never found.
bool foundInList(quv_tkb_tree *tree, docState *state, const char *text, int32_t length,
                 int32_t encoding) {
  int32_t width = tkb_key_width(tree);
  if (width <= 0 || length <= 0 || length > width) return false;
  // The step's list key buffer has the list's key width; without one the
  // key is built in a buffer of its own rather than the look-up skipped.
  std::string own;
  char *key = state->listKeyBuffer;
  if (!key) {
    own.assign(static_cast<size_t>(width), ' ');
    key = own.data();
  }
  std::memset(key, ' ', static_cast<size_t>(width));
  std::memcpy(key, text, static_cast<size_t>(length));
  lowerTermText(encoding, key, width);
  return tkb_find(tree, key, width, nullptr, nullptr) == 0;
}

// Builds the node's term key into docState's key buffer: the lower-cased
// term, then a blank and the role, then a NUL. Returns the key length
// (without the NUL), or -1 when the buffer cannot grow.
int32_t buildKey(const termNode *node, docState *state, int32_t roleLength, int32_t encoding) {
  int32_t termLength = node->termLength;
  int32_t need = termLength + std::max(roleLength, 0) + 2;
  if (growKeyBuffer(state, need) != 0) return -1;
  char *key = state->keyBuffer;
  std::memset(key, ' ', static_cast<size_t>(need));
  std::memcpy(key, node->term, static_cast<size_t>(termLength));
  lowerTermText(encoding, key, termLength);
  state->termLength = termLength;
  if (roleLength > 0) {
    std::memcpy(key + termLength + 1, node->tag, static_cast<size_t>(roleLength));
    key[termLength + 1 + roleLength] = 0;
    return termLength + 1 + roleLength;
  }
  key[termLength] = 0;
  return termLength;
}

// The text of a node for the OUT text columns: its length and at most 48
// bytes, blank-padded.
void copyOutText(const char *text, int32_t length, int32_t *outLength, char *out) {
  std::memset(out, ' ', OUT_TEXT_WIDTH);
  if (!text || length <= 0) {
    *outLength = 0;
    return;
  }
  *outLength = length;
  std::memcpy(out, text, static_cast<size_t>(std::min(length, OUT_TEXT_WIDTH)));
}

bool usableNode(const termNode *node) { return node->term && node->termLength > 0; }

// The Term and Role variables of KEY= are as wide as the longest term, stem
// and role seen: one wider than the host can hold ends the step at the
// document that has it, not after every document when KEY= is written.
int32_t fitsKey(const termNode *node, const docState *state, parseOptions *options) {
  int32_t longest = std::max(node->termLength, node->stem ? node->stemLength : 0);
  const char *what = "term";
  if (node->tag && node->tagLength > longest) {
    longest = node->tagLength;
    what = "role";
  }
  if (longest <= QUV_MAX_CHAR_LENGTH) return 0;
  stepFailure(options, "Document %lld has a %s of %d bytes; a KEY %s holds at most %d bytes.",
              static_cast<long long>(state->documentNumber), what, longest, what,
              QUV_MAX_CHAR_LENGTH);
  return QUV_RC_FAILURE;
}

int32_t foldNode(termNode *node, docState *state, parseOptions *options,
                 quv_tkb_tree *termTable, quv_tkb_tree *rowTable, const stepDataSets *sets,
                 int32_t keyLength) {
  const uint32_t flags = options->flags;
  const bool offsets = (flags & PO_OFFSETS) || (sets && sets->outoffset);
  const char *key = state->keyBuffer;

  termRecord rec{};
  rec.termLength = node->termLength;
  int32_t roleLength = keyLength > node->termLength ? keyLength - node->termLength - 1 : -1;
  rec.roleLength = roleLength;
  assignAttNum(static_cast<int32_t>(node->attribute), &rec);
  rec.freq = 1;
  rec.numDocs = 1;
  rec.lastDoc = state->documentNumber;
  rec.termNum = ++state->distinctTerms;
  rec.flags = sets && sets->newkey ? TERM_FLAG_NEW : 0;

  void *stored = nullptr;
  int32_t storedLength = 0;
  int32_t rc = tkb_insert(termTable, key, keyLength, &rec, sizeof rec, 0, &stored, &storedLength);
  int32_t termNum = rec.termNum;
  if (rc == QUV_TKB_KEY_EXISTS) {
    --state->distinctTerms;
    if (!stored || storedLength < static_cast<int32_t>(sizeof(termRecord)))
      return QUV_RC_FAILURE;
    termRecord old = loadRecord<termRecord>(stored);
    ++old.freq;
    if (old.lastDoc != state->documentNumber) {
      old.lastDoc = state->documentNumber;
      ++old.numDocs;
    }
    storeRecord(stored, old);
    termNum = old.termNum;
  } else if (rc != 0) {
    --state->distinctTerms;
    return rc;
  }

  outRowRecord row{};
  row.termNum = termNum;
  row.docNum = state->documentNumber;
  row.count = 1;
  std::memset(row.termText, ' ', OUT_TEXT_WIDTH);
  std::memset(row.parentText, ' ', OUT_TEXT_WIDTH);
  std::memset(row.tagText, ' ', OUT_TEXT_WIDTH);
  if (offsets) {
    row.offset = node->offset;
    if (flags & PO_SENTENCES) row.sentence = static_cast<int32_t>(node->sentence);
    if (flags & PO_PARAGRAPHS) row.paragraph = static_cast<int32_t>(node->paragraph);
  }
  if (sets && sets->outoffset) row.termLength = node->termLength;
  if (flags & PO_TERM_COLUMN) copyOutText(node->term, node->termLength, &row.termLength, row.termText);
  if (flags & PO_PARENT_COLUMN)
    copyOutText(node->stem, node->stemLength, &row.parentLength, row.parentText);
  if (flags & PO_TAG_COLUMN) copyOutText(node->tag, node->tagLength, &row.tagLength, row.tagText);

  stored = nullptr;
  storedLength = 0;
  rc = tkb_insert(rowTable, key, keyLength, &row, sizeof row, QUV_TKB_IF_ABSENT, &stored,
                  &storedLength);
  if (rc == QUV_TKB_KEY_EXISTS) {
    if (!stored || storedLength < static_cast<int32_t>(sizeof(outRowRecord)))
      return QUV_RC_FAILURE;
    outRowRecord first = loadRecord<outRowRecord>(stored);
    ++first.count;
    storeRecord(stored, first);
    if (offsets) {
      outOccurrence occ{};
      int32_t n = 0;
      occ.values[n++] = node->offset;
      if (flags & PO_SENTENCES) occ.values[n++] = static_cast<int32_t>(node->sentence);
      if (flags & PO_PARAGRAPHS) occ.values[n++] = static_cast<int32_t>(node->paragraph);
      rc = tkb_insert(rowTable, key, keyLength, &occ, n * 4, 0, nullptr, nullptr);
      if (rc != 0) return rc;
    }
    return 0;
  }
  return rc;
}

// Gives one node back through the provider's free-list operation (or the
// driver's, for lists built node by node).
void freeNode(termNode *node, engineProvider *provider) {
  node->next = nullptr;
  if (provider && provider->freeList) provider->freeList(node);
  else KXfreeList(node);
}

}  // namespace

int32_t outOccurrenceLength(uint32_t flags) {
  return 4 + ((flags & PO_SENTENCES) ? 4 : 0) + ((flags & PO_PARAGRAPHS) ? 4 : 0);
}

int32_t growPoolBuffer(poolBuffer *buffer, int32_t need) {
  if (!buffer || need < 0) return QUV_RC_FAILURE;
  if (buffer->data && buffer->capacity >= need) return 0;
  int64_t wanted = std::max<int64_t>({need, TERM_BUFFER_START, int64_t{buffer->capacity} * 2});
  int32_t capacity = static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX));
  auto *fresh = static_cast<char *>(xmalloc(static_cast<size_t>(capacity), 0));
  if (!fresh) return QUV_RC_POOL_EXHAUSTED;
  if (buffer->data) {
    std::memcpy(fresh, buffer->data, static_cast<size_t>(buffer->capacity));
    xmfree(buffer->data, static_cast<size_t>(buffer->capacity));
  }
  buffer->data = fresh;
  buffer->capacity = capacity;
  return 0;
}

void freePoolBuffer(poolBuffer *buffer) {
  if (!buffer) return;
  if (buffer->data) xmfree(buffer->data, static_cast<size_t>(buffer->capacity));
  buffer->data = nullptr;
  buffer->capacity = 0;
}

int32_t growKeyBuffer(docState *state, int32_t need) {
  if (!state || need < 0) return QUV_RC_FAILURE;
  if (state->keyBuffer && state->keyCapacity >= need) return 0;
  int32_t capacity = std::max({need, TERM_BUFFER_START, state->keyCapacity * 2});
  auto *fresh = static_cast<char *>(xmalloc(static_cast<size_t>(capacity), 0));
  if (!fresh) return QUV_RC_POOL_EXHAUSTED;
  if (state->keyBuffer) {
    std::memcpy(fresh, state->keyBuffer, static_cast<size_t>(state->keyCapacity));
    xmfree(state->keyBuffer, static_cast<size_t>(state->keyCapacity));
  }
  state->keyBuffer = fresh;
  state->keyCapacity = capacity;
  return 0;
}

bool termSelected(const termNode *node, docState *state, const stepLists *lists,
                  const parseOptions *options, bool forStem) {
  if (!node || !state || !options || !usableNode(node)) return false;
  const uint32_t flags = options->flags;
  const int32_t termLength = node->termLength;
  const int32_t encoding = options->sessionEncoding;
  int32_t keyLength = buildKey(node, state, keyRoleLength(node, flags, true), encoding);
  if (keyLength < 0) return false;
  const char *lowered = state->keyBuffer;  // the key starts with the lower-cased term

  if (lists && lists->ignore && foundInList(lists->ignore, state, lowered, termLength, encoding))
    return false;
  if (lists && lists->retain) {
    int32_t width = tkb_key_width(lists->retain);
    if (termLength > width) {
      if (!forStem) return false;
    } else if (!foundInList(lists->retain, state, lowered, termLength, encoding)) {
      if (!node->stem || node->stemLength <= 0 || node->stemLength > width) return false;
      if (!foundInList(lists->retain, state, node->stem, node->stemLength, encoding)) return false;
    }
  }

  const bool entity = node->attribute == KX_ATTR_ENTITY;
  const int32_t tagLength = node->tag ? node->tagLength : 0;
  if (entity) {
    if (forStem) return true;
    const selectionList &ent = options->entityList;
    if (ent.mode == SEL_KEEP) return listHas(ent, node->tag, tagLength);
    if (ent.mode == SEL_DROP) return !listHas(ent, node->tag, tagLength);
    return true;
  }

  termRecord attr{};
  assignAttNum(static_cast<int32_t>(node->attribute), &attr);
  if (options->posList.mode == SEL_DROP && listHas(options->posList, node->tag, tagLength))
    return false;
  if (options->attributeList.mode == SEL_DROP && listPrefixOf(options->attributeList, attr.attribute))
    return false;

  const bool keepRoles = options->posList.mode == SEL_KEEP;
  const bool keepAttrs = options->attributeList.mode == SEL_KEEP;
  if (!keepRoles && !keepAttrs) return true;
  if (keepRoles) {
    if (listHas(options->posList, node->tag, tagLength)) return true;
    quv_tkb_tree *parents = lists ? lists->parents : nullptr;
    if (!forStem && (flags & PO_STEMMING) && parents) {
      // The role of the parent the term is linked to.
      void *data = nullptr;
      int32_t dataLength = 0;
      if (tkb_find(parents, state->keyBuffer, keyLength, &data, &dataLength) == 0) {
        parentView p;
        if (readParentRecord(data, dataLength, &p) && p.roleLength > 0 &&
            listHas(options->posList, p.role, p.roleLength))
          return true;
      }
    }
  }
  if (keepAttrs) {
    if (listPrefixOf(options->attributeList, attr.attribute)) return true;
    if ((flags & PO_STEMMING) && node->stem && node->stemLength > 0) {
      termRecord stemAttr{};
      assignAttribute(node->stem, node->stemLength, &stemAttr);
      if (listPrefixOf(options->attributeList, stemAttr.attribute)) return true;
    }
  }
  return false;
}

int32_t processList(termNode *first, docState *state, const stepLists *lists,
                    parseOptions *options, quv_tkb_tree *termTable, quv_tkb_tree *rowTable,
                    const stepDataSets *sets) {
  if (!state || !options || !termTable || !rowTable) return QUV_RC_FAILURE;
  const uint32_t flags = options->flags;
  for (termNode *node = first; node; node = node->next) {
    if (!usableNode(node)) continue;
    if (int32_t rc = fitsKey(node, state, options); rc != 0) return rc;
    if (node->tag && node->tagLength > state->longestRole) state->longestRole = node->tagLength;
    if (node->termLength > state->longestTerm) state->longestTerm = node->termLength;
    if (node->stem && node->stemLength > state->longestTerm) state->longestTerm = node->stemLength;
    int32_t roleLength = keyRoleLength(node, flags, true);
    if (growKeyBuffer(state, node->termLength + std::max(roleLength, 0) + 2) != 0)
      return QUV_RC_POOL_EXHAUSTED;
    if (!termSelected(node, state, lists, options, false)) continue;
    int32_t keyLength = buildKey(node, state, roleLength, options->sessionEncoding);
    if (keyLength < 0) return QUV_RC_POOL_EXHAUSTED;
    int32_t rc = foldNode(node, state, options, termTable, rowTable, sets, keyLength);
    if (rc != 0) return rc;
  }
  return 0;
}

int32_t InsertChild(termNode *node, docState *state, char **recordBuffer,
                    quv_tkb_tree *parentTable, const parseOptions *options, int32_t,
                    int32_t, const char *) {
  if (!node || !state || !recordBuffer || !parentTable || !options) return QUV_RC_FAILURE;
  if (!usableNode(node) || !node->stem || node->stemLength <= 0) return 0;
  const uint32_t flags = options->flags;
  int32_t roleLength = ((flags & PO_ROLE_FILTER) && !(flags & PO_TAGGING))
                           ? -1
                           : (node->tag && node->tagLength > 0 ? node->tagLength : -1);
  int32_t need = parentRecordLength(node->stemLength, roleLength);
  if (!*recordBuffer || state->recordCapacity < need) {
    int32_t capacity = std::max({need, TERM_BUFFER_START, state->recordCapacity * 2});
    auto *fresh = static_cast<char *>(xmalloc(static_cast<size_t>(capacity), 0));
    if (!fresh) return QUV_RC_POOL_EXHAUSTED;
    if (*recordBuffer) xmfree(*recordBuffer, static_cast<size_t>(state->recordCapacity));
    *recordBuffer = fresh;
    state->recordCapacity = capacity;
  }
  int32_t keyLength = buildKey(node, state, roleLength, options->sessionEncoding);
  if (keyLength < 0) return QUV_RC_POOL_EXHAUSTED;

  lowerTermText(options->sessionEncoding, node->stem, node->stemLength);
  if (node->stemLength == node->termLength &&
      std::memcmp(state->keyBuffer, node->stem, static_cast<size_t>(node->stemLength)) == 0)
    return 0;

  int32_t recordLength = buildParentRecord(*recordBuffer, state->recordCapacity, 0, node->stem,
                                           node->stemLength, node->tag, roleLength);
  if (recordLength < 0) return QUV_RC_FAILURE;
  int32_t rc = tkb_insert(parentTable, state->keyBuffer, keyLength, *recordBuffer, recordLength,
                          0, nullptr, nullptr);
  return rc == QUV_TKB_KEY_EXISTS ? 0 : rc;
}

int32_t duplicateKey(const termNode *node, char *buf) {
  int n = std::snprintf(buf, 256, "%d", node->offset);
  if (n < 0) n = 0;
  int32_t room = 255 - n;
  int32_t take = node->term && node->termLength > 0 ? std::min(node->termLength, room) : 0;
  if (take > 0) std::memcpy(buf + n, node->term, static_cast<size_t>(take));
  buf[n + take] = 0;
  return n + take;
}

int32_t removeDups(termNode *entities, termNode **groups, termNode **mainList,
                   engineProvider *provider, quv_tkb_tree *dupTree) {
  if (!dupTree) return QUV_RC_FAILURE;
  char key[256];
  int32_t failure = 0;
  auto note = [&failure](int32_t rc) {
    if (rc != 0 && rc != QUV_TKB_KEY_EXISTS && failure == 0) failure = rc;
  };
  for (termNode *n = entities; n; n = n->next)
    note(tkb_insert(dupTree, key, duplicateKey(n, key), nullptr, 0, 0, nullptr, nullptr));

  if (groups) {
    termNode **link = groups;
    while (*link) {
      termNode *n = *link;
      int32_t rc = tkb_insert(dupTree, key, duplicateKey(n, key), nullptr, 0, 0, nullptr, nullptr);
      if (rc == QUV_TKB_KEY_EXISTS) {
        *link = n->next;
        freeNode(n, provider);
        continue;
      }
      note(rc);
      link = &n->next;
    }
  }
  if (mainList) {
    termNode **link = mainList;
    while (*link) {
      termNode *n = *link;
      if (tkb_find(dupTree, key, duplicateKey(n, key), nullptr, nullptr) == 0) {
        // A plain term that repeats an entity or a noun group: the list no
        // longer owns it, so it is given back here.
        *link = n->next;
        freeNode(n, provider);
        continue;
      }
      link = &n->next;
    }
  }
  int32_t rc = tkb_empty(dupTree);
  return failure ? failure : rc;
}
