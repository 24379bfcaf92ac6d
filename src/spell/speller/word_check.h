// Word checking: whether one word is correct. The lookups tried are the
// complete-word dictionary, an exact walk of the dictionary automaton,
// roman numbers, the ignore list, the user dictionaries and case and
// accent variants of the word, stopping at the first success.
//
// A word is a non-empty NUL-terminated byte string in the speller's
// character set; the checks overwrite its first byte for a while and
// restore it, so it must be writable. Every walk is bounded by the
// context's `maxstates`: it stops once `maxstates` - 1 states were pushed.
#pragma once

#include <cstdint>

struct speller;
struct speller_word_engine;
struct thread_speller;
struct thread_speller_engine;
struct accentuated_char;
struct d_string;

// With the speller's own word engine (refused while in use: not correct).
int32_t is_word_correct_speller(char *word, speller *sp);
// With the engine's scratch; without an engine a temporary one serves.
int32_t is_word_correct_thread_speller(char *word, thread_speller *ts,
                                       thread_speller_engine *engine);
// 1 at once when the flag is 0 and the word holds an ASCII digit.
int32_t is_word_correct_thread_speller_cond(char *word, thread_speller *ts,
                                            thread_speller_engine *engine, int32_t flag);

// The exact lookup.
int32_t is_word_correct_as_is_speller(const char *word, speller *sp);
int32_t internal_is_word_correct_as_is_speller(const char *word, speller *sp,
                                               speller_word_engine *we);
// The accent-variant lookup (needs an alphabet): the word in upper or
// lower case with any accents, or capitalised; `first_only` varies the
// first letter only.
int32_t is_word_correct_modulo_acc_char(const char *word, speller *sp, int32_t first_only);
int32_t internal_is_word_correct_modulo_acc_char(const char *word, speller *sp,
                                                 int32_t first_only, speller_word_engine *we);
// The active user dictionaries; without a word engine the speller's own.
int32_t isin_global_user_dic_speller(const char *word, speller *sp);
int32_t internal_isin_global_user_dic_speller(const char *word, speller *sp,
                                              speller_word_engine *we);

int32_t has_num(const char *text);
int32_t is_upper(unsigned char c, const accentuated_char *alphabet);
// 1 for the empty string.
int32_t all_upper(const char *text, const accentuated_char *alphabet);
int32_t all_lower(const char *text, const accentuated_char *alphabet);
// Every byte replaced by the first byte of its lowercase string.
void tolower_all_brute(d_string *out, const char *text, const accentuated_char *alphabet);
// The same, the first byte kept.
void tolower_after_first(d_string *out, const char *text, const accentuated_char *alphabet);
