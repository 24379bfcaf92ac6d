// Shared between the counting and the positional operators of mcat_node.
#pragma once

#include <cstdint>

struct mcat_internal;
struct mcat_node;

namespace mcat_node_ops {

bool reserve_records(int32_t **table, uint32_t *capacity, uint32_t need);
bool push_replacement(mcat_node *node, const int32_t *record);
bool begin_group(mcat_node *node);
// Appends to the replacement list and to the last group.
bool push_grouped(mcat_node *node, const int32_t *record);
bool push_mark(mcat_node *node, uint32_t value);

bool has_constraints(const mcat_node *node);
// The anchor sweep of MIN_n under inherited constraints.
bool constrained_min(mcat_node *node);
// The window sweep of MINOC_n (stops at a window of n) and MAXOC_n (never
// rejects; *last gets the last window's count).
bool occurrence_sweep(mcat_node *node, uint32_t n, bool stop_at_n, uint32_t *last);
// Operators 5 to 20 but MINOC_n and MAXOC_n.
int32_t positional(mcat_node *node, int32_t positions, const mcat_internal *actions);

}  // namespace mcat_node_ops
