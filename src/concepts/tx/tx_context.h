// The options of one use of the concept pattern engine: how matches are
// selected and pruned, what the printed form shows, tagging, the input's
// encoding, pattern priorities and a filter of admitted patterns. A context
// has a binary form that the concept-extraction context file nests.
#pragma once

#include <cstdint>
#include <cstdio>

struct tx_data;

// Type code of the binary form (0x77825759).
constexpr int32_t TX_CONTEXT_TYPE = 2005030745;

// Codes of a relation table cell: A op B at cell A x N + B.
enum tx_relation : int32_t {
  TX_REL_NONE = 0,
  TX_REL_SAME = 1,          // "~"
  TX_REL_MUCH_LOWER = 2,    // "<<"
  TX_REL_LOWER = 3,         // "<"
  TX_REL_MUCH_HIGHER = 4,   // ">>"
  TX_REL_HIGHER = 5,        // ">"
};

struct tx_context {
  uint32_t ref_count;
  uint32_t owner;
  int32_t longest_match;
  int32_t tagging;
  int32_t analysis;
  int32_t allwords;
  int32_t stemming;
  int32_t use_priorities;
  uint32_t priority_count;  // cells in priorities
  int32_t *priorities;      // N x N relation codes, or N per-pattern priorities
  int32_t nonoverlapping;
  int32_t reserved_a;
  int32_t pruning_mode;  // 0 exact duplicates, 1 merge overlaps, 2 drop contained
  int32_t show_analysis;
  int32_t show_positions;
  int32_t reserved_b;
  int32_t show_string;
  int32_t show_count;
  int32_t show_pattern_names;
  int32_t reserved_c;
  int32_t case_insensitive;
  int32_t pattern_filter_on;
  int32_t *pattern_filter;  // one admit flag per pattern
  int32_t encoding;         // encoding registry id; 3 is iso8859-1
  int32_t new_matching;
  int32_t pps_info;
  // Added: 1 when priorities holds one priority per pattern (made from the
  // pattern data), 0 when it holds a relation table.
  int32_t per_pattern_priorities;
  // Added: number of patterns the filter has cells for.
  uint32_t pattern_filter_count;
};

// A context with the defaults (reference count 0: a release frees it).
tx_context *init_tx_context();
// Defaults, plus the pattern data's per-pattern priorities when it has them.
tx_context *get_from_data_tx_context(const tx_data *data);
void rm_tx_context(tx_context *context, uint32_t owner);

// The binary form: type code, version 1, the saved fields (92 + 4C bytes).
// The reader checks every word it relies on and answers null with the
// message on a wrong type, version or count; the pattern filter is not kept.
tx_context *read_tx_context(FILE *stream);
int32_t write_tx_context(FILE *stream, const tx_context *context);

void set_tagging_tx_context(tx_context *context, int32_t value);
void set_analysis_tx_context(tx_context *context, int32_t value);
void set_allwords_tx_context(tx_context *context, int32_t value);
void set_showanalysis_tx_context(tx_context *context, int32_t value);
void set_nonoverlapping_tx_context(tx_context *context, int32_t value);
void set_longest_match_tx_context(tx_context *context, int32_t value);
void set_case_insensitive_tx_context(tx_context *context, int32_t value);
void set_pps_info_tx_context(tx_context *context, int32_t value);
void set_stemming_tx_context(tx_context *context);
// The registry's id for the name (0 when unknown), stored and returned.
int32_t set_encoding_tx_context(tx_context *context, const char *name);

// Reads a relation file ("NAME op NAME" lines, op one of << < ~ >> >) into
// an N x N table; an unopenable file reports "Can't open file %s\n" and
// leaves the context as it was.
void set_pattern_priority_from_file_tx_context(tx_context *context, const char *path,
                                               const tx_data *data);
// Parses relation lines from memory into the context as the file reader
// does (the file reader's body; also the fuzzers' way in).
void set_pattern_priority_from_text_tx_context(tx_context *context, const char *text,
                                               uint64_t length, const tx_data *data);

// Switches the filter on (first use) and admits the named pattern; its id,
// or 100000000 when the name is unknown.
uint32_t add_pattern_filter_tx_context(tx_context *context, const char *name,
                                       const tx_data *data);
// 1 when the pattern may reach the result under the context's filter.
int32_t pattern_admitted_tx_context(const tx_context *context, uint32_t pattern);

// The priority relation between patterns a and b as the selection reads
// it: a relation code of the table (A op B), whichever form the context
// holds. Per-pattern priorities give ">" when a's is higher, "<" when lower
// and "~" when equal. 0 when priorities are off, a pattern is out of range
// or the table is too small.
int32_t pattern_relation_tx_context(const tx_context *context, uint32_t a, uint32_t b,
                                    uint32_t nb_patterns);
