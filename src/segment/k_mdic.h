// The Korean morphological dictionary `k_mdic`: a pattern automaton whose
// transitions carry morpheme labels (class names of its band-0 alphabet)
// and, per label, a word automaton over UCS-2 units listing that class's
// morphemes. An analysis of a word is a pattern path from state 0 to a final
// state whose labels spell the word with one morpheme of each label's
// dictionary; the fewest morphemes win, then optionally the best score.
// Rule sets for "AD" and "VP" words rewrite a single-morpheme word at the
// level of its jamo byte code to give its lemma.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct tokenizer_o;
struct lset;
struct dl_tab;
struct d_ustring;
struct u_tokenizer_o;

constexpr int32_t KMDIC_TYPE = 923874;
constexpr int32_t KMDIC_VERSION = 4;
constexpr int32_t KMDIC_OBJECT_MARK = 543;
// A search that has made this many candidate paths gives no analysis.
constexpr uint32_t KMDIC_MAX_PATHS = 100000;

struct kmdic_rules {
  FSOBJECT *fso;      // coded word -> type t >= 2: the rule at offsets[t - 1]
  int32_t count;
  int32_t *offsets;
  int32_t text_size;
  char *text;         // text_size bytes, then a 0 the reader adds
};

struct k_mdic {
  int32_t refcount;
  int32_t label_count;
  int32_t table_size;
  FSOBJECT **dics;        // by label number; entries may be null
  FSOBJECT *pattern;
  tokenizer_o *ascii_tkzo;
  int32_t morpho;         // not stored
  int32_t fine_grain;     // not stored
  uint8_t *jamo_forward;  // made when a version 3 or 4 dictionary is read
  uint16_t *jamo_reverse;
  kmdic_rules ad;
  kmdic_rules vp;
  int32_t score_count;
  lset *scored;           // morphemes as unit sequences
  dl_tab *scores;         // score of each member of `scored`
  char **label_names;     // not stored: each label's name, read from the pattern's alphabet once
};

// One candidate analysis of the search.
struct korean_path {
  int32_t refcount;
  int32_t length;          // positions on the path
  dl_tab *states;          // pattern state per position (0 first)
  dl_tab *positions;       // index in the word per position (0 first)
  dl_tab *labels;          // label of each morpheme (length - 1)
  int32_t active;
  int32_t accepted;
};

k_mdic *init_k_mdic();
// Each name is looked up in the pattern's band-0 alphabet and its dictionary
// stored at that label number (count raised). A name the alphabet lacks is
// reported ("The label dictionary label \"%s\" is not known in the pattern
// automaton.\n", level 0) and its dictionary is not stored.
k_mdic *build_k_mdic(int32_t n, FSOBJECT *const *dics, const char *const *names, FSOBJECT *pattern);
// Version 4, or an older version when the write date asks for one.
void write_k_mdic(FILE *stream, const k_mdic *dic);
// Versions 1 to 4. Null after "Incorrect file type (%d)\n", "Unknown
// version (%d)\n", "Incorrect object type (%d)\n" (no pattern) or "Bad
// k_mdic in file." (a count, offset or size that does not fit the file).
k_mdic *read_k_mdic(FILE *stream);
// 8-byte header (family, 923874), then the stream. "%s: cannot open
// file\n", "%s: incorrect file type (%u)\n" (level 0) and null.
k_mdic *load_k_mdic(const char *path);
int save_k_mdic(const char *path, const k_mdic *dic);
void rm_k_mdic(k_mdic *dic);
int32_t assert_struct_k_mdic(k_mdic *dic);

// Analyses of the word with the fewest morphemes (with scores, the best
// scored among them): names "A,B\0" one after another, labels and morpheme
// starts (then n) each analysis ended by 100000001. The number written.
int32_t analyze_token_k_mdic(d_ustring *names, dl_tab *labels, dl_tab *positions, const uint16_t *word,
                             const k_mdic *dic, int32_t use_scores);
// Pieces (first, last index) on which every best analysis agrees.
int32_t unambiguous_decompose_kmdic(dl_tab *pieces, const uint16_t *word, const k_mdic *dic, d_ustring *names,
                                    dl_tab *labels, dl_tab *positions);
// The lemma ("lemma:NAMES", 1) of a single AD or VP morpheme that a rule
// rewrites, else every analysis as "unit:LABEL/..|" (0).
int32_t morpho_analyze_segmented_token_kmdic(d_ustring *out, const uint16_t *word, const k_mdic *dic);
int32_t morpho_analyze_segmented_token_kutkzo(d_ustring *out, const uint16_t *word, u_tokenizer_o *tokenizer);
uint32_t prefixes_unicode_fso(dl_tab *lengths, const uint16_t *text, FSOBJECT *fso);
void analyze_file_k_mdic(FILE *out, FILE *in, const k_mdic *dic);
int is_separator_kr(uint32_t unit);

korean_path *init_korean_path();
korean_path *create_new_path(const korean_path *path, int32_t n);
void rm_korean_path(korean_path *path);
void display_path(const korean_path *path);
