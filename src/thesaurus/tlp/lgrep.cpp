#include "thesaurus/tlp/lgrep.h"

#include <cstring>
#include <string>
#include <vector>

#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/stacks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "grammar/fso_algorithms/depth_fso.h"
#include "grammar/fso_algorithms/grep_output.h"
#include "grammar/fso_algorithms/match_aut_in_aut_fso.h"
#include "grammar/rtn/earley.h"
#include "grammar/rtn/rtn.h"
#include "morphology/mrph_dic.h"
#include "morphology/mrph_engine.h"
#include "morphology/wdic.h"
#include "morphology/wdic_tokens.h"
#include "morphology/wtagger.h"
#include "morphology/wtagger_engine.h"
#include "thesaurus/tlp/tlp_lattice.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

// Byte offset where word k starts; past the text's last word, one past it.
int32_t word_start_offset(const sent_info *si, int32_t k) {
  const uint32_t n = nb_words_sent_info(si);
  if (k >= 0 && static_cast<uint32_t>(k) < n) return si_start(si, static_cast<uint32_t>(k));
  return n > 0 ? si_end(si, n - 1) + 1 : 0;
}

// One past the last byte of word k - 1, the match's last word. With no last
// word (k = 0) the match covers no word: its end is its start.
int32_t word_end_offset(const sent_info *si, int32_t k, int32_t start) {
  const uint32_t n = nb_words_sent_info(si);
  if (k <= 0 || n == 0) return start;
  const uint32_t last = static_cast<uint32_t>(k) - 1 < n ? static_cast<uint32_t>(k) - 1 : n - 1;
  return si_end(si, last) + 1;
}

// The (start state, end state) pairs become byte pairs through a table
// that gives each state a word index.
uint32_t states_to_offsets(dl_tab *pairs, const dl_tab *matches, uint32_t count,
                           const dl_tab *index, const sent_info *si) {
  clear_dl_tab(pairs);
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t s = get_at_dl_tab(matches, 2 * i);
    const int32_t e = get_at_dl_tab(matches, 2 * i + 1);
    const int32_t start = word_start_offset(si, get_at_dl_tab(index, static_cast<uint32_t>(s)));
    const int32_t end = word_end_offset(si, get_at_dl_tab(index, static_cast<uint32_t>(e)), start);
    set_at_dl_tab(pairs, 2 * i, start);
    set_at_dl_tab(pairs, 2 * i + 1, end < start ? start : end);
  }
  return count;
}

ALPH_O *weights_of(wtagger *t) {
  if (t->dic->codes->weight_alph != nullptr) return t->dic->codes->weight_alph;
  return t->tag_aut != nullptr && spaceDim_fsobject(t->tag_aut) > 1 ? getAlph_fsobject(t->tag_aut, 1)
                                                                    : nullptr;
}

// The matching of one text over a dictionary lattice (tagged when a tagger
// is given), leaving the lattice, its positions and the sentence for the
// sed-like forms.
struct lattice_run {
  tag_engine *engine;
  sent_info *si = nullptr;
  FSOBJECT *lattice = nullptr;   // the dictionary lattice
  FSOBJECT *tagged = nullptr;    // its tagged form, when tagging
  dl_tab *positions = init_dl_tab(64);
  dl_tab *boundaries = init_dl_tab(16);
  dl_tab *matches = init_dl_tab(16);
  explicit lattice_run(tag_engine *e) : engine(e) {}
  ~lattice_run() {
    if (tagged) release_fso_mrph_engine(engine->mrph, tagged);
    if (lattice) release_fso_mrph_engine(engine->mrph, lattice);
    if (si) release_sent_info_mrph_engine(engine->mrph, si);
    free_dl_tab(positions);
    free_dl_tab(boundaries);
    free_dl_tab(matches);
  }
  FSOBJECT *matched() const { return tagged ? tagged : lattice; }

  uint32_t run(dl_tab *pairs, const char *text, FSOBJECT *pattern, WDIC *dic, wtagger *tagger) {
    clear_dl_tab(pairs);
    tokenizer_o *tk = dic->tokenizer;
    si = get_sent_info_mrph_engine(engine->mrph, tk);
    if (si == nullptr || tk == nullptr || tokenize_to_sent_info(si, text, tk) == 0) return 0;
    lattice = create_fso_for_lookup_wdic(dic, engine->mrph, nullptr);
    if (lattice == nullptr) return 0;
    clear_fsobject(lattice);
    sent_info_to_fso_wdic(lattice, si, dic, engine->mrph);
    if (tagger != nullptr) {
      ALPH_O *two[2] = {dic->codes->alph, weights_of(tagger)};
      tagged = get_fso_mrph_engine(engine->mrph, 2, two);
      if (tagged == nullptr) return 0;
      clear_fsobject(tagged);
      tag_fso_wtagger(tagged, lattice, tagger, engine);
    }
    FSOBJECT *lat = matched();
    dl_tab *scratch = init_dl_tab(nbStates_fsobject(lat) + 1);
    lstack *stack = init_lstack(100);
    state_to_word_pos_fso_buff(positions, boundaries, lat, dic->codes->word_sep, scratch, stack,
                               nullptr);
    free_lstack(stack);
    free_dl_tab(scratch);
    add_simple_words(lat, get_pointer_dl_tab(boundaries), positions, si);
    const int32_t n = match_aut_in_aut_fso(matches, lat, pattern);
    if (n <= 0) return 0;
    return states_to_offsets(pairs, matches, static_cast<uint32_t>(n), positions, si);
  }
};

