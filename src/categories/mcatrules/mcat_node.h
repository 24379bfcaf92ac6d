// One operator of a rule tree during evaluation (`mcat_node`), the pool the
// engine takes nodes from (`mcat_node_set`), the evaluation of a node once
// all its children are delivered, and the weight functions.
//
// Operator codes as stored in compiled rules: 1 AND, 2 OR, 3 NOT, 4 MIN_n,
// 5 DIST_n, 6 SENT, 7 PAR, 8 START_n, 9 END_n, 10 ORD, 11 MINOC_n,
// 12 MAXPAR_n, 13 MAXSENT_n, 14 NOTIN, 15 NOTINSENT, 16 NOTINPAR,
// 17 PARPOS_n, 18 ORDDIST_n, 19 MAXOC_n, 20 NOTINDIST_n.
#pragma once

#include <cstdint>

struct mcat_engine;
struct mcat_internal;

enum : uint32_t {
  MCAT_AND = 1, MCAT_OR, MCAT_NOT, MCAT_MIN, MCAT_DIST, MCAT_SENT, MCAT_PAR, MCAT_START,
  MCAT_END, MCAT_ORD, MCAT_MINOC, MCAT_MAXPAR, MCAT_MAXSENT, MCAT_NOTIN, MCAT_NOTINSENT,
  MCAT_NOTINPAR, MCAT_PARPOS, MCAT_ORDDIST, MCAT_MAXOC, MCAT_NOTINDIST
};

struct mcat_node {
  int32_t ref_count;
  int32_t owner;
  uint32_t op;
  uint32_t child_count;
  uint32_t min_n;
  uint32_t dist_n;      // DIST_n and NOTINDIST_n
  uint32_t start_n;
  uint32_t end_n;
  uint32_t minoc_n;
  uint32_t maxoc_n;
  uint32_t maxpar_n;
  uint32_t maxsent_n;
  uint32_t parpos_p;    // the stored paragraph number
  uint32_t orddist_n;
  uint32_t delivered;
  int32_t weight_type;  // 0 none, 1 frequency, 2 weighted ancestor, 3 normalised
  float node_weight;
  uint32_t child_capacity;
  int32_t *child_matched;
  int32_t *child_count_a;
  int32_t *child_count_b;
  unsigned char *child_is_term;
  float *child_weights;
  int32_t *child_record_counts;
  int32_t *child_record_starts;  // in ints, a multiple of 9
  int32_t *cursors;              // per child, scratch
  uint32_t pool_count;
  uint32_t pool_capacity;        // in records
  int32_t *pool;
  int32_t replaced;
  uint32_t replacement_count;
  uint32_t replacement_capacity;
  int32_t *replacement;
  uint32_t group_count;
  uint32_t group_capacity;
  int32_t *group_sizes;
  uint32_t group_record_count;
  uint32_t group_record_capacity;
  int32_t *group_records;
  uint32_t count_a;
  uint32_t count_b;
  int32_t inherited_frequency;
  int32_t sent_flag;
  int32_t par_flag;
  int32_t dist_flag;
  uint32_t dist;
  int32_t maxpar_flag;
  uint32_t maxpar;
  int32_t maxsent_flag;
  uint32_t maxsent;
  int32_t parpos_flag;
  uint32_t parpos;
  int32_t start_flag;
  uint32_t start;
  // Scratch of the sweeps, kept across evaluations so that evaluation
  // allocates nothing once warm: consumed counts per child and a list of
  // window, sentence or sequence starts.
  int32_t *consumed;
  uint32_t mark_count;
  uint32_t mark_capacity;
  uint32_t *marks;
};

mcat_node *init_mcat_node();
void rm_mcat_node(mcat_node *node, int32_t owner);
void clear_mcat_node(mcat_node *node);
// 0 when memory could not be had for the child's slot.
int32_t set_child_value_mcat_node(mcat_node *node, uint32_t child, int32_t is_term,
                                  int32_t matched, float weight);
int32_t add_match_mcat_node(mcat_node *node, uint32_t child, uint32_t count,
                            const int32_t *records);
// Orders the pool by first word, then last word.
void sort_matches_mcat_node(mcat_node *node);
int mcat_matches_compare_2(const int32_t *a, const int32_t *b);

struct mcat_node_set {
  int32_t ref_count;
  int32_t owner;
  uint32_t handed_out;
  uint32_t created;
  uint32_t capacity;
  mcat_node **nodes;
};

mcat_node_set *init_mcat_node_set();
void rm_mcat_node_set(mcat_node_set *set, int32_t owner);
void clear_mcat_node_set(mcat_node_set *set);
// The next node of the set, made when none is left; the caller clears it.
mcat_node *get_new_node_mcat_node_set(mcat_node_set *set);
mcat_node *get_at_mcat_node_set(const mcat_node_set *set, uint32_t i);

// Decides the node from its children: 1 when it matches. Sets both counts,
// the pool (replaced by the node's own list where the operator makes one),
// the groups, and *weight by the weight kind (0 to 4; 0 when the node did
// not match). actions gives field bounds and character offsets.
int32_t evaluate_mcat_mode(mcat_node *node, float *weight, int32_t kind, int32_t positions,
                           const mcat_internal *actions, mcat_engine *engine);

float freq_sum(const mcat_node *node);
float normalized_sum_child_weights(const mcat_node *node);
float freq_normalize(int32_t n);
