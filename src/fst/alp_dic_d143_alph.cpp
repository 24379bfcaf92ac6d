// The string dictionary as an ALPH_O (kind 9977) and its row in the table
// of alphabet kinds.
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "foundation/static_hash_alph.h"
#include "fst/alp_dic_d143.h"
#include "fst/alp_dic_d143_internal.h"
#include "fst/alph_kind_rows.h"
#include "fst/alph_o.h"
#include "fst/labels.h"

namespace {

alp_dic_d143 *dic_of(ALPH_O *alph) { return static_cast<alp_dic_d143 *>(alph->inner); }

uint32_t nbStrings_dic(ALPH_O *alph) { return dic_of(alph)->next; }
uint32_t inAddString_dic(ALPH_O *alph, const char *text) {
  int32_t value = ALP_DIC_DEFAULT_VALUE;
  return in_add_alp_dic_d143(&value, text, dic_of(alph));
}
uint32_t inString_dic(ALPH_O *alph, const char *text, dt_engine *engine) {
  return in_alp_dic_d143(nullptr, text, dic_of(alph), engine);
}
int32_t getString_dic(ALPH_O *alph, char *buffer, uint32_t size, uint32_t number) {
  return static_cast<int32_t>(get_str_alp_dic_d143(buffer, size, nullptr, number, dic_of(alph)));
}
uint32_t getDString_dic(ALPH_O *alph, d_string *out, uint32_t number) {
  return get_dstr_alp_dic_d143(out, nullptr, number, dic_of(alph));
}
int32_t writeO_dic(ALPH_O *alph, FILE *stream) {
  write_file_type(stream, KX_FAMILY_ENGINE, ALPH_KIND_STRING);
  return write_alp_dic_d143(stream, dic_of(alph));
}
uint32_t epsilon_dic(ALPH_O *alph) { return dic_of(alph)->epsilon; }
// The whole number is kept: epsilon labels of large dictionaries need more
// than a byte.
uint32_t setEpsilon_dic(ALPH_O *alph, uint32_t value) { return dic_of(alph)->epsilon = value; }
uint32_t concatStrLet_dic(ALPH_O *alph, uint32_t number, uint32_t letter) {
  return concat_str_let_alp_dic_d143(dic_of(alph), number, letter);
}
uint32_t lcpO_dic(ALPH_O *alph, uint32_t a, uint32_t b) {
  return lcp_alp_dic_d143(dic_of(alph), a, b);
}
uint32_t invAB_dic(ALPH_O *alph, uint32_t a, uint32_t b) {
  return inv_a_b_alp_dic_d143(dic_of(alph), a, b);
}
ALPH_O *getStar_dic(ALPH_O *alph) { return dic_of(alph)->star != 0 ? alph : nullptr; }
int32_t assertO_dic(ALPH_O *alph) { return assert_struct_alp_dic_d143(dic_of(alph)); }

void rmO_dic(ALPH_O *alph, int32_t tag) {
  if (tag != alph->owner_tag) return;
  if (alph->ref_count <= 1) {
    rm_alp_dic_d143(dic_of(alph), tag);
    kx_free(alph);
  } else {
    --alph->ref_count;
  }
}

void freeO_dic(ALPH_O *alph) {
  free_alp_dic_d143(dic_of(alph));
  kx_free(alph);
}

ALPH_O *createExtendableCopy_dic(ALPH_O *alph) {
  alp_dic_d143 *copy = create_extendable_copy_alp_dic_143(dic_of(alph));
  if (copy == nullptr) return nullptr;
  ALPH_O *wrapped = alp_dic_d143_to_alph_o(copy);
  if (wrapped == nullptr) rm_alp_dic_d143(copy, 0);
  return wrapped;
}

int32_t lockO_dic(ALPH_O *alph) {
  lock_alp_dic_d143(dic_of(alph));
  return 0;
}
int32_t unlockO_dic(ALPH_O *alph) {
  unlock_alp_dic_d143(dic_of(alph));
  return 0;
}

// A wrapped dictionary; the dictionary is released when wrapping fails.
ALPH_O *wrap_or_release(alp_dic_d143 *dic) {
  if (dic == nullptr) return nullptr;
  ALPH_O *alph = alp_dic_d143_to_alph_o(dic);
  if (alph == nullptr) rm_alp_dic_d143(dic, 0);
  return alph;
}

}  // namespace

