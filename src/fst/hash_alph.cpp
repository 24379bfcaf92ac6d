// The extendable alphabet (kind 2873843).
//
// Each part numbers its texts through an open-addressing index of its own
// (linear probing, at most half full, doubled as it fills) rather than a
// string hash of a fixed bucket count: a copy lives as long as its engine,
// so its base may be large and its extension may grow over a long text,
// and a fixed table's chains would lengthen with every text it holds.
// Emptying the extension clears only the slots its texts took.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/short_bytes.h"
#include "fst/alph_o.h"
#include "fst/alph_set.h"
#include "fst/labels.h"

// Per text of a part, in order of addition: where it starts in the part's
// texts, its length, its number and the slot that holds it (none for a text
// spelt like an earlier one, whose entry took the new number). A slot holds
// the high half of the text's hash beside its entry, so that most texts of
// another spelling are passed over without reading their entry.
struct hash_alph_entry {
  uint32_t offset, length, value, home;
};
// The batch stores an entry as two eight-byte halves.
static_assert(offsetof(hash_alph_entry, length) == 4 && offsetof(hash_alph_entry, value) == 8 &&
              offsetof(hash_alph_entry, home) == 12 && sizeof(hash_alph_entry) == 16);
struct hash_alph_index {
  std::vector<uint64_t> slots;  // hash's high half << 32 | entry + 1; 0 free
  // The part's `count` first entries; the rest is room, as for the texts,
  // so that an addition is a plain store.
  std::vector<hash_alph_entry> entries;
  // The texts, each ended by a NUL byte, in the part's first `used` bytes;
  // the rest is room, written into without the checks of an append.
  std::vector<char> texts;
  // One bit per nine bits of each indexed text's hash: a look-up whose bit
  // is clear is a miss without a probe (most words miss a small base).
  // Asked of the base only: the extension's, where most words are added,
  // is not kept up.
  uint64_t filter[8] = {};
};

