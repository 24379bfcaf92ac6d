// Tagging with a word tagger: lattice, lookup, tag automaton, best path,
// and the walk of the best path into the annotation.
#include <cstring>
#include <string>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "grammar/fso_algorithms/best_weight_fso.h"
#include "grammar/fso_algorithms/weighted_application.h"
#include "morphology/bugw.h"
#include "morphology/bugw_rtn.h"
#include "morphology/mrph_dic.h"
#include "morphology/mrph_engine.h"
#include "morphology/sent_info_tags.h"
#include "morphology/wdic.h"
#include "morphology/wdic_tokens.h"
#include "morphology/wtagger.h"
#include "morphology/wtagger_engine.h"
#include "tokenize/ltk_engine.h"
#include "tokenize/sent_info.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

namespace {

ALPH_O *labels_of(wtagger *t) { return t->dic->codes->alph; }

// The weight band's alphabet of the automata a tagging call makes.
ALPH_O *weights_of(wtagger *t) {
  if (t->dic->codes->weight_alph != nullptr) return t->dic->codes->weight_alph;
  return t->tag_aut != nullptr && spaceDim_fsobject(t->tag_aut) > 1 ? getAlph_fsobject(t->tag_aut, 1)
                                                                    : nullptr;
}

// The lookup automaton of the word lattice, through the tag automaton,
// into the best paths (`best`); the search's answer.
int32_t best_of_lookup(FSOBJECT *best, FSOBJECT *lookup, wtagger *t, tag_engine *e) {
  ALPH_O *two[2] = {labels_of(t), weights_of(t)};
  FSOBJECT *applied = get_fso_mrph_engine(e->mrph, 2, two);
  lset *set = get_lset_mrph_engine(e->mrph);
  int32_t answer = 100000000;
  if (applied != nullptr && set != nullptr) {
    apply_weighted_aut_to_aut_buff(applied, lookup, t->tag_aut, set);
    answer = best_signed_weight_acyclic_fso_buff(best, applied, 1, 1);
  }
  if (set != nullptr) release_lset_mrph_engine(e->mrph, set);
  if (applied != nullptr) release_fso_mrph_engine(e->mrph, applied);
  return answer;
}

// The best path of the sentence (into `best`, taken from the pool).
FSOBJECT *best_path(sent_info *si, wtagger *t, tag_engine *e) {
  ALPH_O *two[2] = {labels_of(t), weights_of(t)};
  BUP_RTN *net = nullptr;
  FSOBJECT *lattice = nullptr, *flat = nullptr;
  if (t->gram != nullptr) {
    ALPH_O *gram_two[2] = {t->gram->alph, weights_of(t)};
    net = get_rfso_bup_rtn_engine(e->rtn, 2, gram_two);
    if (net != nullptr) {
      apply_on_sent_info_bugw(net, si, t->gram, e);
      lattice = net->main;
    }
  } else {
    flat = get_fso_mrph_engine(e->mrph, 2, two);
    if (flat != nullptr) to_flat_fso_sent_info(flat, si);
    lattice = flat;
  }
  const bool weighted = t->dic->codes->weight_flag != 0;
  FSOBJECT *lookup = create_fso_for_lookup_wdic(t->dic, weighted ? e->mrph : nullptr, nullptr);
  FSOBJECT *best = get_fso_mrph_engine(e->mrph, 2, two);
  if (lattice != nullptr && lookup != nullptr && best != nullptr) {
    apply_on_lex_fso_wdic(lookup, lattice, si, t->dic, e->mrph);
    best_of_lookup(best, lookup, t, e);
  }
  if (lookup != nullptr) {
    if (weighted) release_fso_mrph_engine(e->mrph, lookup);
    else rm_fsobject(lookup);
  }
  if (flat != nullptr) release_fso_mrph_engine(e->mrph, flat);
  if (net != nullptr) release_rfso_bup_rtn_engine(e->rtn, net);
  return best;
}

// Along the first transition of each state from 0: the word separator
// opens the next word, any other label is an element of the word opened
// last.
void walk_path(sent_info_tags *ann, FSOBJECT *path, uint32_t separator) {
  if (nbStates_fsobject(path) == 0) return;
  int32_t word = -1;
  uint32_t s = 0;
  void *c = path->getTransX(path);
  for (uint32_t steps = 0; steps <= nbStates_fsobject(path); ++steps) {
    if (stateType_fsobject(path, s) != 0) break;
    void *p = path->firstTransX(path, c, s);
    if (p == nullptr) break;
    const uint32_t label = path->labelX(path, p, 0);
    if (label == separator) emit_word_sep_sent_info_tags(ann, ++word);
    else if (word >= 0) emit_elt_sent_info_tags(ann, word, static_cast<int32_t>(label));
    s = path->arrStateX(path, p);
  }
  path->freeTransX(path, c);
}

}  // namespace