ALPH_O *alp_dic_d143_to_alph_o(alp_dic_d143 *dic) {
  if (PUP_FAILED(dic != NULL)) return nullptr;
  ALPH_O *alph = init_alph_o();
  if (alph == nullptr) return nullptr;
  alph->kind = ALPH_KIND_STRING;
  alph->inner = dic;
  alph->nbStrings = nbStrings_dic;
  alph->inAddString = inAddString_dic;
  alph->inString = inString_dic;
  alph->getString = getString_dic;
  alph->getDString = getDString_dic;
  alph->writeO = writeO_dic;
  alph->epsilon = epsilon_dic;
  alph->setEpsilon = setEpsilon_dic;
  alph->concatStrLet = concatStrLet_dic;
  alph->lcpO = lcpO_dic;
  alph->invAB = invAB_dic;
  alph->getStar = getStar_dic;
  alph->assertO = assertO_dic;
  alph->rmO = rmO_dic;
  alph->freeO = freeO_dic;
  alph->createExtendableCopy = createExtendableCopy_dic;
  alph->lockO = lockO_dic;
  alph->unlockO = unlockO_dic;
  if (dic->owner_tag == 0) ++dic->ref_count;
  return alph;
}

ALPH_O *compressO_alp_dic_d143(ALPH_O *alph) {
  if (PUP_FAILED(alph != NULL) || PUP_FAILED(alph->kind == ALPH_KIND_STRING)) return nullptr;
  return wrap_or_release(compress_alp_dic_d143(dic_of(alph)));
}

// The kind's row.

ALPH_O *read_string_alph(FILE *stream) { return wrap_or_release(read_alp_dic_d143(stream)); }
ALPH_O *fsz_read_string_alph(FILE *stream) { return wrap_or_release(fsz_read_alp_dic_d143(stream)); }
ALPH_O *create_string_alph() { return wrap_or_release(init_alp_dic_d143(10000)); }
ALPH_O *create_default_string_alph(uint32_t capacity) {
  return wrap_or_release(init_alp_dic_d143(capacity));
}
ALPH_O *from_numbering_fso_string_alph(FSOBJECT *fso) {
  return wrap_or_release(fso_to_alp_dic_d143(fso));
}
// Strings over a letter alphabet, themselves closed under concatenation.
ALPH_O *star_string_alph(uint32_t epsilon_letter) {
  alp_dic_d143 *dic = init_alp_dic_d143(1000);
  if (dic == nullptr) return nullptr;
  dic->epsilon_letter = static_cast<int32_t>(epsilon_letter);
  dic->star = 1;
  return wrap_or_release(dic);
}
ALPH_O *image_form_string_alph(ALPH_O *alph) {
  static_hash_string *frozen = alp_dic_d143_to_static_hash_string(dic_of(alph));
  if (frozen == nullptr) return nullptr;
  ALPH_O *form = static_hash_string_to_alph_o(frozen);
  if (form == nullptr) rm_static_hash_string(frozen, 0);
  return form;
}
uint32_t next_number_string_alph(ALPH_O *alph) { return dic_of(alph)->next; }
void set_point_string_alph(ALPH_O *alph) { set_point_alp_dic_d143(dic_of(alph)); }
int32_t reset_string_alph(ALPH_O *alph) { return reset_alp_dic_d143(dic_of(alph)); }
ALPH_O *compress_string_alph(ALPH_O *alph) { return compressO_alp_dic_d143(alph); }
void display_string_alph(FILE *stream, ALPH_O *alph, int32_t mode) {
  display_alp_dic_d143(stream, dic_of(alph), mode);
}
void list_string_alph(FILE *stream, ALPH_O *alph) { lst_alp_dic_d143(stream, dic_of(alph)); }

