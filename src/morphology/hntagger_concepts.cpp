// Concept matching over a tagged text: sequences of word codes, tag codes
// and lexical concepts that the tagger's concept patterns describe.
#include <algorithm>
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/fsobject.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_dic.h"
#include "morphology/hntagger_run.h"
#include "morphology/hntagger_run_internal.h"
#include "tokenize/fpat.h"

namespace {

constexpr int32_t NONE = HNTAGGER_NONE;
// A backward search stops growing its work list here: patterns are short,
// and a damaged pattern set must not take the memory.
constexpr size_t BACK_LIMIT = 1u << 20;

int32_t at(const dl_tab *t, uint32_t i) { return get_at_dl_tab(t, i); }

struct walker {
  FSOBJECT *fso;
  void *cursor;
  explicit walker(FSOBJECT *f) : fso(f), cursor(f != nullptr ? f->getTransX(f) : nullptr) {}
  ~walker() {
    if (cursor != nullptr) fso->freeTransX(fso, cursor);
  }
  uint32_t step(uint32_t state, int32_t symbol) {
    if (symbol == NONE || symbol < 0) return static_cast<uint32_t>(NONE);
    void *c = fso->firstTransLetX(fso, cursor, state, static_cast<uint32_t>(symbol), 0);
    return c == nullptr ? static_cast<uint32_t>(NONE) : fso->arrStateX(fso, c);
  }
  bool final_state(uint32_t state) { return fso->stateType(fso, state) != 0; }
};

// The target of the forward automaton from s on the item, falling back
// through the failure table; none when even state 0 has no transition.
uint32_t forward_step(walker &fw, const dl_tab *failure, uint32_t s, int32_t item) {
  for (int guard = 0; guard < 1 << 16; ++guard) {
    uint32_t to = fw.step(s, item);
    if (to != static_cast<uint32_t>(NONE)) return to;
    if (s == 0) return static_cast<uint32_t>(NONE);
    int32_t f = failure != nullptr ? get_at_dl_tab(failure, s) : 0;
    s = f < 0 || static_cast<uint32_t>(f) == s ? 0 : static_cast<uint32_t>(f);
  }
  return static_cast<uint32_t>(NONE);
}

// The smallest start word of a pattern ending at word e, or none.
int32_t find_start(walker &rev, hntagger_engine_scratch *w, const hntagger_result *r,
                   const hntagger_internal *s, int32_t e, bool with_lexical) {
  auto &back = w->back;
  back.clear();
  back.push_back({e, 0});
  int32_t best = NONE;
  for (size_t k = 0; k < back.size() && back.size() < BACK_LIMIT; ++k) {
    const auto [word, state] = back[k];
    if (rev.final_state(state)) {
      int32_t start = word == NONE ? 0 : word + 1;
      if (best == NONE || start < best) best = start;
    }
    if (word == NONE) continue;
    const uint32_t u = static_cast<uint32_t>(word);
    const int32_t before = word == 0 ? NONE : word - 1;
    for (int32_t item : {at(s->word_code, u), at(r->tag_codes, u)}) {
      uint32_t to = rev.step(state, item);
      if (to != static_cast<uint32_t>(NONE)) back.push_back({before, to});
    }
    if (!with_lexical) continue;
    const int32_t n = at(s->lex_ending_count, u);
    for (int32_t c = 0; c < n; ++c) {
      const uint32_t lc = static_cast<uint32_t>(get_at_dl2_tab(s->lex_ending, u, static_cast<uint32_t>(c)));
      uint32_t to = rev.step(state, at(s->lex_concept_tag, lc));
      if (to == static_cast<uint32_t>(NONE)) continue;
      const int32_t first = at(s->lex_concept_first, lc);
      back.push_back({first == 0 ? NONE : first - 1, to});
    }
  }
  return best;
}

void reset_matches(hntagger_result *r) {
  r->nb_concepts = 0;
  for (uint32_t k = 0; k <= r->nb_words; ++k) set_at_dl_tab(r->matches_at_word, k, 0);
}

}  // namespace

void add_concept_match_hntagger(hntagger_result *r, int32_t first, int32_t last) {
  const uint32_t m = r->nb_concepts++;
  set_at_dl_tab(r->concept_words, 2 * m, first);
  set_at_dl_tab(r->concept_words, 2 * m + 1, last);
  set_at_dl_tab(r->concept_bytes, 2 * m, get_start_hntagger_result(r, static_cast<uint32_t>(first)));
  set_at_dl_tab(r->concept_bytes, 2 * m + 1, get_end_hntagger_result(r, static_cast<uint32_t>(last)));
  set_at_d_string(r->keep_flags, m, 0);
  const int32_t n = at(r->matches_at_word, static_cast<uint32_t>(first));
  set_at_dl2_tab(r->match_lists, static_cast<uint32_t>(first), static_cast<uint32_t>(n), static_cast<int32_t>(m));
  set_at_dl_tab(r->matches_at_word, static_cast<uint32_t>(first), n + 1);
}