void projects_results_wtagger(sent_info_tags *ann, FSOBJECT *path, wtagger *t, int32_t no_emit) {
  clear_sent_info_tags(ann);
  set_alph_sent_info_tags(ann, getAlph_fsobject(path, 0));
  if (no_emit == 0) walk_path(ann, path, t->dic->codes->word_sep);
}

int32_t tag_sent_info_wtagger(sent_info *si, sent_info_tags *ann, wtagger *t, tag_engine *e) {
  if (nb_words_sent_info(si) == 0) return 1;
  FSOBJECT *best = best_path(si, t, e);
  if (best != nullptr) {
    projects_results_wtagger(ann, best, t, 0);
    release_fso_mrph_engine(e->mrph, best);
  }
  return 1;
}

uint32_t tag_str_wtagger(sent_info *si, sent_info_tags *ann, const char *text, wtagger *t,
                         tag_engine *e, int32_t no_emit) {
  reset_wtagger(t);
  set_point_wtagger(t);
  const uint32_t n = tokenize_to_sent_info(si, text, get_tokenizer_o_wtagger(t));
  if (n == 0) return 0;
  FSOBJECT *best = best_path(si, t, e);
  if (best != nullptr) {
    projects_results_wtagger(ann, best, t, no_emit);
    release_fso_mrph_engine(e->mrph, best);
  }
  return n;
}

int32_t tag_fso_wtagger(FSOBJECT *out, FSOBJECT *lattice, wtagger *t, tag_engine *e) {
  reset_wtagger(t);
  set_point_wtagger(t);
  // Two bands whatever the code table: the weights are what the search
  // reads.
  ALPH_O *two[2] = {labels_of(t), weights_of(t)};
  FSOBJECT *lookup = get_fso_mrph_engine(e->mrph, 2, two);
  if (lookup == nullptr) return 100000000;
  lset *set = get_lset_mrph_engine(e->mrph);
  apply_weighted_aut_to_aut_buff(lookup, lattice, t->tag_aut, set);
  const int32_t answer = best_signed_weight_acyclic_fso_buff(out, lookup, 1, 1);
  release_lset_mrph_engine(e->mrph, set);
  release_fso_mrph_engine(e->mrph, lookup);
  return answer;
}

uint32_t tag_simple_wtagger(dl_tab *positions, d_string *first, d_string *second,
                            const char *text, wtagger *t, tag_engine *e) {
  tokenizer_o *tk = get_tokenizer_o_wtagger(t);
  sent_info *si = get_sent_info_mrph_engine(e->mrph, tk);
  sent_info_tags *ann = init_sent_info_tags();
  const uint32_t n = tokenize_to_sent_info(si, text, tk);
  tag_sent_info_wtagger(si, ann, t, e);
  d_string *piece = init_d_string(64);
  for (uint32_t l = 0; l < n; ++l) {
    set_at_dl_tab(positions, 2 * l, si_start(si, l));
    set_at_dl_tab(positions, 2 * l + 1, si_end(si, l));
    const auto w = static_cast<int32_t>(l);
    const int32_t elts = w < ann->nb_words ? get_at_dl_tab(ann->nb_elts, l) : 0;
    get_first_tagging_sent_info_tags(piece, w, ann);
    strcat_d_string(first, get_buff_d_string(piece));
    strcat_d_string(first, "\n");
    if (elts > 1) {
      clear_d_string(piece);
      getDString_alph_o(ann->tags_alph, piece,
                        static_cast<uint32_t>(get_at_dl_tab(ann->elts, static_cast<uint32_t>(
                                                  get_at_dl_tab(ann->first_elt, l) + 1))));
      strcat_d_string(second, get_buff_d_string(piece));
      strcat_d_string(second, "\n");
    }
  }
  strcat_d_string(first, "\n");
  strcat_d_string(second, "\n");
  free_d_string(piece);
  rm_sent_info_tags(ann, 0);
  release_sent_info_mrph_engine(e->mrph, si);
  return n;
}

