// The rule tagger's word dictionary: word forms (or, in suffix mode, their
// reversed forms) to word classes; a class is a run of entries, each a tag
// and the recipe of the root (bytes cut from the end, an appendix). The
// dictionary owns the tag alphabet of the whole tagger, the codes of the
// nine built-in classes, an optional tag map (internal code to reported
// code) and an optional extended case semantic for lower-casing.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct FSOBJECT;
struct at_val;
struct case_semantic_ext;
struct d_string;
struct dl_tab;
struct hash_string;
struct hntagger;
struct hntagger_result;
struct hntagger_internal;

constexpr int32_t HNTAGGER_DIC_TYPE = 928383892;
constexpr int32_t HNTAGGER_NONE = 100000000;
constexpr int32_t HNTAGGER_END = 100000001;

struct hntagger_dic {
  int32_t ref_count;
  int32_t owner;
  ALPH_O *tags_alph;
  int32_t inc_class;
  int32_t pn_class;
  int32_t sep_class;
  int32_t number_class;
  int32_t file_class;
  int32_t url_class;
  int32_t date_class;
  int32_t time_class;
  int32_t newline_class;
  uint32_t highest_internal_tag;
  uint32_t highest_tag;
  int32_t *tag_map;  // highest_internal_tag + 1 values, or null
  int32_t suffix_mode;
  uint8_t *suffix_flags;  // class_count bytes in suffix mode, else null
  FSOBJECT *word_table;   // AT_DIR_13 layout
  uint32_t class_count;
  uint32_t *class_starts;
  uint32_t entry_count;
  int32_t *entry_tags;
  uint32_t *entry_cuts;
  uint32_t *entry_appendix;
  uint32_t pool_size;
  char *pool;
  int32_t case_semantic_flag;
  case_semantic_ext *cs;
};

// Settings of a build: "dic" (the dictionary text), "suffix_dic" (present:
// suffix mode) and "tag_mapping" (the mapping text); `english_names` picks
// ":NNP" and ":CD" for the proper-noun and number classes.
struct hntagger_dic_build_settings {
  at_val *keys;
  int32_t english_names;
};

// Zero-filled, the nine class codes at 100000000.
hntagger_dic *init_hntagger_dic();
// The shared-object rule: only for the owner; above one reference the
// count drops, else everything is freed.
void rm_hntagger_dic(hntagger_dic *dic, int32_t tag);

// Version 4 unless the write date asks for an older one (1 before
// 20030611, 2 before 20030715, 3 before 20041227).
int32_t hntagger_dic_version_for_date(int32_t date);
void write_hntagger_dic(FILE *stream, hntagger_dic *dic);
// Every count, start, offset and tag code is checked against the stream
// and the other tables: "Incorrect object type (%u)\n", "Unknown version
// (%u)\n" or "Bad hntagger_dic in file." (level 0) and none, with what was
// read released.
hntagger_dic *read_hntagger_dic(FILE *stream);

// Builds from the dictionary text (lines word "," entries). The working
// list is a private temporary file, removed afterwards. None without "dic",
// after "%s: cannot open file\n", or when the working list cannot be made
// ("tmp.hntagger_dic.txt: cannot open file for writing\n"). With
// "case_semantic" (a case semantic text, its accent table in ISO-8859-1) and
// "case_chmap" (a character map configuration) the dictionary carries a case
// semantic for texts of the "encoding" key (3, ISO-8859-1, without it).
hntagger_dic *build_hntagger_dic(const hntagger_dic_build_settings *settings);

// The tags of a word (list ended by 100000001) and the class code of the
// deciding lookup; the number of tags, 0 when unknown. W is never changed.
// In suffix mode a capitalised word that the table holds as written keeps
// its own class: inside a sentence its lower-case form does not replace it
// (German "Liste" stays the noun though "liste" is a verb form), and at a
// sentence start the lower-case form's class is merged after it.
int32_t lookup_g_word_hntagger_dic(dl_tab *tags, int32_t *class_code, const char *W, int32_t merge,
                                   const char *L, const char *F, int32_t case_insensitive,
                                   const hntagger_dic *dic);
// The root of the word at `word` of the result by the first entry of the
// class with that tag: 1; else the word itself and 0.
int32_t get_root_from_code_hntagger_dic(d_string *root, uint32_t word, int32_t class_code,
                                        int32_t tag, hntagger_result *result,
                                        hntagger_internal *state, hntagger *tagger);
// The same on a word given as text.
int32_t root_of_word_hntagger_dic(d_string *root, const char *word, int32_t class_code,
                                  int32_t tag, const hntagger_dic *dic);
// The entry root_of_word_hntagger_dic builds the root by, without building
// it: 1 and the bytes it cuts from the word's end and the text it appends
// (in the dictionary's pool); 0 when the class has no entry with the tag.
int32_t root_entry_hntagger_dic(uint32_t *cut, const char **appendix, int32_t class_code,
                                int32_t tag, const hntagger_dic *dic);
// Maps an internal tag to an output name (both get a leading ":"); the
// input must be a known internal tag, else "Unknown input tag name in tag
// mapping: %s.\n" (level 0) and nothing changes.
void add_tagmap_hntagger_dic(hntagger_dic *dic, const char *input, const char *output,
                             d_string *scratch1, d_string *scratch2);
// The reported tag of an internal one (itself without a map).
int32_t mapped_tag_hntagger_dic(const hntagger_dic *dic, int32_t tag);

// The tagger's tag names, each without its leading character and with the
// value 1, for every internal tag code from 0 to the highest internal tag,
// taken through the tag map when there is one (a hash of 251 buckets, the
// caller's); none without a tagger dictionary.
hash_string *create_taglist_hash_hntagger(hntagger *tagger);
// One line per internal tag code from 0 to the highest internal tag:
// "INTERNAL:%s EXTERNAL:%s\n" (the name and the name it is mapped to) with
// a tag map, else "%s\n" (the name); nothing without a tagger dictionary.
void display_taglist_hntagger(FILE *stream, hntagger *tagger);

void set_reverse_compound_only(int32_t flag);
int32_t get_reverse_compound_only();
