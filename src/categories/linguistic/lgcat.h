// Linguistic category files: each category a list of terms, one a line, a
// prefix saying how the term counts ("+" required, "-" and "--" excluded,
// "*" and "**" weak evidence, "?" or none standard, "(" a raw boolean
// expression) and a marker asking for widening ("!" none, "@" morphological
// forms of the last word, "@N"/"@V" restricted to nouns or verbs, "~"
// thesaurus entries). Each category becomes one boolean rule, written as the
// numbered category lines "%d:%s:%s\n" that the category file compiler reads.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct dd_string;
struct language_pkg;
struct language_pkg_context;
struct language_pkg_mem_engine;
struct thesaurus;

// One parsed term line. Field order is fixed.
struct line_lgcat {
  int32_t expand;  // morphological widening wanted
  int32_t expand_noun;
  int32_t expand_verb;
  int32_t expand_thesaurus;
  int32_t std;  // no prefix
  int32_t plus;
  int32_t minus;
  int32_t minus_minus;
  int32_t star;
  int32_t star_star;
  int32_t question;  // "?" prefix
  int32_t raw;       // a "(" line
  d_string *line;    // the whole line
  d_string *words_before;  // up to and including the last blank or hyphen
  d_string *last_word;
  d_string *term;
  d_string *prefix;  // "", "+", "-", "--", "*", "**" or "?"
};

// One category. Lists are rewritten by index when the record is reused; the
// counts say how many entries are valid.
struct cat_lgcat {
  int32_t std_count;
  int32_t plus_count;
  int32_t minus_count;
  int32_t minus_minus_count;
  int32_t star_count;
  int32_t star_star_count;
  int32_t divisor;  // a group's MIN is its size divided by this (0 counts as 1)
  int32_t has_raw;  // the rule is raw_text
  d_string *name;
  d_string *raw_text;
  dd_string *std;
  dd_string *plus;
  dd_string *minus;
  dd_string *minus_minus;
  dd_string *star;
  dd_string *star_star;
  // Ours, memory only: the percentage of a group's terms it needs (1 to
  // 100), from a ratio; 0 when a min line set the divisor instead.
  int32_t ratio;
};

line_lgcat *init_line_lgcat();
void free_line_lgcat(line_lgcat *line);
// Zeroes the flags and empties last_word, words_before and term; 0.
int32_t clear_line_lgcat(line_lgcat *line);
// Fills the record from one line of text; with the default switch an
// unmarked term other than a "+" term is widened. Always 1.
int32_t parse_line_lgcat(line_lgcat *line, const char *text, int32_t default_expansion);

cat_lgcat *init_cat_lgcat();
void free_cat_lgcat(cat_lgcat *category);
// Zeroes the counts and has_raw and empties raw_text; name, divisor and
// lists stay. 0.
int32_t clear_cat_lgcat(cat_lgcat *category);
// Files the parsed term into the list of its prefix (a raw line into the
// standard list, the first one also as raw_text); an empty line files
// nothing.
void add_parsed_line_to_lgcat(line_lgcat *line, cat_lgcat *category);

// Term i of a list into out (empty beyond the count); 0.
int32_t get_std_cat_lgcat(d_string *out, int32_t i, const cat_lgcat *category);
int32_t get_plus_cat_lgcat(d_string *out, int32_t i, const cat_lgcat *category);
int32_t get_minus_cat_lgcat(d_string *out, int32_t i, const cat_lgcat *category);
int32_t get_minus_minus_cat_lgcat(d_string *out, int32_t i, const cat_lgcat *category);
int32_t get_star_cat_lgcat(d_string *out, int32_t i, const cat_lgcat *category);
int32_t get_star_star_cat_lgcat(d_string *out, int32_t i, const cat_lgcat *category);

// Reads the next block, up to its "Endcategory" line or the end of the
// file, into the category. 1 when the block had a category line, an end
// line and a ratio or a min line; the divisor is then 100 / ratio (a ratio
// of 0 counting as 1) or the standard terms / min, a min or a result of 0
// counting as 1. A ratio is also kept as `ratio`, held to 1 to 100.
int32_t load_from_file_cat_lgcat(cat_lgcat *category, FILE *file, line_lgcat *scratch);

// The category's boolean rule into out. 1 when the rule holds a standard,
// star or star-star term or is raw; the text is written in every case. A
// group of n terms needs, with a ratio, the ratio's share of n rounded up
// (star terms counted apart half of it, star-star terms a quarter); else n
// divided by the divisor; never fewer than 1.
int32_t to_boolean_cat_lgcat(d_string *out, const cat_lgcat *category);

// Converts a linguistic category file into numbered category lines, over
// "<input>.tmplgcat1" (left in place). The resources come through the
// category language services; problems go to the error hook.
void converts_linguistics_mcat(const char *output_path, const char *input_path,
                               const char *package_path, const char *context_path,
                               const char *thesaurus_path, int32_t default_expansion);

// One category body held in memory; the ratio is the given one held to 1
// to 100 (10 for a ratio of 0), the divisor 100 / ratio. 0 when a resource
// is missing or cannot be loaded.
int32_t convert_linguistic_rule_to_boolean(d_string *out, const char *rule_text,
                                           const char *package_path, const char *context_path,
                                           const char *thesaurus_path, int32_t default_expansion,
                                           int32_t ratio);
// The same with loaded resources; always 1.
int32_t convert_linguistic_rule_to_boolean_preloaded_data(
    d_string *out, const char *rule_text, language_pkg *package, language_pkg_mem_engine *memory,
    language_pkg_context *context, thesaurus *thesaurus_obj, int32_t default_expansion,
    int32_t ratio);
