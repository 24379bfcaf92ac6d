// The rule actions: what a recorded match does to the lattice of its chunk.
// Concept items over a matched span (optionally tied to an antecedent for
// co-reference), fact items with an argument item per captured element and
// a relation to each, removals, no-break spans, and learning: word
// sequences added to the dynamic trigger set of the engine's match result
// so that they are found again wherever they recur in the chunk.
#pragma once

#include <cstdint>

struct ox;
struct ox_context;
struct ox_engine;
struct ti;
struct trigset_match_result;

// Runs the action of every recorded match of the result in order: 28 and
// 33 a fact (33 without two arguments of the same text), 29 a concept, 30
// removal, 31 a no-break span, 34 and 35 co-reference concepts; any other
// code is passed over. 1 when an action answered non-zero, else 0. The rule
// object and the context are not read; scratch comes from the engine's
// pools.
//
// Item ids, group numbers and item indexes that a match names but did not
// read skip the entry or group that names them; a capture without items
// gives its action nothing to cover.
int32_t execute_all_trigset_matches_ox(trigset_match_result *result, ti *lattice, const ox *rules,
                                       ox_context *context, ox_engine *engine);
