#include "lexorine/term_table.h"

#include "lexorine/doc_fold.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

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

bool usableNode(const termNode *node) { return node->term && node->termLength > 0; }

// The fold's lookups over the step's list trees.
foldContext treeContext(const stepLists *lists, const parseOptions *options,
                        const stepDataSets *sets) {
  foldContext ctx;
  ctx.options = options;
  if (lists && lists->ignore) ctx.ignore = listLookup{lists->ignore, nullptr, tkb_key_width(lists->ignore)};
  if (lists && lists->retain) ctx.retain = listLookup{lists->retain, nullptr, tkb_key_width(lists->retain)};
  ctx.parents = lists ? lists->parents : nullptr;
  ctx.newkey = sets && sets->newkey;
  ctx.outoffset = sets && sets->outoffset;
  return ctx;
}

// Adds a folded list to the ordered term table and the document's row
// table, as folding its nodes one by one into them does.
int32_t applyFold(const docFold &fold, docState *state, const parseOptions *options,
                  quv_tkb_tree *termTable, quv_tkb_tree *rowTable, const stepDataSets *sets) {
  const uint32_t flags = options->flags;
  const bool offsets = (flags & PO_OFFSETS) || (sets && sets->outoffset);
  for (const foldedTerm &t : fold.terms) {
    const char *key = fold.keyOf(t);
    termRecord rec{};
    rec.termLength = t.termLength;
    rec.roleLength = t.roleLength;
    assignAttNum(static_cast<int32_t>(t.attribute), &rec);
    rec.freq = t.count;
    rec.numDocs = 1;
    rec.lastDoc = state->documentNumber;
    rec.termNum = state->distinctTerms + 1;
    rec.flags = sets && sets->newkey ? TERM_FLAG_NEW : 0;
    void *stored = nullptr;
    int32_t storedLength = 0;
    int32_t rc = tkb_insert(termTable, key, t.keyLength, &rec, sizeof rec, 0, &stored, &storedLength);
    int32_t termNum = rec.termNum;
    if (rc == QUV_TKB_KEY_EXISTS) {
      if (!stored || storedLength < static_cast<int32_t>(sizeof(termRecord))) return QUV_RC_FAILURE;
      termRecord old = loadRecord<termRecord>(stored);
      old.freq += t.count;
      if (old.lastDoc != state->documentNumber) {
        old.lastDoc = state->documentNumber;
        ++old.numDocs;
      }
      storeRecord(stored, old);
      termNum = old.termNum;
    } else if (rc != 0) {
      return rc;
    } else {
      ++state->distinctTerms;
    }

    outRowRecord row{};
    row.termNum = termNum;
    row.docNum = state->documentNumber;
    row.count = t.count;
    row.offset = t.offset;
    row.sentence = t.sentence;
    row.paragraph = t.paragraph;
    fillOutTexts(fold, t, &row);
    stored = nullptr;
    storedLength = 0;
    rc = tkb_insert(rowTable, key, t.keyLength, &row, sizeof row, QUV_TKB_IF_ABSENT, &stored,
                    &storedLength);
    bool firstIsOccurrence = false;
    if (rc == QUV_TKB_KEY_EXISTS) {
      // An earlier list of the document has the key: its row counts these
      // occurrences too, the first of them among its occurrence entries.
      if (!stored || storedLength < static_cast<int32_t>(sizeof(outRowRecord))) return QUV_RC_FAILURE;
      outRowRecord first = loadRecord<outRowRecord>(stored);
      first.count += t.count;
      storeRecord(stored, first);
      firstIsOccurrence = true;
    } else if (rc != 0) {
      return rc;
    }
    if (!offsets) continue;
    const int32_t occurrenceLength = outOccurrenceLength(flags);
    if (firstIsOccurrence) {
      outOccurrence occ{};
      int32_t n = 0;
      occ.values[n++] = t.offset;
      if (flags & PO_SENTENCES) occ.values[n++] = t.sentence;
      if (flags & PO_PARAGRAPHS) occ.values[n++] = t.paragraph;
      rc = tkb_insert(rowTable, key, t.keyLength, &occ, occurrenceLength, 0, nullptr, nullptr);
      if (rc != 0) return rc;
    }
    for (int32_t o = t.firstOcc; o >= 0; o = fold.occurrences[static_cast<size_t>(o)].next) {
      rc = tkb_insert(rowTable, key, t.keyLength, fold.occurrences[static_cast<size_t>(o)].values,
                      occurrenceLength, 0, nullptr, nullptr);
      if (rc != 0) return rc;
    }
  }
  return 0;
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
  int32_t keyLength = buildKey(node, state, keyRoleLength(node, flags, true), options->sessionEncoding);
  if (keyLength < 0) return false;
  return nodeSelected(node, flags, treeContext(lists, options, nullptr), state->keyBuffer, keyLength,
                      forStem);
}

