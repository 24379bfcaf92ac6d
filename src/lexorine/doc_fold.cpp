#include "lexorine/doc_fold.h"

#include <algorithm>
#include <cstring>

#include "driver/term_attributes.h"
#include "host/dataset_routines.h"
#include "host/host.h"
#include "host/national_routines.h"
#include "host/tkbplus_routines.h"
#include "lexorine/parents.h"
#include "lexorine/roles.h"
#include "lexorine/term_case.h"

namespace {

bool sameNoCase(const char *a, const char *b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Whether a selection list holds the text as one entry (same length, equal
// without regard to case).
bool listHas(const selectionList &list, const char *text, int32_t length) {
  if (!list.text || !list.entries || !text || length <= 0) return false;
  for (int32_t i = 0; i < list.count; ++i) {
    const selectionEntry &e = list.entries[i];
    if (e.start < 0 || e.length <= 0 || e.start > list.textLength - e.length) continue;
    if (e.length == length && sameNoCase(list.text + e.start, text, length)) return true;
  }
  return false;
}

// Whether an attribute (8 bytes) starts with one of the list's entries.
bool listPrefixOf(const selectionList &list, const char *attribute) {
  if (!list.text || !list.entries) return false;
  for (int32_t i = 0; i < list.count; ++i) {
    const selectionEntry &e = list.entries[i];
    if (e.start < 0 || e.length <= 0 || e.start > list.textLength - e.length) continue;
    if (e.length <= ZX_ATTR_WIDTH && sameNoCase(list.text + e.start, attribute, e.length))
      return true;
  }
  return false;
}

// A text's bytes for an OUT text column: at most 48, kept in the fold.
uint32_t keepText(docFold *fold, const char *text, int32_t length, int32_t *outLength) {
  uint32_t at = static_cast<uint32_t>(fold->bytes.size());
  if (!text || length <= 0) {
    *outLength = 0;
    return at;
  }
  *outLength = length;
  fold->bytes.insert(fold->bytes.end(), text, text + std::min(length, OUT_TEXT_WIDTH));
  return at;
}

// The term index of a key in the document, or -1 after making room for it
// (the caller appends the term, then calls place()).
struct docIndex {
  docFold *f;
  size_t slot = 0;
  int64_t find(const char *key, int32_t length, uint64_t hash) {
    std::vector<uint32_t> &s = f->slots;
    if ((f->terms.size() + 1) * 2 > s.size()) grow();
    const size_t mask = s.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      if (!s[i]) {
        slot = i;
        return -1;
      }
      const foldedTerm &t = f->terms[s[i] - 1];
      if (t.hash == hash && t.keyLength == length &&
          std::memcmp(f->keyOf(t), key, static_cast<size_t>(length)) == 0)
        return s[i] - 1;
    }
  }
  void place() {
    f->slots[slot] = static_cast<uint32_t>(f->terms.size());
    f->terms.back().slot = static_cast<uint32_t>(slot);
  }
  void grow() {
    std::vector<uint32_t> &s = f->slots;
    s.assign(std::max<size_t>(64, s.size() * 2), 0);
    const size_t mask = s.size() - 1;
    for (size_t t = 0; t < f->terms.size(); ++t) {
      foldedTerm &x = f->terms[t];
      size_t i = x.hash & mask;
      while (s[i]) i = (i + 1) & mask;
      s[i] = static_cast<uint32_t>(t + 1);
      x.slot = static_cast<uint32_t>(i);
    }
  }
};

}  // namespace

uint64_t termKeyHash(const char *p, int32_t n) {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ static_cast<uint64_t>(n);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  uint64_t t = 0;
  if (i < n) std::memcpy(&t, p + i, static_cast<size_t>(n - i));
  // Every byte reaches the low bits, which pick the slot.
  h ^= t;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

bool listLookup::has(const char *text, int32_t length, int32_t encoding) const {
  if (width <= 0 || length <= 0 || length > width) return false;
  std::string key(static_cast<size_t>(width), ' ');
  std::memcpy(key.data(), text, static_cast<size_t>(length));
  lowerTermText(encoding, key.data(), width);
  if (keys) return keys->count(key) > 0;
  return tree && tkb_find(tree, key.data(), width, nullptr, nullptr) == 0;
}

std::unordered_set<std::string> copyListKeys(quv_tkb_tree *tree) {
  std::unordered_set<std::string> out;
  quv_tkb_cursor *c = nullptr;
  if (!tree || tkb_cursor_open(tree, &c) != 0 || !c) return out;
  const void *key = nullptr;
  int32_t keyLength = 0;
  while (tkb_cursor_next(c, QUV_TKB_NEXT_KEY, &key, &keyLength, nullptr, nullptr) == 0)
    out.emplace(static_cast<const char *>(key), static_cast<size_t>(keyLength));
  tkb_cursor_close(c);
  return out;
}

int32_t keyRoleLength(const termNode *node, uint32_t flags, bool entityException) {
  if (!node->tag || node->tagLength <= 0) return -1;
  if ((flags & PO_ROLE_FILTER) && !(flags & PO_TAGGING)) {
    if (!entityException || !isEntity(node->tag, node->tagLength)) return -1;
  }
  return node->tagLength;
}

int32_t buildTermKey(const termNode *node, int32_t roleLength, int32_t encoding,
                     std::string &key) {
  const int32_t termLength = node->termLength;
  const int32_t length = roleLength > 0 ? termLength + 1 + roleLength : termLength;
  key.resize(static_cast<size_t>(length));
  std::memcpy(key.data(), node->term, static_cast<size_t>(termLength));
  lowerTermText(encoding, key.data(), termLength);
  if (roleLength > 0) {
    key[static_cast<size_t>(termLength)] = ' ';
    std::memcpy(key.data() + termLength + 1, node->tag, static_cast<size_t>(roleLength));
  }
  return length;
}

bool nodeSelected(const termNode *node, uint32_t flags, const foldContext &ctx, const char *key,
                  int32_t keyLength, bool forStem) {
  const parseOptions *options = ctx.options;
  const int32_t termLength = node->termLength;
  const int32_t encoding = options->sessionEncoding;
  const char *lowered = key;  // the key starts with the lower-cased term

  if (ctx.ignore && ctx.ignore.has(lowered, termLength, encoding)) return false;
  if (ctx.retain) {
    const int32_t width = ctx.retain.width;
    if (termLength > width) {
      if (!forStem) return false;
    } else if (!ctx.retain.has(lowered, termLength, encoding)) {
      if (!node->stem || node->stemLength <= 0 || node->stemLength > width) return false;
      if (!ctx.retain.has(node->stem, node->stemLength, encoding)) return false;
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

  const bool keepRoles = options->posList.mode == SEL_KEEP;
  const bool keepAttrs = options->attributeList.mode == SEL_KEEP;
  if (options->posList.mode == SEL_DROP && listHas(options->posList, node->tag, tagLength))
    return false;
  if (options->attributeList.mode != SEL_DROP && !keepRoles && !keepAttrs) return true;
  termRecord attr{};
  assignAttNum(static_cast<int32_t>(node->attribute), &attr);
  if (options->attributeList.mode == SEL_DROP && listPrefixOf(options->attributeList, attr.attribute))
    return false;
  if (!keepRoles && !keepAttrs) return true;
  if (keepRoles) {
    if (listHas(options->posList, node->tag, tagLength)) return true;
    if (!forStem && (flags & PO_STEMMING) && ctx.parents) {
      // The role of the parent the term is linked to.
      void *data = nullptr;
      int32_t dataLength = 0;
      if (tkb_find(ctx.parents, key, keyLength, &data, &dataLength) == 0) {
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
      // A UTF-8 stem is classed by its characters, as its term is.
      termRecord stemAttr{};
      if (options->sessionEncoding == QUV_ENC_UTF8)
        assignAttNum(utf8NumAttr(node->stem, node->stemLength), &stemAttr);
      else
        assignAttribute(node->stem, node->stemLength, &stemAttr);
      if (listPrefixOf(options->attributeList, stemAttr.attribute)) return true;
    }
  }
  return false;
}

int32_t docFold::documentOffset(int32_t offset, bool end) const {
  if (!sessionOffsets.empty()) {
    const auto n = static_cast<int32_t>(sessionOffsets.size());
    if (offset >= n - 1 || offset < 0) return offset < 0 ? 0 : sessionOffsets.back();
    // Inside a character: its start, or for an end the next character's.
    int32_t at = offset;
    if (end)
      while (at < n - 1 && sessionOffsets[static_cast<size_t>(at)] < 0) ++at;
    const int32_t v = sessionOffsets[static_cast<size_t>(at)];
    return v < 0 ? -1 - v : v;
  }
  if (replaced.empty()) return offset;
  // The replacements that start before the offset; each is 3 bytes for 1.
  const auto before = std::lower_bound(replaced.begin(), replaced.end(), offset) - replaced.begin();
  if (before == 0) return offset;
  const int32_t last = replaced[static_cast<size_t>(before - 1)];
  const int32_t shift = 2 * static_cast<int32_t>(before - 1);
  if (offset < last + 3) return last - shift + (end ? 1 : 0);  // inside the last one
  return offset - shift - 2;
}

void docFold::clear() {
  bytes.clear();
  replaced.clear();
  sessionOffsets.clear();
  occurrences.clear();
  order.clear();
  longestRole = longestTerm = 0;
  failure = FOLD_OK;
  code = 0;
  failLongest = 0;
  failWhat = "";
  failText.clear();
  // Only the slots the document took are cleared: the index keeps the size
  // of the largest document.
  if (slots.size() > (size_t{1} << 16)) std::vector<uint32_t>().swap(slots);
  else
    for (const foldedTerm &t : terms) slots[t.slot] = 0;
  terms.clear();
}

bool foldList(const termNode *first, uint32_t flags, const foldContext &ctx, docFold *fold) {
  const parseOptions *options = ctx.options;
  const bool offsets = (flags & PO_OFFSETS) || ctx.outoffset;
  std::string key;
  docIndex index{fold};
  for (const termNode *node = first; node; node = node->next) {
    if (!node->term || node->termLength <= 0) continue;
    // The Term and Role variables of KEY= are as wide as the longest term,
    // stem and role seen: one wider than the host can hold ends the step at
    // the document that has it.
    int32_t longest = std::max(node->termLength, node->stem ? node->stemLength : 0);
    const char *what = "term";
    if (node->tag && node->tagLength > longest) {
      longest = node->tagLength;
      what = "role";
    }
    if (longest > QUV_MAX_CHAR_LENGTH) {
      fold->failure = FOLD_TOO_LONG;
      fold->failLongest = longest;
      fold->failWhat = what;
      return false;
    }
    if (node->tag && node->tagLength > fold->longestRole) fold->longestRole = node->tagLength;
    if (node->termLength > fold->longestTerm) fold->longestTerm = node->termLength;
    if (node->stem && node->stemLength > fold->longestTerm) fold->longestTerm = node->stemLength;

    const int32_t roleLength = keyRoleLength(node, flags, true);
    const int32_t keyLength = buildTermKey(node, roleLength, options->sessionEncoding, key);
    if (!nodeSelected(node, flags, ctx, key.data(), keyLength, false)) continue;
    // The table's keys end at a NUL, as the ordered trees' string keys do.
    const int32_t stored = static_cast<int32_t>(strnlen(key.data(), static_cast<size_t>(keyLength)));

    const uint64_t hash = termKeyHash(key.data(), stored);
    int64_t found = index.find(key.data(), stored, hash);
    if (found >= 0) {
      foldedTerm &t = fold->terms[static_cast<size_t>(found)];
      ++t.count;
      if (offsets) {
        foldedOccurrence occ{};
        int32_t n = 0;
        occ.values[n++] = fold->documentOffset(node->offset, false);
        if (flags & PO_SENTENCES) occ.values[n++] = static_cast<int32_t>(node->sentence);
        if (flags & PO_PARAGRAPHS) occ.values[n++] = static_cast<int32_t>(node->paragraph);
        occ.next = -1;
        const int32_t at = static_cast<int32_t>(fold->occurrences.size());
        fold->occurrences.push_back(occ);
        if (t.lastOcc >= 0) fold->occurrences[static_cast<size_t>(t.lastOcc)].next = at;
        else t.firstOcc = at;
        t.lastOcc = at;
      }
      continue;
    }
    foldedTerm t{};
    t.key = static_cast<uint32_t>(fold->bytes.size());
    fold->bytes.insert(fold->bytes.end(), key.data(), key.data() + stored);
    t.keyLength = stored;
    t.hash = hash;
    {
      unsigned char b[8] = {};
      std::memcpy(b, key.data(), static_cast<size_t>(std::min(stored, 8)));
      uint64_t h = 0;
      for (unsigned char c : b) h = (h << 8) | c;
      t.head = h;
    }
    t.termLength = node->termLength;
    t.roleLength = keyLength > node->termLength ? keyLength - node->termLength - 1 : -1;
    t.attribute = node->attribute;
    t.count = 1;
    if (offsets) {
      t.offset = fold->documentOffset(node->offset, false);
      if (flags & PO_SENTENCES) t.sentence = static_cast<int32_t>(node->sentence);
      if (flags & PO_PARAGRAPHS) t.paragraph = static_cast<int32_t>(node->paragraph);
    }
    if (ctx.outoffset) {
      t.rowTermLength = node->termLength;
      // The term's length in the provider's text: a term converted back to
      // the session encoding keeps its UTF-8 text in the second spare pair.
      const int32_t engineLength =
          !fold->sessionOffsets.empty() && node->extra2 ? node->extra2Length : node->termLength;
      t.spanLength = fold->documentOffset(node->offset + engineLength, true) - t.offset;
    }
    t.termText = t.parentText = t.tagText = kNoText;
    if (flags & PO_TERM_COLUMN) t.termText = keepText(fold, node->term, node->termLength, &t.rowTermLength);
    if (flags & PO_PARENT_COLUMN)
      t.parentText = keepText(fold, node->stem, node->stemLength, &t.parentLength);
    if (flags & PO_TAG_COLUMN) t.tagText = keepText(fold, node->tag, node->tagLength, &t.tagLength);
    t.firstOcc = t.lastOcc = -1;
    fold->terms.push_back(t);
    index.place();
  }
  return true;
}

void finishFold(docFold *fold) {
  fold->order.resize(fold->terms.size());
  for (size_t i = 0; i < fold->order.size(); ++i) fold->order[i] = static_cast<uint32_t>(i);
  const char *base = fold->bytes.data();
  const std::vector<foldedTerm> &terms = fold->terms;
  // Keys hold no NUL, so the zero-padded heads order them as their bytes
  // do; most comparisons end there.
  std::sort(fold->order.begin(), fold->order.end(), [&](uint32_t a, uint32_t b) {
    const foldedTerm &x = terms[a], &y = terms[b];
    if (x.head != y.head) return x.head < y.head;
    const int32_t n = std::min(x.keyLength, y.keyLength);
    const int c = n > 8 ? std::memcmp(base + x.key + 8, base + y.key + 8, static_cast<size_t>(n - 8)) : 0;
    return c < 0 || (c == 0 && x.keyLength < y.keyLength);
  });
}

kxSentenceFn sentenceCallback(const engineProvider *p, uint32_t flags) {
  const bool stem = flags & PO_STEMMING;
  const bool tag = flags & (PO_TAGGING | PO_ROLE_FILTER);
  return stem ? (tag ? p->stemTagSentence : p->stemSentence)
              : (tag ? p->tagSentence : p->plainSentence);
}

bool doubleByteLanguage(const parseOptions *o) {
  for (const char *name : {"chinese", "japanese", "korean"})
    if (std::strncmp(o->language, name, std::strlen(name)) == 0) return true;
  return false;
}
