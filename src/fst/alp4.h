// The four-byte alphabet (ALPH_O kind 11112): labels that are sequences of
// words. A label text is cut at a separator ("/"), each word numbered by a
// string dictionary, and the sequence of word numbers numbered by a letter
// tree whose letters are word numbers. Labels are numbered from 0 in order
// of addition; the tree state a label's sequence reaches has type
// number + 1.
//
// The letter tree is written in the file form of the AT_L44 acceptor
// (type 649345, without alphabet), so that its block reads as one.
#pragma once

#include <cstdint>
#include <cstdio>

struct alp_dic_d143;
struct dl_tab;
struct d_string;
struct ALPH_O;
struct alp4_tree;  // the letter tree, private to alp4.cpp

struct alp4 {
  int32_t ref_count;
  int32_t owner_tag;
  alp_dic_d143 *words;  // one reference held
  uint8_t separator;
  uint32_t next;   // one more than the highest label number
  uint32_t base;   // 0; any other value makes the text operations refuse
  uint32_t count;  // labels
  alp4_tree *tree;
  dl_tab *values;     // per label, or null
  dl_tab *offsets;    // per label, where its sequence starts in `sequences`
  uint32_t used;      // cells in use in `sequences`
  dl_tab *sequences;  // each label's word numbers, ended by 100000001
  dl_tab *scratch;    // working sequence
  d_string *text;     // working text
};

constexpr int32_t ALP4_VALUES_MARK = 923434;

// A new alphabet: the word dictionary given (one reference added) or a new
// one of capacity 100; a values table when the flag is not 0. Null when
// memory could not be had.
alp4 *init_alp4(uint32_t capacity, alp_dic_d143 *words, int32_t with_values);
// For the owner tag: above one reference drops one, else frees everything.
void rm_alp4(alp4 *alph, int32_t tag);
// Frees everything whatever the counts.
void free_alp4(alp4 *alph);

// The label number of the text, adding the words and the label when absent;
// 100000000 when a word cannot be added (a locked word dictionary).
uint32_t in_add_alp4(int32_t *value, const char *text, alp4 *alph);
// The same for a word-number sequence ended by 100000001.
uint32_t in_add_num_alp4(int32_t *value, const uint32_t *sequence, alp4 *alph);
// The label number of the text or 100000000; nothing is added, not even an
// unknown word (the word dictionary may be shared and locked).
uint32_t in_alp4(int32_t *value, const char *text, alp4 *alph);
uint32_t in_num_alp4(int32_t *value, const uint32_t *sequence, alp4 *alph);
// The label's text (its words joined by the separator): the number, or
// 100000000 (the string empty) beyond the labels or when the base is not 0
// ("The alphabet's base is not 0: its labels have no text.", level 0).
uint32_t get_dstr_alp4(d_string *out, int32_t *value, uint32_t number, alp4 *alph);
// The label's word numbers with their terminator copied into the table;
// the number, or 100000000 (table unchanged).
uint32_t get_dl_num_alp4(dl_tab *out, int32_t *value, uint32_t number, alp4 *alph);

// Block: header (106, 11112), the word dictionary's block, the separator
// byte, next, base, count, 0, the tree, the values (923434 and the table, or
// 0), the offsets, the sequences, used.
int32_t write_alp4(FILE *stream, alp4 *alph);
// Null, after the message, for a wrong header ("The file is of incorrect
// type.") or a block that does not hold together ("Bad ALP4 in file.").
alp4 *read_alp4(FILE *stream);
void lst_alp4(FILE *stream, alp4 *alph);
void set_word_sep_alp4(alp4 *alph, int32_t c);
// Tree size, for checks: states and transitions.
uint32_t nb_states_alp4(const alp4 *alph);
uint32_t nb_transitions_alp4(const alp4 *alph);

// The ALPH_O adapter (no reference added), and the record with no inner
// object.
ALPH_O *alp4_to_alph_o(alp4 *alph);
ALPH_O *init_alph_o_alp4();
