// The Japanese segmentation dictionary `j_mdic`: a dictionary automaton over
// UCS-2 units whose word-final states name information strings, the EUC
// table carried with it, up to four string classifiers (weights, compound
// forms, filter and normalisation information) and an optional byte
// tokenizer for Latin runs. Its file (versions 1 to 3), walks, information
// texts and the half-width katakana normaliser live here.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct euc_table;
struct u_classifier;
struct tokenizer_o;
struct d_ustring;
struct dl_tab;

// The file type, also the plain tokenizer's kind code.
constexpr int32_t JMDIC_FILE_TYPE = 252342356;
constexpr int32_t JMDIC_VERSION = 3;
constexpr int32_t JMDIC_FSO_MARK = 543;
constexpr int32_t JMDIC_CLS_MARK = 298374;
constexpr int32_t JMDIC_TKZ_MARK = 8872393;
constexpr int32_t JMDIC_ABSENT = 100000000;

// Reserved token codes: never state types.
constexpr int32_t JMDIC_CODE_NONE = 0;
constexpr int32_t JMDIC_CODE_ASCII = 28347298;
constexpr int32_t JMDIC_CODE_UNKNOWN = 71283947;
constexpr int32_t JMDIC_CODE_KATAKANA = 38928758;
constexpr int32_t JMDIC_CODE_FW_ASCII = 18978987;
constexpr int32_t JMDIC_CODE_NUM = 89187589;
constexpr int32_t JMDIC_CODE_HIRAGANA = 68329084;

struct j_mdic {
  int32_t refcount;  // extra holders; 0 means one
  int32_t owner;
  FSOBJECT *dic_fso;  // type t >= 2 of a final state names infos[t - 2]
  euc_table *euc;
  uint32_t nb_infos;
  d_ustring **infos;
  u_classifier *weight_cls;
  u_classifier *compound_cls;
  u_classifier *filter_cls;
  u_classifier *norm_cls;
  tokenizer_o *ascii_tkzo;
  // Set once by init_j_mdic, never 0 and never reused within a run: caches of
  // looked-up weights tell a dictionary from a later one at the same address.
  uint32_t serial;
};

j_mdic *init_j_mdic();
// Holds the automaton and the table (each count raised) and copies of the
// first n strings; no classifier, no tokenizer.
j_mdic *build_j_mdic(FSOBJECT *fso, const uint16_t *const *infos, uint32_t n, euc_table *euc);
// Version 3: type code, version, EUC table, 543 and the automaton, the
// strings as int32 length + little-endian units, four classifier slots
// (298374 + classifier, or 100000000) and the tokenizer slot (8872393 +
// tokenizer, or 100000000).
void write_j_mdic(FILE *stream, const j_mdic *dic);
// Versions 1 to 3, the type code optional. Null after "Incorrect file type
// (%d)\n", "Unknown version (%d)\n", "This version %d J_MDIC does not contain
// a dictionary FSOBJECT\n" (a dictionary without automaton is of no use), or
// "Bad j_mdic in file." when a count, a length or a slot does not fit.
j_mdic *read_j_mdic(FILE *stream);
// Version-1 body without type code; null (silently) unless it starts with 1.
j_mdic *read_j_mdic_new(FILE *stream);
// The 8-byte file header of type 252342356, then the stream. "Unable to open
// %s." / "Incorrect file type in %s." (level 0) and null.
j_mdic *load_j_mdic(const char *path);
// Header (family, type 252342356) then the stream.
void save_j_mdic(const char *path, const j_mdic *dic);
// Drops a count above 0, else releases everything held and frees the record.
void rm_j_mdic(j_mdic *dic);

// The information text of a word of the given code: the fixed text of a
// reserved code, "UNKN" for 0, else the entries of its string, each led by
// the word less its last `cut` units.
void get_wddicinfo_j_state_ustring(d_ustring *out, const uint16_t *word, int32_t code, const j_mdic *dic);
// Whole-word analysis: number of entries (out filled), or 0 with out
// untouched when the word is not in the dictionary.
int32_t morpho_analyze_j_mdic(d_ustring *out, const uint16_t *word, const j_mdic *dic, void *unused);
// The token code of a word-final state type: the type when it names an
// information string, else 0 (a word without information).
int32_t word_code_j_mdic(const j_mdic *dic, int32_t type);
// Every dictionary prefix of the word: (length, code) pairs.
uint32_t prefixes_in_num_j_mdic_fso_fast(dl_tab *lengths, const uint16_t *word, const j_mdic *dic, dl_tab *codes);
uint32_t prefixes_in_num_j_mdic_fso(dl_tab *lengths, const uint16_t *word, const j_mdic *dic, dl_tab *codes);
// Length of the longest prefix (0: none); its code through `code` when found.
uint32_t j_longest_prefixes_ustring_fso(const uint16_t *word, const j_mdic *dic, int32_t *code);
// The full-width katakana of a half-width one (U+FF66 to U+FF9D); every
// other unit, the voiced marks included, unchanged.
uint16_t jp_char_normalize(uint16_t c);
// "[%d,%d]:" per state, "- %x -> %d," per transition, then "\n".
void display_dicjapanese_fso(FILE *stream, FSOBJECT *fso);
