// Applying a bottom-up word grammar to a sentence automaton.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/slp.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/edit_fso.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/union_fso.h"
#include "grammar/fso_algorithms/match_aut_in_aut_fso.h"
#include "grammar/fso_set/fso_set.h"
#include "grammar/rtn/rtn_expand.h"
#include "morphology/bugw.h"
#include "morphology/bugw_rtn.h"
#include "morphology/mrph_dic.h"
#include "morphology/mrph_engine.h"
#include "morphology/wdic.h"
#include "morphology/wdic_lists.h"
#include "morphology/wtagger_engine.h"
#include "tokenize/ltk_engine.h"
#include "tokenize/sent_info.h"
#include "tokenize/specified_tokenizer.h"
#include "tokenize/tokenizer_o.h"

namespace {

// The weight band's alphabet of the grammar's chains, when it has any.
ALPH_O *weight_alph(BOTUP_GRAM_WORD *g) {
  if (g->top != nullptr && g->top->union_aut != nullptr && spaceDim_fsobject(g->top->union_aut) > 1)
    return getAlph_fsobject(g->top->union_aut, 1);
  return nullptr;
}

// The result's main automaton shaped like the input.
void fit_main(BUP_RTN *result, FSOBJECT *input) {
  if (result->main != nullptr && spaceDim_fsobject(result->main) == spaceDim_fsobject(input))
    return;
  FSOBJECT *main = init_fso_from_fso_model(input, 1);
  if (main == nullptr) return;
  ++main->ref_count;
  if (result->main != nullptr) rm_fsobject(result->main);
  result->main = main;
}

}  // namespace

void apply_botup_gram_word_buff(BUP_RTN *result, FSOBJECT *input, BOTUP_GRAM_WORD *g,
                                tag_engine *engine) {
  clear_bup_rtn(result);
  fit_main(result, input);
  if (result->main == nullptr || g->alph == nullptr) return;
  mrph_engine *pool = engine->mrph;
  dl_tab *matches = get_dl_mrph_engine(pool), *types = get_dl_mrph_engine(pool),
         *outs = get_dl_mrph_engine(pool);
  ALPH_O *one[1] = {g->alph};
  ALPH_O *two[2] = {g->alph, weight_alph(g)};
  FSOBJECT *match = get_fso_mrph_engine(pool, 1, one);
  FSOBJECT *top = get_fso_mrph_engine(pool, 2, two);

  // The automaton matched: the input, or its words developed into their
  // lattices. Matching runs on it, not on the result, so that the rule
  // paths spliced in are never matched again.
  FSOBJECT *source = input;
  FSOBJECT *developed = nullptr, *sub = nullptr;
  if (g->dic != nullptr) {
    get_fso_engine_dev_tfw *dev = get_tfwe_wdic_tfw_engine(engine->dev, g->dic);
    const uint32_t bands = spaceDim_fsobject(input);
    std::vector<ALPH_O *> alphs(bands);
    for (uint32_t b = 0; b < bands; ++b) alphs[b] = getAlph_fsobject(input, b);
    if (bands > 0) alphs[0] = g->dic->codes->alph;
    developed = get_fso_mrph_engine(pool, bands, alphs.data());
    sub = get_fso_mrph_engine(pool, bands, alphs.data());
    if (dev != nullptr && developed != nullptr && sub != nullptr) {
      dev_transitions_fso_wdic_buff(developed, input, g->dic, dev, sub);
      source = developed;
    }
    if (dev != nullptr) release_tfwe_wdic_tfw_engine(engine->dev, dev);
  }
  cp_fso(result->main, source);

  slp *pairs = get_slp_ltk_engine(engine->ltk);
  char name[32];
  if (g->main != nullptr && match != nullptr && top != nullptr && pairs != nullptr) {
    for (uint32_t from = 0; from < nbStates_fsobject(source);) {
      const int32_t found =
          first_match_from_fso_fso_buff(matches, types, outs, match, source, from, g->main, pairs);
      if (found <= 0) break;
      const auto start = static_cast<uint32_t>(get_at_dl_tab(matches, 0));
      for (int32_t k = 0; k < found; ++k) {
        const auto ku = static_cast<uint32_t>(k);
        const auto own = static_cast<uint32_t>(get_at_dl_tab(outs, ku));
        // Each piece keeps only its own end final.
        for (int32_t j = 0; j < found; ++j) {
          const auto other = static_cast<uint32_t>(get_at_dl_tab(outs, static_cast<uint32_t>(j)));
          if (j != k && other != own) setStateType_fsobject(match, other, 0);
        }
        const uint32_t f = add_sub_fso_rfso(result, match);
        for (int32_t j = 0; j < found; ++j)
          setStateType_fsobject(match, static_cast<uint32_t>(get_at_dl_tab(outs, static_cast<uint32_t>(j))), 5);
        std::snprintf(name, sizeof name, "ID%u", f);
        const uint32_t label = inAddString_alph_o(g->alph, name);
        const auto rule = static_cast<uint32_t>(get_at_dl_tab(types, ku));
        if (get_fso_from_id_bugw(top, g, rule, label) == 0) continue;
        add_fso_from_pos_to_pos_fso(result->main, top, start,
                                    static_cast<uint32_t>(get_at_dl_tab(matches, 2 * ku + 1)));
      }
      from = start + 1;
    }
  }
  if (pairs != nullptr) release_slp_ltk_engine(engine->ltk, pairs);
  if (developed != nullptr) release_fso_mrph_engine(pool, developed);
  if (sub != nullptr) release_fso_mrph_engine(pool, sub);
  if (match != nullptr) release_fso_mrph_engine(pool, match);
  if (top != nullptr) release_fso_mrph_engine(pool, top);
  release_dl_mrph_engine(pool, matches);
  release_dl_mrph_engine(pool, types);
  release_dl_mrph_engine(pool, outs);
}

