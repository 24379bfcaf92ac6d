// Linguistic-processing settings `lingp_info`: the language and nine
// resource settings of a pipeline, each unset or a text, filled from the
// environment and from the "-set_*" command-line options.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;

// One setting: its "set" flag and its text (capacity 100 when first set).
struct lingp_setting {
  int32_t set;
  d_string *text;
};

// Settings in this order.
enum lingp_setting_index : int32_t {
  LINGP_LANGUAGE_SETTING = 0,
  LINGP_MDIC_SETTING,
  LINGP_WDIC_SETTING,
  LINGP_STEM_SETTING,
  LINGP_LEX_SYNTAX_SETTING,
  LINGP_TKIZE_TYPE_SETTING,
  LINGP_MACRO_DIR_SETTING,
  LINGP_OTAGGER_SETTING,
  LINGP_CASE_SEMANTIC_SETTING,
  LINGP_WTAGGER_SETTING,
  LINGP_NB_SETTINGS
};

struct lingp_info {
  uint32_t ref_count;
  int32_t owner;
  lingp_setting settings[LINGP_NB_SETTINGS];
};

lingp_info *init_lingp_info();
// Frees at a count below 2 whatever the tag; otherwise decrements when the
// tag equals the owner tag.
void rm_lingp_info(lingp_info *info, int32_t tag);

// Setters: a null text changes nothing. Getters: the text, or null when unset.
#define LINGP_ACCESSORS(name)                                \
  void set_##name##_lingp_info(lingp_info *info, const char *text); \
  const char *get_##name##_lingp_info(const lingp_info *info);
LINGP_ACCESSORS(language)
LINGP_ACCESSORS(mdic)
LINGP_ACCESSORS(wdic)
LINGP_ACCESSORS(stem)
LINGP_ACCESSORS(lex_syntax)
LINGP_ACCESSORS(tkize_type)
LINGP_ACCESSORS(macro_dir)
LINGP_ACCESSORS(otagger)
LINGP_ACCESSORS(case_semantic)
LINGP_ACCESSORS(wtagger)
#undef LINGP_ACCESSORS

// Sets each of the nine non-language settings whose per-language key
// (LINGP_<language>_MDIC and its siblings) exists, for the current language.
void read_env_language_lingp_info(lingp_info *info);
// The same with the general keys (LINGP_MDIC ..., CASE_SEMANTIC, WTAGGER).
void read_env_lingp_info(lingp_info *info);
// A new record from the environment and the "-set_*" options; the vector is
// not changed. Options override general keys, which override per-language keys.
lingp_info *lingparg(int argc, char **argv);
// "LINGP_INFO:\n" and a label line per set setting.
void display_lingp_info(FILE *stream, const lingp_info *info);
