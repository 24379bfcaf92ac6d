// The language packages and the thesaurus that category files reach: the
// folder that implements them fills this table (the category folders come
// before it in the build). While a slot is empty a package does not load and
// words have no morphological variants, so stemming expansion stays off.
#pragma once

#include <cstdint>

struct d_string;
struct language_pkg;
struct language_pkg_context;
struct language_pkg_mem_engine;
struct thesaurus;

struct mcat_language_services {
  // None, after "%s: cannot open file\n" (level 0), when the file cannot be
  // opened.
  language_pkg *(*load_language_pkg)(const char *path);
  language_pkg_mem_engine *(*init_language_pkg_mem_engine)(language_pkg *package);
  void (*rm_language_pkg_mem_engine)(language_pkg_mem_engine *memory, language_pkg *package);
  // An empty context, after "%s: cannot open file\n", for a file that
  // cannot be opened.
  language_pkg_context *(*load_txt_language_pkg_context)(const char *path);
  void (*rm_language_pkg)(language_pkg *package, int32_t owner);
  void (*rm_language_pkg_context)(language_pkg_context *context, int32_t owner);
  // The part-of-speech restriction of the forms asked for: with on, only
  // readings whose tag begins with the letter.
  void (*set_pos_restriction_language_pkg_context)(language_pkg_context *context, int32_t on,
                                                   char letter);
  // The word's morphological equivalents into out, each followed by a 0
  // byte; their number (the word itself, 1, for a word the package does not
  // know).
  int32_t (*generate_morpho_equivalent_language_pkg)(d_string *out, const char *word,
                                                      language_pkg_context *context,
                                                      language_pkg *package,
                                                      language_pkg_mem_engine *memory);
  thesaurus *(*load_extended_thesaurus)(const char *path, void *unused);
  // The word's entries, comma-separated, into out; their number.
  int32_t (*lookup_word_thesaurus)(d_string *out, const char *word, thesaurus *t);
  void (*rm_thesaurus)(thesaurus *t);
};

// The process-wide table, all slots empty until a folder fills them.
mcat_language_services *get_mcat_language_services();

// What the category compiler loads through the table: the package, its
// context and working memory, all present or all none. With the package
// slot empty, "%s: cannot open file\n" (level 0) with the package path.
struct mcat_language_set {
  language_pkg *package;
  language_pkg_context *context;
  language_pkg_mem_engine *memory;
};
mcat_language_set load_mcat_language_set(const char *package_path, const char *context_path);
void release_mcat_language_set(mcat_language_set *set);
