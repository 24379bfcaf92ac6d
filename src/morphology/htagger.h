// The tagger wrapper record. Its current form only carries a rule tagger
// (hntagger); the classic form's fields (dictionary, pattern automaton and
// table, tokenizer, classifier, syntax alphabet and tables, tag map) stay
// empty in a wrapper made from a rule tagger.
#pragma once

#include <cstdint>

struct ALPH_O;
struct FSOBJECT;
struct classifier;
struct dl_tab;
struct hntagger;
struct htag_rules;
struct mdic;
struct static_hash_string;
struct tokenizer_o;

constexpr int32_t HTAGGER_TYPE = 430240;

struct htagger {
  int32_t ref_count;
  int32_t owner;
  struct hntagger *hntagger;  // one reference held; when present the fields below stay empty
  int32_t internal_encoding;
  mdic *dictionary;
  FSOBJECT *patterns;
  tokenizer_o *tokenizer;
  struct classifier *classifier;
  htag_rules *rules;
  ALPH_O *syntax_alph;
  dl_tab *syntax_index;
  dl_tab *syntax_lists;
  static_hash_string *tag_map;
};

// Releases a wrapper of the current form: its rule tagger and the record.
void release_wrapped_htagger(htagger *h);
