#include "tokenize/classifier.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/layouts/codes/bit_vector.h"
#include "tokenize/hash_compounds.h"
#include "tokenize/hash_match.h"
#include "tokenize/huf_hash_string.h"

namespace {

constexpr uint32_t kAbsent = 100000000;

// The string hash that carries a classifier's texts.
const huf_hash_string *text_hash(const classifier *cl) {
  if (cl->strings != nullptr) return cl->strings;
  return cl->multi_words != nullptr ? cl->multi_words->sequences : nullptr;
}

}  // namespace

classifier *init_classifier() {
  auto *cl = static_cast<classifier *>(kx_alloc0(sizeof(classifier)));
  if (cl != nullptr) cl->ref_count = 1;
  return cl;
}

// A header over a relocated image: every record below it is a heap copy
// made by the relocation (owner tag -1), released by its own type; the
// tables stay in the image.
void release_relocated_classifier(classifier *cl) {
  rm_hash_match(cl->multi_words, 0);
  rm_huf_hash_string(cl->strings, 0);
  rm_hash_compounds(cl->compounds, 0);
  if (cl->automaton != nullptr) rm_fsobject(cl->automaton);
  // The coder holds a reference on the information: released first.
  rm_hufhash_disc(cl->coder, 0);
  if (cl->percent_info != nullptr) {
    cl->percent_info->ref_count = 1;
    rm_info_data_for_percent_cl(cl->percent_info, 0);
  }
  if (cl->string_info != nullptr) {
    cl->string_info->ref_count = 1;
    rm_info_data_for_string(cl->string_info, 0);
  }
  kx_free(cl);
}

void rm_classifier(classifier *cl, int32_t tag) {
  if (cl == nullptr) return;
  if (cl->owner_tag == -1) {
    release_relocated_classifier(cl);
    return;
  }
  if (tag != cl->owner_tag) return;
  if (cl->ref_count > 1) {
    --cl->ref_count;
    return;
  }
  rm_hash_match(cl->multi_words, 0);
  rm_huf_hash_string(cl->strings, 0);
  if (cl->automaton != nullptr) rm_fsobject(cl->automaton);
  rm_hash_compounds(cl->compounds, 0);
  rm_info_data_for_percent_cl(cl->percent_info, 0);
  rm_info_data_for_string(cl->string_info, 0);
  rm_hufhash_disc(cl->coder, 0);
  kx_free(cl);
}

classifier_engine *init_classifier_engine() {
  auto *e = static_cast<classifier_engine *>(kx_alloc0(sizeof(classifier_engine)));
  if (e == nullptr) return nullptr;
  e->ref_count = 1;
  e->table = init_dl_tab(100);
  e->info = init_d_string(100);
  return e;
}

void rm_classifier_engine(classifier_engine *engine, int32_t tag) {
  if (engine == nullptr || tag != engine->owner_tag) return;
  if (engine->ref_count > 1) {
    --engine->ref_count;
    return;
  }
  if (engine->table != nullptr) free_dl_tab(engine->table);
  if (engine->info != nullptr) free_d_string(engine->info);
  kx_free(engine);
}

int32_t lookup_entry_classifier(const char *text, int32_t separator, const classifier *cl) {
  if (PUP_FAILED(text != NULL) || PUP_FAILED(cl != NULL)) return 0;
  if (cl->strings != nullptr) {
    const uint32_t n = in_huf_hash_string(text, nullptr, cl->strings);
    return n == kAbsent ? 0 : static_cast<int32_t>(n + 1);
  }
  if (cl->compounds != nullptr) return in_hash_compounds(text, cl->compounds, separator);
  if (cl->automaton != nullptr) {
    const uint32_t v = isin_fso(text, cl->automaton, static_cast<char>(separator), ',', nullptr);
    return v == kAbsent ? 0 : static_cast<int32_t>(v);
  }
  return 0;
}

int32_t lookup_percent_entry_classifier(int32_t *out, int32_t, const char *text, int32_t,
                                        const classifier *cl, classifier_engine *engine) {
  if (PUP_FAILED(text != NULL) || PUP_FAILED(cl != NULL)) return 0;
  if (cl->coder == nullptr || cl->percent_info == nullptr || cl->strings == nullptr) return 0;
  bit_vector *bv = nullptr;
  const uint32_t at = get_bv_pos(&bv, text, cl->strings);
  if (at == kAbsent) return 0;
  dl_tab *table = engine != nullptr ? engine->table : init_dl_tab(100);
  const int32_t n = decode_info_bv_pcl(table, bv, at, cl->percent_info);
  if (out != nullptr) memcpy(out, table->cells, 8ull * static_cast<uint32_t>(n));
  if (engine == nullptr) free_dl_tab(table);
  return n;
}

int32_t lookup_string_entry_classifier(d_string *out, const char *text, int32_t,
                                       const classifier *cl, classifier_engine *) {
  if (PUP_FAILED(text != NULL) || PUP_FAILED(cl != NULL)) return 0;
  if (cl->coder == nullptr || cl->string_info == nullptr) return 0;
  const huf_hash_string *hash = text_hash(cl);
  if (hash == nullptr) return 0;
  bit_vector *bv = nullptr;
  const uint32_t at = get_bv_pos(&bv, text, hash);
  if (at == kAbsent) return 0;
  decode_info_bv_string(out, bv, at, cl->string_info);
  return 1;
}

int32_t match_pattern_with_string_classifier(dl_tab *words, dl_tab *offsets, d_string *out,
                                             char *text, int32_t separator,
                                             const classifier *cl, int32_t type,
                                             int32_t single, classifier_engine *engine) {
  if (PUP_FAILED(cl != NULL) || PUP_FAILED(text != NULL)) return 0;
  if (cl->multi_words == nullptr) return 0;
  dl_tab *infos = engine != nullptr ? engine->table : init_dl_tab(100);
  const int32_t n = match_pattern_hash_match(words, offsets, infos, text, separator,
                                             cl->multi_words, type, single);
  if (n > 0 && out != nullptr) {
    clear_d_string(out);
    // The engine's string serves warm callers; without one, a string of
    // this call's own.
    d_string *one = engine != nullptr && engine->info != nullptr ? engine->info : init_d_string(100);
    const bit_vector *bv = cl->multi_words->sequences->strings;
    for (int32_t k = 0; k < n; ++k) {
      if (cl->string_info != nullptr)
        decode_info_bv_string(one, bv, static_cast<uint32_t>(get_at_dl_tab(infos, k)),
                              cl->string_info);
      else
        clear_d_string(one);
      memcat_d_string(out, get_buff_d_string(one), one->length + 1);
    }
    if (engine == nullptr || one != engine->info) free_d_string(one);
  }
  if (engine == nullptr) free_dl_tab(infos);
  return n;
}

int32_t match_pattern_with_string_u_classifier(...) { return 0; }
