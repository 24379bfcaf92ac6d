#include "morphology/wdic_tokens.h"

#include <cstring>
#include <string>
#include <vector>

#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fso_walk.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_lt44.h"
#include "morphology/mrph_dic.h"
#include "morphology/mrph_engine.h"
#include "morphology/wdic.h"
#include "morphology/wdic_lists.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t kNone = 100000000;

uint32_t code_of(WDIC *d, const char *word) {
  if (d->words == nullptr) return kNone;
  const uint32_t t = isin_asword_det_fso(d->words, word);
  return t == kNone || t == 0 ? kNone : t - 1;
}

// One token lookup; `weights` null for the plain form.
struct lookup_run {
  WDIC *d;
  dl_tab *weights, *second_weights, *third_weights;
  d_string *scratch;
  AT_LT44 *second;

  AT_LT44 *apply(AT_LT44 *into, dl_tab *w, uint32_t code, const char *word) const {
    return weights != nullptr
               ? mcode_at_lt44_and_weights_mrph_dic(into, w, code, word, d->codes, scratch)
               : mcode_at_lt44_mrph_dic(into, code, word, d->codes, scratch);
  }
  // A later hit: applied into the second lattice and united into the first.
  void unite(AT_LT44 *lat, uint32_t code, const char *word) const {
    if (apply(second, second_weights, code, word) == nullptr) return;
    if (weights != nullptr)
      union_add_simple_with_weights_at_lt44(lat, weights, second, second_weights, third_weights);
    else
      union_add_simple_at_lt44(lat, second);
  }
};

bool has_pn_at_start(AT_LT44 *lat) {
  if (lat->alph == nullptr || lat->nb_states == 0) return false;
  const uint32_t pn = inString_alph_o(lat->alph, "PN", nullptr);
  return pn != kNone && first_trans_let_at_lt44(lat, 0, pn) != kNone;
}

// A fixed lattice weighs nothing.
AT_LT44 *fixed(dl_tab *weights, AT_LT44 *made) {
  if (made != nullptr && weights != nullptr)
    for (uint32_t j = 0; j < made->nb_trans; ++j) set_at_dl_tab(weights, j, 0);
  return made;
}

// Without a case semantic a token with an upper-case first letter that is
// unknown both as written and with that letter lowered is taken for a name,
// when the code table has a proper-noun code: in running text such a word
// is far more often a name than a common noun.
bool unknown_capital(WDIC *d, const char *text, d_string *conv) {
  const auto first = static_cast<unsigned char>(text[0]);
  if (d->codes->pn_code == kNone || first < 'A' || first > 'Z') return false;
  if (code_of(d, text) != kNone) return false;
  strcpy_d_string(conv, text);
  char *lowered = get_buff_d_string(conv);
  lowered[0] = static_cast<char>(first + ('a' - 'A'));
  return code_of(d, lowered) == kNone;
}

AT_LT44 *token_lattice(AT_LT44 *lat, token *t, WDIC *d, d_string *conv, const lookup_run &run) {
  char *text = get_buff_d_string(t->word);
  switch (t->case_class) {
    case CASE_STR_DIGIT: return fixed(run.weights, digit_at_lt44_wdic(lat, text, d));
    case CASE_STR_SLASH: return fixed(run.weights, slash_at_lt44_wdic(lat, text, d));
    case CASE_STR_SEPARATOR: return fixed(run.weights, separator_at_lt44_wdic(lat, text, d));
    default: break;
  }
  case_semantic *cs = d->tokenizer != nullptr && d->tokenizer->caseSemantic != nullptr
                          ? d->tokenizer->caseSemantic(d->tokenizer)
                          : nullptr;
  if (cs == nullptr) {
    if (unknown_capital(d, text, conv))
      return run.apply(lat, run.weights, d->codes->pn_code, text);
    return run.weights != nullptr
               ? word_to_at_lt44_with_weights_wdic(lat, run.weights, text, d, run.scratch)
               : word_to_at_lt44_wdic(lat, text, d, run.scratch);
  }
  const int32_t *list =
      get_case_directions_case_semantic(cs, t->case_class, t->word_start != 0 ? 1 : 0);
  const bool has_pn = d->codes->pn_code != kNone;
  clear_d_string(conv);
  size_t i = 0;
  while (list[i] != CASE_STR_END_SEQUENCE) {
    bool found = false;
    for (bool first = true; list[i] != CASE_STR_END_SUBSEQUENCE && list[i] != CASE_STR_END_SEQUENCE;
         ++i, first = false) {
      const int32_t e = list[i];
      if (e == CASE_STR_PN && found) {
        if (has_pn && !has_pn_at_start(lat)) run.unite(lat, d->codes->pn_code, get_buff_d_string(conv));
        continue;
      }
      if (e == CASE_STR_PN && first) {
        if (has_pn && run.apply(lat, run.weights, d->codes->pn_code, get_buff_d_string(conv)) != nullptr)
          found = true;
        continue;
      }
      if (e == CASE_STR_PN || e == t->case_class || t->case_class > CASE_STR_LOWER || e > CASE_STR_LOWER)
        strcpy_d_string(conv, text);
      else
        change_type_accentuated_char(conv, e, text, t->case_class, cs->accents);
      const uint32_t code = code_of(d, get_buff_d_string(conv));
      if (code == kNone) continue;
      if (!found) found = run.apply(lat, run.weights, code, get_buff_d_string(conv)) != nullptr;
      else run.unite(lat, code, get_buff_d_string(conv));
    }
    if (list[i] == CASE_STR_END_SUBSEQUENCE) ++i;
    if (found) return lat;
  }
  uint32_t code = kNone;
  if (run.weights != nullptr && t->hyphen != 0) {
    if (const char *h = std::strrchr(text, '-'); h != nullptr) code = code_of(d, h + 1);
  }
  return run.apply(lat, run.weights, code, text);
}

