// The package context: per language, the tag prefixes whose forms are
// generated; and the morphological equivalents of a word, from the user
// table or from the package's analysis and generation dictionaries.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct dl_tab;
struct hash_long;
struct language_pkg;
struct language_pkg_mem_engine;

struct language_pkg_context {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t nb_languages;
  dl_tab *language_ids;
  hash_long *language_index;  // language id -> entry number (its last line)
  dl_tab *tag_counts;
  dl_tab *first_tags;
  dl_tab *tag_offsets;
  d_string *tag_strings;
  int32_t single_letter;  // set by callers before each call
  char letter;
};

language_pkg_context *init_language_pkg_context();
// Lines "language: prefix, prefix"; a line without ":" or naming no known
// language is passed over. An empty context after "%s: cannot open file\n"
// (level 0) when the path cannot be opened.
language_pkg_context *load_txt_language_pkg_context(const char *path);
void rm_language_pkg_context(language_pkg_context *context, int32_t tag);
// With on, only tags whose first byte is the letter qualify.
void set_pos_restriction_language_pkg_context(language_pkg_context *context, int32_t on,
                                              char letter);
bool should_expand_tag_language_pkg_context(const char *tag, int32_t language,
                                            const language_pkg_context *context);
// The word's equivalents into out, each ended by a 0 byte (out's length
// counts them all); their number. 0 leaves out as it was.
int32_t generate_morpho_equivalent_language_pkg(d_string *out, const char *word,
                                                language_pkg_context *context,
                                                language_pkg *package,
                                                language_pkg_mem_engine *engine);
void display_language_pkg_context(FILE *stream, const language_pkg_context *context);
void display_language_pkg_context_std(const language_pkg_context *context);
