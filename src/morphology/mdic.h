// The morphological dictionary `mdic`: a deterministic word automaton whose
// final-state type is a code number, and a code table (`morpho_dic`) that
// turns that number into the word's analyses, each a root, ":" and an
// information text. Files (type code 90532, versions 2 to 11), lookups, and
// the builders that prepare a dictionary from text sources.
//
// Analyses are rebuilt from the word: an item of a code says how many
// letters to remove at the end (and, with prefixes, at the front), what to
// add, and where accents go back, so that words sharing an inflection
// pattern share one code.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct classifier;
struct AT_DIR_13;
struct AT_L13;
struct d_string;
struct mdic_o;  // the kind-dispatching dictionary a record may wrap

constexpr int32_t MDIC_TYPE = 90532;
constexpr int32_t MORPHO_DIC_TYPE = 1114343;
constexpr int32_t MDIC_MARK_CLASSIFIER = 20398493;
constexpr int32_t MDIC_MARK_AT_DIR_13 = 486949;
constexpr int32_t MDIC_MARK_FSO = 543;

// The code table. Offsets index the texts and count arrays; every code's
// text, prefix text and accent text ends with a 0 byte.
struct morpho_dic {
  int32_t refcount;
  int32_t owner;
  uint32_t nb_codes;
  int32_t *code_offsets;
  int32_t code_text_size;
  char *code_text;
  int32_t *item_offsets;
  int32_t nb_items;
  unsigned char *suffix_counts;
  int32_t has_prefixes;
  int32_t *prefix_offsets;
  int32_t prefix_text_size;
  char *prefix_text;
  int32_t *prefix_count_offsets;
  int32_t nb_prefix_counts;
  unsigned char *prefix_counts;
  int32_t has_accents;
  int32_t *accent_offsets;
  int32_t accent_text_size;
  char *accent_text;
  char separator;
};

struct mdic {
  int32_t mdic_o_mode;  // 0 plain; nonzero: every lookup goes to `mdic_o`
  struct mdic_o *mdic_o;
  int32_t refcount;
  int32_t owner;
  int32_t reserved;     // carried from file to file
  int32_t germanic;     // compounds are decomposed
  FSOBJECT *fso;
  struct morpho_dic *morpho_dic;
  unsigned char *tolower_tab;  // 256 bytes, owned
  classifier *extra_split_cls;
  classifier *split_cls;
  AT_DIR_13 *split_tab;
  classifier *extra_prefix_cls;
  classifier *prefix_cls;
  classifier *spelling_cls;
  int32_t prefix_mode;
  int32_t accent_mode;
  unsigned char *remove_accent_tab;  // 256 bytes or null, owned
  int32_t latin1;
  int32_t has_bang_branch;
  int32_t bang_state;
  FSOBJECT *normalizer_fso;
};

struct mdic_context {
  int32_t owner;
  int32_t refcount;
  int32_t expand_gcompounds;
};

// ---------------------------------------------------------------------------
// Record and files

// A plain record with no automaton and no code table; its lower-casing
// table maps "A" to "Z" onto "a" to "z" and leaves every other byte.
mdic *init_mdic();
// At most one holding left: releases every part (the tag goes to the
// classifiers, the split table and the normaliser) and frees the record.
// Otherwise drops one holding when the record's owner tag is 0.
void rm_mdic(mdic *md, int32_t tag);

// "%s: cannot open file\n" or "%s: incorrect file type (%u)\n" (level 0)
// and null; else read_mdic's answer.
mdic *load_mdic(const char *path);
// A body of version 2 to 11. "Unknown version (%u)\n" for another version,
// "Bad mdic in file." for a body whose parts, counts or offsets the stream
// cannot hold (both level 0): null, nothing kept.
mdic *read_mdic(FILE *stream);
// The body in the version the write date selects (mdic_write_version).
int32_t write_mdic(FILE *stream, const mdic *md);
// Header (106, 90532) and body; 1, or 0 after "%s: cannot open file\n".
int32_t save_mdic(const char *path, const mdic *md);
// The body version write_mdic gives the dictionary under the current date.
int32_t mdic_write_version(const mdic *md);

morpho_dic *init_morpho_dic();
// Versions 2 and 3. "Unknown version (%u)\n" or "Bad morpho_dic in file."
// (level 0): null.
morpho_dic *read_morpho_dic(FILE *stream);
// Version 2 for a nonzero write date before 20030313 (no prefixes, no
// accents), else version 3.
int32_t write_morpho_dic(FILE *stream, const morpho_dic *table);
void rm_morpho_dic(morpho_dic *table, int32_t tag);
// Frees the four arrays of the plain layout; the record stays.
void free_morpho_dic(morpho_dic *table);
// The number of items of a code, 0 for a number out of range.
uint32_t items_of_code_morpho_dic(const morpho_dic *table, uint32_t code);
// 1 when every offset and count agrees with the arrays (what a lookup
// relies on), else 0.
int32_t check_morpho_dic(const morpho_dic *table);

