#include "morphology/wdic_lists.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/det_fsobject.h"
#include "fst/edit_fso.h"
#include "fst/fso_display.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "fst/layouts/at_lt44.h"
#include "fst/props.h"
#include "fst/union_fso.h"
#include "grammar/rtn/rtn_expand.h"
#include "morphology/mrph_dic.h"
#include "morphology/wdic.h"
#include "morphology/wdic_tokens.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"

namespace {

ALPH_O *label_alph(WDIC *d) { return d->codes != nullptr ? d->codes->alph : nullptr; }

}  // namespace

// Appends the separator b -> b + 1 and the lattice after it (its state j
// as state b + 1 + j); the new last state.
uint32_t chain_lattice_at_l44_wdic(AT_L44 *out, uint32_t b, uint32_t sep, const AT_LT44 *lat) {
  add_state_at_l44(out);
  add_tr_at_l44_ordered(out, b, sep, b + 1);
  const uint32_t s = out->nb_states;
  if (lat == nullptr || lat->nb_states == 0) return s - 1;
  for (uint32_t j = 0; j < lat->nb_states; ++j) {
    if (j > 0) add_state_at_l44(out);
    for (uint32_t p = lat->start[j]; lat->trans[p] != 100000001; p += 2)
      add_tr_at_l44_ordered(out, s - 1 + j, static_cast<uint32_t>(lat->trans[p]),
                            s - 1 + static_cast<uint32_t>(lat->trans[p + 1]));
  }
  return s - 1 + lat->nb_states - 1;
}

AT_L44 *word_list_to_at_l44_wdic(AT_L44 *out, const char *words, uint32_t count, WDIC *d,
                                 d_string *scratch, AT_LT44 *lattice) {
  if (out == nullptr) out = init_at_l44(1000);
  else clear_at_l44(out);
  if (out == nullptr) return nullptr;
  AT_LT44 *lat = lattice != nullptr ? lattice : init_at_lt44(100, 1000);
  d_string *text = scratch != nullptr ? scratch : init_d_string(200);
  add_state_at_l44(out);
  uint32_t b = 0;
  const char *w = words;
  for (uint32_t i = 0; i < count; ++i) {
    // The lookup lowers a capital in place and gives it back.
    std::string word = w;
    AT_LT44 *done = word_to_at_lt44_wdic(lat, word.data(), d, text);
    b = chain_lattice_at_l44_wdic(out, b, d->codes->word_sep, done);
    w += std::strlen(w) + 1;
  }
  out->state[b].type = 5;
  set_alph_o_at_l44(out, label_alph(d));
  if (lattice == nullptr) rm_at_lt44(lat, 0);
  if (scratch == nullptr) free_d_string(text);
  return out;
}

AT_L44 *word_to_at_l44_wdic(const char *word, WDIC *d) {
  return word_list_to_at_l44_wdic(nullptr, word, 1, d, nullptr, nullptr);
}

get_fso_engine_dev_tfw *init_get_fso_engine_dev_tfw(WDIC *d) {
  auto *e = static_cast<get_fso_engine_dev_tfw *>(kx_alloc0(sizeof(get_fso_engine_dev_tfw)));
  if (e == nullptr) return nullptr;
  e->dic = d;
  if (d->owner_tag == 0) ++d->ref_count;
  e->lattice = init_at_lt44(100, 1000);
  if (ALPH_O *a = label_alph(d); a != nullptr && e->lattice != nullptr) {
    e->lattice->alph = a;
    add_count_alph_o(a);
  }
  e->text = init_d_string(200);
  return e;
}

void rm_get_fso_engine_dev_tfw(get_fso_engine_dev_tfw *e) {
  if (e == nullptr) return;
  // Our reference, when we took one, goes; the dictionary itself only at
  // its last one.
  if (e->dic->owner_tag == 0) {
    if (e->dic->ref_count > 1) --e->dic->ref_count;
    else rm_wdic(e->dic, 0);
  }
  rm_at_lt44(e->lattice, 0);
  free_d_string(e->text);
  kx_free(e);
}

int32_t is_rec_dev_tfw(const char *) { return 1; }

FSOBJECT *get_fso_dev_tfw(FSOBJECT *aut, const char *label, void *, get_fso_engine_dev_tfw *e) {
  clear_fsobject(aut);
  const uint32_t bands = spaceDim_fsobject(aut);
  std::vector<uint32_t> labels(bands > 0 ? bands : 1, 0);
  for (uint32_t k = 1; k < bands; ++k) {
    ALPH_O *a = getAlph_fsobject(aut, k);
    labels[k] = a != nullptr && a->epsilon != nullptr ? a->epsilon(a) : 0;
  }
  strcpy_d_string(e->text, label);
  AT_LT44 *lat = word_to_at_lt44_wdic(e->lattice, get_buff_d_string(e->text), e->dic, nullptr);
  addState_fsobject(aut);
  addState_fsobject(aut);
  labels[0] = e->dic->codes->word_sep;
  addTrans_fsobject(aut, 0, labels.data(), 1);
  uint32_t last = 1;
  if (lat != nullptr) {
    for (uint32_t j = 1; j < lat->nb_states; ++j) addState_fsobject(aut);
    for (uint32_t j = 0; j < lat->nb_states; ++j)
      for (uint32_t p = lat->start[j]; lat->trans[p] != 100000001; p += 2) {
        labels[0] = static_cast<uint32_t>(lat->trans[p]);
        addTrans_fsobject(aut, j + 1, labels.data(), static_cast<uint32_t>(lat->trans[p + 1]) + 1);
      }
    if (lat->nb_states > 0) last = lat->nb_states;
  }
  setStateType_fsobject(aut, last, 5);
  return aut;
}

