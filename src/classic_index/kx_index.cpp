#include "classic_index/kx_index.h"

#include <cstring>

#include "classic_index/classic_read.h"
#include "classic_index/fast_sets.h"
#include "classic_index/hufftab.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_patch.h"
#include "encodings/lexicons/clmatcher.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/g_hash.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "tokenize/tokenizer_o.h"

namespace {

void close_file(FILE *&f) {
  if (f != nullptr) p_fclose(f);
  f = nullptr;
}

void raise_count(void *shared) {
  if (shared != nullptr) ++*static_cast<uint32_t *>(shared);
}

}  // namespace

kx_index *init_kx_index() {
  kx_index *index = static_cast<kx_index *>(kx_alloc0(sizeof(kx_index)));
  if (index != nullptr) index->base_offset = KX_ABSENT;
  return index;
}

void acquire_kx_index(kx_index *index, int32_t owner) {
  if (index != nullptr && owner == index->owner_tag) index->ref_count++;
}

void rm_kx_index(kx_index *index, int32_t owner) {
  if (index == nullptr || owner != index->owner_tag || index->owner_tag == -1) return;
  if (index->ref_count > 1) {
    index->ref_count--;
    return;
  }
  rm_index_type(index->type, owner);
  if (index->tokenizer != nullptr) rm_tokenizer_o(index->tokenizer, owner);
  rm_kx_index_docs(index->docs, owner);
  if (index->alph != nullptr && index->alph->rmO != nullptr) index->alph->rmO(index->alph, owner);
  if (index->has_aux) rm_kx_index(index->aux, owner);
  if (index->patch != nullptr && kx_index_patch_service_table().rm != nullptr)
    kx_index_patch_service_table().rm(index->patch);
  if (index->main_index_patch != nullptr && kx_index_patch_service_table().rm_main_index_patch != nullptr)
    kx_index_patch_service_table().rm_main_index_patch(index->main_index_patch);
  if (index->set1 != nullptr) rm_clmatcher(index->set1, owner);
  if (index->set2 != nullptr) rm_clmatcher(index->set2, owner);
  rm_kx_index(index->category, owner);
  free_fast_sets(index->sets);
  rm_hufftab(index->tc_code);
  for (dl_tab *t : {index->spare, index->ft, index->doc_ft, index->txtpos,
                    index->collection_frequency, index->tdpos, index->lastdoc,
                    index->memory_postings, index->patch_counts, index->patch_offsets,
                    index->memory_occurrences, index->tknpos, index->tc_offsets, index->tc_lengths,
                    index->concpos, index->tcx_a, index->tcx_b})
    free_dl_tab(t);
  for (d_string *s : {index->postings_path, index->blocked_path, index->occurrence_path,
                      index->prefix, index->concordance_path})
    free_d_string(s);
  for (FILE **f : {&index->postings_file, &index->blocked_file, &index->postings_patch_file,
                   &index->occurrence_file, &index->token_file, &index->tc_file, &index->tcx_file,
                   &index->concordance_file})
    close_file(*f);
  kx_free(index->preloaded);
  kx_free(index);
}

int switch_aux_kx_index(kx_index *index, kx_index *aux) {
  if (PUP_FAILED(index != NULL)) return 0;
  kx_index *previous = index->has_aux ? index->aux : nullptr;
  if (aux != nullptr) aux->ref_count = (aux->ref_count < 1 ? 1 : aux->ref_count) + 1;
  index->aux = aux;
  index->has_aux = aux != nullptr ? 1 : 0;
  if (previous != nullptr && previous != aux) rm_kx_index(previous, index->owner_tag);
  return 1;
}

void unload_aux_idx_kx_index(kx_index *index) {
  if (index == nullptr) return;
  index->has_aux = 0;
  index->aux = nullptr;
}

// ---- Index type -------------------------------------------------------------------

index_type *init_index_type() { return static_cast<index_type *>(kx_alloc0(sizeof(index_type))); }

void rm_index_type(index_type *type, int32_t owner) {
  if (type == nullptr || owner != type->owner_tag) return;
  if (type->ref_count > 1) {
    type->ref_count--;
    return;
  }
  kx_free(type);
}

