// The tagger object `tagger_o`: a language tagger chosen by the kind code in
// its first int32 (1 Arabic, 2 Korean, 3 Thai, 4 kr, any other the default
// kind), every operation calling the member of that kind. Tagging and
// noun-phrase extraction first clear the result through the result's own
// kind, so a result may be of another kind than the tagger.
//
// The default kind holds a dictionary, a word tokenizer, a sentence
// tokenizer and a rule automaton; it walks a text's sentences and tokens
// and tags nothing.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct mdic;
struct mdic_o;
struct plmr;
struct sentence_tkzo;
struct tagger_result_o;
struct tokenizer_o;

struct tagger_o {
  int32_t kind;
};

struct def_tagger {
  int32_t kind;  // 0 as created; any code but 1 to 4 read from a file is kept
  mdic *dictionary;
  tokenizer_o *tokenizer;
  sentence_tkzo *sentences;
  FSOBJECT *grammar;  // the rules, or null
};

// "arabic" 1, "korean" 2, "thai" 3, "kr" 4, compared whole and
// case-sensitively; any other text 0.
int32_t type_string_to_type_tagger_o(const char *name);
int32_t get_type_tagger_o(const tagger_o *tagger);

// The int32 kind, then the kind's body; the kind code read is kept in the
// record. Null when the kind's reader refuses its body (it has reported and
// released what it read), or after "Bad tagger_o in file." (level 0) for a
// stream too short to hold a kind.
tagger_o *fread_tagger_o(FILE *stream);
// Null when the file cannot be opened; else fread_tagger_o's answer.
tagger_o *load_tagger_o(const char *path);
// The kind and the body; 1, or 0 for a tagger whose body cannot be written.
int32_t fwrite_tagger_o(const tagger_o *tagger, FILE *stream);
// Nothing when the file cannot be opened.
void save_tagger_o(const tagger_o *tagger, const char *path);
void free_tagger_o(tagger_o *tagger);

// Entry count.
int32_t tag_string_tagger_o(tagger_result_o *result, const char *text, const tagger_o *tagger);
// Noun-phrase count; 0 for the Arabic and Thai kinds.
int32_t extract_np_string_tagger_o(tagger_result_o *result, const char *text,
                                   const tagger_o *tagger);
mdic_o *get_mdic_o_tagger_o(const tagger_o *tagger);
// The kind's mdic; null for the Thai kind, which holds a dictionary object
// only.
mdic *get_mdic_tagger_o(const tagger_o *tagger);

// Tagger objects have no memory image: all answer 0.
uint64_t mem_tagger_o(const tagger_o *tagger);
uint64_t serialize_tagger_o(void *buffer, const tagger_o *tagger);
tagger_o *offset_pointers_tagger_o(const void *image, uint64_t delta, int sign);
tagger_o *offset_pointers_tagger_o_with_plmr(const void *image, uint64_t delta, int sign,
                                             plmr *region);

// The default kind.
def_tagger *init_def_tagger();
// Releases every part with owner tag 0, then the record.
void free_def_tagger(def_tagger *tagger);
// The dictionary, the word and sentence tokenizers, and the rule file
// (every non-empty line a regular expression, united). Null when a part
// cannot be had.
def_tagger *build_def_tagger(const char *dictionary, const char *tokenizer,
                             const char *sentence_tokenizer, const char *rules);
// Sentence tokenizer, word tokenizer, dictionary, rule automaton. "Bad
// def_tagger in file." (level 0) and null when a part cannot be read.
def_tagger *fread_def_tagger(FILE *stream);
int32_t fwrite_def_tagger(const def_tagger *tagger, FILE *stream);
mdic *get_mdic_def_tagger(const def_tagger *tagger);
mdic_o *get_mdic_o_def_tagger(const def_tagger *tagger);
// 0: the sentences and their tokens are walked, nothing is added.
int32_t tag_string_def_tagger(tagger_result_o *result, const char *text,
                              const def_tagger *tagger);
int32_t extract_np_string_def_tagger(tagger_result_o *result, const char *text,
                                     const def_tagger *tagger);
