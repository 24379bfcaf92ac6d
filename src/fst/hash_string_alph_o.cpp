#include "fst/hash_string_alph_o.h"

#include "foundation/binio.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"

namespace {

hash_string *table_of(ALPH_O *alph) {
  return alph != nullptr ? static_cast<hash_string *>(alph->inner) : nullptr;
}

}  // namespace

ALPH_O *hash_string_to_alph_o(hash_string *table) {
  if (PUP_FAILED(table != NULL)) return nullptr;
  ALPH_O *alph = init_alph_o();
  if (alph == nullptr) return nullptr;
  alph->kind = ALPH_KIND_HASH_STRING;
  alph->inner = table;
  if (table->owner_tag == 0) ++table->ref_count;
  alph->nbStrings = nbStrings_hash_string;
  alph->inAddString = inAddString_hash_string;
  alph->inString = inString_hash_string;
  alph->getDString = getDString_hash_string;
  alph->writeO = writeO_hash_string;
  alph->rmO = rmO_hash_string;
  alph->setO_threadid = setO_threadid_hash_string;
  alph->freeO = freeFSO_hash_string;
  alph->clearO = clearO_hash_string;
  return alph;
}

uint32_t nbStrings_hash_string(ALPH_O *alph) { return nb_elt_hash_string(table_of(alph)); }

uint32_t inAddString_hash_string(ALPH_O *alph, const char *text) {
  return add_if_absent_hash_string_id(text, table_of(alph));
}

uint32_t inString_hash_string(ALPH_O *alph, const char *text, dt_engine *) {
  return get_info_hash_string(text, table_of(alph));
}

uint32_t getDString_hash_string(ALPH_O *alph, d_string *out, uint32_t number) {
  return get_elt_hash_string(out, number, table_of(alph));
}

int32_t writeO_hash_string(ALPH_O *alph, FILE *stream) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(table_of(alph) != NULL)) return 0;
  write_file_type(stream, KX_FAMILY_ENGINE, HASH_STRING_TYPE);
  return write_hash_string(stream, table_of(alph));
}

void rmO_hash_string(ALPH_O *alph, int32_t tag) {
  if (alph == nullptr) return;
  if (alph->ref_count < 2) {
    rm_hash_string(table_of(alph), 0);
    kx_free(alph);
  } else if (tag == alph->owner_tag) {
    --alph->ref_count;
  }
}

int32_t setO_threadid_hash_string(ALPH_O *alph, int32_t tag) {
  if (alph != nullptr) alph->owner_tag = tag;
  return 1;
}

void freeFSO_hash_string(ALPH_O *alph) {
  if (alph == nullptr) return;
  free_hash_string(table_of(alph));
  kx_free(alph);
}

void clearO_hash_string(ALPH_O *alph) { clear_hash_string(table_of(alph)); }
