// Which candidate matches survive, and how the survivors reach the result.
//
// The main matching hands over candidate records of five cells (first word,
// last word inclusive, pattern, weight, serial), sorts them by pattern to
// prune each pattern's own overlaps, sorts them by position and thins them
// by exactly one rule: pattern priorities, longest match or non-overlapping.
// The earlier matching path selects over span pairs with keep bytes.
#pragma once

#include <cstdint>

struct d_string;
struct dl_tab;
struct tx_context;
struct tx_data;
struct tx_engine;
struct tx_result;

// Serial-cell marks: pruned away, and rejected by the priority rule.
constexpr uint32_t TX_REMOVED = 100000000;
constexpr uint32_t TX_REJECTED = 100000001;

// Orders of five-cell records (unsigned): by pattern, first word, last word
// descending, weight, serial; and by first word, last word, weight
// descending, pattern, serial. -1, 0 or 1.
int compare_by_pat(const void *a, const void *b);
int compare_by_pos(const void *a, const void *b);

// The priority decision between an earlier record (f1..l1) and a later one
// (f2..l2) in position order under a relation code (0 none, 1 "~", 2 "<<",
// 3 "<", 4 ">>", 5 ">", written with the later record's pattern on the
// left): 1 drop the later, -1 drop the earlier, 2 keep both, 0 drop both.
int32_t get_choice_based_on_priority(uint32_t f1, uint32_t l1, uint32_t f2, uint32_t l2,
                                     uint32_t code);

// Sorts the `count` records of the table in place, prunes each pattern's
// overlaps by the context's pruning mode (0 exact duplicates, 1 merge
// overlapping or touching spans, 2 drop spans contained in a longer one) and
// applies one thinning rule. Losers get TX_REMOVED or TX_REJECTED in their
// serial cell; survivors keep theirs. Records already removed neither win
// nor compete under the longest and non-overlapping rules. A priority table
// of `nb_patterns` cells holds one priority per pattern (the higher wins,
// equal ones stay together); any other table must hold N x N codes, and a
// pair beyond it counts as no relation.
void prune_matches_new(dl_tab *records, uint32_t count, uint32_t nb_patterns,
                       const tx_context *context, tx_engine *engine);

// Appends each surviving record, in table order, to the result. Serials
// below b take their bytes from the word-to-byte map (two cells a word) or,
// without one, from the result's sentence; serials from b to a from the
// regular-expression spans at 2 (u - b); serials from a on from the
// sentence, with their analysis (grammar and normaliser patterns, when the
// context shows analyses). Records below a carry the info text of their
// serial. With a non-zero internal encoding that differs from the context's,
// no Unicode tokenizer and a character map, map-derived bytes pass through
// the byte map. Spans outside the text give an empty string.
void add_valid_matches_to_result(tx_result *result, const dl_tab *records, uint32_t count,
                                 uint32_t a, uint32_t b, const dl_tab *regex_spans,
                                 const dl_tab *word_to_byte, const d_string *infos,
                                 const dl_tab *info_offsets, const d_string *analyses,
                                 const dl_tab *analysis_offsets, uint32_t byte_base,
                                 uint32_t word_base, const tx_context *context, tx_engine *engine,
                                 const tx_data *data, int32_t internal_encoding,
                                 const dl_tab *byte_map);

// Earlier path. Spans are (start, end) pairs, end exclusive, positions up to
// `length`; keep[i] is set to 1 or 0 per candidate.
void longest_matches_tx(uint8_t *keep, const uint32_t *spans, const uint32_t *weights,
                        uint32_t n, uint32_t length);
void nonoverlapping_matches_tx(uint8_t *keep, const uint32_t *spans, const uint32_t *weights,
                               uint32_t n, uint32_t length, tx_engine *engine);
// Four-cell records (pattern, start, end, candidate): pattern, start, end
// descending, candidate. -1, 0 or 1. In a namespace of its own: the light
// concepts have a public compare_lpc of another order, and a program may
// hold both.
namespace tx {
int compare_lpc(const void *a, const void *b);
}
// The first n1 candidates carry ids1, the next n2 ids2. With a non-zero
// pruning mode the overlapping spans of one pattern merge into the first of
// them (its span rewritten); otherwise every candidate is kept.
void prune_matches(uint8_t *keep, uint32_t *spans, uint32_t n1, uint32_t n2, const uint32_t *ids1,
                   const uint32_t *ids2, const tx_context *context, tx_engine *engine);
