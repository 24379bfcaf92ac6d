// A hash index over the dynamic part's texts: a look-up of a present text
// costs one hash and one comparison instead of a walk of the letter tree,
// whose sorted lists are long near the root of a large word list. The
// index only answers what the tree answers: an entry goes in when it is
// made, or, when the index is built, only once a walk of the tree has given
// that entry's number for its text. Anything that rewrites the tree drops
// the index; it is built again on demand.
#include "fst/alp_dic_d143_internal.h"

#include <cstring>

#include "foundation/hooks.h"
#include "fst/alp_dic_d143.h"
#include "fst/alp_dic_layouts.h"
#include "fst/labels.h"

struct alp_dic_index {
  struct slot {
    uint32_t hash;
    uint32_t number;  // number + 1; 0 for an empty slot
  };
  slot *slots;
  uint32_t mask;  // capacity - 1 (a power of two)
  uint32_t used;
};

namespace {

const alp_dic_layouts &L = alp_dic_layout_services;

// Below this many entries a walk of the tree is as quick.
constexpr uint32_t kIndexFrom = 64;

uint32_t hash_text(const char *text, size_t length) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
  return h;
}

bool grow(alp_dic_index *index, uint32_t capacity) {
  auto *slots = static_cast<alp_dic_index::slot *>(kx_alloc0(uint64_t{capacity} * sizeof(alp_dic_index::slot)));
  if (slots == nullptr) return false;
  if (index->slots != nullptr) {
    for (uint32_t i = 0; i <= index->mask; ++i) {
      const alp_dic_index::slot &s = index->slots[i];
      if (s.number == 0) continue;
      uint32_t at = s.hash & (capacity - 1);
      while (slots[at].number != 0) at = (at + 1) & (capacity - 1);
      slots[at] = s;
    }
    kx_free(index->slots);
  }
  index->slots = slots;
  index->mask = capacity - 1;
  return true;
}

// Adds the number under the hash; false when the room could not be had.
bool put(alp_dic_index *index, uint32_t hash, uint32_t number) {
  if (uint64_t{index->used + 1} * 2 > uint64_t{index->mask} + 1) {
    if (index->mask >= 0x7FFFFFFFu || !grow(index, (index->mask + 1) * 2)) return false;
  }
  uint32_t at = hash & index->mask;
  while (index->slots[at].number != 0) at = (at + 1) & index->mask;
  index->slots[at] = {hash, number + 1};
  ++index->used;
  return true;
}

// The number the tree gives the text, FSO_ABSENT when none.
uint32_t walk_number(const alp_dic_d143 *dic, const char *text) {
  uint32_t state = 0;
  for (const auto *b = reinterpret_cast<const unsigned char *>(text); *b != 0; ++b) {
    state = L.tree_step(dic->tree, state, *b);
    if (state == FSO_ABSENT) return FSO_ABSENT;
  }
  int32_t type = L.tree_type(dic->tree, state);
  return type != 0 ? static_cast<uint32_t>(type) - 1 : FSO_ABSENT;
}

alp_dic_index *build(alp_dic_d143 *dic) {
  auto *index = static_cast<alp_dic_index *>(kx_alloc0(sizeof(alp_dic_index)));
  if (index == nullptr) return nullptr;
  uint32_t capacity = 64;
  while (capacity < 2 * dic->count && capacity < 0x80000000u) capacity *= 2;
  if (!grow(index, capacity)) {
    kx_free(index);
    return nullptr;
  }
  for (uint32_t i = 0; i < dic->count; ++i) {
    const char *text = alp_dic_entry_text(dic, i);
    if (*text == 0) continue;  // the empty text is answered at the root
    uint32_t number = walk_number(dic, text);
    if (number == FSO_ABSENT || alp_dic_entry_index(dic, number) != i) continue;
    if (!put(index, hash_text(text, strlen(text)), number)) {
      kx_free(index->slots);
      kx_free(index);
      return nullptr;
    }
  }
  return index;
}

}  // namespace

uint32_t find_alp_dic_index(alp_dic_d143 *dic, const char *text, bool may_build) {
  if (*text == 0) return FSO_ABSENT;
  if (dic->index == nullptr) {
    if (!may_build || dic->count < kIndexFrom) return FSO_ABSENT;
    dic->index = build(dic);
    if (dic->index == nullptr) return FSO_ABSENT;
  }
  const alp_dic_index *index = dic->index;
  const size_t length = strlen(text);
  const uint32_t hash = hash_text(text, length);
  for (uint32_t at = hash & index->mask; index->slots[at].number != 0; at = (at + 1) & index->mask) {
    const alp_dic_index::slot &s = index->slots[at];
    if (s.hash != hash) continue;
    const uint32_t number = s.number - 1;
    const char *stored = alp_dic_entry_text(dic, alp_dic_entry_index(dic, number));
    if (strcmp(stored, text) == 0) return number;
  }
  return FSO_ABSENT;
}

void note_alp_dic_index(alp_dic_d143 *dic, const char *text, uint32_t number) {
  if (dic->index == nullptr || *text == 0) return;
  // Without room the index could miss a text it should hold; let it go.
  if (!put(dic->index, hash_text(text, strlen(text)), number)) drop_alp_dic_index(dic);
}

void drop_alp_dic_index(alp_dic_d143 *dic) {
  if (dic->index == nullptr) return;
  kx_free(dic->index->slots);
  kx_free(dic->index);
  dic->index = nullptr;
}

uint64_t mem_alp_dic_index(const alp_dic_d143 *dic) {
  if (dic->index == nullptr) return 0;
  return sizeof(alp_dic_index) + (uint64_t{dic->index->mask} + 1) * sizeof(alp_dic_index::slot);
}
