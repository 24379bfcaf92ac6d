// Relevancy of a matched rule in weight mode 3: how many matches it has,
// how they spread over the document's three zones, how tightly they
// cluster and whether one comes early. The table functions are shared with
// concept extraction.
#pragma once

#include <cstdint>

struct mcat_engine;
struct mcat_result;
struct mcatrules;
struct mcatrules_context;

// Scores in [0, 1] of n matches in a text of s words: over the whole
// document and within one zone.
float compute_global_relevancy(uint32_t n, uint32_t s);
float compute_local_relevancy(uint32_t n, uint32_t s);
uint32_t max3(uint32_t a, uint32_t b, uint32_t c);
int compare_ints(const int32_t *a, const int32_t *b);

// The weight of one matched rule from its records, in a document of
// word_count words. row is the rule's row of zone scores in the result (the
// order in which rules reach this step); row 0 sets the zone boundaries.
float rule_relevancy_mcatrules(mcat_result *result, uint32_t row, const int32_t *records,
                               uint32_t count, uint32_t word_count, const mcatrules *rules,
                               const mcatrules_context *context, mcat_engine *engine);
