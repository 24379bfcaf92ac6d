// The compiled-in rows of the table of alphabet kinds, one per kind that
// exists.
#include "fst/alph_kinds.h"

#include "foundation/hash_string.h"
#include "foundation/static_hash.h"
#include "foundation/static_hash_alph.h"
#include "fst/alp_ascii.h"
#include "fst/alp_float.h"
#include "fst/alp_int.h"
#include "fst/alph_kind_rows.h"
#include "fst/alph_o.h"
#include "fst/hash_string_alph_o.h"

namespace {

// CHAR: one byte, the epsilon character.
ALPH_O *read_char(FILE *stream) {
  alp_ascii *record = read_alp_ascii(stream);
  if (record == nullptr) return nullptr;
  ALPH_O *alph = alp_ascii_to_alph_o(record);
  if (alph == nullptr) free_alp_ascii(record);
  return alph;
}

ALPH_O *create_char() { return get_alp_ascii_alph_o('0'); }

ALPH_O *relocate_char(const void *inner, uint64_t delta, int sign, plmr *region) {
  alp_ascii *record = offset_pointers_alp_ascii_with_plmr(inner, delta, sign, region);
  return record != nullptr ? alp_ascii_to_alph_o(record) : nullptr;
}

// INT and FLOAT: nothing follows the header; the weight kinds are those of
// every alphabet of the system.
ALPH_O *new_int() {
  alp_int *record = init_alp_int(1);
  if (record == nullptr) return nullptr;
  ALPH_O *alph = alp_int_to_alph_o(record);
  if (alph == nullptr) free_alp_int(record);
  return alph;
}
ALPH_O *read_int(FILE *) { return new_int(); }

ALPH_O *read_float(FILE *) {
  alp_float *record = init_alp_float(0);
  if (record == nullptr) return nullptr;
  ALPH_O *alph = alp_float_to_alph_o(record);
  if (alph == nullptr) free_alp_float(record);
  return alph;
}

ALPH_O *read_hash_string_alph(FILE *stream) {
  hash_string *table = read_hash_string(stream);
  if (table == nullptr) return nullptr;
  ALPH_O *alph = hash_string_to_alph_o(table);
  if (alph == nullptr) free_hash_string(table);
  return alph;
}

ALPH_O *relocate_static_hash_string_alph(const void *inner, uint64_t delta, int sign,
                                         plmr *region) {
  static_hash_string *table = offset_pointers_static_hash_string_with_plmr(
      static_cast<const static_hash_string *>(inner), delta, sign, region);
  return table != nullptr ? static_hash_string_to_alph_o(table) : nullptr;
}

}  // namespace

const alph_kind_row alph_kind_table[] = {
    {ALPH_KIND_STRING, "STRING", read_string_alph, fsz_read_string_alph, create_string_alph,
     nullptr, create_default_string_alph, from_numbering_fso_string_alph, star_string_alph,
     image_form_string_alph, next_number_string_alph, set_point_string_alph, reset_string_alph,
     compress_string_alph, display_string_alph, list_string_alph},
    {ALPH_KIND_ALP4, "ALP4", read_alp4_alph, read_alp4_alph, create_alp4_alph, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    // The partial block, without its primary; no compressed form.
    {ALPH_KIND_ALPH_SET, "ALPH_SET", read_alph_set_alph, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    // Made by create_extandable_alph_o only; never written.
    {ALPH_KIND_HASH_ALPH, "HASH_ALPH", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {ALPH_KIND_CHAR, "CHAR", read_char, read_char, create_char, relocate_char, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {ALPH_KIND_INT, "INT", read_int, read_int, new_int, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {ALPH_KIND_FLOAT, "FLOAT", read_float, read_float, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {ALPH_KIND_HASH_STRING, "HASH_STRING", read_hash_string_alph, read_hash_string_alph, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr},
    {ALPH_KIND_STATIC_HASH_STRING, "STATIC_HASH_STRING", nullptr, nullptr, nullptr,
     relocate_static_hash_string_alph, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr},
};
const size_t alph_kind_table_size = sizeof alph_kind_table / sizeof alph_kind_table[0];