uint32_t sed_replacements(lattice_run &r, uint32_t n, dl_tab *pairs, d_string *replacements,
                          const char *text, rtn *net) {
  if (n == 0) return 0;
  AT_L44 *sub = init_at_l44(1000);
  ALPH_O *alph = net->fso ? getAlph_fsobject(net->fso, 0) : nullptr;
  if (alph != nullptr) set_alph_o_at_l44(sub, alph);
  FSOBJECT *view = at_l44_to_fsobject(sub);
  d_string *cleaned = init_d_string(64);
  std::string piece;
  for (uint32_t i = 0; i < n; ++i) {
    const auto s = static_cast<uint32_t>(get_at_dl_tab(r.matches, 2 * i));
    const auto e = static_cast<uint32_t>(get_at_dl_tab(r.matches, 2 * i + 1));
    extracts_sub_at_l44_fso(sub, r.matched(), s, e, r.engine, nullptr, 0);
    view->nb_states = sub->nb_states;
    view->nb_transitions = sub->nb_trans;
    FSOBJECT *parse = earley_parse_dag_rtn(view, net, nullptr);
    const bool parsed = parse != nullptr && nbStates_fsobject(parse) > 0 &&
                        parse->type == static_cast<uint32_t>(FSO_TYPE_AT_L44);
    if (parsed) {
      write_cleaned_first_path(cleaned, static_cast<AT_L44 *>(parse->fso_object),
                               getAlph_fsobject(parse, 0), r.engine);
      piece = get_buff_d_string(cleaned);
    } else {
      const int32_t a = get_at_dl_tab(pairs, 2 * i), b = get_at_dl_tab(pairs, 2 * i + 1);
      const auto len = static_cast<int32_t>(std::strlen(text));
      piece.assign(text + (a < len ? a : len), static_cast<size_t>(b > a && b <= len ? b - a : 0));
    }
    if (parse != nullptr) rm_fsobject(parse);
    // Each replacement keeps its terminating NUL inside the string.
    for (char c : piece) d_string_add_char(replacements, c);
    d_string_add_char(replacements, '\0');
  }
  free_d_string(cleaned);
  rm_fsobject(view);  // the view holds the acceptor: both go
  return n;
}

}  // namespace

uint32_t lgrep_str(dl_tab *pairs, const char *text, FSOBJECT *pattern, WDIC *dic, tokenizer_o *,
                   tag_engine *engine) {
  lattice_run r(engine);
  return r.run(pairs, text, pattern, dic, nullptr);
}

uint32_t lgrep_str_with_wdic(dl_tab *pairs, const char *text, FSOBJECT *pattern, WDIC *dic) {
  tag_engine *e = init_tag_engine();
  uint32_t n;
  {
    lattice_run r(e);
    n = r.run(pairs, text, pattern, dic, nullptr);
  }
  rm_tag_engine(e, 0);
  return n;
}

uint32_t lgrep_str_with_wtagger(dl_tab *pairs, const char *text, FSOBJECT *pattern, wtagger *t,
                                tag_engine *engine) {
  lattice_run r(engine);
  return r.run(pairs, text, pattern, t->dic, t);
}

void mark_digit_words_sent_info(sent_info *si) {
  for (uint32_t i = 0; i < nb_words_sent_info(si); ++i) {
    token *t = si_token(si, i);
    const char *w = si_word(si, i);
    bool digits = *w != 0;
    for (const char *p = w; *p != 0 && digits; ++p) digits = *p >= '0' && *p <= '9';
    if (digits) t->case_class = CASE_STR_DIGIT;
  }
}