void apply_botup_gram_word(BUP_RTN *result, FSOBJECT *input, BOTUP_GRAM_WORD *g) {
  tag_engine *engine = init_tag_engine();
  if (engine == nullptr) return;
  apply_botup_gram_word_buff(result, input, g, engine);
  rm_tag_engine(engine, 0);
}

void apply_on_sent_info_bugw(BUP_RTN *result, sent_info *si, BOTUP_GRAM_WORD *g,
                             tag_engine *engine) {
  clear_bup_rtn(result);
  if (g->alph == nullptr) return;
  ALPH_O *two[2] = {g->alph, weight_alph(g)};
  FSOBJECT *flat = get_fso_mrph_engine(engine->mrph, 2, two);
  if (flat == nullptr) return;
  to_flat_fso_sent_info(flat, si);
  apply_botup_gram_word_buff(result, flat, g, engine);
  release_fso_mrph_engine(engine->mrph, flat);
}

void apply_on_str_bugw_buff(BUP_RTN *result, const char *text, tokenizer_o *tk,
                            BOTUP_GRAM_WORD *g, tag_engine *engine) {
  ALPH_O *one[1] = {g->main != nullptr ? getAlph_fsobject(g->main, 0) : g->alph};
  if (one[0] == nullptr) return;
  FSOBJECT *flat = get_fso_mrph_engine(engine->mrph, 1, one);
  if (flat == nullptr) return;
  str_to_flat_fso_tokenizer_o(flat, text, tk);
  apply_botup_gram_word_buff(result, flat, g, engine);
  release_fso_mrph_engine(engine->mrph, flat);
}

void apply_on_text_bugw(FILE *out, void *, BOTUP_GRAM_WORD *g, tokenizer_o *tk, int32_t mode) {
  if (g->alph == nullptr) return;
  tag_engine *engine = init_tag_engine();
  if (engine == nullptr) return;
  ALPH_O *two[2] = {g->alph, weight_alph(g)};
  BUP_RTN *result = get_rfso_bup_rtn_engine(engine->rtn, 2, two);
  sent_info *si = init_sent_info();
  FSOBJECT *flat = get_fso_mrph_engine(engine->mrph, 2, two);
  char piece[1024];
  while (result != nullptr && si != nullptr && flat != nullptr &&
         std::fgets(piece, sizeof piece, stdin) != nullptr) {
    piece[std::strcspn(piece, "\r\n")] = '\0';
    tokenize_to_sent_info(si, piece, tk);
    to_flat_fso_sent_info(flat, si);
    apply_botup_gram_word_buff(result, flat, g, engine);
    if (mode == 0) write_bup_rtn(out, result);
    else if (mode == 1) display_bup_rtn(out, result);
  }
  if (flat != nullptr) release_fso_mrph_engine(engine->mrph, flat);
  if (si != nullptr) rm_sent_info(si, tk, 0);
  if (result != nullptr) release_rfso_bup_rtn_engine(engine->rtn, result);
  rm_tag_engine(engine, 0);
}
