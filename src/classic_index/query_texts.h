// Texts carried by a query's answer: each entry's information string and
// a concordance, lines of the document's text centred on the query words'
// occurrences, each occurrence marked "@#" before and "#@" after.
#pragma once

#include <cstdint>

struct d_string;
struct dd_string;
struct dl_tab;
struct internal_bool_query;
struct kx_index;
struct query_context;
struct query_engine;
struct query_result;

// Entries below the main document count read the main table, the others
// other's (lowered by the main count; empty without other). Answers the
// entries, or the main document count for a result without entries.
int32_t extract_info_kx_index(query_result *result, const kx_index *index, const kx_index *other,
                              void *x, const query_context *context, query_engine *engine);
// The query words are the letter runs of the boolean query's text,
// lower-cased; each entry's concordance text comes from the ".conc" store.
int32_t extract_concordance_kx_index(query_result *result, const internal_bool_query *query,
                                     const kx_index *index, const kx_index *other, void *x,
                                     const query_context *context, query_engine *engine);
// The concordance of one text: at most `lines` lines of about `width`
// characters, "..." window "...\n" each.
void extract_concordance(d_string *out, const dd_string *words, uint32_t nb_words,
                         const char *text, uint32_t width, uint32_t lines);
// (start, end) pairs of every word's matches, word after word, at most
// limit; end is one past the match's last character.
uint32_t get_matching_pos(dl_tab *out, const dd_string *words, uint32_t nb_words, const char *text,
                          uint32_t limit);
int compare_pos(const void *a, const void *b);
