// The suggestion search: one body for the plain and the compound-aware
// forms.
#include "spell/speller/suggest.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/heaps.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/layouts/at_lt12.h"
#include "grammar/gene_map/gene_map_fso.h"
#include "spell/speller/phonetic.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/suggestion_list.h"
#include "spell/speller/speller_word_state.h"
#include "spell/speller/suggest_flow.h"

int32_t trace_suggestion_sp = 0;

namespace {

constexpr uint32_t END = 100000001;
constexpr uint32_t ABSENT = 100000000;
constexpr uint32_t BOUNDARY = '#';
constexpr uint32_t BLANK = 0x20;

float bits_float(uint32_t bits) {
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

struct search {
  speller_word_state *state;
  speller_word_engine *we;
  FSOBJECT *d;
  FSOBJECT *h;
  const speller_phase *phase;
  speller *sp;
  bool germanic;
  uint32_t created = 0;
  uint32_t rejected = 0;
  uint32_t solutions = 0;
  uint32_t first_solution = 0;
  float best = 2.0f * SPELL_COST_CEILING;
  uint32_t bound = 0;  // maxstates - 1, unsigned: 0 bounds nothing
  bool full = false;  // the trie cannot take another state
  void *h_cursor2 = nullptr;

  // One candidate: accepted into the heap and the trie, or refused.
  void candidate(const spell_state &from, float cost, uint32_t position, uint32_t dstate,
                 uint32_t output, uint8_t flag, const char *edit) {
    if (check_cost(phase, cost, SPELL_COST_CEILING, best) == 0) {
      ++rejected;
      return;
    }
    if (created >= bound || full) return;
    // The trie numbers its states in 16 bits: once it is full no candidate
    // is made any more, whatever the phase's bound; the records already
    // made are still examined for solutions.
    if (created + 1 >= AT_LT12_MAX_STATES || position > 0xFFFF) {
      full = true;
      return;
    }
    ++created;
    const spell_state rec{static_cast<int32_t>(created), static_cast<uint16_t>(position),
                          static_cast<int32_t>(dstate), cost, flag};
    insert_heap(we->heap_states, &rec);
    add_state_at_lt12(we->spell_aut);
    add_tr_at_lt12(we->spell_aut, static_cast<uint32_t>(from.id), output, created);
    if (trace_suggestion_sp != 0 && !germanic) {
      if (flag != 0) {
        fprintf(stderr, "->\t\t%s %d[%d,%d](%f, %c):\n", edit, rec.id, rec.position, rec.state,
                rec.cost, flag);
      } else {
        fprintf(stderr, "->\t\t%s %d[%d,%d](%f):\n", edit, rec.id, rec.position, rec.state,
                rec.cost);
      }
    }
  }

  // The D state's transitions as triples, ended by END.
  uint32_t *read_d(uint32_t s, void *cursor, uint32_t bands) {
    uint32_t n = 0;
    for (void *t = d->firstTransX(d, cursor, s); t != nullptr; t = d->nextTransX(d, cursor)) ++n;
    uint32_t *table = dic_trans_speller_word_engine(we, n);
    if (table == nullptr) return nullptr;
    uint32_t k = 0;
    for (void *t = d->firstTransX(d, cursor, s); t != nullptr; t = d->nextTransX(d, cursor)) {
      table[k++] = d->labelX(d, cursor, 0);
      table[k++] = bands > 1 ? d->labelX(d, cursor, 1) : 0;
      table[k++] = d->arrStateX(d, cursor);
    }
    table[k] = END;
    return table;
  }

  // The H state's transitions as quadruples, ended by END.
  int32_t *read_h(uint32_t p, void *cursor) {
    dl_tab *t = we->hyp_trans;
    uint32_t k = 0;
    for (void *c = h->firstTransX(h, cursor, p); c != nullptr; c = h->nextTransX(h, cursor)) {
      set_at_dl_tab(t, k++, static_cast<int32_t>(h->labelX(h, cursor, 0)));
      set_at_dl_tab(t, k++, static_cast<int32_t>(h->labelX(h, cursor, 1)));
      set_at_dl_tab(t, k++, static_cast<int32_t>(h->labelX(h, cursor, 2)));
      set_at_dl_tab(t, k++, static_cast<int32_t>(h->arrStateX(h, cursor)));
    }
    set_at_dl_tab(t, k, static_cast<int32_t>(END));
    return t->cells;
  }

  void run(int32_t *trie_states, editd_float_engine *engine);
};

void search::run(int32_t *trie_states, editd_float_engine *engine) {
  const speller_phase *P = phase;
  const float cid = P->do_phonetics != 0 ? P->identity_spell_cost : P->identity_cost;
  bound = static_cast<uint32_t>(P->maxstates) - 1u;
  heap *hp = we->heap_states;
  AT_LT12 *R = we->spell_aut;
  reset_heap(hp);
  clear_at_lt12(R);
  R->prop->epsilon[0] = SPELL_NO_OUTPUT;
  R->prop->acyclic = 1;
  const spell_state root{0, 0, 0, 0.0f, 0};
  insert_heap(hp, &root);
  add_state_at_lt12(R);

  void *d_cursor = d->getTransX(d);
  void *h_cursor = h->getTransX(h);
  h_cursor2 = h->getTransX(h);
  void *h_cursor3 = h->getTransX(h);
  const uint32_t d_bands = spaceDim_fsobject(d);
  const uint32_t hE = h->props(h)->epsilon != nullptr && spaceDim_fsobject(h) > 1
                          ? h->props(h)->epsilon[1]
                          : ABSENT;
  const uint32_t dE = d_bands > 1 && d->props(d)->epsilon != nullptr ? d->props(d)->epsilon[1]
                                                                      : ABSENT;
  if (trace_suggestion_sp != 0) fputs("******* FUNCTION suggestion_sp *****\n", stderr);

  auto *top = static_cast<spell_state *>(extract_heap(hp));
  if (P->maxstates == 1) top = nullptr;
  while (top != nullptr) {
    const spell_state r = *top;
    if (trace_suggestion_sp != 0) {
      fprintf(stderr, germanic ? "**%d[%d,%d](%f,%c):" : "**%d[%d,%d](%f,%c):\n", r.id,
              r.position, r.state, r.cost, germanic ? r.flag : (r.flag == 0 ? 'z' : r.flag));
    }
    const uint32_t s = static_cast<uint32_t>(r.state);
    const bool d_final = d->stateType(d, s) != 0;
    // A record still waiting for the second half of a transposition has
    // not spelled its word yet: it is no solution.
    if (r.flag == 0 && d_final && h->stateType(h, r.position) != 0) {
      set_float_type_at_lt12(R, static_cast<uint32_t>(r.id), r.cost == 0.0f ? 0.0001f : r.cost);
      if (solutions == 0) first_solution = created;
      if (r.cost < best) best = r.cost;
      ++solutions;
      if (trace_suggestion_sp != 0 && !germanic) fprintf(stderr, "SUGGESTION %d\n", r.id);
    }
    if (full) {
      if (solutions >= SPELL_MAX_SOLUTIONS) break;
      top = static_cast<spell_state *>(extract_heap(hp));
      continue;
    }
    const uint32_t *dt = read_d(s, d_cursor, d_bands);
    if (dt == nullptr) break;
    if (r.flag != 0) {
      if (P->do_transposition != 0)
        for (uint32_t j = 0; dt[j] != END; j += 3)
          if (dt[j] == r.flag) candidate(r, r.cost, r.position, dt[j + 2], dt[j], 0, "T2");
    } else {
      if (P->do_whitespaceinsertion != 0 && d_final)
        candidate(r, r.cost + P->whitespace_cost, r.position, sp->initial_state, BLANK, 0, "Ws");
      const int32_t *ht = read_h(r.position, h_cursor);
      if (hE != ABSENT)
        for (uint32_t q = 0; static_cast<uint32_t>(ht[q]) != END; q += 4)
          if (static_cast<uint32_t>(ht[q + 1]) == hE)
            candidate(r, r.cost + bits_float(static_cast<uint32_t>(ht[q + 2])),
                      static_cast<uint32_t>(ht[q + 3]), s, SPELL_NO_OUTPUT, 0, "XX");
      if (P->do_deletion != 0)
        for (uint32_t q = 0; static_cast<uint32_t>(ht[q]) != END; q += 4)
          if (static_cast<uint32_t>(ht[q]) != BOUNDARY)
            candidate(r, r.cost + bits_float(static_cast<uint32_t>(ht[q + 2])) + P->delete_cost,
                      static_cast<uint32_t>(ht[q + 3]), s, SPELL_NO_OUTPUT, 0, "Dl");
      for (uint32_t j = 0; dt[j] != END; j += 3) {
        const uint32_t d0 = dt[j], d1 = dt[j + 1], dn = dt[j + 2];
        for (uint32_t q = 0; static_cast<uint32_t>(ht[q]) != END; q += 4) {
          const uint32_t h0 = static_cast<uint32_t>(ht[q]);
          const uint32_t h1 = static_cast<uint32_t>(ht[q + 1]);
          const float w = bits_float(static_cast<uint32_t>(ht[q + 2]));
          const uint32_t hn = static_cast<uint32_t>(ht[q + 3]);
          if (P->do_identity != 0) {
            if (P->do_phonetics == 0) {
              if (d0 == h0) candidate(r, r.cost + w + P->identity_cost, hn, dn, d0, 0, "Id");
            } else if (d0 == h0) {
              if (d1 == h1 || (d1 == dE && h1 == hE)) {
                candidate(r, r.cost + w + P->identity_cost, hn, dn, d0, 0, "P1");
              } else {
                candidate(r, r.cost + w + cid, hn, dn, d0, 0, "P2");
              }
            } else if ((d1 == h1 && (germanic || d1 != BOUNDARY)) || (d1 == dE && h1 == hE)) {
              candidate(r, r.cost + w + P->identity_phon_cost, hn, dn, d0, 0, "P3");
            }
          }
          if (P->do_replacement != 0 && d0 != h0 && d0 != BOUNDARY && h0 != BOUNDARY)
            candidate(r, r.cost + w + P->replace_cost, hn, dn, d0, 0, "Re");
          if (P->do_transposition != 0 && h0 != BOUNDARY && h0 < 256) {
            for (void *c = h->firstTransX(h, h_cursor3, hn); c != nullptr;
                 c = h->nextTransX(h, h_cursor3)) {
              if (h->labelX(h, h_cursor3, 0) != d0) continue;
              const float w2 = bits_float(h->labelX(h, h_cursor3, 2));
              candidate(r, r.cost + w + w2 + P->transpose_cost, h->arrStateX(h, h_cursor3), dn,
                        d0, static_cast<uint8_t>(h0), "Tr");
            }
          }
        }
        if (P->do_phonetics != 0 && d1 == dE && (germanic || d1 != BOUNDARY))
          candidate(r, r.cost + P->identity_phon_cost, r.position, dn, d0, 0, "P4");
        if (P->do_insertion != 0 && r.position != 0) {
          const float c2 = r.cost + P->insert_cost;
          if (check_cost(P, c2, SPELL_COST_CEILING, best) == 0) {
            ++rejected;
          } else if (d0 != BOUNDARY) {
            candidate(r, c2, r.position, dn, d0, 0, "In");
          }
        }
        if (germanic && r.position != 0) {
          const float c2 = r.cost + SPELL_COMPOUND_COST;
          if (check_cost(P, c2, SPELL_COST_CEILING, best) == 0) {
            ++rejected;
          } else if (d0 == BOUNDARY) {
            candidate(r, c2, r.position, dn, SPELL_NO_OUTPUT, 0, "Cl");
          }
        }
      }
    }
    if (solutions >= SPELL_MAX_SOLUTIONS || (!full && rejected + created >= bound)) break;
    top = static_cast<spell_state *>(extract_heap(hp));
  }

  if (!germanic) order_transitions_at_lt12(R);
  R->prop->det = PROP_UNKNOWN;
  d->freeTransX(d, d_cursor);
  h->freeTransX(h, h_cursor);
  h->freeTransX(h, h_cursor2);
  h->freeTransX(h, h_cursor3);
  if (trie_states != nullptr) *trie_states = static_cast<int32_t>(R->nb_states);
  if (show_phase != 0) {
    printf("%d States.\n", static_cast<int>(R->nb_states));
    printf("First Solution State: %d.\n", static_cast<int>(first_solution));
  }
  // The trie is a tree: its paths are walked as they stand, a dead end
  // giving no candidate, so it is not pruned first (pruning in place would
  // relink cells past the 16-bit links of a full trie).
  if (solutions > 0) {
    collect_solutions_sp(state->phase_suggestions, P, state, R, sp, engine);
  } else {
    clear_speller_suggestions(state->phase_suggestions);
  }
  search_ran_speller_word_state(state);
  clear_at_lt12(R);
  R->prop->epsilon[0] = SPELL_NO_OUTPUT;
}

uint32_t run_search(speller_word_state *state, FSOBJECT *dictionary, FSOBJECT *hypotheses,
                    uint32_t phase, speller *sp, int32_t *trie_states, editd_float_engine *engine,
                    bool germanic) {
  speller_context *ctx = sp->context;
  if (ctx == nullptr || phase >= ctx->nb_phases || ctx->phases[phase] == nullptr ||
      state->word_engine == nullptr)
    return 0;
  FSOBJECT *d = dictionary != nullptr ? dictionary : sp->active_fso;
  FSOBJECT *h = hypotheses != nullptr ? hypotheses : state->word_engine->fso_input;
  if (d == nullptr || h == nullptr || nbStates_fsobject(h) == 0) {
    clear_speller_suggestions(state->phase_suggestions);
    search_ran_speller_word_state(state);
    return 0;
  }
  search s{state, state->word_engine, d, h, ctx->phases[phase], sp, germanic};
  if (!germanic && phase == 0) trace_suggestion_sp = 0;
  s.run(trie_states, engine);
  if (!germanic) trace_suggestion_sp = 0;
  return state->phase_suggestions->nsolutions;
}

}  // namespace

int32_t check_cost(const speller_phase *phase, float cost, float ceiling, float best) {
  return cost <= ceiling && phase->threshold > cost - best ? 1 : 0;
}

uint32_t suggestions_sp(speller_word_state *state, FSOBJECT *dictionary, FSOBJECT *hypotheses,
                        uint32_t phase, speller *sp, int32_t *trie_states,
                        editd_float_engine *engine) {
  return run_search(state, dictionary, hypotheses, phase, sp, trie_states, engine, false);
}

uint32_t suggestions_germanic_sp(speller_word_state *state, FSOBJECT *dictionary,
                                 FSOBJECT *hypotheses, uint32_t phase, speller *sp,
                                 int32_t *trie_states, editd_float_engine *engine) {
  return run_search(state, dictionary, hypotheses, phase, sp, trie_states, engine, true);
}

uint32_t collect_solutions_sp(speller_suggestions *list, const speller_phase *phase,
                              speller_word_state *state, AT_LT12 *trie, speller *sp,
                              editd_float_engine *engine) {
  speller_word_engine *we = state->word_engine;
  clear_speller_suggestions(list);
  const char *word = get_buff_d_string(state->word);
  if (trie->nb_states > 0) {
    path_at_lt12 *path = we->path;
    for (uint32_t v = first_path_at_lt12(path, trie, 0, nullptr);; v = next_path_at_lt12(path, trie)) {
      if (path->length == 0 && v == ABSENT) break;
      if (path->length == 0 || v == ABSENT) continue;  // the root, or a dead end
      dsprint_path_at_lt12(we->ds, path, trie);
      const char *candidate = get_buff_d_string(we->ds);
      if (phase->filter_fn != nullptr && phase->filter_fn(phase, word, candidate) == 0) continue;
      add_string_speller_suggestions(list, candidate, bits_float(v));
    }
  }
  if (phase->scale_fn != nullptr && sp->core != nullptr && sp->core->map != nullptr) {
    d_string *w = state->word;
    const bool period = w->length > 0 && w->buffer[w->length - 1] == '.';
    if (period) set_last_char_pos_d_string(w, w->length - 1), w->buffer[w->length] = 0;
    apply_to_string_gene_map_fso(we->d2s, get_buff_d_string(w), sp->core->map, 1, we->ds4);
    remove_epsilon_string(we->d2s);
    for (uint32_t i = 0; i < list->nsolutions; ++i) {
      speller_suggestion_item &item = list->items[i];
      d_string *text = item.text;
      const bool dot = text->length > 0 && text->buffer[text->length - 1] == '.';
      if (dot) set_last_char_pos_d_string(text, text->length - 1), text->buffer[text->length] = 0;
      apply_to_string_gene_map_fso(we->ds3, get_buff_d_string(text), sp->core->map, 1, we->ds4);
      remove_epsilon_string(we->ds3);
      if (dot) d_string_add_char(text, '.');
      item.cost = phase->scale_fn(phase, get_buff_d_string(w), get_buff_d_string(text),
                                  get_buff_d_string(we->d2s), get_buff_d_string(we->ds3), engine,
                                  item.cost);
    }
    if (period) d_string_add_char(w, '.');
  }
  order_speller_suggestions(list);
  return final_edit_speller_suggestions_alphabet(list, state, sp->alphabet);
}