// The scratch of a sentence run, from the pool when there is one.
struct run_scratch {
  mrph_engine *pool;
  d_string *text, *conv;
  AT_LT44 *lat, *second;
  dl_tab *w[3] = {nullptr, nullptr, nullptr};
  run_scratch(mrph_engine *p, ALPH_O *alph, bool weighted) : pool(p) {
    text = pool != nullptr ? get_ds_mrph_engine(pool) : init_d_string(200);
    conv = pool != nullptr ? get_ds_mrph_engine(pool) : init_d_string(200);
    lat = pool != nullptr ? get_at_lt44_mrph_engine(pool, alph) : init_at_lt44(100, 1000);
    second = pool != nullptr ? get_at_lt44_mrph_engine(pool, alph) : init_at_lt44(100, 1000);
    if (weighted)
      for (dl_tab *&t : w) t = pool != nullptr ? get_dl_mrph_engine(pool) : init_dl_tab(100);
  }
  ~run_scratch() {
    if (pool != nullptr) {
      release_ds_mrph_engine(pool, text);
      release_ds_mrph_engine(pool, conv);
      release_at_lt44_mrph_engine(pool, lat);
      release_at_lt44_mrph_engine(pool, second);
      for (dl_tab *t : w)
        if (t != nullptr) release_dl_mrph_engine(pool, t);
      return;
    }
    free_d_string(text);
    free_d_string(conv);
    rm_at_lt44(lat, 0);
    rm_at_lt44(second, 0);
    for (dl_tab *t : w)
      if (t != nullptr) free_dl_tab(t);
  }
  run_scratch(const run_scratch &) = delete;
  run_scratch &operator=(const run_scratch &) = delete;
};

AT_LT44 *fresh(AT_LT44 *lat) { return lat != nullptr ? lat : init_at_lt44(100, 1000); }

}  // namespace

AT_LT44 *token_to_at_lt44_wdic(AT_LT44 *lattice, token *t, WDIC *d, d_string *scratch,
                               d_string *conversion, AT_LT44 *second) {
  lattice = fresh(lattice);
  const lookup_run run{d, nullptr, nullptr, nullptr, scratch, second};
  return token_lattice(lattice, t, d, conversion, run);
}

AT_LT44 *token_to_at_lt44_with_weights_wdic(AT_LT44 *lattice, dl_tab *weights, token *t, WDIC *d,
                                            d_string *scratch, d_string *conversion,
                                            AT_LT44 *second, dl_tab *second_weights,
                                            dl_tab *third_weights) {
  lattice = fresh(lattice);
  const lookup_run run{d, weights, second_weights, third_weights, scratch, second};
  return token_lattice(lattice, t, d, conversion, run);
}

AT_LT44 *token_to_at_lt44_wdic_old(AT_LT44 *lattice, token *t, WDIC *d, d_string *scratch) {
  const char *text = get_buff_d_string(t->word);
  const uint32_t code = code_of(d, text);
  if (code == kNone && is_word_digit_wdic(text)) return digit_at_lt44_wdic(lattice, text, d);
  if (code == kNone && std::strcmp(text, "/") == 0) return slash_at_lt44_wdic(lattice, text, d);
  return mcode_at_lt44_mrph_dic(lattice, code, text, d->codes, scratch);
}