uint32_t lgrep_lexical_str(dl_tab *pairs, const char *text, FSOBJECT *pattern, tokenizer_o *tk,
                           tag_engine *engine) {
  clear_dl_tab(pairs);
  if (tk == nullptr) return 0;
  sent_info *si = get_sent_info_mrph_engine(engine->mrph, tk);
  uint32_t n = 0;
  if (si != nullptr && tokenize_to_sent_info(si, text, tk) > 0) {
    mark_digit_words_sent_info(si);
    ALPH_O *alph = getAlph_fsobject(pattern, 0);
    FSOBJECT *chain = get_fso_mrph_engine(engine->mrph, 1, &alph);
    if (chain != nullptr) {
      clear_fsobject(chain);
      to_fso_sent_info(chain, si);
      dl_tab *matches = init_dl_tab(16), *depths = init_dl_tab(64);
      const int32_t m = match_aut_in_aut_fso(matches, chain, pattern);
      if (m > 0) {
        depth_fso(depths, chain);
        n = states_to_offsets(pairs, matches, static_cast<uint32_t>(m), depths, si);
      }
      free_dl_tab(matches);
      free_dl_tab(depths);
      release_fso_mrph_engine(engine->mrph, chain);
    }
  }
  if (si != nullptr) release_sent_info_mrph_engine(engine->mrph, si);
  return n;
}

uint32_t lgrep_sedrtn_str(dl_tab *pairs, d_string *replacements, const char *text,
                          FSOBJECT *pattern, rtn *net, WDIC *dic, int32_t, tag_engine *engine) {
  lattice_run r(engine);
  const uint32_t n = r.run(pairs, text, pattern, dic, nullptr);
  return sed_replacements(r, n, pairs, replacements, text, net);
}

uint32_t lgrep_sedrtn_str_with_wtagger(dl_tab *pairs, d_string *replacements, const char *text,
                                       FSOBJECT *pattern, rtn *net, wtagger *t,
                                       tag_engine *engine) {
  lattice_run r(engine);
  const uint32_t n = r.run(pairs, text, pattern, t->dic, t);
  return sed_replacements(r, n, pairs, replacements, text, net);
}

namespace {

// The file loop shared by every form: the line read (trailing CR and LF
// removed), cut at its first CR or LF unless asked not to, matched, shown.
template <typename Match>
uint32_t file_loop(FILE *stream, bool chop, bool sed, display_context *context, Match match) {
  tag_engine *e = init_tag_engine();
  d_string *line = init_d_string(1024);
  d_string *repl = init_d_string(256);
  dl_tab *pairs = init_dl_tab(64);
  uint32_t total = 0;
  while (d_string_fgets(line, stream)) {
    char *text = get_buff_d_string(line);
    if (chop) pup_chop(text);
    clear_d_string(repl);
    const uint32_t n = match(pairs, repl, text, e);
    total += n;
    const auto *cells = reinterpret_cast<const uint32_t *>(get_pointer_dl_tab(pairs));
    if (sed)
      display_sed_grep_results(stdout, text, n, cells, get_buff_d_string(repl), context, e->fso_pool);
    else
      display_grep_results(stdout, text, n, cells, context, e->fso_pool);
  }
  free_dl_tab(pairs);
  free_d_string(repl);
  free_d_string(line);
  rm_tag_engine(e, 0);
  return total;
}

}  // namespace

uint32_t lgrep_file(FILE *stream, FSOBJECT *pattern, WDIC *dic, display_context *context) {
  return file_loop(stream, true, false, context,
                   [&](dl_tab *p, d_string *, const char *text, tag_engine *e) {
                     return lgrep_str(p, text, pattern, dic, nullptr, e);
                   });
}

uint32_t lgrep_file_with_wtagger(FILE *stream, FSOBJECT *pattern, wtagger *t,
                                 display_context *context) {
  return file_loop(stream, false, false, context,
                   [&](dl_tab *p, d_string *, const char *text, tag_engine *e) {
                     return lgrep_str_with_wtagger(p, text, pattern, t, e);
                   });
}

uint32_t lgrep_lexical_file(FILE *stream, FSOBJECT *pattern, tokenizer_o *tk,
                            display_context *context) {
  return file_loop(stream, true, false, context,
                   [&](dl_tab *p, d_string *, const char *text, tag_engine *e) {
                     return lgrep_lexical_str(p, text, pattern, tk, e);
                   });
}

uint32_t lgrep_rtn_file(FILE *stream, FSOBJECT *pattern, rtn *net, WDIC *dic,
                        display_context *context) {
  return file_loop(stream, true, true, context,
                   [&](dl_tab *p, d_string *r, const char *text, tag_engine *e) {
                     return lgrep_sedrtn_str(p, r, text, pattern, net, dic, 0, e);
                   });
}

uint32_t lgrep_rtn_file_with_wtagger(FILE *stream, FSOBJECT *pattern, rtn *net, wtagger *t,
                                     display_context *context) {
  return file_loop(stream, false, true, context,
                   [&](dl_tab *p, d_string *r, const char *text, tag_engine *e) {
                     return lgrep_sedrtn_str_with_wtagger(p, r, text, pattern, net, t, e);
                   });
}

uint32_t lgrep_file_tkize_sentence() { return 0; }