int write_index_type(FILE *stream, const index_type *type) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(type != NULL)) return 0;
  kx_write_int32_t(stream, INDEX_TYPE_TYPE);
  kx_write_int32_t(stream, 2);
  for (int k = 0; k < 6; ++k) kx_write_int32_t(stream, type->config[k]);
  kx_write_int32_t(stream, type->token_positions);
  kx_write_int32_t(stream, type->saved_word);
  return std::ferror(stream) ? 0 : 1;
}

index_type *read_index_type(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  classic_source in(stream);
  const uint32_t kind = in.u32();
  if (in.bad()) {
    pup_exeption(KX_LEVEL_ERROR, "Bad index type in file.\n");
    return nullptr;
  }
  if (kind != static_cast<uint32_t>(INDEX_TYPE_TYPE)) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Incorrect object type (%u)\n", kind));
    return nullptr;
  }
  const uint32_t version = in.u32();
  if (!in.bad() && version != 1 && version != 2) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Unknown version (%u)\n", version));
    return nullptr;
  }
  int32_t words[8] = {0};
  const int count = version == 2 ? 8 : 7;
  if (in.bad() || !in.i32s(words, count)) {
    pup_exeption(KX_LEVEL_ERROR, "Bad index type in file.\n");
    return nullptr;
  }
  index_type *type = init_index_type();
  if (type == nullptr) return nullptr;
  const int first = version == 2 ? 0 : 1;  // version 1 has no word 7
  for (int k = first; k < 6; ++k) type->config[k] = words[k - first];
  type->token_positions = words[count - 2];
  type->saved_word = words[count - 1];
  return type;
}

// ---- Accessors ----------------------------------------------------------------------

int32_t has_aux_idx_kx_index(const kx_index *index) { return index->has_aux; }
kx_index *get_aux_idx_kx_index(const kx_index *index) { return index->aux; }
uint32_t get_nb_doc_kx_index(const kx_index *index) {
  return index->docs != nullptr ? index->docs->n : 0;
}
uint32_t get_aux_nb_doc_kx_index(const kx_index *index) {
  return index->has_aux && index->aux != nullptr ? get_nb_doc_kx_index(index->aux) : 0;
}
ALPH_O *get_alph_kx_index(const kx_index *index) { return index->alph; }
void set_alph_kx_index(kx_index *index, ALPH_O *alph) { index->alph = alph; }

void rm_alph_kx_index(kx_index *index) {
  if (index->alph != nullptr && index->alph->rmO != nullptr)
    index->alph->rmO(index->alph, index->owner_tag);
  index->alph = nullptr;
}

void set_tokenizer_o_kx_index(kx_index *index, tokenizer_o *tokenizer) {
  if (tokenizer != nullptr) add_count_tokenizer_o(tokenizer);
  if (index->tokenizer != nullptr) rm_tokenizer_o(index->tokenizer, index->owner_tag);
  index->tokenizer = tokenizer;
  if (index->has_aux && index->aux != nullptr) set_tokenizer_o_kx_index(index->aux, tokenizer);
}

uint32_t get_extern_doc_id_kx_index(const kx_index *index, uint32_t i) {
  const kx_index_docs *d = index->docs;
  if (d == nullptr || d->extern_ids == nullptr || i >= d->n) return KX_ABSENT;
  return static_cast<uint32_t>(get_at_dl_tab(d->extern_ids, i));
}

dl_tab *get_extern_ids_array_kx_index(const kx_index *index) {
  return index->docs != nullptr ? index->docs->extern_ids : nullptr;
}

unsigned char *get_doc_type_array_kx_index(const kx_index *index) {
  return index->docs != nullptr && index->docs->doc_types != nullptr
             ? reinterpret_cast<unsigned char *>(index->docs->doc_types->buffer)
             : nullptr;
}

unsigned char *get_buff_is_doc_disabled_kx_index(const kx_index *index) {
  return index->docs != nullptr && index->docs->disabled != nullptr
             ? reinterpret_cast<unsigned char *>(index->docs->disabled->buffer)
             : nullptr;
}

unsigned char *get_buff_aux_is_doc_disabled_kx_index(const kx_index *index) {
  return index->has_aux && index->aux != nullptr ? get_buff_is_doc_disabled_kx_index(index->aux)
                                                 : nullptr;
}

