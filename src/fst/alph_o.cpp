#include "fst/alph_o.h"

#include "foundation/hooks.h"
#include "fst/alph_kinds.h"

ALPH_O *init_alph_o() { return static_cast<ALPH_O *>(kx_alloc0(sizeof(ALPH_O))); }

void add_count_alph_o(ALPH_O *alph) { ++alph->ref_count; }

int32_t get_object_type_alph_o(const ALPH_O *alph) { return alph->kind; }

uint32_t inAddString_alph_o(ALPH_O *alph, const char *text) {
  return alph->inAddString(alph, text);
}

uint32_t inString_alph_o(ALPH_O *alph, const char *text, dt_engine *engine) {
  return alph->inString(alph, text, engine);
}

uint32_t getDString_alph_o(ALPH_O *alph, d_string *out, uint32_t number) {
  return alph->getDString(alph, out, number);
}

void rm_alph_o(ALPH_O *alph, int32_t tag) {
  if (alph != nullptr && alph->rmO != nullptr) alph->rmO(alph, tag);
}

void clear_alph_o(ALPH_O *alph) {
  if (alph->clearO != nullptr) alph->clearO(alph);
}

int32_t assert_struct_alph_o(ALPH_O *alph) {
  if (alph->assertO != nullptr) alph->assertO(alph);
  return 1;
}

namespace {

// The STRING row when the alphabet is a STRING one, else null.
const alph_kind_row *string_row(const ALPH_O *alph) {
  return alph != nullptr && alph->kind == ALPH_KIND_STRING ? find_alph_kind(ALPH_KIND_STRING)
                                                           : nullptr;
}

}  // namespace

uint32_t nb_elt_alph_o(ALPH_O *alph) {
  const alph_kind_row *row = string_row(alph);
  return row != nullptr && row->next_number != nullptr ? row->next_number(alph) : FSO_ABSENT;
}

void set_point_alph_o(ALPH_O *alph) {
  const alph_kind_row *row = string_row(alph);
  if (row != nullptr && row->set_point != nullptr) row->set_point(alph);
}

int32_t reset_alph_o(ALPH_O *alph) {
  const alph_kind_row *row = string_row(alph);
  return row != nullptr && row->reset != nullptr ? row->reset(alph) : 0;
}

ALPH_O *compress_alph_o(ALPH_O *alph) {
  const alph_kind_row *row = string_row(alph);
  return row != nullptr && row->compress != nullptr ? row->compress(alph) : nullptr;
}
