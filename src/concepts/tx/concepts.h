// The concepts object: a saved matching context and the pattern data, in a
// file of its own (type 3254093, version 1). Concept extraction runs the
// pattern engine over a text and reports each match as a concept whose
// type name is its pattern's short name, with word and byte positions.
// Category rules and the rule engine reach these objects through their
// service tables, which register_concepts_services fills.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct hash_string;
struct htagger;
struct tokenizer_o;
struct tx_context;
struct tx_data;
struct tx_engine;
struct tx_input;
struct tx_result;

constexpr int32_t CONCEPTS_TYPE = 3254093;
constexpr int32_t CONCEPTS_VERSION = 1;
// Type code of a saved concepts context inside the concepts file.
constexpr int32_t CONCEPTS_CONTEXT_TYPE = 3254094;

// The options of concept extraction around a pattern-engine context.
struct concepts_context {
  uint32_t ref_count;  // first: category rule contexts count their holdings here
  uint32_t owner;
  tx_context *tx;
  hash_string *priorities;  // concept type name -> priority, or null
  int32_t default_priority;
  int32_t match_type;  // 0 all, 1 merge overlaps, 2 drop contained: the pruning mode
  int32_t sort_by_relevancy;
  int32_t format;  // 0 text, 1 XML
  int32_t all_active;
};

struct concepts {
  uint32_t ref_count;
  uint32_t owner;
  concepts_context *saved_context;  // or null
  tx_data *data;                    // or null
};

struct concepts_engine {
  uint32_t ref_count;
  uint32_t owner;
  tx_engine *engine;
  tx_input *input;
};

struct concepts_result {
  uint32_t ref_count;
  uint32_t owner;
  tx_result *matches;
};

// ---------------------------------------------------------------- object

concepts *init_concepts();
// Takes the pattern data (its reference is the object's).
concepts *init_concepts_from_data(tx_data *data);
void add_ref_concepts(concepts *c);
void rm_concepts(concepts *c, uint32_t owner);
// The object's file form: type, version, saved-context marker and context,
// pattern-data marker and data. The reader answers null after the message
// ("Incorrect file type (%u)\n", "Unknown version (%u)\n", or the nested
// readers' own) and leaves nothing allocated.
int32_t write_concepts(FILE *stream, const concepts *c);
concepts *read_concepts(FILE *stream);
// "%s: cannot open file\n" or "%s: unknown file type (%u)\n" and null.
concepts *load_concepts(const char *path);
// 1 when written and closed.
int32_t save_concepts(const char *path, const concepts *c);
// Stores the context (one reference taken) in place of the saved one.
void set_saved_concepts_context(concepts *c, concepts_context *context);
// A copy of the saved context (through its file form), or a default
// context when there is none.
concepts_context *get_saved_concepts_context(const concepts *c);
// Forwarded to the pattern data.
int32_t set_tkzo_concepts(concepts *c, tokenizer_o *tokenizer);
int32_t set_htagger_concepts(concepts *c, htagger *tagger);

// ---------------------------------------------------------------- context

// Pattern-engine context for extraction: longest match off, pruning mode
// from the match type (0), non-overlapping off, tagging on, analysis and
// its display off, the newer matching path on.
concepts_context *init_concepts_context();
void rm_concepts_context(concepts_context *context, uint32_t owner);
int32_t write_concepts_context(FILE *stream, const concepts_context *context);
concepts_context *read_concepts_context(FILE *stream);
void set_default_priority_concepts_context(concepts_context *context, int32_t priority);
void set_priority_concepts_context(concepts_context *context, const char *name, int32_t priority);
void set_case_insensitive_concepts_context(concepts_context *context, int32_t flag);
void set_format_concepts_context(concepts_context *context, const char *format);
void set_match_type_concepts_context(concepts_context *context, int32_t type);
void set_sort_by_relevancy_concepts_context(concepts_context *context, int32_t flag);
void activate_all_concepts_context(concepts_context *context, int32_t flag);
int32_t set_encoding_concepts_context(concepts_context *context, const char *name);

// ---------------------------------------------------------------- engine, result

concepts_engine *init_concepts_engine();
void rm_concepts_engine(concepts_engine *engine, uint32_t owner);
concepts_result *init_concepts_result(const concepts *c);
void rm_concepts_result(concepts_result *result, uint32_t owner);

uint32_t nb_concepts_result(const concepts_result *result);
// The short name of match i's pattern; 1 (an empty name for a match
// without pattern).
int32_t get_type_concepts_result(d_string *out, uint32_t i, const concepts *c,
                                 const concepts_result *result);
// First and last word (inclusive); non-zero when both are known.
int32_t get_word_pos_concepts_result(uint32_t *first, uint32_t *last, uint32_t i,
                                     const concepts_result *result);
// First and last byte (inclusive); non-zero when both are known.
int32_t get_pos_concepts_result(int32_t *start, int32_t *end, uint32_t i,
                                const concepts_result *result);
// Non-zero when match i has a string, written into out.
int32_t get_string_concepts_result(d_string *out, uint32_t i, const concepts_result *result);

// ---------------------------------------------------------------- extraction

// Clears the result and fills it with the concepts of the text: the plain
// matching when the context's pattern-engine context has new_matching off;
// else the conditional matching over the engine's input (the text in the
// context's format) when the pattern data has a category object, or the
// newer entry without input. A null context uses the object's saved one.
// The number of concepts.
uint32_t extract_concepts(concepts_result *result, const char *text, concepts *c,
                          concepts_context *context, concepts_engine *engine);
// The same without the category object's conditions.
uint32_t extract_concepts_ignore_mcat(concepts_result *result, const char *text, concepts *c,
                                      concepts_context *context, concepts_engine *engine);

// Fills the concepts slots of the category rules' services and the rule
// engine's concepts member and matching services with this object's
// operations. Call once before reading rule files that hold concepts.
void register_concepts_services();
