// The index object: the record, its release and its getters.
#include "kix/kix.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/heaps.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "kix/field_mapping.h"
#include "kix/kix_alph.h"
#include "kix/kix_concordance.h"
#include "kix/kix_docs.h"
#include "kix/kix_error_log.h"
#include "kix/kix_image.h"
#include "spell/query_speller/query_speller.h"
#include "tokenize/tokenizer_o.h"

namespace {

void unmap(const unsigned char *at, uint64_t length) {
  if (at != nullptr && length != 0) munmap(const_cast<unsigned char *>(at), length);
}

}  // namespace

kix *init_with_plmr_kix(plmr *region) {
  auto *index = static_cast<kix *>(region != nullptr ? plmr_alloc(region, sizeof(kix))
                                                     : kx_alloc(sizeof(kix)));
  if (index == nullptr) return nullptr;
  memset(index, 0, sizeof *index);
  index->region = region;
  index->lock_fd = -1;
  index->prefix = init_d_string_with_plmr(100, region);
  if (index->prefix == nullptr) {
    if (region == nullptr) kx_free(index);
    return nullptr;
  }
  return index;
}

kix *init_kix() { return init_with_plmr_kix(nullptr); }

void rm_kix(kix *index, int32_t owner) {
  if (index == nullptr) return;
  if (index->ref_count > 0) {
    --index->ref_count;
    return;
  }
  if (index->lock_fd >= 0) {
    close(index->lock_fd);
    index->lock_fd = -1;
  }
  for (uint32_t i = 0; i < index->nb_members; ++i)
    if (index->members != nullptr) rm_kix(index->members[i], owner);
  rm_kix_alph(index->alph, 0);
  index->alph = nullptr;
  if (index->tokenizer != nullptr) rm_tokenizer_o(index->tokenizer, index->tokenizer->owner);
  index->tokenizer = nullptr;
  if (index->speller != nullptr) rm_query_speller(index->speller, 0);
  index->speller = nullptr;
  kx_free(index->global_ft);
  index->global_ft = nullptr;
  // P.ctx and P.toc are mapped apart from an image, at every level.
  unmap(index->ctx, index->size_ctx);
  unmap(index->toc, index->size_toc);
  index->ctx = index->toc = nullptr;
  if (index->concordance != nullptr) {
    if (!index->relocated) {
      rm_kix_concordance(index->concordance, owner);
    } else {
      // The record lives in the image; only the text mapping and the
      // stream are this process's.
      unmap(index->concordance->mapped, index->concordance->mapped_length);
      if (index->concordance->stream != nullptr) fclose(index->concordance->stream);
    }
    index->concordance = nullptr;
  }
  if (index->vs_members != nullptr) free_dl_tab(index->vs_members);
  if (index->vs_prefixes != nullptr) rm_d_strings(index->vs_prefixes, index->vs_prefixes->owner);
  if (index->relocated) {
    free_mmap_kix(index);
    return;
  }
  rm_kix_docs(index->docs, owner);
  rm_field_mapping(index->mapping, owner);
  if (index->region != nullptr) return;
  kx_free(index->members);
  free_d_string(index->host);
  free_d_string(index->prefix);
  kx_free(index->ld);
  kx_free(index->ft);
  kx_free(index->tocpos);
  kx_free(index->toc_skip_pos);
  kx_free(index->skip);
  kx_free(index->first_context);
  kx_free(index->context_offsets);
  kx_free(index);
}

void _kix_sort(void *base, uint32_t count, uint32_t elt_size, int (*compare)(const void *, const void *)) {
  hsort(base, count, elt_size, compare, nullptr);
}

uint32_t findstr_d_strings(const d_strings *strings, const char *text) {
  if (strings == nullptr || text == nullptr) return KIX_ABSENT;
  for (uint32_t i = 0; i < strings->count; ++i) {
    const char *s = get_at_d_strings(nullptr, strings, i);
    if (s != nullptr && strcmp(s, text) == 0) return i;
  }
  return KIX_ABSENT;
}

void write_tokenizer_kix(const kix *index, FILE *stream) {
  if (index != nullptr && index->tokenizer != nullptr && stream != nullptr)
    write_tokenizer_o(index->tokenizer, stream);
}

