// The tag annotation of a sentence: per word, the element codes (labels,
// tags, roots) a tagger chose, over one tag alphabet; the sentence text;
// and two string tables made from each word's first two elements.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct d_string;
struct d_strings;
struct dl_tab;
struct mrph_engine;
struct sent_info;

struct sent_info_tags {
  int32_t ref_count;
  int32_t owner;
  ALPH_O *tags_alph;
  int32_t nb_words;
  d_string *scratch;
  d_strings *scratch_list;
  d_string *text;
  dl_tab *nb_elts;
  int32_t next_elt;  // position 0 is never used
  dl_tab *first_elt;
  dl_tab *elts;
  int32_t strings_ready;
  dl_tab *first_offsets;
  d_string *first_strings;
  dl_tab *second_offsets;
  d_string *second_strings;
};

sent_info_tags *init_sent_info_tags();
void rm_sent_info_tags(sent_info_tags *self, int32_t tag);
void clear_sent_info_tags(sent_info_tags *self);
// Holds the alphabet (a reference when its owner tag is 0) after releasing
// the previous one.
void set_alph_sent_info_tags(sent_info_tags *self, ALPH_O *alph);
void emit_word_sep_sent_info_tags(sent_info_tags *self, int32_t word);
void emit_elt_sent_info_tags(sent_info_tags *self, int32_t word, int32_t code);
void put_words_sent_info_tags(sent_info_tags *self, void *ignored, int32_t nb_words,
                              const int32_t *starts, const int32_t *ends, const char *text,
                              mrph_engine *pool);
// 100000000 beyond the words or for a word without elements.
int32_t word_first_pps_sent_info_tags(int32_t word, const sent_info_tags *self);
void get_first_tagging_sent_info_tags(d_string *out, int32_t word, const sent_info_tags *self);
// The next-to-last element's string (code 0's for a word of one element or
// none); 1.
int32_t get_rootstrings_sent_info_tags(d_string *out, int32_t word, void *ignored,
                                       const sent_info_tags *self);
void update_string_tags_sent_info_tags(sent_info_tags *self, const sent_info *sentence);
// "word(A,B) word(C) \n"; "\n" for a sentence without words.
void display_sent_info_tags(FILE *stream, const sent_info *sentence, sent_info_tags *self,
                            mrph_engine *pool);