AT_LT44 *token_to_at_lt44_with_weights_wdic_old(AT_LT44 *lattice, dl_tab *weights, token *t, WDIC *d,
                                                d_string *scratch) {
  lattice = fresh(lattice);
  const char *text = get_buff_d_string(t->word);
  const uint32_t code = code_of(d, text);
  if (code == kNone && is_word_digit_wdic(text)) return fixed(weights, digit_at_lt44_wdic(lattice, text, d));
  if (code == kNone && std::strcmp(text, "/") == 0) return fixed(weights, slash_at_lt44_wdic(lattice, text, d));
  return mcode_at_lt44_and_weights_mrph_dic(lattice, weights, code, text, d->codes, scratch);
}

AT_L44 *sent_info_to_at_l44_wdic(AT_L44 *out, sent_info *si, WDIC *d, mrph_engine *pool) {
  ALPH_O *alph = d->codes->alph;
  run_scratch sc(pool, alph, false);
  add_state_at_l44(out);
  uint32_t b = 0;
  for (uint32_t i = 0; i < si->nb_words; ++i) {
    token *t = static_cast<token *>(get_at_dp_tab(si->tokens, i));
    AT_LT44 *done = token_to_at_lt44_wdic(sc.lat, t, d, sc.text, sc.conv, sc.second);
    b = chain_lattice_at_l44_wdic(out, b, d->codes->word_sep, done);
  }
  out->state[b].type = 5;
  set_alph_o_at_l44(out, alph);
  return out;
}

namespace {

// One transition of a lexical automaton: its word or rule label, the weight
// its second band carries, its arrival.
struct lex_arc {
  uint32_t label, weight, to;
};

// A lexical automaton's transitions by state, read once: a rule's path is
// followed while its states are walked.
std::vector<std::vector<lex_arc>> read_arcs(FSOBJECT *lex) {
  const uint32_t states = nbStates_fsobject(lex);
  std::vector<std::vector<lex_arc>> arcs(states);
  if (!fso_has_extended(lex)) return arcs;
  const bool two = spaceDim_fsobject(lex) > 1;
  fso_cursor cursor(lex);
  for (uint32_t i = 0; i < states; ++i)
    cursor.each(i, [&](void *c) {
      uint32_t label[2] = {0, 0};
      lex->labelsX(lex, label, c);
      arcs[i].push_back({label[0], two ? label[1] : 0, lex->arrStateX(lex, c)});
      return false;
    });
  return arcs;
}

// The path a rule laid from a word boundary: its labels and summed weight,
// and the boundary it ends on (0 when it does not come back to one after
// the start, as in a damaged or unrelated automaton).
struct rule_path {
  std::vector<uint32_t> labels;
  int32_t weight = 0;
  uint32_t end = 0;
};

rule_path follow_rule(const std::vector<std::vector<lex_arc>> &arcs, uint32_t from,
                      const lex_arc &first, uint32_t words) {
  rule_path p;
  const lex_arc *a = &first;
  for (size_t steps = 0; steps <= arcs.size(); ++steps) {
    p.labels.push_back(a->label);
    p.weight += static_cast<int32_t>(a->weight);
    if (a->to <= words) {
      if (a->to > from) p.end = a->to;
      return p;
    }
    if (a->to >= arcs.size() || arcs[a->to].empty()) return p;
    a = &arcs[a->to].front();
  }
  return p;
}

// The analysis a rule lays over each word of its span: the first of its
// labels that is neither the word separator nor the matched piece's name
// ("ID" and its number), in the code table's alphabet; none when the table
// does not know it.
uint32_t rule_tag(const rule_path &p, ALPH_O *lex_alph, WDIC *d, d_string *text) {
  if (lex_alph == nullptr) return kNone;
  ALPH_O *alph = d->codes->alph;
  clear_d_string(text);
  getDString_alph_o(alph, text, d->codes->word_sep);
  const std::string sep = get_buff_d_string(text);
  for (uint32_t label : p.labels) {
    clear_d_string(text);
    getDString_alph_o(lex_alph, text, label);
    const char *s = get_buff_d_string(text);
    if (sep == s) continue;
    if (std::strncmp(s, "ID", 2) == 0 && s[2] >= '0' && s[2] <= '9') continue;
    const uint32_t code = inString_alph_o(alph, s, nullptr);
    return code == kNone ? kNone : code;
  }
  return kNone;
}

// The link from `from`: the separator, then the lattice, its last state
// being `to`, or a state made after the lattice's own when `to` is kNone;
// that last state. Transitions leaving the lattice's start take `tag` when
// one is given (a rule's analysis), and `extra` is added to their weights.
uint32_t lay_fso(FSOBJECT *out, uint32_t from, uint32_t to, uint32_t sep, const AT_LT44 *lat,
                 const dl_tab *weights, uint32_t tag, int32_t extra) {
  const bool two = weights != nullptr;
  uint32_t labels[2] = {sep, 0};
  const uint32_t states = lat != nullptr && lat->nb_states > 0 ? lat->nb_states : 1;
  std::vector<uint32_t> place(states);
  for (uint32_t j = 0; j + 1 < states; ++j) place[j] = addState_fsobject(out) - 1;
  place[states - 1] = to != kNone ? to : addState_fsobject(out) - 1;
  addTrans_fsobject(out, from, labels, place[0]);
  uint32_t index = 0;
  for (uint32_t j = 0; lat != nullptr && j < lat->nb_states; ++j)
    for (uint32_t p = lat->start[j]; lat->trans[p] != 100000001; p += 2, ++index) {
      const bool opening = j == 0;
      labels[0] = opening && tag != kNone ? tag : static_cast<uint32_t>(lat->trans[p]);
      if (two)
        labels[1] = static_cast<uint32_t>(get_at_dl_tab(weights, index) + (opening ? extra : 0));
      addTrans_fsobject(out, place[j], labels, place[static_cast<uint32_t>(lat->trans[p + 1])]);
    }
  return place[states - 1];
}

}  // namespace

