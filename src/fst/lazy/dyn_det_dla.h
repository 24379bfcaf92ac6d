// The direct-access index of DYN_DET's second expansion: every non-epsilon
// transition of the subset being expanded, filed by label vector in one
// pass, so that each vector's arrivals are read in one lookup instead of
// rescanning the later members. A tree of pointer tables, one level per
// band in the band order, indexed by the full label number; the last level
// holds lists of operand states (newest first). All of it lives in the
// index's region and is dropped at the start of each expansion.
#pragma once

#include <cstdint>

struct dp_tab;
struct plmr;

// A list node of the last level.
struct direct_ddf_node {
  uint32_t state;
  direct_ddf_node *next;
};

struct direct_loc_ddf {
  int32_t *order;  // one band per level, level 0 first
  dp_tab *root;    // null until the first insertion after creation or emptying
  plmr *region;    // block size 1000
};

// A new index with a copy of the order (all zeros when null).
direct_loc_ddf *init_direct_loc_ddf(uint32_t bands, const int32_t *order);
void free_direct_ddf(direct_loc_ddf *index);
// Empties the region; no root.
void clear_direct_ddf(direct_loc_ddf *index);
// Puts the state at the front of the vector's list, making missing levels.
void set_direct_ddf(direct_loc_ddf *index, uint32_t bands, const uint32_t *labels,
                    uint32_t state);
// The vector's list, or null when a level or the list is missing.
direct_ddf_node *direct_ddf(const direct_loc_ddf *index, uint32_t bands, const uint32_t *labels);
// Marks the vector handled: its list cell set to null when the path exists.
void set_direct_ddf_null(direct_loc_ddf *index, uint32_t bands, const uint32_t *labels);
