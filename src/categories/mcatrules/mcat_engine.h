// The per-thread state of rule-set matching (`mcat_engine`) and, inside it,
// the action list (`mcat_internal`): for one document, the match records
// of every rule's terms, grouped by rule in slots, with the document's
// field, word and phrase tables.
//
// A match record is nine int32 cells, always contiguous:
//   0 term, 1 first word, 2 last word, 3 sentence, 4 paragraph,
//   5 field instance, 6 value, 7 term again (0 in a placeholder),
//   8 XML field weight index (100000000 when absent).
#pragma once

#include <cstdint>

struct d_string;
struct hash_long;
struct mcat_actions;
struct mcat_driver_scratch;
struct mcat_input;
struct mcat_node_set;
struct mcat_result;
struct mcat_term_scratch;
struct mcatrules;
struct mcatrules_context;
struct nxml_engine;

constexpr int32_t MCAT_RECORD_SIZE = 9;

// Creates the process-wide parse and XML repositories; calls nest, each
// taking one use of both. What the XML repository's creation returns.
int32_t init_mcat();
// Gives back one use of both; the last frees them.
void free_mcat();

struct mcat_internal {
  uint32_t ref_count;
  uint32_t owner;
  int32_t rule_count;             // rules with actions (= slots in use)
  uint32_t slot_capacity;
  int32_t *slot_rules;            // rule of each slot
  int32_t **slot_records;         // per slot: records, MCAT_RECORD_SIZE cells each
  uint32_t *slot_record_counts;
  uint32_t *slot_record_capacity; // in records
  hash_long *rule_slots;          // rule -> slot
  uint32_t group_count;           // groups with room in the tables below
  int32_t *group_sizes;
  int32_t **group_slots;          // per group: its slots in slot order
  uint32_t *group_capacity;
  uint32_t field_capacity;
  int32_t *field_word_counts;     // per field instance
  int32_t *field_first_words;
  int32_t *field_last_words;
  uint32_t word_capacity;         // in words
  int32_t *word_chars;            // word w: first char at 2w, last at 2w + 1
  uint32_t phrase_count;
  d_string *phrases;              // NUL-separated
  int32_t xml_input;
  int32_t word_positions_only;
  int32_t counters[2];
};

mcat_internal *init_mcat_internal();
void rm_mcat_internal(mcat_internal *list, int32_t owner);
// Empties the slots, the rule map and the rule groups' slot lists, for the
// next document. The field, word and phrase tables are overwritten then.
void clear_mcat_internal(mcat_internal *list, const mcatrules *rules);
// Appends the term's count records (their cell 0 replaced by the term) to
// its rule's slot, or one placeholder record when count is 0. Nothing for
// a disabled term or for a rule the context does not activate. 1, or 0
// when memory could not be had.
struct mcat_engine;
int32_t add_action_mcat_internal(mcat_internal *list, int32_t term, int32_t count,
                                 const int32_t *records, const mcatrules_context *context,
                                 const mcatrules *rules, mcat_engine *engine);
// The slot of the rule, or -1.
int32_t get_slot_mcat_internal(const mcat_internal *list, int32_t rule);
// Cell 2w + which of the word-to-character table, growing it. 0 when
// memory could not be had.
int32_t set_word_char_mcat_internal(mcat_internal *list, uint32_t word, int32_t which,
                                    int32_t value);
// The word statistics of a field instance, growing the tables. 0 when
// memory could not be had.
int32_t set_field_words_mcat_internal(mcat_internal *list, uint32_t field, int32_t words,
                                      int32_t first, int32_t last);

struct mcat_engine {
  uint32_t ref_count;
  uint32_t owner;
  mcat_input *input;              // document holder of the position entry points
  nxml_engine *xml_engine;
  mcat_result *result;
  mcat_internal *actions;
  mcat_node_set *nodes;
  mcat_actions *term_groups;      // of the rule being evaluated
  uint32_t stack_capacity;
  int32_t *stack;                 // node indexes of the tree walk
  uint32_t scratch_capacity;      // in records
  int32_t *scratch;               // a slot's records while they are ordered
  uint32_t starts_capacity;
  int32_t *starts;                // first words of a rule's matches (relevancy)
  mcat_term_scratch *term_scratch; // term matching's tables, made on first use
  mcat_driver_scratch *driver;      // document matching's tables, made on first use
  int32_t without_repositories;     // made before init_mcat: XML never parses
};

// Reports "Call init_mcat() before initializing engine\n" (level 0) when a
// repository is missing and, if the hook returns, builds the engine anyway;
// its XML input then reads as text that does not parse.
mcat_engine *init_mcat_engine();
void rm_mcat_engine(mcat_engine *engine, int32_t owner);