void set_is_doc_disabled_kx_index(kx_index *index, const unsigned char *flags, uint32_t length) {
  kx_index_docs *d = index->docs;
  if (d == nullptr) return;
  if (d->disabled == nullptr) d->disabled = init_d_string(length);
  if (d->disabled == nullptr || !d_string_adjust_size(d->disabled, length + 1)) return;
  if (length > 0) std::memcpy(d->disabled->buffer, flags, length);
  d->disabled_length = length;
}

void set_query_speller_kx_index(kx_index *index, void *speller) {
  if (speller == nullptr) return;
  raise_count(speller);
  index->query_speller = speller;
}

void set_tx_kx_index(kx_index *index, void *tx) {
  if (tx == nullptr) return;
  raise_count(tx);
  index->tx = tx;
}

uint32_t get_ft_kx_index(uint32_t term, const kx_index *index) {
  if (index == nullptr || term > index->highest_term_id) return 0;
  return static_cast<uint32_t>(get_at_dl_tab(index->ft, term));
}

uint32_t get_combined_ft_kx_index(uint32_t term, const kx_index *index) {
  uint32_t ft = static_cast<uint32_t>(get_at_dl_tab(index->ft, term));
  if (index->has_aux && index->aux != nullptr)
    ft += static_cast<uint32_t>(get_at_dl_tab(index->aux->ft, term));
  return ft;
}

int32_t nb_doc_kx_index(kx_index *) { return 0; }
int32_t disable_doc_kx_index(kx_index *, uint32_t) { return 0; }
int32_t query_disable_doc_kx_index(kx_index *, uint32_t) { return 0; }
int32_t purge_kx_index(kx_index *) { return 0; }
int32_t nb_doc_in_directory_kx_index(kx_index *, uint32_t) { return 0; }
int32_t get_directory_id_kx_index(kx_index *, const char *) { return 0; }
int32_t is_doc_in_directory_kx_index(kx_index *, uint32_t, uint32_t) { return 0; }
int32_t doc_with_word_kx_index(kx_index *, uint32_t) { return 0; }
int32_t pos_in_doc_kx_index(kx_index *, uint32_t, uint32_t) { return 0; }
int32_t get_bool_terms_kx_index(kx_index *, dl_tab *) { return 0; }
int32_t tmpfile_build_from_collection_o_kx_index(kx_index *, void *) { return 0; }
int32_t merge_with_kx_index(kx_index *, kx_index *) { return 1; }
int32_t add_collection_kx_index(kx_index *, void *) { return 1; }
void clear_kx_index_state(kx_index *) {}

// ---- The patch's view ---------------------------------------------------------------

kx_index_patch_services &kx_index_patch_service_table() {
  static kx_index_patch_services table = upkeep_kx_index_patch_services();
  return table;
}

uint32_t type_of_doc_kx_index_patch(const kx_index_patch *patch, uint32_t doc) {
  if (patch == nullptr || patch->types == nullptr) return KX_ABSENT;
  return get_info_g_hash_long(doc, patch->types);
}

int32_t is_bool_term_kx_index_patch(const kx_index_patch *patch, uint32_t term) {
  if (patch == nullptr || patch->bool_terms == nullptr) return 0;
  return get_info_g_hash_long(term, patch->bool_terms) != static_cast<uint32_t>(KX_ABSENT) ? 1 : 0;
}

int32_t bool_terms_of_doc_kx_index_patch(dl_tab *out, uint32_t at, const kx_index_patch *patch,
                                         uint32_t doc) {
  if (patch == nullptr || patch->lists == nullptr || patch->list == nullptr) return 0;
  const uint32_t start = get_info_g_hash_long(doc, patch->lists);
  if (start == static_cast<uint32_t>(KX_ABSENT)) return 0;
  int32_t n = 0;
  for (uint32_t k = start; k < patch->list_length && k < patch->list->size; ++k) {
    const int32_t term = patch->list->cells[k];
    if (term == KX_ABSENT) break;
    set_at_dl_tab(out, at + static_cast<uint32_t>(n++), term);
  }
  return n;
}