// Nothing in mdic_o mode; else the automaton's own check and, where its
// states are consecutive, its determinism ("md->fso is not deterministic
// (see state %u)\n", level 0). 1 when sound.
int32_t assert_struct_mdic(const mdic *md);

// ---------------------------------------------------------------------------
// Lookups (analyses joined by the code table's separator, "," in practice)

// Analyses of the word; their count.
int32_t lookup_word_mdic(d_string *out, const char *word, const mdic *md);
// The plain lookup: from the "!" branch when the bang flag is set and the
// automaton has one. Count of analyses (0 to 255).
int32_t lookup_word_nogermanic_mdic(d_string *out, const char *word, const mdic *md,
                                    int32_t bang);
// As above, but the simple path writes only the first analysis's root.
int32_t lookup_word_nogermanic_mdic_words_only(d_string *out, const char *word, const mdic *md,
                                               int32_t bang);
// The simple path into a caller's buffer of `size` bytes (size - 1 usable);
// the count, or 0 with a cut, 0-ended buffer when the result does not fit.
int32_t lookup_word_str_mdic(char *buffer, int32_t size, const char *word, const mdic *md);
// The lookup, then once more on the word rewritten by the normaliser.
int32_t lookup_normalizer_word_mdic(d_string *out, const char *word, const mdic *md, void *pool);
int32_t isin_mdic(const char *word, const mdic *md);
// The root of the first analysis; the count of analyses (out untouched at 0).
int32_t get_single_root_mdic(d_string *out, const char *word, const mdic *md);
// Distinct roots, each followed by the separator byte; their number.
int32_t get_can_mdic(d_string *out, const char *word, const mdic *md, char separator,
                     d_string *scratch);
// Distinct information parts, each followed by the separator byte; the
// count of analyses.
int32_t get_pps_mdic(d_string *out, const char *word, const mdic *md, char separator,
                     d_string *scratch);
// "word:information": the roots of the analyses with exactly that
// information, joined by the table's separator; their number.
int32_t generate_with_pps_mdic(d_string *out, const char *word_info, const mdic *md, void *pool);
// The same with the results separated by 0 bytes.
int32_t morpho_generate_mdic(d_string *out, const char *word_info, const mdic *md, void *pool);

// No path: expand_gcompounds 1. A path: 0, or 1 when a line begins with
// "EXPAND_GCOMPOUNDS" (an unopenable file gives 0 too).
mdic_context *load_config_mdic_context(const char *path);
void rm_mdic_context(mdic_context *context, int32_t tag);
// Puts the accents of the instructions back into the word, in place.
void accent_word_morph(char *word, const char *instructions, const unsigned char *remove_accent_tab);
int32_t analyze_sentence_mdic();

// The analyses a plain code gives a whole word through the simple path
// (prefix text and accents aside); 0 for a code out of range.
int32_t analyses_of_code_mdic(d_string *out, const char *word, uint32_t length, uint32_t code,
                              const mdic *md);
// The state a word reaches from `from`, or -1 when it leaves the automaton.
int64_t walk_mdic(const mdic *md, uint32_t from, const char *word, uint32_t length);

// ---------------------------------------------------------------------------
// Builders

// `lower` (256 bytes, or null for the default table) becomes the
// dictionary's lower-casing table.
mdic *mk_mdic_from_atl13(AT_L13 *aut, FILE *codes, const unsigned char *lower);
mdic *mk_mdic_from_fso(FSOBJECT *fso, FILE *codes, const unsigned char *lower);
mdic *mk_mdic_from_fso_new(FSOBJECT *fso, FILE *codes, const unsigned char *lower, int32_t prefixes,
                           int32_t accent_flag);
// Code text: line 1 the number of codes, line 2 a byte size, then one line
// per code of "[n]suffix:information" items joined by ",". Arrays grow
// past line 2's size; fewer lines than announced give "The input file has
// fewer lines than is specified in its header\n" (level 1) and keep what
// was read. Null for a header that is not two numbers.
morpho_dic *compile_cod(FILE *stream);
morpho_dic *compile_cod_pref_accent(FILE *stream, int32_t prefixes, int32_t accents);
// "word,root[!accents]:information" lines into "word,code..." lines.
void fact_pref_suf_morph(FILE *out, FILE *in);
// The code of one word/root pair ("[f][root head]|[n][root tail]").
void pref_suf_code_morph(d_string *out, const char *word, uint32_t word_length, const char *root,
                         uint32_t root_length);
// 256 bytes, or null after "%s: cannot open file\n" (level 0).
unsigned char *load_conf_remove_accent_tab(const char *path);
void de_accent_morph(char *unaccented, char *instructions, const char *word,
                     const unsigned char *base);
void add_without_accents_morph(FILE *out, FILE *in, const char *accent_table_path);
