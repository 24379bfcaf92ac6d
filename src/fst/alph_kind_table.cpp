// The compiled-in rows of the table of alphabet kinds, one per kind that
// exists.
#include "fst/alph_kinds.h"

#include "foundation/hash_string.h"
#include "foundation/static_hash.h"
#include "foundation/static_hash_alph.h"
#include "fst/alph_o.h"
#include "fst/hash_string_alph_o.h"

namespace {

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
    {ALPH_KIND_HASH_STRING, "HASH_STRING", read_hash_string_alph, read_hash_string_alph, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr},
    {ALPH_KIND_STATIC_HASH_STRING, "STATIC_HASH_STRING", nullptr, nullptr, nullptr,
     relocate_static_hash_string_alph, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr},
};
const size_t alph_kind_table_size = sizeof alph_kind_table / sizeof alph_kind_table[0];
