// The word tagger: the words of a sentence laid out as the lattice of their
// analyses by a word dictionary (after an optional word grammar has laid
// multi-word analyses over the sentence), a weighted tag automaton applied
// to the lattice, and the path of best weight giving each word its tag
// elements in a sentence tag annotation.
#pragma once

#include <cstdint>
#include <cstdio>

struct BOTUP_GRAM_WORD;
struct FSOBJECT;
struct WDIC;
struct d_string;
struct dl_tab;
struct lingp_info;
struct sent_info;
struct sent_info_tags;
struct tag_engine;
struct tokenizer_o;

constexpr int32_t WTAGGER_TYPE = 430238;
constexpr int32_t WTAGGER_VERSION = 3;

struct wtagger {
  int32_t ref_count;
  int32_t owner_tag;
  WDIC *dic;             // lookups, tokenizer, labels and word separator
  FSOBJECT *tag_aut;     // (label, weight) over the dictionary's labels
  BOTUP_GRAM_WORD *gram; // optional
};

// With a grammar the dictionary's labels are brought onto the grammar's
// alphabet, which becomes the reference; else the dictionary's labels are.
// The tag automaton's band 0 is brought onto it. Each part is held when
// its owner tag is 0.
wtagger *build_wtagger(WDIC *dic, FSOBJECT *tag_aut, BOTUP_GRAM_WORD *gram);
// The stream form: type, version 3, the dictionary, the tag automaton
// (layout code and body), then 3930843 and the grammar or 100000000.
// Versions 1 and 2 carry a tokenizer after the automaton, read and
// dropped; version 1 ends there, and after version 2's marker any value
// other than 3930843 means no grammar. "Incorrect file type." and
// "Unknown version." (level 0) and none; a part that cannot be read gives
// none after its own report.
wtagger *read_wtagger(FILE *stream);
int32_t write_wtagger(FILE *stream, wtagger *t);
// Header (family, 430238), then the stream form. None, without a message,
// when the file cannot be opened or has another type.
wtagger *load_wtagger(const char *path);
// The file the settings' word-tagger entry names: "No wtagger specified.",
// "I can't open the wtagger %s.", "Unknown wtagger file type in %s."
// (level 0) and none.
wtagger *get_specified_wtagger_lingp_info(lingp_info *settings);
// Freed below two references (its parts released with tag 0); else the
// owner's tag drops one.
void rm_wtagger(wtagger *t, int32_t tag);
tokenizer_o *get_tokenizer_o_wtagger(wtagger *t);
// The label strings that lookups add since the restore point are dropped
// by the reset.
void set_point_wtagger(wtagger *t);
void reset_wtagger(wtagger *t);

// "V" 1, "V3s" 2, "N" 3, "Npl" 4, "Pro" 5, any other text 0.
int32_t string_to_english_tag(const char *tag);

// Tagging. A sentence without words leaves the annotation untouched. 1.
int32_t tag_sent_info_wtagger(sent_info *si, sent_info_tags *ann, wtagger *t, tag_engine *e);
// Restore point reset and set again, the text tokenized into the sentence
// and tagged; with the no-emit flag the annotation is cleared and given the
// best path's alphabet only. The word count.
uint32_t tag_str_wtagger(sent_info *si, sent_info_tags *ann, const char *text, wtagger *t,
                         tag_engine *e, int32_t no_emit);
// A lattice that holds the dictionary's analyses already, through the tag
// automaton, into the best paths: the search's answer.
int32_t tag_fso_wtagger(FSOBJECT *out, FSOBJECT *lattice, wtagger *t, tag_engine *e);
// Per word l: positions 2l, 2l + 1 its start and end; its first element
// and "\n" appended to the first text, its second (when it has one) and
// "\n" to the second; each text ends with one more "\n". The word count.
uint32_t tag_simple_wtagger(dl_tab *positions, d_string *first, d_string *second,
                            const char *text, wtagger *t, tag_engine *e);
// Line by line (pieces of at most 1023 bytes, cut at CR or LF), each line
// tagged and printed "word(A,B) word(C) \n".
void tag_file_wtagger(FILE *out, FILE *in, wtagger *t);
// The annotation cleared and given the automaton's alphabet; unless the
// no-emit flag is set, the automaton's path walked into it.
void projects_results_wtagger(sent_info_tags *ann, FSOBJECT *path, wtagger *t, int32_t no_emit);
// Units (lines in line mode, else sentences of the dictionary's tokenizer)
// tokenized: per token its start and its end + 1, both in the whole text.
// The token count.
uint32_t match_large_str_wtagger(dl_tab *positions, const char *text, wtagger *t,
                                 int32_t line_mode);
// Units tagged: per word its two positions as above, and in the offsets the
// output's length before "word/(first tagging)" and a zero byte are
// appended. The word count.
uint32_t match_substitute_large_wtagger(dl_tab *positions, d_string *out, dl_tab *offsets,
                                        const char *text, wtagger *t, int32_t line_mode);

// A tagged text and its words.
struct tag_result {
  int32_t ref_count;
  int32_t owner_tag;
  tokenizer_o *tokenizer;  // held
  sent_info *sentence;
  sent_info_tags *tags;
  int32_t english_ready;
  dl_tab *english;         // per word, made at the first request
  int32_t nb_compounds;
  dl_tab *compound_pos;    // two per compound
  dl_tab *compound_span;   // two per compound
  dl_tab *compound_info;   // offset of each compound's information
  d_string *compound_text; // the informations, each ended by a zero byte
};

tag_result *init_tag_result(wtagger *t);
void rm_tag_result(tag_result *r, int32_t tag);
// The compound count becomes 0.
void clear_tag_result(tag_result *r);
// The text tokenized into the result's sentence and, with words, tagged
// and its tag strings made; the English tags are made again at the next
// request. The word count.
uint32_t tag_string_wtagger(tag_result *r, const char *text, wtagger *t, tag_engine *e);
uint32_t get_nb_words_tag_result(const tag_result *r);
int32_t get_start_tag_result(const tag_result *r, uint32_t i);
int32_t get_end_tag_result(const tag_result *r, uint32_t i);
const char *get_word_tag_result(const tag_result *r, uint32_t i);
// The word's first element's text, or none beyond the words.
const char *get_tagname_tag_result(tag_result *r, uint32_t i);
// 0 beyond the words.
int32_t get_english_tag_tag_result(tag_result *r, uint32_t i);
int32_t get_nb_compounds_tag_result(const tag_result *r);
int32_t get_compound_pos_tag_result(int32_t *a, int32_t *b, int32_t *c, int32_t *d,
                                    const tag_result *r, int32_t i);
int32_t get_compound_info_tag_result(d_string *out, const tag_result *r, int32_t i);