wdic_tfw_engine *init_wdic_tfw_engine() {
  auto *pool = static_cast<wdic_tfw_engine *>(kx_alloc0(sizeof(wdic_tfw_engine)));
  if (pool == nullptr) return nullptr;
  pool->engines = init_dp_tab(20);
  pool->in_use = init_d_string(20);
  return pool;
}

get_fso_engine_dev_tfw *get_tfwe_wdic_tfw_engine(wdic_tfw_engine *pool, WDIC *d) {
  for (uint32_t i = 0; i < pool->nb_engines; ++i) {
    auto *e = static_cast<get_fso_engine_dev_tfw *>(get_at_dp_tab(pool->engines, i));
    if (e->dic == d && get_at_d_string(pool->in_use, i) == 0) {
      set_at_d_string(pool->in_use, i, 1);
      return e;
    }
  }
  get_fso_engine_dev_tfw *e = init_get_fso_engine_dev_tfw(d);
  if (e == nullptr || set_at_dp_tab(pool->engines, pool->nb_engines, e) == nullptr) {
    rm_get_fso_engine_dev_tfw(e);
    return nullptr;
  }
  d_string_add_char_pos(pool->in_use, 1, pool->nb_engines);
  ++pool->nb_engines;
  return e;
}

uint32_t release_tfwe_wdic_tfw_engine(wdic_tfw_engine *pool, get_fso_engine_dev_tfw *e) {
  for (uint32_t i = 0; i < pool->nb_engines; ++i)
    if (get_at_dp_tab(pool->engines, i) == e && get_at_d_string(pool->in_use, i) != 0) {
      set_at_d_string(pool->in_use, i, 0);
      return i;
    }
  return pool->nb_engines;
}

void rm_wdic_tfw_engine(wdic_tfw_engine *pool, int32_t tag) {
  if (pool == nullptr) return;
  if (pool->ref_count > 1) {
    if (tag == pool->owner_tag) --pool->ref_count;
    return;
  }
  for (uint32_t i = 0; i < pool->nb_engines; ++i)
    rm_get_fso_engine_dev_tfw(static_cast<get_fso_engine_dev_tfw *>(get_at_dp_tab(pool->engines, i)));
  free_dp_tab(pool->engines);
  free_d_string(pool->in_use);
  kx_free(pool);
}

void word_list_to_fso_weight_wdic(FSOBJECT *out, const char *words, uint32_t count, WDIC *d) {
  clear_fsobject(out);
  addState_fsobject(out);
  AT_LT44 *lat = init_at_lt44(100, 1000);
  dl_tab *weights = init_dl_tab(100);
  d_string *text = init_d_string(200);
  uint32_t last = 0;
  const char *w = words;
  for (uint32_t i = 0; i < count; ++i) {
    std::string word = w;
    AT_LT44 *done = word_to_at_lt44_with_weights_wdic(lat, weights, word.data(), d, text);
    last = chain_fso(out, last, d->codes->word_sep, done, weights);
    w += std::strlen(w) + 1;
  }
  setStateType_fsobject(out, last, 5);
  rm_at_lt44(lat, 0);
  free_dl_tab(weights);
  free_d_string(text);
}

void word_to_fso_weight_wdic(FSOBJECT *out, const char *word, WDIC *d) {
  word_list_to_fso_weight_wdic(out, word, 1, d);
}

FSOBJECT *word_list_to_fso_wdic(FSOBJECT *out, const char *words, uint32_t count, WDIC *d) {
  if (d->codes->weight_flag != 0) {
    if (out == nullptr) out = create_fso_for_lookup_wdic(d, nullptr, nullptr);
    if (out != nullptr) word_list_to_fso_weight_wdic(out, words, count, d);
    return out;
  }
  if (out == nullptr) return at_l44_to_fsobject(word_list_to_at_l44_wdic(nullptr, words, count, d, nullptr, nullptr));
  if (out->type != FSO_TYPE_AT_L44) return out;
  auto *aut = static_cast<AT_L44 *>(out->fso_object);
  word_list_to_at_l44_wdic(aut, words, count, d, nullptr, nullptr);
  out->nb_states = aut->nb_states;
  out->nb_transitions = aut->nb_trans;
  return out;
}

