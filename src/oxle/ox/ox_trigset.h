// Trigger sets: the compiled form of a group of rules, a deterministic
// automaton whose labels are operator codes (0 to 42) or lattice labels
// (above 42, numbers of the rule object's alphabet).
//
// The static form (read from a rule file or built from an automaton) keeps
// per-state arrays, the transitions of each state as (label, arrival) pairs
// ended by 100000001, and a row-displacement table: state s has a transition
// labelled L exactly when i = bases[s] + L lies inside the tables and
// label_table[i] = L; it arrives in target_table[i]. The dynamic form is an
// editable AT_L44 acceptor that grows while a text is matched; when it is
// there every query goes to it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/binio.h"

struct ALPH_O;
struct AT_L44;
struct FSOBJECT;
struct dt_engine;

constexpr int32_t OX_TRIGSET_TYPE = 2039839;
constexpr int32_t OX_TRIGSET_VERSION = 1;

// Operator codes of the rule language.
enum : uint32_t {
  OP_GROUP_OPEN = 2,
  OP_GROUP_CLOSE = 3,
  OP_CAPTURE_OPEN = 4,
  OP_CAPTURE_CLOSE = 5,
  OP_ACTION = 7,
  OP_PUSH_LABEL = 10,
  OP_AND_OPEN = 11,
  OP_AND_CLOSE = 12,
  OP_DIST_OPEN = 13,
  OP_DIST_CLOSE = 14,
  OP_ORDDIST_OPEN = 15,
  OP_ORDDIST_CLOSE = 16,
  OP_PREDICT = 17,
  OP_START_MAP = 18,
  OP_COMPLETE = 19,
  OP_CAPTURE_FLAG = 20,
  OP_ALIGN_OPEN = 21,
  OP_ALIGN_CLOSE = 22,
  OP_SENT_OPEN = 23,
  OP_SENT_CLOSE = 24,
  OP_ORD_OPEN = 25,
  OP_ORD_CLOSE = 26,
  OP_SKIP_LABEL = 27,
  OP_PARA_OPEN = 41,
  OP_PARA_CLOSE = 42,
  OX_NB_OPERATOR_CODES = 43,  // labels below are operator codes
};

// Action codes recorded after OP_ACTION.
enum : uint32_t {
  OX_ACTION_FACT = 28,
  OX_ACTION_CONCEPT_SEQUENCE = 29,
  OX_ACTION_REMOVE_ITEMS = 30,
  OX_ACTION_NO_BREAK = 31,
  OX_ACTION_NONE = 32,
  OX_ACTION_FACT_CHECKED = 33,
  OX_ACTION_COREF_SEQUENCE = 34,
  OX_ACTION_COREF_RULE = 35,
};

struct ox_trigset {
  int32_t owner;
  int32_t ref_count;
  uint32_t nb_states;
  int32_t *state_types;     // nb_states
  int32_t *out_degrees;     // nb_states
  uint8_t *predict_flags;   // nb_states: 1 when the state has a transition labelled 17
  uint32_t *first_trans;    // nb_states indexes into trans_list
  uint32_t nb_trans_cells;
  int32_t *trans_list;
  uint32_t *bases;          // nb_states offsets into the two tables
  uint32_t nb_label_cells;
  int32_t *label_table;
  uint32_t nb_target_cells;
  int32_t *target_table;
  AT_L44 *dynamic;          // the dynamic form, or null; not owned
};

// A walk over the transitions of one state, in enumeration order.
struct ox_trigset_cursor {
  uint32_t position;  // static: index in trans_list; dynamic: node number
  uint32_t label;
  uint32_t target;
};

