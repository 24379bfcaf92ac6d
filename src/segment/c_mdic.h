// The Chinese segmentation dictionary `c_mdic`: a dictionary automaton over
// UCS-2 units whose word-final states carry token codes, the information
// strings those codes name, optional string classifiers (frequencies,
// compound forms, normalised forms), an optional fast frequency automaton
// and an optional byte tokenizer for Latin runs. Its walks, its greedy
// segmenter and the Chinese sentence and paragraph splitters live here too.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct u_classifier;
struct tokenizer_o;
struct d_string;
struct d_ustring;
struct dl_tab;

// Reserved token codes: never dictionary state types.
constexpr int32_t CMDIC_CODE_NONE = 0;
constexpr int32_t CMDIC_CODE_ASCII = 28347298;    // run of units below U+0100
constexpr int32_t CMDIC_CODE_FW_ASCII = 18978987; // full-width Latin run
constexpr int32_t CMDIC_CODE_KATAKANA = 38928758;
constexpr int32_t CMDIC_CODE_UNKNOWN = 71283947;  // unknown unit or run
constexpr int32_t CMDIC_CODE_NUM = 89187589;
// The stand-alone file type, also the plain tokenizer's kind code.
constexpr int32_t CMDIC_FILE_TYPE = 32120324;
constexpr int32_t CMDIC_CLS_MARK = 298374;
constexpr int32_t CMDIC_TKZ_MARK = 8872393;

struct c_mdic {
  int32_t refcount;
  int32_t owner;
  FSOBJECT *dic_fso;         // letters are UCS-2 units; type t >= 2 names infos[t - 2]
  int32_t nb_infos;
  d_ustring **infos;
  u_classifier *freq_cls;    // a number per word
  FSOBJECT *speed_fso;       // type of a word's final state: frequency + 1
  u_classifier *compound_cls;
  u_classifier *filter_cls;
  u_classifier *norm_cls;
  tokenizer_o *ascii_tkzo;   // cuts Latin runs (shortest-path tokenizer)
};

c_mdic *init_c_mdic();
// Holds the automaton (its count raised) and copies of the first n strings.
c_mdic *build_c_mdic(FSOBJECT *dic, const uint16_t *const *infos, int32_t n);
// Each stores the object in its slot with its count raised, releasing the
// object the slot held before.
void add_freq_info_c_mdic(c_mdic *dic, u_classifier *cls);
void add_comp_info_c_mdic(c_mdic *dic, u_classifier *cls);
void add_norm_info_c_mdic(c_mdic *dic, u_classifier *cls);
void add_engl_info_c_mdic(c_mdic *dic, tokenizer_o *tkzo);

// Stream: the automaton, int32 count, the strings as big-endian UCS-2 lines
// ended by 00 0A, three classifier slots (298374 + classifier, or
// 100000000), the tokenizer slot (8872393 + tokenizer, or 100000000).
void write_c_mdic(FILE *stream, const c_mdic *dic);
// The record with count 0, or null after "Bad c_mdic in file." (level 0)
// when a count, a line or a slot does not fit the bytes that follow.
c_mdic *read_c_mdic(FILE *stream);
// int32 32120324, then the stream. "Unable to open %s." / "Incorrect file
// type in %s." (level 0) and null.
c_mdic *load_c_mdic(const char *path);
// Only for the owner; drops a count above 1, else frees the record and
// releases what it holds.
void rm_c_mdic(c_mdic *dic, int32_t owner);
// "[%d,%d]:" per state, "- %x -> %d," per transition, then "\n".
void display_dicchinese_fso(FILE *stream, FSOBJECT *fso);

// The token code of a word-final state type: the type itself when it names
// an information string, else 0 (a word without information).
int32_t word_code_c_mdic(const c_mdic *dic, int32_t type);

// Dictionary walks from state 0 over the text's first units.
uint32_t prefixes_in_num_fso(dl_tab *lengths, const uint16_t *text, const c_mdic *dic, dl_tab *codes);
uint32_t prefixes_in_num_fso_fast(dl_tab *lengths, const uint16_t *text, const c_mdic *dic,
                                  dl_tab *codes);
// Length of the longest word that is a prefix of the text (0: none); its
// code through out when one is found.
uint32_t c_longest_prefixes_ustring_fso(const uint16_t *text, const c_mdic *dic, int32_t *code);
void get_token_info_c_mdic(d_ustring *out, const uint16_t *text, const c_mdic *dic);
void get_token_info_by_type_c_mdic(d_ustring *out, int32_t code, const c_mdic *dic);
// The information text of a token code: the fixed text of a reserved code,
// else the entries of its string joined by blanks, numbers dropped.
void get_wddicinfo_c_state_ustring(d_ustring *out, const uint16_t *word, int32_t code,
                                   const c_mdic *dic);
// Whole-text lookup: type of the state reached minus 1 (0 when that type is
// 0), or 0 when a unit has no transition.
int32_t lookup_fso_entry(const uint16_t *text, FSOBJECT *fso);
// Greedy cut into (length, value) pairs: runs below U+4E00 whole (value 0),
// else the longest word (its state type) or one unit (0).
uint32_t c_segment_ustring(dl_tab *out, const uint16_t *text, const c_mdic *dic);

// Sentences and paragraphs of Chinese text.
uint32_t first_sentense_chinese(d_ustring *out, const uint16_t *text);
uint32_t next_sentense_chinese(d_ustring *out, const uint16_t *text);
uint64_t first_sentense_chinese_utf8(d_string *out, const char *text);
uint64_t next_sentense_chinese_utf8(d_string *out, const char *text);
uint64_t first_paragraph_chinese_utf8(d_string *out, const char *text);
uint64_t next_paragraph_chinese_utf8(d_string *out, const char *text);

// Step of a dictionary walk: the state reached from `state` on the unit,
// or 100000000.
uint32_t step_c_mdic_fso(FSOBJECT *fso, void *cursor, uint32_t state, uint32_t unit);