void display_word_wdic_std(const char *word, WDIC *d) {
  FSOBJECT *fso = word_list_to_fso_wdic(nullptr, word, 1, d);
  if (fso == nullptr) return;
  display_fso_std(fso);
  rm_fsobject(fso);
}

void display_sequence_to_fso_wdic_std(const char *text, tokenizer_o *tk, WDIC *d) {
  uint32_t count = 0;
  FSOBJECT *fso = sequence_to_fso_wdic(nullptr, &count, text, tk, d);
  if (fso == nullptr) return;
  display_fso_std(fso);
  rm_fsobject(fso);
}

namespace {

int32_t dev_test(const char *label, void *) { return is_rec_dev_tfw(label); }

FSOBJECT *dev_loader(FSOBJECT *buffer, const char *label, FSOBJECT *, void *engine) {
  return get_fso_dev_tfw(buffer, label, nullptr, static_cast<get_fso_engine_dev_tfw *>(engine));
}

}  // namespace

FSOBJECT *dev_transitions_fso_wdic_buff(FSOBJECT *result, FSOBJECT *aut, WDIC *d,
                                        get_fso_engine_dev_tfw *engine, FSOBJECT *scratch) {
  if (ALPH_O *a = label_alph(d); a != nullptr) unify_alph_o_for_fso(aut, a, 0);
  return rtn_onelevel_fso_buff(result, aut, dev_test, dev_loader, scratch, engine);
}

FSOBJECT *dev_transitions_fso_wdic(FSOBJECT *aut, WDIC *d) {
  get_fso_engine_dev_tfw *engine = init_get_fso_engine_dev_tfw(d);
  if (engine == nullptr) return nullptr;
  if (ALPH_O *a = label_alph(d); a != nullptr) unify_alph_o_for_fso(aut, a, 0);
  FSOBJECT *result = init_fso_from_fso_model(aut, 1);
  FSOBJECT *scratch = init_fso_from_fso_model(aut, 1);
  if (result != nullptr && scratch != nullptr)
    dev_transitions_fso_wdic_buff(result, aut, d, engine, scratch);
  rm_fsobject(scratch);
  rm_get_fso_engine_dev_tfw(engine);
  return result;
}

void sent_info_to_pps_set_wdic(dl_tab *starts, dl_tab *labels, sent_info *si, WDIC *d) {
  uint32_t n = 0;
  MRPH_DIC *c = d->codes;
  for (uint32_t j = 0; j < si->nb_words; ++j) {
    set_at_dl_tab(starts, j, static_cast<int32_t>(n));
    const token *t = static_cast<const token *>(get_at_dp_tab(si->tokens, j));
    const uint32_t type = t != nullptr && t->word != nullptr && d->words != nullptr
                              ? isin_asword_det_fso(d->words, get_buff_d_string(t->word))
                              : 100000000;
    if (type != 100000000 && type != 0 && type - 1 < c->nb_codes) {
      for (const int32_t *p = c->trans + c->trans_offset[type - 1]; *p != 100000001; p += 2)
        set_at_dl_tab(labels, n++, *p);
    } else {
      set_at_dl_tab(labels, n++, 100000000);
    }
    set_at_dl_tab(labels, n++, 100000001);
  }
}

FSOBJECT *reduce_morph_entry(FSOBJECT *result, FSOBJECT *aut, int32_t in_place) {
  FSOBJECT *work = aut;
  if (!in_place) {
    if (result == nullptr) result = init_fso_from_fso_model(aut, 1);
    if (result == nullptr) return nullptr;
    if (getAlph_fsobject(result, 0) != getAlph_fsobject(aut, 0))
      unify_alph_o_for_fso(result, getAlph_fsobject(aut, 0), 0);
    cp_fso(result, aut);
    work = result;
  }
  ALPH_O *a = getAlph_fsobject(work, 0);
  const uint32_t sep = a->inString(a, "##", nullptr);
  const uint32_t n = work->nb_states;
  std::vector<bool> marked(n, false);
  void *c = getTransX_fsobject(work);
  for (uint32_t s = 0; s < n; ++s) {
    marked[s] = stateType_fsobject(work, s) != 0;
    for (void *t = firstTransX_fsobject(work, c, s); t != nullptr && !marked[s]; t = nextTransX_fsobject(work, c))
      marked[s] = work->labelX(work, c, 0) == sep;
  }
  props *p = work->props(work);
  if (p->epsilon[0] == 100000000) p->epsilon[0] = a->inAddString(a, "<E>");
  const uint32_t epsilon = p->epsilon[0];
  bool changed = false;
  for (uint32_t s = 0; s < n; ++s)
    for (void *t = firstTransX_fsobject(work, c, s); t != nullptr; t = nextTransX_fsobject(work, c))
      if (!marked[arrStateX_fsobject(work, c)]) {
        work->chgLabelX(work, c, 0, epsilon);
        changed = true;
      }
  freeTransX_fsobject(work, c);
  if (changed) {
    p->epsilon_trans = PROP_TRUE;
    supp_epsi_simple_fsobject(work, nullptr);
  }
  return work;
}
