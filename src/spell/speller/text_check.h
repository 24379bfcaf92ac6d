// Text checking and correction in context: a text cut into words is either
// checked whole or its misspelled words are found and corrected, each
// correction recorded with its word span, its byte span and its
// suggestions. Words shorter than the minimum length pass unless the
// predefined corrections name them; words with digits pass unless the
// engine's `spell_digit_words` is set.
//
// Filling convention (shared by every path that fills these tables): the
// word span of correction k is [first word, last word + 1); the byte span
// is the first word's start and the last word's end (inclusive); the
// costs are those of the correction's own suggestions; every list of
// suggestion offsets is ended by 100000001.
#pragma once

#include <cstdint>

struct d_string;
struct dl_tab;
struct df2_tab;
struct sent_info;
struct tokenizer_o;
struct speller;
struct thread_speller;
struct thread_speller_engine;
struct p_engine;
struct query_speller_result;
struct query_speller_context;
struct query_speller_engine;

// 1 when every word is correct. Without a tokenizer the speller's own.
int32_t is_phrase_correct_thread_speller(char *text, thread_speller *ts, sent_info *si,
                                         tokenizer_o *tk, uint32_t min_length,
                                         int32_t spell_digit_words);
// The number of corrections; the tables are filled from their start. The
// text must be writable (the byte after a word is set to NUL and restored).
uint32_t check_and_correct_all_words_in_context_thread_speller(
    dl_tab *spans, dl_tab *offsets, dl_tab *counts, dl_tab *first_slots,
    dl_tab *suggestion_offsets, d_string *suggestions, df2_tab *costs, sent_info *si,
    char *text, thread_speller *ts, int32_t ignored, uint32_t min_length, int32_t context_spans,
    int32_t force, p_engine *pool, thread_speller_engine *engine, query_speller_result *result);
// The suggestions for text[start .. end]; the context may give a phrase
// span (first and last word, 100000000 when none).
uint32_t correct_word_in_context_thread_speller(d_string *text_out, dl_tab *offsets,
                                                df2_tab *costs, char separator, char *text,
                                                int32_t start, int32_t end, int32_t *first_word,
                                                int32_t *last_word, d_string *context,
                                                thread_speller *ts,
                                                thread_speller_engine *engine, p_engine *pool);
// Keeps only the first suggestion that forms a known phrase with the
// neighbouring words (moved first, count 1); with `context_required` none
// when no suggestion does. 1.
int32_t check_context_speller(d_string *suggestions, dl_tab *offsets, const char *text,
                              int32_t start, int32_t end, uint32_t *count, int32_t *first_word,
                              int32_t *last_word, d_string *context, speller *sp,
                              p_engine *pool, thread_speller_engine *engine);
// Clears the result, checks and corrects the text into its tables and
// keeps the text when something was corrected; the number of corrections.
uint32_t spell_buff_thread_speller(query_speller_result *result, const char *text,
                                   thread_speller *ts, query_speller_context *settings,
                                   query_speller_engine *engine);
