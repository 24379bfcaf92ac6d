// The frozen string table's alphabet adapter. It sits with the
// finite-state core because ALPH_O belongs there; its declarations are in
// foundation/static_hash_alph.h.
#include "foundation/static_hash_alph.h"

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "fst/alph_o.h"

namespace {

static_hash_string *table_of(ALPH_O *alph) {
  return alph != nullptr ? static_cast<static_hash_string *>(alph->inner) : nullptr;
}

}  // namespace

ALPH_O *static_hash_string_to_alph_o(static_hash_string *table) {
  if (PUP_FAILED(table != NULL)) return nullptr;
  ALPH_O *alph = init_alph_o();
  if (alph == nullptr) return nullptr;
  alph->kind = ALPH_KIND_STATIC_HASH_STRING;
  alph->inner = table;
  if (table->owner == 0) ++table->ref_count;
  alph->nbStrings = nbStrings_static_hash_string;
  alph->inString = inString_static_hash_string;
  alph->getDString = getDString_static_hash_string;
  alph->writeO = writeO_static_hash_string;
  alph->rmO = rmO_static_hash_string;
  alph->memO = memO_static_hash_string;
  alph->serializeO = serializeO_static_hash_string;
  return alph;
}

uint32_t nbStrings_static_hash_string(ALPH_O *alph) {
  const static_hash_string *t = table_of(alph);
  return t ? t->nb_keys : 0;
}

uint32_t inString_static_hash_string(ALPH_O *alph, const char *text, dt_engine *) {
  return get_info_static_hash_string(text, table_of(alph));
}

uint32_t getDString_static_hash_string(ALPH_O *alph, d_string *out, uint32_t number) {
  return get_nth_key_static_hash_string(out, number, table_of(alph));
}

int32_t writeO_static_hash_string(ALPH_O *alph, FILE *stream) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(table_of(alph) != NULL)) return 0;
  write_file_type(stream, KX_FAMILY_ENGINE, STATIC_HASH_STRING_TYPE);
  return write_static_hash_string(stream, table_of(alph));
}

void rmO_static_hash_string(ALPH_O *alph, int32_t tag) {
  if (alph == nullptr) return;
  if (alph->ref_count < 2) {
    rm_static_hash_string(table_of(alph), tag);
    kx_free(alph);
  } else if (tag == alph->owner_tag) {
    --alph->ref_count;
  }
}

uint64_t memO_static_hash_string(ALPH_O *alph) {
  return mem_static_hash_string(table_of(alph));
}

uint64_t serializeO_static_hash_string(ALPH_O *alph, void *buffer) {
  return serialize_static_hash_string(buffer, table_of(alph));
}