int32_t reportFoldFailure(const docFold &fold, parseOptions *options) {
  switch (fold.failure) {
    case FOLD_OK:
      return 0;
    case FOLD_TOO_LONG:
      stepFailure(options, "Document %lld has a %s of %d bytes; a KEY %s holds at most %d bytes.",
                  static_cast<long long>(fold.documentNumber), fold.failWhat, fold.failLongest,
                  fold.failWhat, QUV_MAX_CHAR_LENGTH);
      return QUV_RC_FAILURE;
    default:
      return fold.code ? fold.code : QUV_RC_FAILURE;
  }
}

void fillOutTexts(const docFold &fold, const foldedTerm &t, outRowRecord *row) {
  std::memset(row->termText, ' ', OUT_TEXT_WIDTH);
  std::memset(row->parentText, ' ', OUT_TEXT_WIDTH);
  std::memset(row->tagText, ' ', OUT_TEXT_WIDTH);
  row->termLength = t.rowTermLength;
  row->spanLength = t.spanLength;
  row->parentLength = t.parentLength;
  row->tagLength = t.tagLength;
  const char *b = fold.bytes.data();
  if (t.rowTermLength > 0 && t.termText != kNoText)
    std::memcpy(row->termText, b + t.termText, static_cast<size_t>(std::min(t.rowTermLength, OUT_TEXT_WIDTH)));
  if (t.parentLength > 0 && t.parentText != kNoText)
    std::memcpy(row->parentText, b + t.parentText, static_cast<size_t>(std::min(t.parentLength, OUT_TEXT_WIDTH)));
  if (t.tagLength > 0 && t.tagText != kNoText)
    std::memcpy(row->tagText, b + t.tagText, static_cast<size_t>(std::min(t.tagLength, OUT_TEXT_WIDTH)));
}

int32_t processList(termNode *first, docState *state, const stepLists *lists,
                    parseOptions *options, quv_tkb_tree *termTable, quv_tkb_tree *rowTable,
                    const stepDataSets *sets) {
  if (!state || !options || !termTable || !rowTable) return QUV_RC_FAILURE;
  docFold fold;
  fold.documentNumber = state->documentNumber;
  foldList(first, options->flags, treeContext(lists, options, sets), &fold);
  state->longestRole = std::max(state->longestRole, fold.longestRole);
  state->longestTerm = std::max(state->longestTerm, fold.longestTerm);
  if (int32_t rc = applyFold(fold, state, options, termTable, rowTable, sets); rc != 0)
    return rc == QUV_TKB_NO_MEMORY ? QUV_RC_POOL_EXHAUSTED : rc;
  return reportFoldFailure(fold, options);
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
  // The offset in decimal, as "%d" writes it.
  const std::to_chars_result r = std::to_chars(buf, buf + 255, node->offset);
  const int32_t n = static_cast<int32_t>(r.ptr - buf);
  int32_t room = 255 - n;
  int32_t take = node->term && node->termLength > 0 ? std::min(node->termLength, room) : 0;
  if (take > 0) std::memcpy(buf + n, node->term, static_cast<size_t>(take));
  buf[n + take] = 0;
  return n + take;
}

