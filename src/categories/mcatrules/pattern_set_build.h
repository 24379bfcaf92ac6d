// Pattern sets for the wildcard, question-mark and literal terms of a field.
// A pattern's number is its key's action set, held in the reverse
// automaton's final value as that number + 1.
#pragma once

#include <cstdint>

struct AT_L13;
struct FSOBJECT;
struct case_semantic;
struct dl_tab;
struct fpat;
struct local_action_sets;
struct tokenizer_o;

// The bytes '?' stands for: 0-9, A-Z, a-z and 0xC0 to 0xFC.
bool is_question_word_byte(unsigned char c);

// A wildcard set (question flag off) or a question-mark set (on) of a class
// work file; null when nothing could be built.
fpat *build_fpat_mcat_matcher(const char *class_file, tokenizer_o *tk, case_semantic *cs,
                              uint32_t *count, dl_tab *starts, uint32_t *pool_size, dl_tab *pool,
                              int32_t question, const char *wildcard);
// The question-mark set of a sorted key file.
fpat *build_fpat_action_sets_mcat_matcher(uint32_t *count, dl_tab *starts, uint32_t *pool_size,
                                          dl_tab *pool, const char *sorted_keys);
// Replaces every transition on the byte 31 by one per byte whose flag is set.
void expand_quest_aut_mcat_matcher(AT_L13 *aut, const unsigned char *flags);
// Subset construction; with merge, a final state's value is the union of
// its members' sets found or added in the store (index + base + 1).
AT_L13 *det_aut_mcat_matcher(AT_L13 *aut, local_action_sets *store, int32_t merge);
fpat *build_literal_fpat_mcat_matcher(const char *class_file, uint32_t *count, dl_tab *starts,
                                      uint32_t *pool_size, dl_tab *pool);
int32_t normalizes_entries_literal_fpat(const char *out_path, const char *in_path);
// Blank loops on the non-final targets of transitions on a blank.
void space_normalize_fso_mcat_matcher(FSOBJECT *aut);
