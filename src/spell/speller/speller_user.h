// User dictionaries, the ignore list and localisation of a speller. The
// speller's searched automaton (`active_fso`) is rebuilt as the union of
// the core's automaton and the set's active dictionaries whenever the
// active set changes; the ignore list holds words accepted as they are;
// localisation translates a caller's bytes to the speller's and back.
#pragma once

#include <cstdint>
#include <cstdio>

struct speller;
struct user_dic;
struct ascii_dec;

// A word added to a dictionary of the speller, through the speller's own
// word engine (nothing is added while it is in use); `nb_words`.
uint32_t add_word_user_dic(user_dic *dic, char *word, speller *sp);
// A new dictionary of the words of a word-list stream.
user_dic *load_user_dic(FILE *stream, speller *sp);

uint32_t add_user_dic_speller(speller *sp, user_dic *dic);
uint32_t load_user_dic_speller(speller *sp, FILE *stream);
uint32_t new_user_dic_speller(speller *sp);
// 1, or 0 for a bad index; the lazy union.
uint32_t activate_user_dic_speller(speller *sp, uint32_t index);
// 1, or 0 for a bad index; the materialised union.
uint32_t hardwire_activate_user_dic_speller(speller *sp, uint32_t index);
// Marks the current dictionary active in the set only.
void activate_current_user_dic_speller(speller *sp);
uint32_t deactivate_user_dic_speller(speller *sp, uint32_t index, int32_t owner);
uint32_t rm_user_dic_speller(speller *sp, uint32_t index, int32_t owner);
uint32_t set_current_user_dic_speller(speller *sp, uint32_t index);
uint32_t current_user_dic_speller(const speller *sp);
uint32_t nb_user_dic_speller(const speller *sp);
// 1 or 0; -1 for a bad index.
int32_t is_user_dic_active_speller(uint32_t index, const speller *sp);
int32_t add_word_current_user_dic_speller(speller *sp, char *word);
uint32_t add_word_user_dic_speller(uint32_t index, speller *sp, char *word);
int32_t add_words_in_file_to_current_user_dic(speller *sp, FILE *stream);
int32_t add_words_in_file_to_user_dic(uint32_t index, speller *sp, FILE *stream);
void save_user_dic_words_in_file(FILE *stream, speller *sp);
uint32_t save_user_dic_in_file(FILE *stream, uint32_t index, speller *sp);
void ignore_word_speller(speller *sp, char *word);
// to_local from the caller's table to the speller's, from_local back.
void localize_speller(speller *sp, const ascii_dec *speller_chars, const ascii_dec *caller_chars);