void tag_file_wtagger(FILE *out, FILE *in, wtagger *t) {
  tag_engine *e = init_tag_engine();
  if (e == nullptr) return;
  tokenizer_o *tk = get_tokenizer_o_wtagger(t);
  sent_info *si = get_sent_info_mrph_engine(e->mrph, tk);
  sent_info_tags *ann = init_sent_info_tags();
  set_point_wtagger(t);
  char piece[1024];
  while (std::fgets(piece, sizeof piece, in) != nullptr) {
    pup_chop(piece);
    tokenize_to_sent_info(si, piece, tk);
    clear_sent_info_tags(ann);
    tag_sent_info_wtagger(si, ann, t, e);
    display_sent_info_tags(out, si, ann, e->mrph);
  }
  rm_sent_info_tags(ann, 0);
  release_sent_info_mrph_engine(e->mrph, si);
  rm_tag_engine(e, 0);
}

namespace {

// Each unit of the text (lines, or sentences of the tokenizer) with its
// start in the whole text.
template <class F>
void each_unit(const char *text, wtagger *t, int32_t line_mode, ltk_engine *pool, F f) {
  tokenizer_o *tk = get_tokenizer_o_wtagger(t);
  sentence_token *s = init_sentence_token(tk);
  if (s == nullptr) return;
  for (sentence_token *u = line_mode != 0 ? first_line_sentence_token(s, text)
                                          : first_sentence_token(s, text, tk, pool);
       u != nullptr; u = line_mode != 0 ? next_line_sentence_token(s, text)
                                        : next_sentence_token(s, text, tk, pool))
    f(get_buff_sentence_token(u), get_start_sentence_token(u));
  rm_sentence_token(tk, s, 0);
}

}  // namespace

uint32_t match_large_str_wtagger(dl_tab *positions, const char *text, wtagger *t,
                                 int32_t line_mode) {
  ltk_engine *pool = init_ltk_engine();
  tokenizer_o *tk = get_tokenizer_o_wtagger(t);
  sent_info *si = get_sent_info_ltk_engine(pool, tk);
  uint32_t total = 0;
  each_unit(text, t, line_mode, pool, [&](const char *unit, int32_t u) {
    const uint32_t n = tokenize_to_sent_info(si, unit, tk);
    for (uint32_t i = 0; i < n; ++i, ++total) {
      set_at_dl_tab(positions, 2 * total, si_start(si, i) + u);
      set_at_dl_tab(positions, 2 * total + 1, si_end(si, i) + u + 1);
    }
  });
  release_sent_info_ltk_engine(pool, si);
  rm_ltk_engine(pool, 0);
  return total;
}

uint32_t match_substitute_large_wtagger(dl_tab *positions, d_string *out, dl_tab *offsets,
                                        const char *text, wtagger *t, int32_t line_mode) {
  tag_engine *e = init_tag_engine();
  if (e == nullptr) return 0;
  tokenizer_o *tk = get_tokenizer_o_wtagger(t);
  sent_info *si = get_sent_info_mrph_engine(e->mrph, tk);
  sent_info_tags *ann = init_sent_info_tags();
  d_string *tagging = init_d_string(64);
  uint32_t total = 0;
  each_unit(text, t, line_mode, e->ltk, [&](const char *unit, int32_t u) {
    // Each unit's text is kept: the sentence record reuses its buffer.
    const std::string copy = unit;
    const uint32_t n = tag_str_wtagger(si, ann, copy.c_str(), t, e, 0);
    for (uint32_t i = 0; i < n; ++i, ++total) {
      set_at_dl_tab(positions, 2 * total, si_start(si, i) + u);
      set_at_dl_tab(positions, 2 * total + 1, si_end(si, i) + u + 1);
      set_at_dl_tab(offsets, total, static_cast<int32_t>(out->length));
      get_first_tagging_sent_info_tags(tagging, static_cast<int32_t>(i), ann);
      // Appended at the length: the output holds zero bytes.
      fast_strcat_d_string(out, si_word(si, i));
      fast_strcat_d_string(out, "/(");
      fast_strcat_d_string(out, get_buff_d_string(tagging));
      fast_strcat_d_string(out, ")");
      d_string_add_char(out, '\0');
    }
  });
  free_d_string(tagging);
  rm_sent_info_tags(ann, 0);
  release_sent_info_mrph_engine(e->mrph, si);
  rm_tag_engine(e, 0);
  return total;
}