// ---- Getters ------------------------------------------------------------------
//
// A builder-backed index would answer from its builder; none loads until
// the incremental builder exists, so the saved tables answer.

int32_t *get_first_doc_id_kix(const kix *i) { return i && i->docs ? i->docs->first_doc_id : nullptr; }
int32_t *get_date_kix(const kix *i) { return i && i->docs ? i->docs->dates : nullptr; }
uint32_t get_nb_vdocs_kix(const kix *i) { return i && i->docs ? i->docs->nb_vdocs : 0; }
uint32_t get_nb_docs_kix(const kix *i) { return i && i->docs ? i->docs->nb_docs : 0; }
int32_t *get_type_kix(const kix *i) { return i && i->docs ? i->docs->type : nullptr; }
float *get_x_coord_kix(const kix *i) { return i && i->docs && i->docs->has_x ? i->docs->x : nullptr; }
float *get_y_coord_kix(const kix *i) { return i && i->docs && i->docs->has_y ? i->docs->y : nullptr; }
float *get_z_coord_kix(const kix *i) { return i && i->docs && i->docs->has_z ? i->docs->z : nullptr; }

uint32_t get_ft_kix(const kix *i, uint32_t term) {
  return i && i->ft && term < i->nb_terms ? static_cast<uint32_t>(i->ft[term]) : 0;
}

uint32_t get_last_doc_for_term_kix(const kix *i, uint32_t term) {
  return i && i->ld && term < i->nb_terms ? static_cast<uint32_t>(i->ld[term]) : 0;
}

int32_t get_context_level_kix(const kix *i) { return i != nullptr ? i->context_level : 0; }

uint32_t general_get_bool_terms_kix(const int32_t **out, const kix *i, uint32_t vdoc) {
  return get_bool_terms_kix_docs(out, i != nullptr ? i->docs : nullptr, vdoc);
}

const char *general_get_info_kix(const kix *i, uint32_t vdoc) {
  return get_info_kix_docs(i != nullptr ? i->docs : nullptr, vdoc);
}

const char *general_get_url_kix(const kix *i, uint32_t vdoc) {
  return get_url_kix_docs(i != nullptr ? i->docs : nullptr, vdoc);
}

uint32_t general_get_info_id_kix(const kix *i, uint32_t document) {
  if (i == nullptr || i->docs == nullptr || document >= i->docs->nb_docs) return KIX_ABSENT;
  return static_cast<uint32_t>(i->docs->info_id[document]);
}

int32_t general_get_info_field_kix(d_string *out, const kix *i, uint32_t vdoc, const char *name) {
  return get_info_field_kix_docs(out, i != nullptr ? i->docs : nullptr, vdoc, name);
}

uint64_t general_get_bool_strings_kix(d_string *out, const kix *i, uint32_t vdoc) {
  return get_bool_strings_kix_docs(out, i, vdoc);
}

uint64_t get_bool_strings_kix_docs(d_string *out, const kix *index, uint32_t vdoc) {
  if (out == nullptr) return 0;
  clear_d_string(out);
  if (index == nullptr) return 0;
  // The patch (deleted and updated boolean terms) comes with the index
  // maintenance; without one the stored terms stand.
  const int32_t *ids = nullptr;
  uint32_t n = general_get_bool_terms_kix(&ids, index, vdoc);
  d_string *readable = init_d_string(100);
  if (readable == nullptr) return 0;
  for (uint32_t k = 0; k < n; ++k) {
    const char *term = get_string_kix_alph(index->alph, static_cast<uint32_t>(ids[k]));
    if (term == nullptr) {
      free_d_string(readable);
      end_process_kix("the index corrupt\n");
      clear_d_string(out);
      return 0;
    }
    get_boolean_string_ig_doc(readable, term);
    fast_strcat_d_string(out, readable->buffer);
    fast_strcat_d_string(out, "; ");
  }
  free_d_string(readable);
  return out->length;
}

int32_t has_concordance_general_kix(const kix *index) {
  while (index != nullptr && index->kind == KIX_SET && index->nb_members > 0 && index->members != nullptr)
    index = index->members[0];
  if (index == nullptr) return 0;
  return index->has_concordance;
}

void set_query_mapping_kix(kix *index, void *query_mapping) {
  if (index != nullptr) index->query_mapping = query_mapping;
}