// A zeroed trigger set (no states, no dynamic form).
ox_trigset *init_ox_trigset();
// The static form of a one-band automaton; null when it has no states, has
// another number of bands, carries a label of 2^24 or above (labels index
// the lookup table), or fails the consistency check.
ox_trigset *build_from_fso_ox_trigset(FSOBJECT *automaton);
// The file form; 1, or 0 when the stream refused a byte.
int32_t write_ox_trigset(FILE *stream, const ox_trigset *trigset);
// A static trigger set (owner and count 0), or null: "Incorrect file type"
// and "Unknown version" for the header, "Bad ox_trigset in file." for a cut
// body or one whose lists, bases or tables do not agree.
ox_trigset *read_ox_trigset(FILE *stream);
// For the owner: decrements a count above 1, else frees the static arrays
// and the record (never the dynamic form).
void rm_ox_trigset(ox_trigset *trigset, int32_t owner);
// Every transition of every list must be found by a lookup, arriving where
// the list says: else "Incompatible set of transitions" or "Incompatible
// arrival state" at level 0 and 0. 1 when the lookups agree.
int32_t check_consistency_ox_trigset(const ox_trigset *trigset);
// "TRIGSET %d states\n", then a line per state of the static form with its
// transitions, label names through the alphabet (may be null); 1.
int32_t display_ox_trigset_std(const ox_trigset *trigset, ALPH_O *alph);

// The arrival of the state's transition labelled L, or 100000000.
uint32_t get_arr_state_ox_trigset(const ox_trigset *trigset, uint32_t state, uint32_t label);
// The dynamic form's halves of the two below, out of line.
int32_t first_dynamic_trans_ox_trigset(const ox_trigset *trigset, ox_trigset_cursor *cursor,
                                       uint32_t state);
int32_t next_dynamic_trans_ox_trigset(const ox_trigset *trigset, ox_trigset_cursor *cursor);
// 1 with the cursor on the state's first transition, 0 when it has none.
// Inline, as next_trans_ox_trigset: the walker steps through transitions in
// its innermost loops.
inline int32_t first_trans_ox_trigset(const ox_trigset *t, ox_trigset_cursor *c, uint32_t state) {
  if (t->dynamic) return first_dynamic_trans_ox_trigset(t, c, state);
  if (state >= t->nb_states || t->trans_list == nullptr) return 0;
  c->position = t->first_trans[state];
  if (t->trans_list[c->position] == KX_END_OF_LIST) return 0;
  c->label = static_cast<uint32_t>(t->trans_list[c->position]);
  c->target = static_cast<uint32_t>(t->trans_list[c->position + 1]);
  return 1;
}
inline int32_t next_trans_ox_trigset(const ox_trigset *t, ox_trigset_cursor *c) {
  if (t->dynamic) return next_dynamic_trans_ox_trigset(t, c);
  c->position += 2;
  if (t->trans_list[c->position] == KX_END_OF_LIST) return 0;
  c->label = static_cast<uint32_t>(t->trans_list[c->position]);
  c->target = static_cast<uint32_t>(t->trans_list[c->position + 1]);
  return 1;
}

// Paths added to the dynamic form from state 0 with terminal number 5 (an
// existing path changes nothing); nb_states follows the acceptor. The
// scratch table comes from the pool.
//   match:  2, 4, words, 5, capture label, 3, 7, 29, action label, arguments
//   remove: 27, item, 21, 2, 4, item, 5, item, 3, 2, words, 3, 22, 7, 30, 10
int32_t add_match_to_dynamic_ox_trigset(ox_trigset *trigset, const uint32_t *word_labels,
                                        uint32_t nb_word_labels, const uint32_t *args,
                                        uint32_t nb_args, uint32_t action_label,
                                        uint32_t capture_label, dt_engine *pool);
int32_t add_remove_item_to_dynamic_ox_trigset(ox_trigset *trigset, const uint32_t *word_labels,
                                              uint32_t nb_word_labels, uint32_t item_label,
                                              dt_engine *pool);
// A new chain of states from `from` through the labels, one more state by
// label 5, and from it the last label to the existing state `to`.
int32_t add_partial_match_to_dynamic_ox_trigset(ox_trigset *trigset, uint32_t from, uint32_t to,
                                                const uint32_t *labels, uint32_t nb_labels,
                                                uint32_t last_label);