void add_subgram_hntagger_concept(hntagger_result *r, hntagger_internal *s) {
  s->nb_lex_concepts = 0;
  for (uint32_t k = 0; k <= r->nb_words; ++k) {
    set_at_dl_tab(s->lex_starting_count, k, 0);
    set_at_dl_tab(s->lex_ending_count, k, 0);
  }
}

uint32_t find_concept_hntagger(hntagger_result *r, hntagger_internal *s, hntagger *tagger,
                               hntagger_engine *e) {
  if (s == e->whole) join_whole_run_hntagger(e, r);
  reset_matches(r);
  const hntagger_concept *cp = tagger->concepts;
  if (cp == nullptr || cp->items == nullptr || cp->items->forward_fso == nullptr ||
      cp->items->reverse_aut == nullptr)
    return 0;
  hntagger_engine_scratch *w = e->work;
  const uint32_t N = r->nb_words;
  if (w->states.size() < N + 1) w->states.resize(N + 1);
  for (uint32_t k = 0; k <= N; ++k) w->states[k].clear();
  w->states[0].push_back(0);
  {
    walker fw(cp->items->forward_fso), rev(cp->items->reverse_aut);
    const dl_tab *failure = cp->items->failure_tab;
    auto add_state = [&](uint32_t k, uint32_t st) {
      auto &set = w->states[k];
      if (std::find(set.begin(), set.end(), st) == set.end()) set.push_back(st);
    };
    for (uint32_t k = 0; k <= N; ++k) {
      const size_t present = w->states[k].size();
      for (size_t j = 0; j < present; ++j) {
        const uint32_t st = w->states[k][j];
        if (k > 0 && fw.final_state(st)) {
          int32_t start = find_start(rev, w, r, s, static_cast<int32_t>(k) - 1, true);
          if (start != NONE) add_concept_match_hntagger(r, start, static_cast<int32_t>(k) - 1);
        }
        if (k >= N) continue;
        auto feed = [&](int32_t item, uint32_t target) {
          if (item == NONE) return;
          uint32_t to = forward_step(fw, failure, st, item);
          add_state(target, to == static_cast<uint32_t>(NONE) ? 0 : to);
        };
        feed(at(s->word_code, k), k + 1);
        feed(at(r->tag_codes, k), k + 1);
        const int32_t n = at(s->lex_starting_count, k);
        for (int32_t c = 0; c < n; ++c) {
          const uint32_t lc = static_cast<uint32_t>(get_at_dl2_tab(s->lex_starting, k, static_cast<uint32_t>(c)));
          const int32_t last = at(s->lex_concept_last, lc);
          if (last < static_cast<int32_t>(k) || static_cast<uint32_t>(last) >= N) continue;
          feed(at(s->lex_concept_tag, lc), static_cast<uint32_t>(last) + 1);
        }
      }
    }
  }
  if (cp->strings != nullptr) {
    clear_dl_tab(e->positions);
    clear_dl_tab(e->values);
    int32_t m = match_string_fpat(e->positions, nullptr, e->values, get_buff_d_string(s->joined),
                                  cp->strings, 1);
    for (int32_t i = 0; i < m; ++i) {
      const int32_t b0 = at(e->positions, 2 * static_cast<uint32_t>(i));
      const int32_t b1 = at(e->positions, 2 * static_cast<uint32_t>(i) + 1);
      if (b0 < 0 || b1 < b0 || static_cast<uint64_t>(b1) >= s->joined->length) continue;
      const int32_t h = at(s->char_words, static_cast<uint32_t>(b0));
      const int32_t o = at(s->char_words, static_cast<uint32_t>(b1)) - 1;
      if (h >= 0 && o >= h && static_cast<uint32_t>(o) < N) add_concept_match_hntagger(r, h, o);
    }
  }
  // Selection: at each word the match recorded last wins, and the scan
  // goes on after the longest match starting there.
  const uint32_t M = r->nb_concepts;
  for (uint32_t m = 0; m < M; ++m) set_at_d_string(r->keep_flags, m, 0);
  uint32_t k = 0;
  while (k < N) {
    const int32_t n = at(r->matches_at_word, k);
    if (n == 0) {
      ++k;
      continue;
    }
    int32_t furthest = static_cast<int32_t>(k);
    for (int32_t c = 0; c < n; ++c) {
      const uint32_t m = static_cast<uint32_t>(get_at_dl2_tab(r->match_lists, k, static_cast<uint32_t>(c)));
      furthest = std::max(furthest, at(r->concept_words, 2 * m + 1));
    }
    const uint32_t kept = static_cast<uint32_t>(get_at_dl2_tab(r->match_lists, k, static_cast<uint32_t>(n - 1)));
    set_at_d_string(r->keep_flags, kept, 1);
    k = static_cast<uint32_t>(furthest) + 1;
  }
  uint32_t out = 0;
  for (uint32_t m = 0; m < M; ++m) {
    if (get_buff_d_string(r->keep_flags)[m] == 0) continue;
    for (int j = 0; j < 2; ++j) {
      set_at_dl_tab(r->concept_words, 2 * out + j, at(r->concept_words, 2 * m + j));
      set_at_dl_tab(r->concept_bytes, 2 * out + j, at(r->concept_bytes, 2 * m + j));
    }
    ++out;
  }
  r->nb_concepts = out;
  return out;
}

