// Light concepts: named concepts found by exact token sequences (a pattern
// set matched over the slash-joined words of a text) and by regular
// expressions (one deterministic automaton matched over the raw text).
// Each match stands for a concept set; every concept of the set is
// reported. The owner tag comes before the reference count in this family.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct d_strings;
struct dl_tab;
struct dt_engine;
struct fpat;
struct sent_info;
struct static_d_strings;
struct static_dl2_tab;
struct tokenizer_o;

constexpr int32_t LIGHT_CONCEPTS_TYPE = 9283749;
constexpr int32_t LIGHT_CONCEPTS_VERSION = 1;
constexpr int32_t LIGHT_CONCEPTS_TOKENIZER_MARK = 8872393;
constexpr int32_t LIGHT_CONCEPTS_FPAT_MARK = 23984738;
constexpr int32_t LIGHT_CONCEPTS_REGEX_MARK = 543;

struct light_concepts {
  int32_t owner_tag;
  int32_t ref_count;
  tokenizer_o *tokenizer;       // one reference, or none
  int32_t nb_concepts;
  static_d_strings *names;      // name of each concept number
  int32_t nb_sets;
  int32_t *set_sizes;           // nb_sets entries
  static_dl2_tab *set_members;  // rows ended by 100000001
  fpat *patterns;               // a match's value minus one is its set; or none
  FSOBJECT *regex;              // a final state's type minus one is its set; or none
};

struct light_concepts_results {
  int32_t nb_matches;
  sent_info *sentence;     // the text of the last extraction
  tokenizer_o *tokenizer;  // the one that filled the sentence (not held)
  d_strings *names;
  dl_tab *word_starts;
  dl_tab *word_ends;
  dl_tab *byte_starts;
  dl_tab *byte_ends;       // inclusive
  // The concept number of each match (100000000 for a match added by its
  // name alone), and 1 when the extraction leaves `names` empty, a caller
  // that labels matches by their numbers asking it to save the copies.
  dl_tab *concepts;
  int32_t numbers_only;
};

struct light_concepts_scratch;

struct light_concepts_engine {
  dt_engine *pools;
  light_concepts_scratch *scratch;  // the word string and maps, made on first use
  // Memory only: the transitions the regular expressions' walk has taken,
  // summed over the engine's extractions (the work of a text, for tests
  // and benchmarks).
  uint64_t regex_steps;
};

// The layout: type, version 1, then per component its marker and body or
// 100000000 (tokenizer 8872393, pattern set 23984738, regex automaton 543),
// the concept count, the names, the set count and sizes, the set members.
int32_t write_light_concepts(FILE *stream, light_concepts *lc);
// A component whose marker is not its own is absent. "Incorrect file type"
// or "Unknown version" (level 0) and none; counts that do not agree with
// each other or with the file give "Bad light concepts in file." and none.
light_concepts *read_light_concepts(FILE *stream);
// Header (family, 9283749) then the layout. "Unable to open %s." and
// "Incorrect file type in %s." (level 0) and none.
light_concepts *load_light_concepts(const char *path);
// Header and layout into a file; 1 when written.
int32_t save_light_concepts(const char *path, light_concepts *lc);
void rm_light_concepts(light_concepts *lc, int32_t tag);
tokenizer_o *get_tokenizer_light_concepts(light_concepts *lc);

// The results cleared, then every concept of every pattern-set match (in
// match order) and of every regex match kept by the containment filter (in
// sorted order). Flag 0 asks the pattern set for its match type 1, any
// other value for type 0. Without a tokenizer only the regular expressions
// run. 1.
int32_t extract_light_concepts(light_concepts_results *results, const char *text,
                               light_concepts *lc, light_concepts_engine *engine, int32_t flag);

// The same over words another tokenizer already took from the text, one
// that cuts as the light concepts' own does (same_cut_light_concepts); the
// results' sentence is left empty. Light concepts without a tokenizer, or no
// words given, run as extract_light_concepts.
int32_t extract_light_concepts_words(light_concepts_results *results, const char *text, const sent_info *words,
                                     light_concepts *lc, light_concepts_engine *engine, int32_t flag);
// 1 when the tokenizer cuts every text as the light concepts' own does: it
// is that tokenizer, or both are character-set tokenizers walked by the same
// functions and written alike. 0 otherwise, and without either tokenizer.
int32_t same_cut_light_concepts(light_concepts *lc, tokenizer_o *tokenizer);

light_concepts_results *init_light_concepts_results();
// Not guarded by an owner tag; the sentence's tokens go back through the
// stored tokenizer.
void rm_light_concepts_results(light_concepts_results *r, int32_t tag);
void clear_light_concepts_results(light_concepts_results *r);
// A match known by its name alone: its concept number is 100000000.
int32_t add_match_light_concepts_results(light_concepts_results *r, const char *name,
                                         int32_t word_start, int32_t word_end,
                                         int32_t byte_start, int32_t byte_end);
// A match of concept number `number` of lc; its name is copied into the
// results unless they are numbers only.
int32_t add_concept_match_light_concepts_results(light_concepts_results *r, const light_concepts *lc,
                                                 uint32_t number, int32_t word_start, int32_t word_end,
                                                 int32_t byte_start, int32_t byte_end);
// Match i's concept name: the copied one, else the name of its number in
// lc; none for a match out of range or a number lc does not have.
const char *get_match_name_light_concepts_results(const light_concepts_results *r, int32_t i,
                                                  const light_concepts *lc);

light_concepts_engine *init_light_concepts_engine();
void rm_light_concepts_engine(light_concepts_engine *e, int32_t tag);

// Order of match records of int32 cells (start, end, set, index): set
// ascending, then start ascending, then end descending, then index (so
// that a sort keeps equal matches in their first order). For qsort-like
// sorts of arrays of such records.
int compare_lpc(const void *a, const void *b);

// Containment filter over records sorted by compare_lpc, set by set: a
// match lying inside another match of its own set is dropped; matches of
// equal span are all kept. The records kept, in order, are moved to the
// front; their number.
uint32_t filter_contained_lpc(int32_t *records, uint32_t count);
