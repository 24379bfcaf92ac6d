// User dictionaries (`user_dic`) and user dictionary sets (`user_dic_set`).
//
// A user dictionary holds words added at run time, or shipped as an extra
// automaton: each word is a path of an editable two-band automaton, band 0
// its bytes, band 1 their phonetic codes by the core's character mapping,
// so that user words take part in phonetic matching like dictionary words.
// A set keeps a speller's dictionaries, which are active, a current one and
// `active_union`, which recognises exactly the words of the active ones:
// the single active dictionary's own automaton, or a union rebuilt at each
// activation and deactivation and extended in place when a word is added.
//
// User dictionary block: int32 43949283, then the automaton as its layout
// writes it.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct FSOBJECT;
struct gene_map_fso;
struct slp;
struct speller_engine;
struct speller_word_engine;

constexpr int32_t USER_DIC_TYPE = 43949283;

struct user_dic {
  uint32_t ref_count;
  int32_t owner_tag;  // -1 inside a mapped image
  int32_t active;
  int32_t from_binary;  // 1: from a block or a given automaton
  d_string *name;       // kept empty
  uint32_t nb_words;    // words added through add_word_user_dic
  FSOBJECT *fso;        // (byte, code) paths from state 0; held
};

struct user_dic_set {
  uint32_t ref_count;
  int32_t owner_tag;
  uint32_t current;  // 100000000 for none
  uint32_t nb_dics;  // slots used; a removal leaves its slot empty
  user_dic **dics;
  uint32_t capacity;
  uint32_t nb_active;
  d_string *active_flags;  // one byte per index: 1 active
  FSOBJECT *active_union;  // null when no dictionary is active
  slp *pairs;              // working set of the unions, made at first use
  user_dic_set *image_set; // memory only: the relocated set an own copy was made from
};

// What adding a word needs of the speller that owns the dictionary.
struct user_dic_speller_parts {
  // The speller's own word engine, taken for this word; null when it is in
  // use, and then nothing is added.
  speller_word_engine *word_engine;
  const gene_map_fso *map;  // the core's character mapping
  speller_engine *engine;   // its cursor and path area serve every addition
  user_dic_set *set;        // the speller's set
  const unsigned char *to_local;    // 256 bytes or null
  const unsigned char *from_local;  // 256 bytes or null
};

// ---------------------------------------------------------------- user_dic

user_dic *init_user_dic();
user_dic *create_empty_user_dic();
// Around the automaton (held); `from_binary` 1.
user_dic *init_user_dic_with_fso(FSOBJECT *automaton);
// Adds the word (translated to the speller's bytes and back when the
// tables are given) as a path with its codes, to the dictionary and, when
// the dictionary is active and the set's union is another automaton, to
// the union too. `nb_words` after the call.
uint32_t add_word_parts_user_dic(user_dic *dic, char *word, const user_dic_speller_parts *parts);
// A new dictionary of the non-empty lines of a word list, read through the
// speller engine's line buffer.
user_dic *load_parts_user_dic(FILE *stream, const user_dic_speller_parts *parts);
// The band-0 bytes of every path, one a line; nothing when `nb_words` is 0.
void save_word_list_user_dic(FILE *stream, const user_dic *dic);
void write_user_dic(FILE *stream, const user_dic *dic);
// Null after "Bad user dictionary in file." for a block cut short or whose
// automaton is not of two bands (or after the automaton reader's message).
user_dic *read_user_dic(FILE *stream);
void rm_user_dic(user_dic *dic, int32_t owner);
void free_user_dic(user_dic *dic);
int32_t assert_struct_user_dic(const user_dic *dic);

// ---------------------------------------------------------------- user_dic_set

user_dic_set *init_user_dic_set();
// A set of the process's own, on the heap, listing the same dictionaries
// in the same slots (not held: those of an image are never released),
// with the same flags, current index and union (held): what a relocated
// set becomes before its first change, the relocated one left as it lies
// (and named in image_set, for the mapping's release). Null when memory
// runs out; an empty set for none.
user_dic_set *own_copy_user_dic_set(const user_dic_set *set);
// The changes below refuse a set that lies in a memory image (owner tag
// -1) with "A user dictionary set in a memory image cannot be changed."
// and change nothing; adding words to a dictionary of an image is refused
// with "A user dictionary in a memory image cannot take words.".
// Appended inactive; held when the dictionary's owner tag is 0. Its index.
uint32_t add_dic_user_dic_set(user_dic_set *set, user_dic *dic);
// 0 for a bad index or an active dictionary; else non-zero once active.
int32_t activate_udic_user_dic_set(user_dic_set *set, uint32_t index);
// 0 for a bad index; 1 otherwise (also when already inactive).
int32_t deactivate_user_dic_user_dic_set(user_dic_set *set, uint32_t index, int32_t owner);
// Deactivates and releases the dictionary; the slot stays, empty. 0.
int32_t rm_user_dic_user_dic_set(user_dic_set *set, uint32_t index, int32_t owner);
void free_user_dic_set(user_dic_set *set);
void rm_user_dic_set(user_dic_set *set, int32_t owner);
int32_t assert_struct_user_dic_set(const user_dic_set *set);
uint64_t display_memory_user_dic_set(FILE *stream, const user_dic_set *set);

// The dictionaries of a speller block: one count, then exactly that many
// blocks (every dictionary of the set, in index order).
void write_user_dics_user_dic_set(FILE *stream, const user_dic_set *set);
// Reads the count and the blocks and adds each dictionary to the set,
// inactive; the number added, or -1 after a message (the count larger than
// the file could hold, or a block that does not read), with the set as it
// was.
int32_t read_user_dics_user_dic_set(FILE *stream, user_dic_set *set);