uint32_t find_concept_hntagger_old(hntagger_result *r, hntagger_internal *s, hntagger *tagger,
                                   hntagger_engine *e) {
  add_subgram_hntagger_concept(r, s);
  reset_matches(r);
  const hntagger_concept *cp = tagger->concepts;
  if (cp == nullptr || cp->items == nullptr || cp->items->forward_fso == nullptr ||
      cp->items->reverse_aut == nullptr)
    return 0;
  hntagger_engine_scratch *w = e->work;
  walker fw(cp->items->forward_fso), rev(cp->items->reverse_aut);
  const uint32_t N = r->nb_words;
  std::vector<std::pair<uint32_t, uint32_t>> work{{0, 0}};
  for (size_t i = 0; i < work.size() && work.size() < BACK_LIMIT; ++i) {
    const auto [k, st] = work[i];
    if (k > 0 && fw.final_state(st)) {
      int32_t start = find_start(rev, w, r, s, static_cast<int32_t>(k) - 1, false);
      if (start != NONE) add_concept_match_hntagger(r, start, static_cast<int32_t>(k) - 1);
    }
    if (k >= N) continue;
    for (int32_t item : {at(s->word_code, k), at(r->tag_codes, k)}) {
      if (item == NONE) continue;
      uint32_t to = forward_step(fw, cp->items->failure_tab, st, item);
      if (to != static_cast<uint32_t>(NONE)) work.push_back({k + 1, to});
    }
  }
  return r->nb_concepts;
}

uint32_t match_concept_hntagger(hntagger_result *r, const char *text, hntagger *tagger,
                                hntagger_engine *e, tokenizer_o *tk, sentence_tkzo *stk) {
  if (tag_string_hntagger(r, text, tagger, e, tk, stk) == 0) {
    r->nb_concepts = 0;
    return 0;
  }
  return find_concept_hntagger(r, e->by_sentence ? e->whole : e->state, tagger, e);
}

uint32_t match_concept_with_encoding_hntagger(hntagger_result *r, const char *text,
                                              hntagger *tagger, hntagger_engine *e,
                                              tokenizer_o *tk, void *ignored, sentence_tkzo *stk) {
  if (tag_string_with_encoding_hntagger(r, text, tagger, e, tk, ignored, stk) == 0) {
    r->nb_concepts = 0;
    return 0;
  }
  find_concept_hntagger(r, e->by_sentence ? e->whole : e->state, tagger, e);
  return r->nb_concepts;
}

int32_t get_concept_pos_hntagger_result(int32_t *start, int32_t *end, uint32_t m,
                                        const hntagger_result *r) {
  *start = at(r->concept_bytes, 2 * m);
  *end = at(r->concept_bytes, 2 * m + 1);
  return 1;
}

int32_t get_concept_word_pos_hntagger_result(int32_t *first, int32_t *last, uint32_t m,
                                             const hntagger_result *r) {
  *first = at(r->concept_words, 2 * m);
  *last = at(r->concept_words, 2 * m + 1);
  return 1;
}

int32_t get_concept_string_hntagger_result(d_string *out, uint32_t m, const hntagger_result *r) {
  const int32_t s = at(r->concept_bytes, 2 * m), e = at(r->concept_bytes, 2 * m + 1);
  clear_d_string(out);
  if (s >= 0 && e >= s && static_cast<uint64_t>(e) < r->text->length)
    strncpy_d_string(out, get_buff_d_string(r->text) + s, static_cast<uint64_t>(e - s + 1));
  return 1;
}
