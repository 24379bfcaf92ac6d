// Evaluating one candidate rule of a document: the term match groups of its
// records (`mcat_actions`), the walk that builds and decides its operator
// tree, and the older position-free evaluator.
#pragma once

#include <cstdint>

struct mcat_engine;
struct mcat_internal;
struct mcat_result;
struct mcatrules;
struct mcatrules_context;

struct mcat_actions {
  uint32_t ref_count;
  uint32_t owner;
  uint32_t group_count;
  uint32_t capacity;          // groups with room in the tables below
  int32_t *terms;
  int32_t *occurrences;
  int32_t *word7;             // cell 6 of the group's first record
  int32_t *word9;             // cell 8 of the group's first record
  int32_t *kept;
  uint32_t pool_length;       // in ints
  int32_t *first_record;      // in ints
  uint32_t pool_capacity;     // in ints
  int32_t *pool;
};

mcat_actions *init_mcat_actions();
void clear_mcat_actions(mcat_actions *actions);
// Adds one record of term: to the last group when it is the same term,
// else to a new group. keep stores the record as well. 0 when memory could
// not be had.
int32_t add_mcat_actions(mcat_actions *actions, int32_t term, const int32_t *record,
                         int32_t keep);
void rm_mcat_actions(mcat_actions *actions, int32_t owner);

// By term, then first word (unsigned).
int mcat_matches_compare(const int32_t *a, const int32_t *b);

// What one rule's evaluation hands back: pointers into the engine, valid
// until the next evaluation.
struct mcat_rule_outcome {
  float weight;
  uint32_t record_count;
  const int32_t *records;
  uint32_t group_count;
  const int32_t *group_sizes;
  const int32_t *group_records;
};

// 1 when the rule matched. result receives the rule's matched-term
// ordinals when the context asks for them (may be null otherwise).
int32_t evaluate_rule_mcatrules_2(int32_t rule, int32_t slot, mcat_internal *list,
                                  mcat_rule_outcome *outcome, int32_t kind,
                                  const mcatrules *rules, const mcatrules_context *context,
                                  mcat_engine *engine, mcat_result *result);

// Over matched term numbers (ordered in place, repeats removed): AND, OR,
// NOT and MIN_n only; any other operator answers no match, weight 0.
int32_t evaluate_rule_mcatrules(int32_t rule, int32_t *terms, uint32_t *term_count, int32_t kind,
                                float *weight, const mcatrules *rules, mcat_engine *engine);
