// MRPH_DIC: the table of morphological codes behind a word dictionary. A
// code is a small template automaton whose placeholder labels become, at
// application, canonical forms computed from the word (the word minus some
// trailing bytes plus a suffix) or the word itself; applying a code to a
// word gives an acyclic lattice (AT_LT44) of the word's analyses.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct AT_LT44;
struct bit_vector;
struct d_string;
struct dl_tab;

constexpr int32_t MRPH_DIC_TYPE = 1123;

// Zero-filled at creation; the tables are owned by the record.
struct MRPH_DIC {
  int32_t ref_count;
  int32_t owner_tag;
  ALPH_O *alph;         // labels of every code, separator, forms, words
  ALPH_O *weight_alph;  // INT alphabet for weighted lattices (versions 2, 3)
  uint32_t default_code;
  uint32_t pn_code;     // 100000000: none; 0 in versions 1 and 103
  uint32_t word_sep;    // label between two words of a sentence lattice
  uint32_t nb_codes;
  uint32_t *nb_states;  // [nb_codes]
  uint32_t size_state;
  uint32_t size_trans;
  int32_t *trans;          // [size_trans]: per state (label, arrival)... 100000001
  uint32_t *trans_offset;  // [nb_codes]
  uint32_t *state_offset;  // [nb_codes]
  int32_t *state_types;    // [size_state]; shown only
  uint32_t weight_flag;
  uint32_t *first_weight;     // [nb_first_weight]; read by code number
  bit_vector *weighted;       // bit per transition-table label slot
  int32_t *weights;           // [nb_weights]
  uint32_t nb_weights;
  uint8_t *nb_can;            // [nb_codes]
  uint32_t nb_can_total;
  uint32_t *first_can_str;    // [nb_codes]
  uint32_t *str_offset;       // [nb_can_total]
  char *strings;              // [str_len] NUL-terminated recipes
  uint32_t str_len;
  uint32_t *first_can_pos;    // [nb_codes]
  uint32_t *pos_offset;       // [nb_can_total]
  int32_t *pos_lists;         // [pos_len]
  uint32_t pos_len;
  uint32_t *word_pos_offset;  // [nb_codes]
  int32_t *word_pos;          // [word_pos_len]
  uint32_t word_pos_len;
  uint32_t nb_first_weight;   // entries of first_weight (T in versions 1, 2)
};

// Reads the stream form (version word first, then type 1123). A wrong type
// is reported ("Incorrect object type (%u)\n") and reading goes on; an
// unknown version gives "Unknown version (%u)\n" and null; a body that ends
// early or whose counts, offsets, recipes or position lists leave their
// tables gives "Bad MRPH_DIC in file.\n" and null. The alphabet gets one
// reference; the record none.
MRPH_DIC *read_mrph_dic(FILE *stream);
// Writes version 3 (N first-weight entries when weighted). 1.
int32_t write_mrph_dic(FILE *stream, MRPH_DIC *dic);
// Writes the version-103 layout (no proper-noun code, no weights) behind
// 103, 1123, which read_mrph_dic reads back. 1.
int32_t write_mrph_dic_200(FILE *stream, MRPH_DIC *dic);
// Below two references frees everything (alphabets released with the
// tag); otherwise the owner's tag drops one reference.
void rm_mrph_dic(MRPH_DIC *dic, int32_t tag);
// The counts, then every code (or only `code`; 100000000: all).
void display_mrph_dic(FILE *stream, MRPH_DIC *dic, uint32_t code);
// Relabels the separator and every transition label into `alph` when both
// alphabets are STRING ones and differ; otherwise nothing changes.
void unify_alph_mrph_dic(MRPH_DIC *dic, ALPH_O *alph);

// Applies a code (100000000: the default one) to a word. A given lattice
// is cleared and reused, else a new one is made; its alphabet becomes the
// dictionary's, to which the forms and the word are added. Null after a
// recipe that removes more bytes than the word has ("The number of letter
// to be removed (%d) is larger than the length of the word : %s") or an
// unknown code ("Unknown code (%u)\n"). The scratch string, when given,
// grows to the word plus the longest recipe.
AT_LT44 *mcode_at_lt44_mrph_dic(AT_LT44 *lattice, uint32_t code, const char *word, MRPH_DIC *dic,
                                d_string *scratch);
// The same, also filling `weights` with one entry per lattice transition
// in creation order (its weight or 0). A lattice whose alphabet is an
// extendable copy (hash_alph) keeps it, so the dictionary's alphabet is not
// touched.
AT_LT44 *mcode_at_lt44_and_weights_mrph_dic(AT_LT44 *lattice, dl_tab *weights, uint32_t code,
                                            const char *word, MRPH_DIC *dic, d_string *scratch);
