// Fact results: the facts one extraction found, each with its predicate,
// the set member whose rules found it, its span in words and bytes, its
// text, and per argument whether it was found, its span and its text.
//
// Names come from the semantic predicate database of the member that found
// a fact. The forms ending in _db_lei_result take that database; the forms
// with the fact-extraction object look it up there and then do the same.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct d_strings;
struct d2_strings;
struct dl_tab;
struct dl2_tab;
struct dt_engine;
struct lei;
struct lei_context;
struct lei_engine;
struct ssem_db;
struct tei;

// The positions an argument set from a text (not from the graph) gets.
constexpr int32_t LEI_RESULT_NO_POSITION = 100000000;

struct lei_result {
  int32_t ref_count;
  int32_t owner_tag;
  uint32_t nb_facts;
  dl_tab *predicate;
  dl_tab *member;
  dl_tab *nb_args;
  dl_tab *first_word;
  dl_tab *last_word;
  dl_tab *first_byte;
  dl_tab *last_byte;
  d_strings *text;
  dl2_tab *arg_set;         // fact x argument
  dl2_tab *arg_first_word;
  dl2_tab *arg_last_word;
  dl2_tab *arg_first_byte;
  dl2_tab *arg_last_byte;
  d2_strings *arg_text;
  d_string *scratch;
};

lei_result *init_lei_result();
void rm_lei_result(lei_result *result, int32_t owner);
// No facts; the tables keep their room.
void clear_lei_result(lei_result *result);

// ---------------------------------------------------------------- writing
// Appends a fact of the predicate with the database's argument count for
// it, no argument set; bytes and text from the graph. The fact's number.
uint32_t add_fact_db_lei_result(lei_result *result, uint32_t predicate, uint32_t member,
                                uint32_t first_word, uint32_t last_word, const ssem_db *db,
                                const tei *graph);
// Sets argument a of fact f: with a text, that text and byte positions
// LEI_RESULT_NO_POSITION; without one, the graph's bytes over the words and
// their text. 1; 0 and nothing changed for no such fact or argument.
int32_t add_fact_arg_lei_result(lei_result *result, uint32_t f, uint32_t a, uint32_t first_word,
                                uint32_t last_word, const char *text, const lei *object, const tei *graph);
// Replaces the argument's text; 0 for no such fact or argument.
int32_t update_fact_arg_matching_string_lei_result(lei_result *result, uint32_t f, uint32_t a,
                                                   const char *text);
// With default texts in the context: every argument of fact f without a
// text takes the default text of its concept, words 0 and 0.
void fill_default_concepts_db_lei_result(lei_result *result, uint32_t f, const ssem_db *db,
                                         const lei_context *context);

// ---------------------------------------------------------------- reading
uint32_t get_nb_facts_lei_result(const lei_result *result);
int32_t get_fact_predicate_db_lei_result(d_string *out, uint32_t f, const lei_result *result,
                                         const ssem_db *db);
int32_t get_fact_pos_lei_result(int32_t *first_byte, int32_t *last_byte, int32_t *first_word,
                                int32_t *last_word, uint32_t f, const lei_result *result);
int32_t get_fact_matching_string_lei_result(d_string *out, uint32_t f, const lei_result *result);
// The fact's argument count; 100000000 for no such fact.
uint32_t get_fact_nb_args_lei_result(uint32_t f, const lei_result *result, const lei *object);
// 0 with both outputs untouched for no such fact or argument; else the
// argument's concept name and text, 1 when it is set, 0 (empty text) when not.
int32_t get_fact_arg_db_lei_result(d_string *out_concept, d_string *out_text, uint32_t f, uint32_t a,
                                   const lei_result *result, const ssem_db *db);
// The argument's words; outputs untouched for no such fact or argument.
void get_fact_arg_pos_lei_result(int32_t *first_word, int32_t *last_word, uint32_t f, uint32_t a,
                                 const lei_result *result);
int32_t get_fact_arg_char_pos_lei_result(int32_t *first_byte, int32_t *last_byte, uint32_t f,
                                         uint32_t a, const lei_result *result);
int32_t get_fact_t2_lei_result();
// The member whose rules found fact f; 100000000 for no such fact.
uint32_t get_fact_member_lei_result(uint32_t f, const lei_result *result);

// ---------------------------------------------------------------- rendering
// <FACT predicate="..."> with one <ARG argpos=".." concept="..">text</ARG>
// per argument, names and texts escaped for XML. 1; 0 with out emptied for
// no such fact.
int32_t get_fact_xml_db_lei_result(d_string *out, uint32_t f, const lei_result *result,
                                   const ssem_db *db);
// The listing of fact f as display_facts_lei_result writes it.
void display_fact_db_lei_result(FILE *stream, uint32_t f, const lei_result *result, const ssem_db *db);
// The template with each "$NAME" (characters -, 0-9, A-Z, _) replaced by
// the text of the fact's first argument of that concept; a name the
// predicate lacks is a warning and gives nothing. 1.
int32_t substitute_args_in_string_db_lei(d_string *out, const char *text, uint32_t f,
                                         const lei_result *result, const ssem_db *db, dt_engine *pool);

// ---------------------------------------------------------------- with the object
// The forms above with the database of the fact's member in the object.
uint32_t add_fact_lei_result(lei_result *result, uint32_t predicate, uint32_t member, uint32_t first_word,
                             uint32_t last_word, const lei *object, const tei *graph);
int32_t get_fact_predicate_lei_result(d_string *out, uint32_t f, const lei_result *result, const lei *object);
int32_t get_fact_arg_lei_result(d_string *out_concept, d_string *out_text, uint32_t f, uint32_t a,
                                const lei_result *result, const lei *object);
int32_t get_fact_xml_lei_result(d_string *out, uint32_t f, const lei_result *result, const lei *object,
                                lei_engine *engine);
void fill_default_concepts_lei_result(lei_result *result, uint32_t f, const lei *object,
                                      const lei_context *context, lei_engine *engine);
int32_t substitute_args_in_string_lei(d_string *out, const char *text, uint32_t f, const lei_result *result,
                                      const lei *object, dt_engine *pool);
// "INPUT: %s\n", "%d facts:\n", then every fact's listing.
void display_facts_lei_result(FILE *stream, const lei_result *result, const char *input, const lei *object);
void display_facts_lei_result_std(const lei_result *result, const char *input, const lei *object);
// "XML:\n%s\n" per fact.
void display_facts_xml_lei_result(FILE *stream, const lei_result *result, const void *ignored,
                                  const lei *object, lei_engine *engine);
