// Query spelling: a search request corrected by the query speller. Three
// correctors are tried in turn: the ranked speller the request's key or
// language selects, a special speller triggered by a word of the request,
// and the thread speller the multi-language speller chooses for the
// request's language or key. A request that holds a blocking byte, or
// looks like an address when the context asks so, is not corrected.
//
// Threads: one call works on one result, one context and one engine; the
// context is only read, so threads may share it.
#pragma once

#include <cstdint>

struct d_string;
struct query_speller;
struct query_speller_context;
struct query_speller_engine;
struct query_speller_result;
struct thread_speller;

// The number of corrected words; words whose first suggestion is the word
// itself are dropped.
int32_t spell_query_query_speller(query_speller_result *result, const char *query,
                                  const query_speller *qs, const query_speller_context *context,
                                  query_speller_engine *engine);
// Every word gets suggestions, correct ones too, and none is dropped.
int32_t suggest_correct_query_speller(query_speller_result *result, const char *query,
                                      const query_speller *qs,
                                      const query_speller_context *context,
                                      query_speller_engine *engine);
int32_t spell_query_query_speller_impl(query_speller_result *result, const char *query,
                                       const query_speller *qs,
                                       const query_speller_context *context,
                                       query_speller_engine *engine, int32_t suggest);
// 1 when the text is correct or blocked; 0 when a word is wrong or no
// speller applies.
int32_t is_correct_query_speller(const char *text, const query_speller *qs,
                                 const query_speller_context *context,
                                 query_speller_engine *engine);
// Appends the query with each corrected word replaced by its first
// suggestion (its letter case restored); the number of corrected words.
int32_t apply_top_suggestions_query_speller(d_string *out, const char *query,
                                            const query_speller *qs,
                                            const query_speller_context *context,
                                            query_speller_engine *engine, int32_t suggest);
// The weighted edit distance of a against b under the ranked speller the
// context selects for a; 0 without one.
float get_edit_distance_query_speller(const char *a, const char *b, const query_speller *qs,
                                      const query_speller_context *context,
                                      query_speller_engine *engine);
// The language guessed for the text among the context's active languages;
// 0 for a text without token or a context without active language.
int32_t get_best_lg_query_speller(const char *text, const query_speller *qs,
                                  const query_speller_context *context,
                                  query_speller_engine *engine);
// The text's corrections with one thread speller, added to the result
// (not cleared first); with force 0 words equal to their first suggestion
// are dropped. The number of corrected words.
int32_t qs_check_and_correct_all_words_in_context_thread_speller(thread_speller *ts,
                                                                 const char *text,
                                                                 query_speller_result *result,
                                                                 query_speller_engine *engine,
                                                                 int32_t force);
// 1 when the query is not to be corrected: one of its bytes blocks, or,
// with addresses blocked, its last letter-period-letter run follows a byte
// other than a period or a blank. An address never lifts a blocking byte.
int32_t is_blocked_query_speller(const char *query, const query_speller_context *context);
