// Tag mappers: tables, first-character rules and the associative array.
#include "driver/tag_mapping.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "driver/engine_branches.h"
#include "driver/term_arena.h"
#include "driver/term_node.h"
#include "host/host.h"
#include "host/tkeaa_routines.h"

namespace {

constexpr int32_t kNoMemory = static_cast<int32_t>(0x80000803u);

// Stores a copy of `text` as the node's tag.
int32_t setTag(termNode *node, const char *text, int32_t length) {
  if (length < 0) length = 0;
  const size_t size = static_cast<size_t>(length) + 1;
  kxArena *arena = kxNodeArena();
  auto *copy = static_cast<char *>(arena ? arena->alloc(size) : xmalloc(size, QUV_ALLOC_ZERO));
  if (!copy) {
    // An empty tag must not claim the engine tag's length: the front end
    // would read (and the free-list release) that many bytes of nothing.
    node->tag = nullptr;
    node->tagLength = 0;
    return kNoMemory;
  }
  if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = 0;
  node->tag = copy;
  node->tagLength = length;
  return 0;
}

int32_t setRole(termNode *node, const char *role) {
  return setTag(node, role, static_cast<int32_t>(std::strlen(role)));
}

const char *findInTable(const kxTagPair *table, int32_t count, const char *tag, int32_t length) {
  if (!tag || length < 0) return nullptr;
  const std::string_view wanted(tag, static_cast<size_t>(length));
  for (int32_t i = 0; i < count; ++i)
    if (wanted == table[i].tag) return table[i].role;
  return nullptr;
}

int32_t tableMapper(const kxTagPair *table, int32_t count, uint32_t flags, termNode *node,
                    const char *tag, int32_t length) {
  const char *role = (flags & KX_FLAG_RAWTAGS) ? nullptr : findInTable(table, count, tag, length);
  return role ? setRole(node, role) : setTag(node, tag, length);
}

// The tag's characters as the rules read them: a position past the tag
// reads 0, which no rule names.
struct TagChars {
  const char *tag;
  int32_t length;
  char at(int32_t i) const { return tag && i < length ? tag[i] : 0; }
  char c1() const { return at(0); }
  char c2() const { return at(1); }
  char c3() const { return at(2); }
  char c4() const { return at(3); }
  bool one() const { return length == 1; }
};

// The tag "PUC", by which the Unicode tagger knows a quotation's marks
// (《 》 “ ”): punctuation, though its first letter names another role.
bool quotationMark(const TagChars &t) {
  return t.length == 3 && t.c1() == 'P' && t.c2() == 'U' && t.c3() == 'C';
}

// A rule mapper's decision: a role, or null to copy the engine tag.
using RuleFn = const char *(*)(const TagChars &t);

int32_t ruleMapper(RuleFn rule, uint32_t flags, termNode *node, const char *tag, int32_t length) {
  if (length < 0) length = 0;
  const char *role = nullptr;
  if (!(flags & KX_FLAG_RAWTAGS)) role = rule(TagChars{tag, length});
  return role ? setRole(node, role) : setTag(node, tag, length);
}

const char *deRule(const TagChars &t) {
  switch (t.c1()) {
    case 'A': return (t.one() || t.c2() != 'D') ? "Adj" : "Adv";
    case 'C': return "Conj";
    case 'D': return t.c2() == 'E' ? "Det" : "Num";
    case 'E': return "Part";
    case 'N': return t.c2() == 'u' ? "Num" : "Noun";
    case 'P':
      if (t.c2() == '.' || t.c2() == 'A') return "Pron";
      if (t.c2() == 'F') return "Prep";
      if (t.c2() == 'N') return "Prop";
      if (t.c3() == 'O') return "Pron";
      switch (t.c4()) {
        case 'P': return "Prep";
        case 'R': return "Pron";
        case 'D': return "Det";
        case 'F': return "Noun";
        default: return nullptr;
      }
    case 'V': return "Verb";
    case 'W': return "Pron";
    case 'd': case 't': return "Num";
    case 'i': case 'u': return "Noun";
    case 'n': return "Newline";
    case 's': return "Punct";
    default: return nullptr;
  }
}

const char *frRule(const TagChars &t) {
  switch (t.c1()) {
    case 'A': return t.c2() == 'D' ? "Adv" : "Adj";
    case 'C': return "Conj";
    case 'D': return "Det";
    case 'I': return "Interj";
    case 'N': case 'u': return "Noun";
    case 'P': return t.c3() == 'O' ? "Pron" : t.c3() == 'E' ? "Prep" : "Prop";
    case 'i': return "Prop";
    case 'V': return "Verb";
    case 'X': return "Part";
    case 'd': case 't': return "Num";
    case 'n': return "Newline";
    case 's': return "Punct";
    default: return nullptr;
  }
}

const char *zhRule(const TagChars &t) {
  const bool plain2 = t.c2() == 'G' || t.c2() == '_';
  switch (t.c1()) {
    case 'A':
      if (t.one()) return "Adj";
      if (t.c2() == 'D') return "Adv";
      return plain2 ? "Adj" : "Noun";
    case 'B': return "Noun";
    case 'C': return "Conj";
    case 'D': return "Adv";
    case 'E': case 'F': return "Part";
    case 'G': return "Verb";
    case 'H': case 'S': case 'Z': return "Adj";
    case 'I': case 'L': return "Prop";
    case 'J': case 'R': return "Pron";
    case 'K': case 'O': case 'Y': return "Aux";
    case 'M': case 'Q': case 'd': return "Num";
    case 'N': case 'T': return (t.one() || plain2) ? "Noun" : "Prop";
    case 'P': return quotationMark(t) ? "Punct" : "Prep";
    case 'U': return (t.one() || t.c2() == '_') ? "Part" : "Noun";
    case 'V':
      if (t.one()) return "Verb";
      if (t.c2() == 'D') return "Adv";
      return plain2 ? "Verb" : "Noun";
    case 'W': case 'i': return "Punct";
    default: return nullptr;
  }
}

const char *nlRule(const TagChars &t) {
  switch (t.c1()) {
    case 'A':
      if (t.one() || t.c2() == '.') return "Adj";
      return t.c2() == 'B' ? "Abbr" : "Adv";
    case 'C': return t.c2() == 'O' ? "Conj" : "Pref";
    case 'D': return t.c2() == 'E' ? "Det" : "Num";
    case 'N': case 'X': case 'i': return "Noun";
    case 'P': return t.c2() == 'N' ? "Prop" : t.c3() == 'O' ? "Pron" : "Prep";
    case 'R': case 'W': return "Pron";
    case 'V': return (t.one() || t.c2() != 'B') ? "Verb" : "Part";
    case 'u': return "Prop";
    case 'd': case 't': return "Num";
    case 'n': return "Newline";
    case 's': return "Punct";
    default: return nullptr;
  }
}

const char *svRule(const TagChars &t) {
  switch (t.c1()) {
    case 'A':
      if (t.one()) return "Adj";
      return t.c2() == 'D' ? "Adv" : t.c2() == 'B' ? "Abbr" : "Adj";
    case 'C': return "Conj";
    case 'D': return t.c2() == 'N' ? "Num" : "Det";
    case 'I': return t.c3() == 'T' ? "Interj" : "Adj";
    case 'N': case 'i': return "Noun";
    case 'P': return t.c2() == 'N' ? "Prop" : t.c3() == 'O' ? "Pron" : "Prep";
    case 'u': return "Prop";
    case 'V': return (t.one() || t.c2() != 'B') ? "Verb" : "Part";
    case 'd': case 't': return "Num";
    case 'n': return "Newline";
    case 's': return "Punct";
    default: return nullptr;
  }
}

const char *plRule(const TagChars &t) {
  switch (t.c1()) {
    case 'A':
      if (t.one()) return "Adj";
      return t.c2() == 'D' ? "Adv" : t.c2() == 'B' ? "Abbr" : "Adj";
    case 'C': return "Conj";
    case 'I': return "Interj";
    case 'N': case 'i': return t.c2() == 'U' ? "Num" : "Noun";
    case 'P':
      if (t.c2() == 'N') return "Prop";
      if (t.c2() == 'A') return "Pron";
      return t.c3() == 'E' ? "Prep" : "Prop";
    case 'u': return "Prop";
    case 'V': return t.c2() == 'A' ? "VerbAdj" : "Verb";
    case 'd': case 't': return "Num";
    case 'n': return "Newline";
    case 's': return "Punct";
    default: return nullptr;
  }
}

const char *jpRule(const TagChars &t) {
  switch (t.c1()) {
    case 'A':
      if (t.c2() == 'J') return "Adj";
      if (t.c2() == 'X') return "Aux";
      if (t.c2() == 'V') return "Adv";
      return nullptr;
    case 'C': return t.c2() == 'N' ? "Conj" : "Aux";
    case 'D': return t.c2() == 'N' ? "Det" : t.c2() == 'M' ? "Pron" : "Adv";
    case 'I': return "Interj";
    case 'K': return "Prop";
    case 'M': return "Det";
    case 'N': return t.c2() == 'N' ? "Num" : "Noun";
    case 'P': return quotationMark(t) ? "Punct" : "Part";
    case 'S':
      if (t.c2() == 'J' || t.c2() == 'V') return "Part";
      if (t.c2() == 'S') return t.c3() == 'N' ? "Noun" : "Part";
      return "Punct";
    case 'V': return "Verb";
    case 'd': return "Num";
    case 'i': case 's': return "Punct";
    case 'n': return "Newline";
    default: return nullptr;
  }
}

// The associative array: the host's "tkeaa" array `tkeaah`, made through
// the extension `tkeaa`, serves the step's own thread; the workers read a
// frozen copy of the same pairs, a table by tag (the first of equal tags
// wins; the tables never give one tag two roles), since no host routine
// runs on a worker. All of it is written only by bldAssocArray and
// kxFreeAssocArray, on the step's thread, before and after the documents.
quv_tkeaa_ext *tkeaa = nullptr;
quv_tkeaa *tkeaah = nullptr;

// The frozen copy: the pairs in an open-addressed table by tag, the first
// of equal tags kept. A worker maps every word's tag; one probe with the
// lengths known beats a search comparing the tags byte by byte.
struct frozenPair {
  std::string_view tag, role;  // a free slot has no tag bytes at all
};

std::vector<frozenPair> &assocPairs() {
  static std::vector<frozenPair> slots;
  return slots;
}

uint32_t tagHash(std::string_view tag) {
  uint32_t h = 2166136261u;
  for (unsigned char c : tag) h = (h ^ c) * 16777619u;
  return h;
}

void freezePairs(const kxTagPair *table, int32_t count) {
  std::vector<frozenPair> &slots = assocPairs();
  size_t size = 16;
  while (size < static_cast<size_t>(count) * 2) size *= 2;
  slots.assign(size, frozenPair{});
  for (int32_t i = 0; i < count; ++i) {
    const std::string_view tag(table[i].tag);
    for (size_t at = tagHash(tag) & (size - 1);; at = (at + 1) & (size - 1)) {
      if (!slots[at].tag.data()) {
        slots[at] = frozenPair{tag, table[i].role};
        break;
      }
      if (slots[at].tag == tag) break;
    }
  }
}

// The role of a tag's key (the bytes before any inner NUL) in the frozen
// copy; no bytes when it has none.
std::string_view frozenRole(std::string_view key) {
  const std::vector<frozenPair> &slots = assocPairs();
  if (slots.empty()) return std::string_view();
  const size_t mask = slots.size() - 1;
  for (size_t at = tagHash(key) & mask;; at = (at + 1) & mask) {
    const frozenPair &p = slots[at];
    if (!p.tag.data()) return std::string_view();
    if (p.tag == key) return p.role;
  }
}

// The array, then the extension, each through its own release.
void releaseHostArray() {
  if (tkeaah) tkeaa_destroy(tkeaah);
  tkeaah = nullptr;
  if (tkeaa) tkeaa_unload(tkeaa);
  tkeaa = nullptr;
}

// Loads the extension and fills a new host array with the pairs; on any
// failure nothing of it is kept (the frozen copy serves alone). Answers 0
// or the host's code.
int32_t buildHostArray(const kxTagPair *table, int32_t count) {
  static const uint32_t kName[] = {'t', 'k', 'e', 'a', 'a'};
  int32_t rc = tkeaa_load(kName, 5, &tkeaa);
  if (rc == 0) {
    quv_tkeaa_params params{};
    params.key_kind = QUV_TKEAA_KIND_TEXT;
    params.value_kind = QUV_TKEAA_KIND_TEXT;
    rc = tkeaa_create(tkeaa, &params, &tkeaah);
  }
  for (int32_t i = 0; rc == 0 && i < count; ++i) {
    rc = tkeaa_add(tkeaah, table[i].role, table[i].tag, -1);
    if (rc == QUV_TKEAA_KEY_EXISTS) rc = 0;  // a pair the table repeats
  }
  if (rc == 0) return 0;
  releaseHostArray();
  return rc == QUV_TKEAA_NO_MEMORY ? kNoMemory : rc;
}

bool startsWith(const char *text, const char *prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

int32_t DEfillTag(uint32_t flags, termNode *node, const char *tag, int32_t length) {
  return tableMapper(de_kx2quv, de_kx2quv_count, flags, node, tag, length);
}
int32_t FRfillTag(uint32_t flags, termNode *node, const char *tag, int32_t length) {
  return tableMapper(fr_kx2quv, fr_kx2quv_count, flags, node, tag, length);
}
int32_t PTfillTag(uint32_t flags, termNode *node, const char *tag, int32_t length) {
  return tableMapper(pt_kx2quv, pt_kx2quv_count, flags, node, tag, length);
}
int32_t ITfillTag(uint32_t flags, termNode *node, const char *tag, int32_t length) {
  return tableMapper(it_kx2quv, it_kx2quv_count, flags, node, tag, length);
}
int32_t ZHfillTag(uint32_t flags, termNode *node, const char *tag, int32_t length) {
  return tableMapper(zh_kx2quv, zh_kx2quv_count, flags, node, tag, length);
}

int32_t ESfillTag(uint32_t flags, termNode *node, const char *tag, int32_t length) {
  if (length < 0) length = 0;
  const char *role =
      (flags & KX_FLAG_RAWTAGS) ? nullptr : findInTable(es_kx2quv, es_kx2quv_count, tag, length);
  if (!role && tag) {
    // The tagger's pronoun and determiner families are open-ended; their
    // prefixes name the role even with raw tags.
    if (length > 4 && std::memcmp(tag, "PRON", 4) == 0)
      role = "Pron";
    else if (length > 3 && std::memcmp(tag, "DET", 3) == 0)
      role = "Det";
  }
  return role ? setRole(node, role) : setTag(node, tag, length);
}

int32_t deFillTag(uint32_t flags, termNode *node, const char *tag, int32_t length) {
  return ruleMapper(deRule, flags, node, tag, length);
}
int32_t frFillTag(uint32_t flags, termNode *node, const char *tag, int32_t length) {
  return ruleMapper(frRule, flags, node, tag, length);
}
int32_t zhFillTag(uint32_t flags, termNode *node, const char *tag, int32_t length) {
  return ruleMapper(zhRule, flags, node, tag, length);
}
int32_t nlFillTag(uint32_t flags, termNode *node, const char *tag, int32_t length) {
  return ruleMapper(nlRule, flags, node, tag, length);
}
int32_t svFillTag(uint32_t flags, termNode *node, const char *tag, int32_t length) {
  return ruleMapper(svRule, flags, node, tag, length);
}
int32_t plFillTag(uint32_t flags, termNode *node, const char *tag, int32_t length) {
  return ruleMapper(plRule, flags, node, tag, length);
}
int32_t jpFillTag(uint32_t flags, termNode *node, const char *tag, int32_t length) {
  return ruleMapper(jpRule, flags, node, tag, length);
}

int32_t fillTag(uint32_t flags, termNode *node, const char *tag, int32_t length) {
  if (length < 0) length = 0;
  const char *role = nullptr;
  if (!(flags & KX_FLAG_RAWTAGS) && tag) {
    // The tag is looked up as a NUL-terminated key: bytes after an inner
    // NUL are not part of it.
    const std::string_view key(tag, ::strnlen(tag, static_cast<size_t>(length)));
    // Nodes made in an arena (a worker's, or one the step's thread lent)
    // read the frozen copy of the same pairs: no host routine per word.
    if (tkeaah && !kxNodeArena()) {
      const char *value = nullptr;
      if (tkeaa_find(tkeaah, key.data(), static_cast<int32_t>(key.size()), &value, nullptr) == 0)
        role = value;
    } else if (const std::string_view frozen = frozenRole(key); frozen.data()) {
      return setTag(node, frozen.data(), static_cast<int32_t>(frozen.size()));
    }
  }
  return role ? setRole(node, role) : setTag(node, tag, length);
}

int32_t bldAssocArray(const char *language) {
  kxFreeAssocArray();
  const kxTagPair *table = kr_kx2quv;
  int32_t count = kr_kx2quv_count;
  if (startsWith(language, "english")) {
    table = en_kx2quv;
    count = en_kx2quv_count;
  } else if (startsWith(language, "arabic")) {
    table = ar_kx2quv;
    count = ar_kx2quv_count;
  }
  freezePairs(table, count);
  return buildHostArray(table, count);
}

void kxFreeAssocArray() {
  releaseHostArray();
  std::vector<frozenPair>().swap(assocPairs());
}

kxTagMapperFn kxMapperFor(const char *language) { return kxBranchOf(language).mapper; }
