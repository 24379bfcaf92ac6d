// Matching a text that carries alternate spellings: the words become a small
// automaton instead of a word text, so the wildcard set sees every spelling.
#include <cstring>

#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_matcher.h"
#include "categories/mcatrules/term_match.h"
#include "categories/mcatrules/token_pool.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "tokenize/fpat_words.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

bool is_word(const token *t, const char *w) {
  const size_t n = std::strlen(w);
  return t->word && t->word->buffer && t->word->length == n &&
         std::memcmp(t->word->buffer, w, n) == 0;
}

// A new state's number; false when the automaton could not grow.
bool new_state(AT_L13 *aut, uint32_t *state) {
  const uint32_t count = add_state_atl13(aut);
  if (count == 0) return false;
  *state = count - 1;
  return true;
}

// The destination of the state's transition on the letter, 0 when none.
uint32_t follow(const AT_L13 *aut, uint32_t state, uint32_t letter) {
  for (uint32_t c = aut->state[state].first; c; c = cell_at_l13_of(aut, c)->next) {
    const uint32_t v = cell_at_l13_of(aut, c)->value;
    if (cel_g_13(v) == letter) return cel_d_13(v);
  }
  return 0;
}

// A path of one transition per byte from `from`; its last byte goes to
// `to` when given (state 0, the start, is never one), else to a new state. Spellings that begin alike
// share their first transitions, so that one walk of the automaton meets
// each of them. The state reached, or 0 when the automaton could not grow.
uint32_t add_bytes(AT_L13 *aut, uint32_t from, const unsigned char *bytes, uint64_t n,
                   uint32_t to) {
  uint32_t at = from;
  for (uint64_t k = 0; k < n; ++k) {
    const bool last = k + 1 == n;
    const uint32_t known = follow(aut, at, bytes[k]);
    if (known && (!last || !to || known == to)) {
      at = known;
      continue;
    }
    uint32_t next = to;
    if (!(last && to) && !new_state(aut, &next)) return 0;
    add_tr_atl13_ordered(aut, at, bytes[k], next);
    at = next;
  }
  return at;
}

}  // namespace

int32_t match_fso_mcat_matcher(d_string *strings, const char *text, const mcat_matcher *matcher,
                               mcat_engine *engine) {
  if (strings) clear_d_string(strings);
  if (!matcher || !engine || !text) return 0;
  if (matcher->plain || matcher->plain_case)
    kx_exception(KX_LEVEL_ERROR,
                 "MCO file was compiled without the option for alternate spellings\n");
  if (matcher->concept_terms)
    kx_exception(KX_LEVEL_ERROR, "Unable to apply concept matching with alternate spellings\n");
  tokenizer_o *tk = matcher->tokenizer;
  if (!tk) {
    kx_exception(KX_LEVEL_ERROR, "NO Tokenizer found \n");
    return 0;
  }
  if (!engine->term_scratch) engine->term_scratch = init_mcat_term_scratch();
  mcat_term_scratch *s = engine->term_scratch;
  if (!s) return 0;
  // The automaton is the engine's and starts empty at every call.
  if (!s->alternates) s->alternates = init_at_l13(64);
  AT_L13 *aut = s->alternates;
  if (!aut) return 0;
  clear_at_l13(aut);
  add_state_atl13(aut);

  uint32_t current = 0;
  // Inside an alternative group: the state all its paths leave from, and
  // the one they share at their end (0 until the first alternative).
  bool in_group = false;
  uint32_t branch = 0, join = 0;
  int32_t number = 0;
  const uint64_t text_len = std::strlen(text);
  token *t = take_mcat_token(matcher->tokens, tk);
  if (!t) return 0;
  for (token *r = tk->first_token(tk, t, text); r; r = tk->next_token(tk, t, text)) {
    if (r->start < 0 || r->end < r->start || static_cast<uint64_t>(r->end) >= text_len) break;
    ++number;
    if (is_word(r, "[\\A]")) {
      if (in_group) current = join ? join : branch;
      in_group = false;
      continue;
    }
    if (in_group && !is_word(r, "[A]")) {
      // One more spelling of the same place in the text.
      if (!r->word || r->word->length == 0) continue;
      const uint32_t end = add_bytes(aut, branch, reinterpret_cast<const unsigned char *>(r->word->buffer),
                                     r->word->length, join);
      if (end == 0) break;
      join = end;
      continue;
    }
    if (in_group) current = join ? join : branch;
    uint32_t after = 0;
    if (!new_state(aut, &after)) break;
    set_at_dl_tab(s->cased_map, current, number);
    add_tr_atl13_ordered(aut, current, '/', after);
    current = after;
    if (is_word(r, "[A]")) {
      in_group = true;
      branch = current;
      join = 0;
      continue;
    }
    if (r->word && r->word->length > 0) {
      const uint32_t end = add_bytes(aut, current, reinterpret_cast<const unsigned char *>(r->word->buffer),
                                     r->word->length, 0);
      if (end == 0) break;
      current = end;
    }
  }
  give_mcat_token(matcher->tokens, tk, t);
  if (in_group) current = join ? join : branch;
  aut->state[current].type = AT_L13_FINAL;
  if (!matcher->wildcard) return 0;
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  if (!fso) return 0;
  const int32_t n = match_fso_fpat(s->found, nullptr, fso, matcher->wildcard, nullptr);
  free_fso_surface(&fso);
  return n < 0 ? 0 : n;
}