// The chain link of the generic output: last -separator-> new state, then
// the lattice shifted to follow; the new last state.
uint32_t chain_fso(FSOBJECT *out, uint32_t last, uint32_t sep, const AT_LT44 *lat,
                   const dl_tab *weights) {
  return lay_fso(out, last, kNone, sep, lat, weights, kNone, 0);
}

FSOBJECT *apply_on_lex_fso_wdic(FSOBJECT *out, FSOBJECT *lex, sent_info *si, WDIC *d,
                                mrph_engine *pool) {
  const bool weighted = d->codes->weight_flag != 0;
  ALPH_O *alph = d->codes->alph;
  clear_fsobject(out);
  run_scratch sc(pool, alph, weighted);
  dl_tab *const *w = sc.w;
  const uint32_t words = si->nb_words;
  // States 0 to n of the output are the word boundaries of the sentence, as
  // they are of the lexical automaton (its flat chain); a grammar's rule
  // path, from one boundary to a later one, becomes one link per word of its
  // span, so that every word keeps its own position in the tagged path.
  for (uint32_t k = 0; k <= words; ++k) addState_fsobject(out);
  const std::vector<std::vector<lex_arc>> arcs = read_arcs(lex);
  ALPH_O *lex_alph = getAlph_fsobject(lex, 0);
  auto lattice_of = [&](uint32_t k) {
    token *t = static_cast<token *>(get_at_dp_tab(si->tokens, k));
    return weighted ? token_to_at_lt44_with_weights_wdic(sc.lat, w[0], t, d, nullptr, sc.conv,
                                                         sc.second, w[1], w[2])
                    : token_to_at_lt44_wdic(sc.lat, t, d, nullptr, sc.conv, sc.second);
  };
  const uint32_t sep = d->codes->word_sep;
  const dl_tab *weights = weighted ? w[0] : nullptr;
  for (uint32_t i = 0; i < words && i < arcs.size(); ++i) {
    const std::string word = si_word(si, i);
    for (const lex_arc &a : arcs[i]) {
      clear_d_string(sc.text);
      if (lex_alph != nullptr) getDString_alph_o(lex_alph, sc.text, a.label);
      if (a.to == i + 1 && word == get_buff_d_string(sc.text)) {
        lay_fso(out, i, i + 1, sep, lattice_of(i), weights, kNone, 0);
        continue;
      }
      const rule_path p = follow_rule(arcs, i, a, words);
      if (p.end == 0) continue;
      const uint32_t tag = rule_tag(p, lex_alph, d, sc.text);
      uint32_t from = i;
      for (uint32_t k = i; k < p.end; ++k) {
        from = lay_fso(out, from, k + 1 == p.end ? p.end : kNone, sep, lattice_of(k), weights,
                       tag, k == i ? p.weight : 0);
      }
    }
  }
  setStateType_fsobject(out, words, 5);
  return out;
}

