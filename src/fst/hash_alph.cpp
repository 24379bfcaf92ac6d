// The extendable alphabet (kind 2873843).
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/alph_set.h"
#include "fst/labels.h"

namespace {

constexpr uint32_t kTableSize = 1237;

bool init_part(hash_alph_part *part) {
  part->table = init_hash_string(kTableSize, 0);
  part->offsets = init_dl_tab(1000);
  part->texts = init_d_string(1000);
  return part->table != nullptr && part->offsets != nullptr && part->texts != nullptr;
}

void free_part(hash_alph_part *part) {
  if (part->table != nullptr) free_hash_string(part->table);
  if (part->offsets != nullptr) free_dl_tab(part->offsets);
  if (part->texts != nullptr) free_d_string(part->texts);
}

const char *text_in(const hash_alph_part &part, uint32_t i) {
  if (i >= part.count) return "";
  return part.texts->buffer + get_at_dl_tab(part.offsets, i);
}

uint32_t held(const hash_alph *alph) { return alph->base.count + alph->extension.count; }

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
  if (alph->locked) {
    pup_exeption(KX_LEVEL_ERROR, "Operation not permitted, alphabet locked.");
    return 0;
  }
  hash_alph_part &part = alph->mode == 0 ? alph->base : alph->extension;
  size_t length = strlen(text);
  if (memcpy_pos_d_string(part.texts, part.used, text, length + 1) == nullptr ||
      set_at_dl_tab(part.offsets, part.count, static_cast<int32_t>(part.used)) == nullptr)
    return 0;
  add_elt_ws_hash_string(part.table, text, static_cast<uint32_t>(length), number);
  part.used += static_cast<uint32_t>(length) + 1;
  ++part.count;
  return 1;
}

// Keys with their length, so that the empty text is a key like any other.
uint32_t get_info_hash_alph(const char *text, const hash_alph *alph) {
  uint32_t length = static_cast<uint32_t>(strlen(text));
  uint32_t n = get_info_ws_hash_string(text, length, alph->base.table);
  if (n != FSO_ABSENT) return n;
  return get_info_ws_hash_string(text, length, alph->extension.table);
}

uint32_t get_dstr_hash_alph(d_string *out, uint32_t number, const hash_alph *alph) {
  if (number < alph->base.count)
    strcpy_d_string(out, text_in(alph->base, number));
  else
    strcpy_d_string(out, text_in(alph->extension, number - alph->base.count));
  return 0;
}

int32_t reset_alph_alph(hash_alph *alph) {
  clear_hash_string(alph->extension.table);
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
  hash_alph *inner = hash_alph_of(alph);
  uint32_t n = get_info_hash_alph(text, inner);
  if (n != FSO_ABSENT) return n;
  n = held(inner);
  return add_elt_hash_alph(inner, text, n) ? n : FSO_ABSENT;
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