namespace {

constexpr uint32_t kUnindexed = 0xffffffffu;
constexpr uint32_t kFirstSlots = 16;
// As the string hashes refuse them.
constexpr uint32_t kMaxValue = 99999999;


// The 128-bit product of a and b, its halves folded together: one
// multiplication mixes every input bit into every output bit.
[[gnu::always_inline]] inline uint64_t fold_mul(uint64_t a, uint64_t b) {
  const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

constexpr uint64_t kHashSeed = 0x9e3779b97f4a7c15ull;
constexpr uint64_t kHashMul = 0xbf58476d1ce4e5b9ull;

// Eight bytes at a time, each step and the end one folded multiplication:
// the texts are mostly short words, for which a general byte hash spends
// more on its set-up than on the bytes. The last bytes are read as one
// load that may overlap the ones before (two for fewer than eight), never
// past the text.
[[gnu::always_inline]] inline uint64_t hash_of(const char *text, uint32_t length) {
  uint64_t h = kHashSeed ^ length;
  const char *p = text;
  uint32_t left = length;
  for (; left > 8; p += 8, left -= 8) h = fold_mul(h ^ load64(p), kHashMul);
  uint64_t v = 0;
  if (length >= 8) {
    v = load64(text + length - 8);
  } else if (left >= 4) {
    v = uint64_t{load32(p)} << 32 | load32(p + left - 4);
  } else if (left > 0) {
    v = uint64_t{static_cast<unsigned char>(p[0])} << 16 | uint64_t{static_cast<unsigned char>(p[left / 2])} << 8 |
        static_cast<unsigned char>(p[left - 1]);
  }
  return fold_mul(h ^ v, kHashMul);
}

// Copies a text into room for it: a short one in two loads and two stores
// that may overlap, reading nothing outside the text.
[[gnu::always_inline]] inline void copy_text(char *to, const char *from, uint32_t length) {
  if (length > 16) {
    // Words longer than that are few: eight bytes a step, the last eight
    // stored again where they overlap.
    for (uint32_t k = 0; k + 8 < length; k += 8) {
      const uint64_t v = load64(from + k);
      std::memcpy(to + k, &v, 8);
    }
    const uint64_t v = load64(from + length - 8);
    std::memcpy(to + length - 8, &v, 8);
  } else {
    copy_short_bytes(to, from, length);
  }
}

// Two texts of the same length alike; short ones compared in a few loads.
[[gnu::always_inline]] inline bool same_text(const char *a, const char *b, uint32_t length) {
  if (length > 16) {
    for (uint32_t k = 0; k + 8 < length; k += 8)
      if (load64(a + k) != load64(b + k)) return false;
    return load64(a + length - 8) == load64(b + length - 8);
  }
  if (length >= 8) return load64(a) == load64(b) && load64(a + length - 8) == load64(b + length - 8);
  if (length >= 4) return load32(a) == load32(b) && load32(a + length - 4) == load32(b + length - 4);
  for (uint32_t k = 0; k < length; ++k)
    if (a[k] != b[k]) return false;
  return true;
}

bool init_part(hash_alph_part *part) {
  part->index = new hash_alph_index;
  part->index->slots.assign(kFirstSlots, 0);
  return true;
}

void free_part(hash_alph_part *part) {
  delete part->index;
  part->index = nullptr;
}

const char *text_in(const hash_alph_part &part, uint32_t i) {
  if (i >= part.count) return "";
  return part.index->texts.data() + part.index->entries[i].offset;
}

uint32_t held(const hash_alph *alph) { return alph->base.count + alph->extension.count; }

uint64_t slot_of(uint64_t h, uint32_t entry) { return (h >> 32) << 32 | (uint64_t{entry} + 1); }

// The filter's bit of a hash: bits the slot number does not use.
uint32_t filter_bit(uint64_t h) { return static_cast<uint32_t>(h >> 40) & 511u; }
bool may_hold(const hash_alph_index &x, uint64_t h) {
  const uint32_t b = filter_bit(h);
  return (x.filter[b >> 6] >> (b & 63)) & 1u;
}
// The slot takes the entry, and the filter its hash.
void index_at(hash_alph_index &x, uint32_t slot, uint64_t h, uint32_t entry) {
  x.slots[slot] = slot_of(h, entry);
  const uint32_t b = filter_bit(h);
  x.filter[b >> 6] |= uint64_t{1} << (b & 63);
}

// A new text into the part's free slot `vacant`, the index, entries and
// texts having room for it already: its entry, bytes and count.
[[gnu::always_inline]] inline void append_in_room(hash_alph_part &part, const char *text, uint32_t length, uint64_t h,
                                                  uint32_t vacant, uint32_t value) {
  hash_alph_index &x = *part.index;
  x.slots[vacant] = slot_of(h, part.count);
  x.entries[part.count] = {part.used, length, value, vacant};
  copy_text(x.texts.data() + part.used, text, length);
  x.texts[part.used + length] = '\0';
  part.used += length + 1;
  ++part.count;
}

// The entry of the text in the part, or kUnindexed and, when asked for, the
// free slot that ended the search (where the text would go). The caller
// asks the base's filter first.
[[gnu::always_inline]] inline uint32_t find_in(const hash_alph_part &part, const char *text, uint32_t length, uint64_t h,
                 uint32_t *vacant = nullptr) {
  const hash_alph_index &x = *part.index;
  const auto mask = static_cast<uint32_t>(x.slots.size() - 1);
  const uint64_t high = h >> 32;
  const char *texts = x.texts.data();
  for (auto i = static_cast<uint32_t>(h) & mask;; i = (i + 1) & mask) {
    const uint64_t slot = x.slots[i];
    if (slot == 0) {
      if (vacant != nullptr) *vacant = i;
      return kUnindexed;
    }
    if (slot >> 32 != high) continue;
    const auto e = static_cast<uint32_t>(slot) - 1;
    const hash_alph_entry &n = x.entries[e];
    if (n.length == length && same_text(texts + n.offset, text, length)) return e;
  }
}

// The number of a text the part holds, else kUnindexed: out of line, as
// most words miss the base.
[[gnu::noinline]] uint32_t value_in(const hash_alph_part &part, const char *text, uint32_t length, uint64_t h) {
  const uint32_t e = find_in(part, text, length, h);
  return e == kUnindexed ? kUnindexed : part.index->entries[e].value;
}

// Room for `need` bytes of texts; false when it cannot be had.
[[gnu::noinline]] bool room_for_texts(hash_alph_index &x, size_t need) {
  if (need >= UINT32_MAX) return false;
  try {
    x.texts.resize(std::max<size_t>(2 * x.texts.size(), need));
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// A free slot for a hash; a table at most half full always has one.
uint32_t free_slot(const std::vector<uint64_t> &slots, uint64_t h) {
  const auto mask = static_cast<uint32_t>(slots.size() - 1);
  auto i = static_cast<uint32_t>(h) & mask;
  while (slots[i] != 0) i = (i + 1) & mask;
  return i;
}

// Twice the slots; each indexed entry moves to the slot of its text's hash,
// hashed again (growth is rare enough that keeping every hash whole would
// cost more than it saves).
void grow(hash_alph_part &part) {
  hash_alph_index &x = *part.index;
  x.slots.assign(x.slots.size() * 2, 0);
  for (uint32_t e = 0; e < part.count; ++e) {
    hash_alph_entry &n = x.entries[e];
    if (n.home == kUnindexed) continue;
    const uint64_t h = hash_of(x.texts.data() + n.offset, n.length);
    n.home = free_slot(x.slots, h);
    index_at(x, n.home, h, e);
  }
}

// A text spelt like one the part holds gives that one its number (the
// latest number wins, as in a string hash) and is stored again unindexed;
// `absent` when the caller has just looked for it in both parts.
int32_t add_text(hash_alph *alph, const char *text, uint32_t length, uint64_t h, uint32_t number, bool absent,
                 uint32_t vacant = kUnindexed) {
  if (alph->locked) {
    pup_exeption(KX_LEVEL_ERROR, "Operation not permitted, alphabet locked.");
    return 0;
  }
  hash_alph_part &part = alph->mode == 0 ? alph->base : alph->extension;
  hash_alph_index &x = *part.index;
  uint32_t home = kUnindexed;
  if (number > kMaxValue) {
    kx_exception(KX_LEVEL_ERROR, "number is too big");
  } else if (const uint32_t e = absent ? kUnindexed : find_in(part, text, length, h); e != kUnindexed) {
    x.entries[e].value = number;
  } else {
    if (2 * (uint64_t{part.count} + 1) > x.slots.size()) {
      grow(part);
      vacant = kUnindexed;
    }
    home = vacant != kUnindexed ? vacant : free_slot(x.slots, h);
    index_at(x, home, h, part.count);
  }
  if (part.count == x.entries.size()) x.entries.resize(std::max<size_t>(16, 2 * x.entries.size()));
  x.entries[part.count] = {part.used, length, number, home};
  if (x.texts.size() < size_t{part.used} + length + 1) x.texts.resize(std::max<size_t>(2 * x.texts.size(), size_t{part.used} + length + 1));
  copy_text(x.texts.data() + part.used, text, length);
  x.texts[part.used + length] = '\0';
  part.used += length + 1;
  ++part.count;
  return 1;
}

}  // namespace

hash_alph *init_hash_alph() {
  auto *alph = static_cast<hash_alph *>(kx_alloc0(sizeof(hash_alph)));
  if (alph == nullptr) return nullptr;
  if (!init_part(&alph->base) || !init_part(&alph->extension)) {
    free_part(&alph->base);
    free_part(&alph->extension);
    kx_free(alph);
    return nullptr;
  }
  return alph;
}

int32_t add_elt_hash_alph(hash_alph *alph, const char *text, uint32_t number) {
  const auto length = static_cast<uint32_t>(strlen(text));
  return add_text(alph, text, length, hash_of(text, length), number, false);
}

// Keys with their length, so that the empty text is a key like any other.
uint32_t get_info_hash_alph(const char *text, const hash_alph *alph) {
  const auto length = static_cast<uint32_t>(strlen(text));
  const uint64_t h = hash_of(text, length);
  if (may_hold(*alph->base.index, h))
    if (const uint32_t e = find_in(alph->base, text, length, h); e != kUnindexed)
      return alph->base.index->entries[e].value;
  if (const uint32_t e = find_in(alph->extension, text, length, h); e != kUnindexed)
    return alph->extension.index->entries[e].value;
  return FSO_ABSENT;
}

uint32_t in_add_text_hash_alph(hash_alph *inner, const char *text, uint32_t length) {
  const uint64_t h = hash_of(text, length);
  if (may_hold(*inner->base.index, h))
    if (const uint32_t e = find_in(inner->base, text, length, h); e != kUnindexed)
      return inner->base.index->entries[e].value;
  uint32_t vacant = kUnindexed;
  if (const uint32_t e = find_in(inner->extension, text, length, h, &vacant); e != kUnindexed)
    return inner->extension.index->entries[e].value;
  const uint32_t n = held(inner);
  hash_alph_part &part = inner->extension;
  hash_alph_index &x = *part.index;
  if (inner->mode == 1 && inner->locked == 0 && n <= kMaxValue && 2 * (uint64_t{part.count} + 1) <= x.slots.size() &&
      part.count < x.entries.size() && x.texts.size() >= size_t{part.used} + length + 1) {
    // The common addition, a new word into room the extension already has:
    // add_text's work without its checks and reports.
    append_in_room(part, text, length, h, vacant, n);
    return n;
  }
  // The free slot found is the extension's, where an addition goes unless
  // the alphabet still adds to its base.
  return add_text(inner, text, length, h, n, true, inner->mode == 0 ? kUnindexed : vacant) ? n : FSO_ABSENT;
}

void in_add_texts_hash_alph(hash_alph *inner, const char *const *texts, const uint32_t *lengths, uint32_t n,
                            uint32_t *numbers) {
  hash_alph_part &part = inner->extension;
  hash_alph_index &x = *part.index;
  const uint64_t entries = uint64_t{part.count} + n;
  if (inner->mode != 1 || inner->locked != 0 || held(inner) + uint64_t{n} > kMaxValue + uint64_t{1} ||
      entries >= UINT32_MAX / 4) {
    for (uint32_t i = 0; i < n; ++i) numbers[i] = in_add_text_hash_alph(inner, texts[i], lengths[i]);
    return;
  }
  // Room in the index and the entries for every text at once (the index
  // grown early keeps the same numbers, in other slots); the texts' room is
  // asked text by text, as their lengths are read anyway.
  try {
    while (2 * entries > x.slots.size()) grow(part);
    if (x.entries.size() < entries) x.entries.resize(std::max<size_t>(entries, 2 * x.entries.size()));
  } catch (const std::bad_alloc &) {
    for (uint32_t i = 0; i < n; ++i) numbers[i] = in_add_text_hash_alph(inner, texts[i], lengths[i]);
    return;
  }
  // The loop makes no call, and what it writes is held in locals: its
  // stores of text bytes would otherwise have every field read again after
  // them. It stops only when the texts need more room.
  const hash_alph_part &base = inner->base;
  const uint64_t *base_filter = base.index->filter;
  uint64_t *slots = x.slots.data();
  const auto mask = static_cast<uint32_t>(x.slots.size() - 1);
  hash_alph_entry *ent = x.entries.data();
  const uint32_t first = base.count;
  uint32_t i = 0;
  for (;;) {
    char *buffer = x.texts.data();
    const size_t room = x.texts.size();
    uint32_t count = part.count, used = part.used;
    for (; i < n; ++i) {
      const char *text = texts[i];
      const uint32_t length = lengths[i];
      const uint64_t h = hash_of(text, length);
      const uint32_t bit = filter_bit(h);
      if ((base_filter[bit >> 6] >> (bit & 63)) & 1u)
        if (const uint32_t v = value_in(base, text, length, h); v != kUnindexed) {
          numbers[i] = v;
          continue;
        }
      const auto high = static_cast<uint32_t>(h >> 32);
      auto k = static_cast<uint32_t>(h) & mask;
      uint32_t found = kUnindexed;
      for (;; k = (k + 1) & mask) {
        const uint64_t slot = slots[k];
        if (slot == 0) break;
        if (slot >> 32 != high) continue;
        const hash_alph_entry &e = ent[static_cast<uint32_t>(slot) - 1];
        if (e.length == length && same_text(buffer + e.offset, text, length)) {
          found = e.value;
          break;
        }
      }
      if (found != kUnindexed) {
        numbers[i] = found;
        continue;
      }
      if (room < size_t{used} + length + 1) break;
      slots[k] = slot_of(h, count);
      const uint32_t number = first + count;
      // Two stores rather than four packed into one.
      const uint64_t where = uint64_t{used} | uint64_t{length} << 32, what = uint64_t{number} | uint64_t{k} << 32;
      auto *at = reinterpret_cast<unsigned char *>(ent + count);
      std::memcpy(at, &where, 8);
      std::memcpy(at + 8, &what, 8);
      copy_text(buffer + used, text, length);
      buffer[used + length] = '\0';
      used += length + 1;
      ++count;
      numbers[i] = number;
    }
    part.count = count;
    part.used = used;
    if (i == n) return;
    // Out of room for the bytes: the texts grow (rarely), or the rest go
    // one by one.
    if (!room_for_texts(x, size_t{used} + lengths[i] + 1)) break;
  }
  for (; i < n; ++i) numbers[i] = in_add_text_hash_alph(inner, texts[i], lengths[i]);
}

uint32_t get_dstr_hash_alph(d_string *out, uint32_t number, const hash_alph *alph) {
  if (number < alph->base.count)
    strcpy_d_string(out, text_in(alph->base, number));
  else
    strcpy_d_string(out, text_in(alph->extension, number - alph->base.count));
  return 0;
}

int32_t reset_alph_alph(hash_alph *alph) {
  hash_alph_index &x = *alph->extension.index;
  const hash_alph_entry *n = x.entries.data();
  uint64_t *slots = x.slots.data();
  for (uint32_t e = 0, end = alph->extension.count; e < end; ++e)
    if (n[e].home != kUnindexed) slots[n[e].home] = 0;
  alph->extension.count = 0;
  alph->extension.used = 0;
  return 0;
}

void rm_hash_alph(hash_alph *alph, int32_t tag) {
  if (alph == nullptr || tag != alph->owner_tag) return;
  if (alph->ref_count > 1) {
    --alph->ref_count;
    return;
  }
  free_part(&alph->base);
  free_part(&alph->extension);
  kx_free(alph);
}

namespace {

hash_alph *hash_alph_of(ALPH_O *alph) { return static_cast<hash_alph *>(alph->inner); }

uint32_t nbStrings_hash_alph(ALPH_O *alph) { return held(hash_alph_of(alph)); }
uint32_t inString_hash_alph(ALPH_O *alph, const char *text, dt_engine *) {
  return get_info_hash_alph(text, hash_alph_of(alph));
}
// Numbers follow every text held; texts are counted per part (not per
// table) so that a source that spells two numbers alike keeps its
// numbering.
uint32_t inAddString_hash_alph(ALPH_O *alph, const char *text) {
  return in_add_text_hash_alph(hash_alph_of(alph), text, static_cast<uint32_t>(strlen(text)));
}
uint32_t getDString_hash_alph(ALPH_O *alph, d_string *out, uint32_t number) {
  return get_dstr_hash_alph(out, number, hash_alph_of(alph));
}
void rmO_hash_alph(ALPH_O *alph, int32_t tag) {
  if (alph->ref_count <= 1) {
    rm_hash_alph(hash_alph_of(alph), tag);
    kx_free(alph);
  } else if (tag == alph->owner_tag) {
    --alph->ref_count;
  }
}
void freeO_hash_alph(ALPH_O *alph) {
  hash_alph *inner = hash_alph_of(alph);
  inner->ref_count = 0;
  rm_hash_alph(inner, inner->owner_tag);
  kx_free(alph);
}

}  // namespace

ALPH_O *hash_alph_to_alph_o(hash_alph *inner) {
  if (PUP_FAILED(inner != NULL)) return nullptr;
  ALPH_O *alph = init_alph_o();
  if (alph == nullptr) return nullptr;
  alph->kind = ALPH_KIND_HASH_ALPH;
  alph->inner = inner;
  alph->nbStrings = nbStrings_hash_alph;
  alph->inAddString = inAddString_hash_alph;
  alph->inString = inString_hash_alph;
  alph->getDString = getDString_hash_alph;
  alph->rmO = rmO_hash_alph;
  alph->freeO = freeO_hash_alph;
  if (inner->owner_tag == 0) ++inner->ref_count;
  return alph;
}

ALPH_O *create_extandable_alph_o(ALPH_O *source) {
  if (PUP_FAILED(source != NULL)) return nullptr;
  uint32_t n = source->nbStrings(source);
  if (n >= FSO_ABSENT) return nullptr;  // numbered by value: nothing to copy
  hash_alph *inner = init_hash_alph();
  d_string *text = init_d_string(100);
  if (inner == nullptr || text == nullptr) {
    if (text != nullptr) free_d_string(text);
    rm_hash_alph(inner, 0);
    return nullptr;
  }
  // Room for the source's texts at once, rather than doubling up to it.
  hash_alph_index &base = *inner->base.index;
  uint32_t room = kFirstSlots;
  while (room < 2 * static_cast<uint64_t>(n) + 2) room *= 2;
  base.slots.assign(room, 0);
  base.entries.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    clear_d_string(text);
    source->getDString(source, text, i);
    add_elt_hash_alph(inner, text->buffer, i);
  }
  free_d_string(text);
  inner->mode = 1;
  ALPH_O *alph = hash_alph_to_alph_o(inner);
  if (alph == nullptr) {
    rm_hash_alph(inner, 0);
    return nullptr;
  }
  alph->source_alph = source;
  return alph;
}
