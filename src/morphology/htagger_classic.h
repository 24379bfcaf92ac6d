// The classic form of the tagger wrapper: its own dictionary, pattern
// automaton and pattern table, word tokenizer, lexical-pattern classifier,
// syntax table and optional tag map; the body of its streams, its builder
// and the texts it is built from.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct dl_tab;
struct htag_rules;
struct htagger;

// Before the tag map of a classic body (the map's own stream follows and
// starts with the same number); any other value: no tag map.
constexpr int32_t HTAGGER_TAG_MAP_MARK = 2987832;
// The file type an automaton file of the builder must carry.
constexpr int32_t HTAGGER_PATTERN_FILE_TYPE = 543;

// An empty pattern table (no patterns, empty tables).
htag_rules *init_htag_rules();
// Shared-object rule: above a count of 1 the owner's tag lowers it; else
// the table and its parts are freed.
void rm_htag_rules(htag_rules *rules, int32_t tag);
// The pattern text: PATTERN "$" OUTPUT "$" WEIGHT, one pattern a line
// (the text after a weight starts the next pattern). Blanks around a
// pattern and an output are dropped; a piece without its two "$" and a
// weight is passed over with "Incomplete pattern in %s: %s" (level 1).
// None when the file cannot be opened.
htag_rules *load_rules(const char *path);
// Pattern texts and outputs (d_strings), then the weights (dl_tab).
void write_rules(FILE *stream, const htag_rules *rules);
// The same; as many outputs and weights as texts, or "Bad htagger in
// file." (level 0) and none.
htag_rules *read_rules(FILE *stream);

// The pattern automaton of a pattern table: pattern n's text, cut at "/",
// is a path over a new string alphabet whose last state has type n + 1 (a
// text seen before keeps its first pattern). None gives one state alone.
FSOBJECT *compile_patterns_htagger(const htag_rules *rules);

// The classic body of a stream of that version (1 to 3, the version 3 body
// for 4 and 5): dictionary, pattern automaton, tokenizer, classifier,
// pattern table; from 2 the syntax alphabet, index and lists; from 3 the
// tag-map mark and map. Every part, count and offset is checked: "Bad
// htagger in file." (level 0) and none. The internal encoding is 3 for a
// version 4 or 5 stream, else 0.
htagger *read_classic_body_htagger(FILE *stream, int32_t version);
// Every part a classic body must carry is there (the syntax, empty when
// missing, and the tag map are optional).
bool is_complete_classic_htagger(const htagger *tagger);
// Writes the version 3 body; 1, or 0 ("Bad htagger in file.") when a part
// is missing (nothing written then).
int32_t write_classic_body_htagger(FILE *stream, htagger *tagger);

// A classic tagger from its six files: a saved tokenizer, a dictionary, a
// classifier, the pattern text, the pattern automaton (header 543) and the
// syntax text. A tokenizer, dictionary or classifier that cannot be loaded,
// a pattern automaton of another type or whose final values are not
// patterns, or a syntax name defined twice gives none after the message; a
// pattern text that cannot be opened gives an empty table, and a pattern
// automaton that cannot be opened ("Unable to open %s.") no patterns.
htagger *build_htagger(const char *tokenizer_path, const char *dictionary_path,
                       const char *classifier_path, const char *patterns_path,
                       const char *automaton_path, const char *syntax_path);
// The syntax alphabet, index and lists from lines NAME SYMBOL/SYMBOL/...
// ("##", "WORD" and "CAN" first). "%s redefined." (level 0) for a name
// already in the alphabet: 0 and the tagger's syntax as it was. "Unable to
// open %s." (level 0): 0 and an empty syntax. 1 otherwise.
int32_t set_syntax_htagger(htagger *tagger, const char *syntax_path);
// load_htagger, then the tag map from lines NAME=VALUE (the first "="
// splits; lines without one are ignored). A text that cannot be opened:
// "Couldn't open %s" (level 0) and the tagger without a tag map.
htagger *load_tagmap_htagger(const char *htagger_path, const char *tagmap_path);

// The classic form's syntax symbols of a name (found only), ended by
// 100000001.
void get_pps_syntax_classic_htagger(dl_tab *out, const char *name, const htagger *tagger);