namespace {

// The duplicate keys of one document: open addressing over the keys'
// hashes, the keys' bytes one after another, emptied for each document by
// moving a stamp on rather than by clearing the slots. A thread's own. A
// key ends at its first NUL byte, as in the host's ordered tree of text
// keys that held them before.
class duplicateKeys {
 public:
  void clear() {
    bytes_.clear();
    count_ = 0;
    if (++stamp_ == 0) {
      for (slot &s : slots_) s.stamp = 0;
      stamp_ = 1;
    }
  }
  // True when the key was new (and is added now).
  bool insert(const char *key, int32_t length) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const uint64_t h = hashOf(key, length);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      slot &s = slots_[i];
      if (s.stamp != stamp_) {
        s = slot{h, static_cast<uint32_t>(bytes_.size()), length, stamp_};
        bytes_.append(key, static_cast<size_t>(length));
        ++count_;
        return true;
      }
      if (same(s, h, key, length)) return false;
    }
  }
  bool contains(const char *key, int32_t length) const {
    if (count_ == 0) return false;
    const uint64_t h = hashOf(key, length);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const slot &s = slots_[i];
      if (s.stamp != stamp_) return false;
      if (same(s, h, key, length)) return true;
    }
  }

 private:
  struct slot {
    uint64_t hash = 0;
    uint32_t offset = 0;
    int32_t length = 0;
    uint32_t stamp = 0;  // the document's: a slot of another is empty
  };
  static uint64_t hashOf(const char *key, int32_t length) {
    return std::hash<std::string_view>{}(std::string_view(key, static_cast<size_t>(length)));
  }
  bool same(const slot &s, uint64_t h, const char *key, int32_t length) const {
    return s.hash == h && s.length == length &&
           std::memcmp(bytes_.data() + s.offset, key, static_cast<size_t>(length)) == 0;
  }
  void grow() {
    std::vector<slot> old(std::max<size_t>(slots_.size() * 2, 256));
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const slot &s : old) {
      if (s.stamp != stamp_) continue;
      size_t i = s.hash & mask;
      while (slots_[i].stamp == stamp_) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }
  std::vector<slot> slots_;
  std::string bytes_;
  size_t count_ = 0;
  uint32_t stamp_ = 1;
};

// Unlinks from a list the nodes `drop` picks, each given to `dropped`.
template <typename Drop, typename Dropped>
void unlinkEach(termNode **list, Drop drop, Dropped dropped) {
  for (termNode **link = list; *link;) {
    termNode *n = *link;
    if (!drop(n)) {
      link = &n->next;
      continue;
    }
    *link = n->next;
    dropped(n);
  }
}

}  // namespace

namespace {

// Two keys can be equal only when they begin with the same run of digits.
// A main node whose term starts with no digit has its offset's digits for
// that run, so it is looked for among the keys only when some entity's or
// group's key begins with the same run: its offset, or its offset and the
// digits its term starts with.
bool offsetLeads(const termNode *n) {
  if (n->offset < 0 || !n->term || n->termLength <= 0) return false;
  const auto c = static_cast<unsigned char>(n->term[0]);
  return c < '0' || c > '9';
}

// The offset whose digits a key begins with as its whole run of digits, or
// -1 when no offset's digits are that run (none, a leading zero before
// another digit, more than an offset holds).
int64_t leadingOffset(const char *key, int32_t length) {
  int64_t value = 0;
  int32_t digits = 0;
  for (; digits < length && key[digits] >= '0' && key[digits] <= '9'; ++digits) {
    if (digits == 10) return -1;
    value = value * 10 + (key[digits] - '0');
  }
  if (digits == 0 || (digits > 1 && key[0] == '0') || value > INT32_MAX) return -1;
  return value;
}

}  // namespace

bool dropDuplicates(termNode *entities, termNode **groups, termNode **mainList,
                    void (*dropped)(termNode *, void *), void *data) {
  thread_local duplicateKeys keys;
  thread_local std::vector<int64_t> offsets;
  char key[256];
  try {
    keys.clear();
    offsets.clear();
    auto keyOf = [&key](const termNode *n) {
      const auto length = static_cast<size_t>(duplicateKey(n, key));
      return static_cast<int32_t>(strnlen(key, length));
    };
    // Adds a key; false when it was there.
    auto add = [&](const termNode *n) {
      const int32_t length = keyOf(n);
      if (!keys.insert(key, length)) return false;
      offsets.push_back(leadingOffset(key, length));
      return true;
    };
    for (termNode *n = entities; n; n = n->next) add(n);
    auto give = [&](termNode *n) {
      if (dropped) dropped(n, data);
    };
    if (groups) unlinkEach(groups, [&](termNode *n) { return !add(n); }, give);
    std::sort(offsets.begin(), offsets.end());
    // A plain term that repeats an entity or a noun group.
    auto repeats = [&](termNode *n) {
      if (offsetLeads(n) && !std::binary_search(offsets.begin(), offsets.end(), int64_t{n->offset}))
        return false;
      return keys.contains(key, keyOf(n));
    };
    if (mainList) unlinkEach(mainList, repeats, give);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

int32_t removeDups(termNode *entities, termNode **groups, termNode **mainList,
                   engineProvider *provider, quv_tkb_tree *dupTree) {
  if (!dupTree) return QUV_RC_FAILURE;
  // The lists no longer own the nodes they drop: they are given back here.
  auto give = [](termNode *n, void *p) { freeNode(n, static_cast<engineProvider *>(p)); };
  return dropDuplicates(entities, groups, mainList, give, provider) ? 0 : QUV_RC_POOL_EXHAUSTED;
}
