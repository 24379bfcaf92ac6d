// The pattern data object: creation, release, names and the setters of the
// resources its holder replaces.
#include "concepts/tx/tx_data.h"

#include "categories/mcatobj/mcatobj.h"
#include "concepts/tx/tx_context.h"
#include "encodings/chmap.h"
#include "encodings/unicode/case_mapping.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "foundation/utoken.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "grammar/rtn/rtn.h"
#include "morphology/hntagger.h"
#include "morphology/htagger.h"
#include "morphology/mdic.h"
#include "morphology/u_htagger.h"
#include "morphology/wtagger.h"
#include "thesaurus/normalizer/normalizer.h"
#include "tokenize/classifier.h"
#include "tokenize/fpat.h"
#include "tokenize/tokenizer_o.h"

tx_data *init_tx_data() { return static_cast<tx_data *>(kx_alloc0(sizeof(tx_data))); }

void rm_tx_data(tx_data *d, uint32_t owner) {
  if (d == nullptr || d->owner != owner) return;
  if (d->ref_count > 1) {
    --d->ref_count;
    return;
  }
  // Members were made with owner tag 0 and are released with it, whoever
  // owns the record.
  const int32_t tag = 0;
  if (d->wtagger) rm_wtagger(d->wtagger, tag);
  if (d->htagger) rm_htagger(d->htagger, tag);
  if (d->hntagger) rm_hntagger(d->hntagger, tag);
  if (d->u_htagger) rm_u_htagger(d->u_htagger, tag);
  if (d->lex_syntax) rm_fsobject(d->lex_syntax);
  if (d->case_semantic) rm_case_semantic(d->case_semantic, tag);
  if (d->case_mapping) rm_case_mapping(d->case_mapping, tag);
  kx_free(d->kinds);
  kx_free(d->name_offsets);
  kx_free(d->full_name_offsets);
  kx_free(d->names);
  kx_free(d->pattern_labels);
  kx_free(d->priorities);
  for (uint32_t i = 0; i < d->nb_patterns; ++i) {
    if (d->rtns && d->rtns[i]) rm_rtn(d->rtns[i], tag);
    if (d->label_types) kx_free(d->label_types[i]);
    if (d->label_pairs) kx_free(d->label_pairs[i]);
    if (d->normalizers && d->normalizers[i]) rm_normalizer(d->normalizers[i], tag);
  }
  kx_free(d->rtns);
  kx_free(d->compiled);
  kx_free(d->label_types);
  kx_free(d->label_types_len);
  kx_free(d->label_pairs);
  kx_free(d->label_pairs_count);
  for (uint32_t l = 0; l < d->nb_levels; ++l) {
    if (d->level_fso && d->level_fso[l]) rm_fsobject(d->level_fso[l]);
    if (d->level_index) kx_free(d->level_index[l]);
    if (d->level_lists) kx_free(d->level_lists[l]);
  }
  kx_free(d->level_fso);
  kx_free(d->level_index);
  kx_free(d->level_index_count);
  kx_free(d->level_lists);
  kx_free(d->level_lists_len);
  for (classifier *c : {d->semantic_classifier, d->extra_classifier})
    if (c) rm_classifier(c, tag);
  for (fpat *f : {d->classifier_fpat, d->iclassifier_fpat})
    if (f) rm_fpat(f, tag);
  for (classifier *c : {d->classifier, d->iclassifier})
    if (c) rm_classifier(c, tag);
  if (d->mcatobj) rm_mcatobj(d->mcatobj, tag);
  if (d->precompiled_classifier) rm_classifier(d->precompiled_classifier, tag);
  if (d->name_to_id) rm_hash_string(d->name_to_id, tag);
  kx_free(d->normalizers);
  if (d->stopwords) rm_static_hash_string(d->stopwords, tag);
  if (d->default_context) rm_tx_context(d->default_context, 0);
  if (d->mdic) rm_mdic(d->mdic, tag);
  if (d->tokenizer) rm_tokenizer_o(d->tokenizer, tag);
  if (d->utf8_tokenizer) rm_u_tokenizer_o(d->utf8_tokenizer, tag);
  if (d->chmap) rm_chmap(d->chmap, tag);
  for (fpat *f : {d->regex_fpat, d->iregex_fpat})
    if (f) rm_fpat(f, tag);
  kx_free(d);
}

const char *get_pattern_name_from_id_tx_data(uint32_t pattern, const tx_data *data) {
  return data->names + data->name_offsets[pattern];
}

const char *get_full_pattern_name_from_id_tx_data(uint32_t pattern, const tx_data *data) {
  if (data->full_name_offsets == nullptr) return nullptr;
  return data->names + data->full_name_offsets[pattern];
}

void lock_alphabet_tx_data(tx_data *data) {
  if (data == nullptr) return;
  data->alphabet_locked = 1;
  if (data->lex_syntax == nullptr) return;
  ALPH_O *alph = getAlph_fsobject(data->lex_syntax, 0);
  if (alph && alph->lockO) alph->lockO(alph);
}

int32_t set_mdic_tx_data(tx_data *data, mdic *dictionary) {
  if (data->mdic == dictionary) return 1;
  if (data->mdic) rm_mdic(data->mdic, static_cast<int32_t>(data->owner));
  data->mdic = dictionary;
  if (dictionary) ++dictionary->refcount;
  return 1;
}

int32_t set_tkzo_tx_data(tx_data *data, tokenizer_o *tokenizer) {
  if (data->tokenizer == tokenizer) return 1;
  if (data->tokenizer) rm_tokenizer_o(data->tokenizer, 0);
  data->tokenizer = tokenizer;
  if (tokenizer && static_cast<uint32_t>(tokenizer->owner) == data->owner) ++tokenizer->ref_count;
  return 1;
}

int32_t set_htagger_tx_data(tx_data *data, htagger *tagger) {
  if (data->htagger == tagger) return 1;
  if (data->htagger) rm_htagger(data->htagger, static_cast<int32_t>(data->owner));
  data->htagger = tagger;
  if (tagger && static_cast<uint32_t>(tagger->owner) == data->owner) ++tagger->ref_count;
  return 1;
}
