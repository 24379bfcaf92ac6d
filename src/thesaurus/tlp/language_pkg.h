// The language package: for one language, a word tagger, a generation
// dictionary (lemma to forms with their tags), an analysis dictionary, the
// noun-phrase and proper-name automata, a case semantic, a compound matcher,
// user equivalents and the package's own expansion tag prefixes; its file
// (type 123098, body versions 2 to 6 or a bare word tagger) and the per-call
// working memory of its users.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct case_semantic;
struct clmatcher;
struct d_string;
struct dl_tab;
struct mdic;
struct sent_info;
struct sent_info_tags;
struct static_hash_string;
struct tag_engine;
struct wtagger;

constexpr int32_t LANGUAGE_PKG_TYPE = 123098;
constexpr int32_t LANGUAGE_PKG_VERSION = 6;
// Markers in front of the optional parts; absent parts are written as
// 100000000.
constexpr int32_t LANGUAGE_PKG_MARK_WTAGGER = 430238;
constexpr int32_t LANGUAGE_PKG_MARK_MDIC = 90532;
constexpr int32_t LANGUAGE_PKG_MARK_FSO = 543;
constexpr int32_t LANGUAGE_PKG_MARK_CASE = 230983;
constexpr int32_t LANGUAGE_PKG_MARK_CLMATCHER = 3402938;
constexpr int32_t LANGUAGE_PKG_MARK_USER = 2987832;

struct language_pkg {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t form;  // body version read (2 to 6); 1 bare tagger or old form; 0 built
  wtagger *tagger;
  mdic *generation;
  mdic *analysis;
  int32_t adj_tag;
  int32_t noun_tag;
  int32_t plural_noun_tag;
  int32_t proper_noun_tag;
  int32_t language;
  FSOBJECT *np_aut;
  FSOBJECT *pn_aut;
  case_semantic *cs;
  clmatcher *compounds;
  static_hash_string *user;  // word -> "word,eq1,eq2..."
  int32_t nb_expansion_tags;
  dl_tab *expansion_offsets;
  d_string *expansion_tags;
};

struct language_pkg_mem_engine {
  int32_t ref_count;
  tag_engine *tagging;
  sent_info *sentence;
  sent_info_tags *tags;
};

language_pkg *init_language_pkg();
// Any part but the language may be absent; every part given is held once
// more. With a tagger the labels of "Adj", "N" and "PN" are looked up (the
// plural-noun label stays 0) and the phrase automata, their band 0 brought
// onto the tag alphabet, are kept compressed; without a tag alphabet they
// are dropped.
language_pkg *build_language_pkg(wtagger *tagger, mdic *generation, mdic *analysis,
                                 int32_t language, FSOBJECT *np_aut, FSOBJECT *pn_aut,
                                 case_semantic *cs, clmatcher *compounds);
// The old form: tagger, generation and analysis dictionaries only.
language_pkg *build_language_pkg_old(wtagger *tagger, mdic *generation, mdic *analysis);

// The body, version 6. 1.
int32_t write_language_pkg(FILE *stream, const language_pkg *package);
// The header (family 1, 123098) and the body. 1, or 0 after
// "%s: cannot open file\n" (level 0).
int32_t save_language_pkg(const char *path, const language_pkg *package);
// A body of version 2 to 6. None without a message for another type word;
// "Unknown file version (%u)\n" for another version; "Bad language_pkg in
// file." for a body that ends before a part; a part that its reader refuses
// gives none after that reader's report. Nothing read is kept on failure.
language_pkg *read_language_pkg(FILE *stream);
// A bare word tagger, then 90532 and a generation dictionary or another
// word: language 2, form 1.
language_pkg *read_language_pkg_old(FILE *stream);
// A package file, or a bare word tagger file. "%s: cannot open file\n"
// (level 0) and none when the path cannot be opened; none when the body is
// refused.
language_pkg *load_language_pkg(const char *path);
// Only for the owner's tag: above one reference the count drops, else every
// part is released and the record freed.
void rm_language_pkg(language_pkg *package, int32_t tag);

// The package is not consulted and may be none.
language_pkg_mem_engine *init_language_pkg_mem_engine(language_pkg *package);
// The sentence's tokens go back through the package's tagger's tokenizer
// when a package with a tagger is given.
void rm_language_pkg_mem_engine(language_pkg_mem_engine *engine, language_pkg *package);

// Lines "word:eq1,eq2"; the word and each item map to "word,eq1,eq2". 1, or
// 0 after "%s: cannot open file\n" (the previous table kept).
int32_t add_user_language_pkg(language_pkg *package, const char *path);
// The package's own expansion tag prefixes from a comma-separated text
// ("Noun" N, "Verb" V, "Adjectives" A). 1.
int32_t add_tags_language_pkg(language_pkg *package, const char *text);
// The language's upper-case English name into the buffer (at least 64
// bytes).
void get_language_language_pkg(char *buffer, const language_pkg *package);
// True when the tag begins with one of the package's prefixes, or its first
// byte is a prefix's first letter lower-cased.
bool should_expand_tag_language_pkg(const char *tag, const language_pkg *package);
// The tag begins with the prefix, or its first byte is the prefix's first
// byte lower-cased.
bool tag_prefix_matches_language_pkg(const char *tag, const char *prefix);

// The analysis dictionary answers use: the package's own when it has one,
// else the one in the tagger's word dictionary.
mdic *analysis_mdic_language_pkg(const language_pkg *package);
// "Noun" → "N", "Verb" → "V", "Adjectives" → "A", others as written:
// appended with its NUL to the buffer, its offset into the table.
void add_tag_prefix_language_pkg(d_string *buffer, dl_tab *offsets, uint32_t index,
                                 const char *item, uint64_t length);
