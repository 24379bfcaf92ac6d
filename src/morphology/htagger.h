// The tagger wrapper record. Its current form only carries a rule tagger
// (hntagger) and forwards every operation to it; the classic form's fields
// (dictionary, pattern automaton and table, tokenizer, classifier, syntax
// alphabet and tables, tag map) stay empty in a wrapper made from a rule
// tagger, and are the whole tagger in the classic form.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct FSOBJECT;
struct chmap;
struct classifier;
struct d_strings;
struct dl_tab;
struct hntagger;
struct mdic;
struct static_hash_string;
struct tokenizer_o;

constexpr int32_t HTAGGER_TYPE = 430240;
// Before the body of a stream of version 4 or 5: a wrapped rule tagger
// follows (the rule tagger's own type), or the classic body.
constexpr int32_t HTAGGER_CLASSIC_MARK = 100000000;

// The classic form's pattern table: pattern n has output and weight n.
struct htag_rules {
  int32_t ref_count;
  int32_t owner;
  int32_t nb_patterns;
  d_strings *texts;
  d_strings *outputs;
  dl_tab *weights;
};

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

// The stream version a write date gives: 0 and from 20090729 on 5, after
// 20030603 4, else 3.
int32_t htagger_version_for_date(int32_t date);

// Type, version and body by the write date. Version 5 writes an object
// already written to the same stream as a cookie reference only. A wrapped
// tagger has no place in version 3: "A wrapped tagger cannot be written
// before version 4." (level 0), nothing is written and the result is 0. A
// classic tagger is written in every version (htagger_classic.h); one that
// lacks a part gives "Bad htagger in file." and nothing. 1 when written.
int32_t write_htagger(FILE *stream, htagger *tagger);
// "Incorrect file type", "Unknown version" (1 to 5), "Bad htagger in
// file." (level 0): none. A cookie reference gives the object read before
// with one more reference. Versions 1 to 3, and any marker other than the
// rule tagger's type in 4 and 5, hold the classic body.
htagger *read_htagger(FILE *stream);
// The 8-byte header must carry 430240: "Unable to open %s.", "Unknown file
// type in %s." (level 0) and none.
htagger *load_htagger(const char *path);
// Header and stream; 1 when written.
int32_t save_htagger(const char *path, htagger *tagger);

// Above a count of 1 the owner's tag lowers it; otherwise the tagger and
// what it holds are released whatever the tag.
void rm_htagger(htagger *tagger, int32_t tag);
// Releases a wrapper of the current form: its rule tagger and the record.
void release_wrapped_htagger(htagger *h);

int32_t get_internal_encoding_htagger(const htagger *tagger);
// The character map of the wrapped tagger's dictionary case semantic, or
// none.
const chmap *get_chmap_htagger(const htagger *tagger);
struct hntagger *get_hntagger_htagger(const htagger *tagger);
int32_t add_compounds_to_htagger(htagger *tagger, const char *path);
int32_t set_tkzo_htagger(htagger *tagger, tokenizer_o *tk);
// The syntax symbols of a tag name (empty = "inc"), ended by 100000001.
void get_pps_syntax_htagger(dl_tab *out, const char *name, const htagger *tagger);