FSOBJECT *create_fso_for_lookup_wdic(WDIC *d, mrph_engine *pool, ALPH_O *alph) {
  ALPH_O *alphs[2] = {alph != nullptr ? alph : d->codes->alph, d->codes->weight_alph};
  const uint32_t bands = d->codes->weight_flag != 0 && alphs[1] != nullptr ? 2 : 1;
  return pool != nullptr ? get_fso_mrph_engine(pool, bands, alphs)
                         : init_fso_from_model(bands, alphs, 1);
}

uint32_t sent_info_to_fso_weight_wdic(FSOBJECT *out, sent_info *si, WDIC *d, mrph_engine *pool) {
  run_scratch sc(pool, d->codes->alph, true);
  clear_fsobject(out);
  addState_fsobject(out);
  uint32_t last = 0;
  for (uint32_t i = 0; i < si->nb_words; ++i) {
    token *t = static_cast<token *>(get_at_dp_tab(si->tokens, i));
    AT_LT44 *done = token_to_at_lt44_with_weights_wdic(sc.lat, sc.w[0], t, d, nullptr, sc.conv,
                                                       sc.second, sc.w[1], sc.w[2]);
    last = chain_fso(out, last, d->codes->word_sep, done, sc.w[0]);
  }
  setStateType_fsobject(out, last, 5);
  return si->nb_words;
}

void sent_info_to_fso_wdic(FSOBJECT *out, sent_info *si, WDIC *d, mrph_engine *pool) {
  if (d->codes->weight_flag != 0) {
    sent_info_to_fso_weight_wdic(out, si, d, pool);
    return;
  }
  if (out->type != FSO_TYPE_AT_L44) return;
  sent_info_to_at_l44_wdic(static_cast<AT_L44 *>(out->fso_object), si, d, pool);
  out->nb_states = static_cast<AT_L44 *>(out->fso_object)->nb_states;
  out->nb_transitions = static_cast<AT_L44 *>(out->fso_object)->nb_trans;
}

namespace {

// The text tokenized into a sentence of its own, for the length of a call.
struct own_sentence {
  tokenizer_o *tokenizer;
  sent_info *si;
  uint32_t tokens = 0;
  own_sentence(const char *text, tokenizer_o *tk) : tokenizer(tk), si(init_sent_info()) {
    if (si != nullptr && tk != nullptr) tokens = tokenize_to_sent_info(si, text != nullptr ? text : "", tk);
  }
  ~own_sentence() { rm_sent_info(si, tokenizer, 0); }
  own_sentence(const own_sentence &) = delete;
  own_sentence &operator=(const own_sentence &) = delete;
  bool ready() const { return si != nullptr && tokenizer != nullptr; }
};

}  // namespace

AT_L44 *sequence_to_at_l44_wdic(AT_L44 *out, uint32_t *count, const char *text, tokenizer_o *tk,
                                WDIC *d) {
  if (count != nullptr) *count = 0;
  own_sentence sentence(text, tk);
  if (!sentence.ready() || d == nullptr || d->codes == nullptr) return out;
  if (out == nullptr) {
    out = init_at_l44(100);
    if (out == nullptr) return nullptr;
  } else {
    clear_at_l44(out);
  }
  sent_info_to_at_l44_wdic(out, sentence.si, d, nullptr);
  if (count != nullptr) *count = sentence.tokens;
  return out;
}

uint32_t sequence_to_fso_weight_wdic(FSOBJECT *out, const char *text, tokenizer_o *tk, WDIC *d) {
  own_sentence sentence(text, tk);
  if (!sentence.ready() || out == nullptr || d == nullptr || d->codes == nullptr) return 0;
  return sent_info_to_fso_weight_wdic(out, sentence.si, d, nullptr);
}

FSOBJECT *sequence_to_fso_wdic(FSOBJECT *out, uint32_t *count, const char *text, tokenizer_o *tk,
                               WDIC *d) {
  if (count != nullptr) *count = 0;
  if (d == nullptr || d->codes == nullptr) return out;
  own_sentence sentence(text, tk);
  if (!sentence.ready()) return out;
  if (out == nullptr) {
    out = create_fso_for_lookup_wdic(d, nullptr, nullptr);
    if (out == nullptr) return nullptr;
  }
  clear_fsobject(out);
  sent_info_to_fso_wdic(out, sentence.si, d, nullptr);
  if (count != nullptr) *count = sentence.tokens;
  return out;
}
