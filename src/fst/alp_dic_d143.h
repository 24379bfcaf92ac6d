// The string dictionary behind STRING alphabets (kind 9977): byte strings
// numbered in order of addition. An optional static part (a numbering
// automaton, or a static transducer read from a file) holds a fixed list
// with the numbers 1 to base - 1; the dynamic part keeps the strings added
// at run time in a byte letter tree, their texts one after another in one
// buffer (each ended by a NUL byte).
//
// Numbers: 0 is the empty string (entry 0 of the dynamic part, added at
// creation); dynamic number n is entry n - base, except that the empty
// entry keeps number 0 whatever the base. The tree state an entry's text
// reaches has type number + 1.
//
// The layouts the dictionary uses are reached through alp_dic_layouts.h.
#pragma once

#include <cstdint>
#include <cstdio>

struct AT_L13;
struct TR_D143;
struct FSOBJECT;
struct dl_tab;
struct d_string;
struct dt_engine;
struct static_hash_string;
struct ALPH_O;
struct static_walk;
struct alp_dic_index;

struct alp_dic_d143 {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t locked;            // 1: additions refused
  int32_t static_not_owned;  // 1 in an extendable copy
  int32_t point_kind;        // restore point: 0 none, 1, 2 or 3
  int32_t star;              // not 0: getStar answers the alphabet itself
  uint32_t epsilon;          // number of the empty string: 0
  int32_t epsilon_letter;    // concatenating it leaves a number unchanged; '0'
  uint32_t next;             // one more than the highest number in use
  uint32_t base;             // first number of the dynamic part
  TR_D143 *static_tr;        // or null
  FSOBJECT *static_fso;      // numbering automaton, or null
  dl_tab *scratch;           // outputs of a transduction
  uint32_t count;            // dynamic entries
  AT_L13 *tree;
  dl_tab *values;   // per entry, the value given when it was added
  dl_tab *offsets;  // per entry, where its text starts in `texts`
  d_string *texts;
  d_string *work1, *work2;  // working copies of the operations on numbers
  static_walk *walk;        // the layout's fast walk of the static object, or null
  alp_dic_index *index;     // hash index of the dynamic texts, made on demand, or null
};

// Value stored by additions that give none.
constexpr int32_t ALP_DIC_DEFAULT_VALUE = 5;
// The engine key of a look-up's cursor.
constexpr int32_t ALP_DIC_ENGINE_KEY = 12438;

// A new dictionary sized for 10 x n (tree, tables, text buffer) holding the
// empty string (number 0, value 5). Null when memory could not be had.
alp_dic_d143 *init_alp_dic_d143(uint32_t n);
// A dictionary whose static part is the two-band numbering object (letters
// on band 0, ranks on band 1): W words numbered 1 to W, base W + 1. The
// object gets one reference when its owner tag is 0.
alp_dic_d143 *fso_to_alp_dic_d143(FSOBJECT *fso);
// For the owner tag: below two references frees everything (the static
// part unless not owned), else drops one. Other tags: nothing.
void rm_alp_dic_d143(alp_dic_d143 *dic, int32_t tag);
// Frees whatever the counts, after the warning "Call rm_alp_dic_d143()
// instead.\n".
void free_alp_dic_d143(alp_dic_d143 *dic);

// The number of the text, adding it with the value (5 when none) when
// absent; a present text gives its stored value to *value. A locked
// dictionary refuses an addition: "Alphabet is locked, modification not
// authorized\n" (level 0) and 100000000.
uint32_t in_add_alp_dic_d143(int32_t *value, const char *text, alp_dic_d143 *dic);
// The number of the text or 100000000; never adds. The engine, when given,
// keeps the cursor over the static object between calls.
uint32_t in_alp_dic_d143(int32_t *value, const char *text, alp_dic_d143 *dic, dt_engine *engine);
// The text of a number: 0 for the empty string, 1 for a dynamic entry (the
// value out receiving its value), 100000000 for a number at or beyond the
// next number or one of a static part that cannot spell it (nothing
// written). A static number answers 1 with value 5.
uint32_t get_dstr_alp_dic_d143(d_string *out, int32_t *value, uint32_t number, alp_dic_d143 *dic);
// The same into a buffer of `size` bytes (at most size - 1 bytes and a NUL).
uint32_t get_str_alp_dic_d143(char *buffer, uint32_t size, int32_t *value, uint32_t number,
                              alp_dic_d143 *dic);

// Operations on numbers (the texts they make are added when absent).
uint32_t concat_str_let_alp_dic_d143(alp_dic_d143 *dic, uint32_t number, uint32_t letter);
uint32_t lcp_alp_dic_d143(alp_dic_d143 *dic, uint32_t a, uint32_t b);
uint32_t inv_a_b_alp_dic_d143(alp_dic_d143 *dic, uint32_t a, uint32_t b);

// Restore point: taken once; going back empties the tree of a dictionary
// that held nothing, or only the empty string, when the point was taken.
void set_point_alp_dic_d143(alp_dic_d143 *dic);
int32_t reset_alp_dic_d143(alp_dic_d143 *dic);
void lock_alp_dic_d143(alp_dic_d143 *dic);
void unlock_alp_dic_d143(alp_dic_d143 *dic);

// A growable copy sharing the static part; null, after "Operation not
// possible\n" (level 0), when the dictionary has dynamic entries beyond
// the empty string's.
alp_dic_d143 *create_extendable_copy_alp_dic_143(alp_dic_d143 *dic);

// File block: header (106, 9977), version 1, the dictionary's cookie, the
// fields, the static parts, the tree, the tables and the texts.
int32_t write_alp_dic_d143(FILE *stream, alp_dic_d143 *dic);
// Null, after the message, for a block that does not hold together (counts
// beyond their tables, texts beyond the buffer, a short stream) or a wrong
// header.
alp_dic_d143 *read_alp_dic_d143(FILE *stream);
alp_dic_d143 *fsz_read_alp_dic_d143(FILE *stream);

void display_alp_dic_d143(FILE *stream, alp_dic_d143 *dic, int32_t mode);
void display_alp_dic_d143_std(alp_dic_d143 *dic, int32_t mode);
void lst_alp_dic_d143(FILE *stream, alp_dic_d143 *dic);
void lst_alp_dic_d143_std(alp_dic_d143 *dic);
int32_t assert_struct_alp_dic_d143(alp_dic_d143 *dic);
uint64_t mem_alp_dic_d143(alp_dic_d143 *dic);
// Every number 0 to next - 1 with its text, frozen.
static_hash_string *alp_dic_d143_to_static_hash_string(alp_dic_d143 *dic);

// A new dictionary holding every text of this one in its static part
// (number = rank + 1 in byte order, the empty text first), or null when the
// static part is already compressed and nothing was added since.
alp_dic_d143 *compress_alp_dic_d143(alp_dic_d143 *dic);
ALPH_O *compressO_alp_dic_d143(ALPH_O *alph);

// The ALPH_O adapter (kind 9977); the dictionary gets one reference when
// its owner tag is 0.
ALPH_O *alp_dic_d143_to_alph_o(alp_dic_d143 *dic);
