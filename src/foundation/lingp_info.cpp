#include "foundation/lingp_info.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"

namespace {

struct Setting {
  const char *option;
  const char *general_key;
  const char *language_suffix;  // after "LINGP_<language>_"; null for the language
  const char *label;
  const char *missing_value;
};

const Setting kSettings[LINGP_NB_SETTINGS] = {
    {"-set_language", "LINGP_LANGUAGE", nullptr, "LANGUAGE: %s\n",
     "-set_language takes an extra argument."},
    {"-set_mdic", "LINGP_MDIC", "MDIC", "MDIC: %s\n", "-set_mdic takes an extra argument."},
    {"-set_wdic", "LINGP_WDIC", "WDIC", "WDIC: %s\n", "-set_wdic takes an extra argument."},
    {"-set_stem", "LINGP_STEM", "STEM", "STEM: %s\n", "-set_stem takes an extra argument."},
    {"-set_lex_syntax", "LINGP_LEX_SYNTAX", "LEX_SYNTAX", "LEX_SYNTAX: %s\n",
     "-set_lex_syntax takes an extra argument."},
    {"-set_tkize_type", "LINGP_TKIZE_TYPE", "TKIZE_TYPE", "TKIZE_TYPE: %s\n",
     "-set_tkize_type takes an extra argument."},
    {"-set_macro_dir", "LINGP_MACRO_DIR", "MACRO_DIR", "MACRO DIRECTORY: %s\n",
     "-set_macro_dir takes an extra argument."},
    {"-set_otagger", "LINGP_OTAGGER", "OTAGGER", "OTAGGER: %s\n",
     "-set_otagger takes an extra argument."},
    {"-set_case_semantic", "CASE_SEMANTIC", "CASE_SEMANTIC", "CASE SEMANTIC: %s\n",
     "-set_case_semantic takes an extra argument."},
    {"-set_wtagger", "WTAGGER", "WTAGGER", "WTAGGER: %s\n",
     "-set_wtagger takes an extra argument."},
};

void set_setting(lingp_info *info, int index, const char *text) {
  if (info == nullptr || text == nullptr) return;
  lingp_setting &s = info->settings[index];
  if (s.text == nullptr) {
    s.text = init_d_string(100);
    if (s.text == nullptr) return;
  }
  if (strcpy_d_string(s.text, text) == nullptr) return;
  s.set = 1;
}

const char *get_setting(const lingp_info *info, int index) {
  if (info == nullptr || !info->settings[index].set || info->settings[index].text == nullptr)
    return nullptr;
  return info->settings[index].text->buffer;
}

}  // namespace

lingp_info *init_lingp_info() {
  return static_cast<lingp_info *>(kx_alloc0(sizeof(lingp_info)));
}

void rm_lingp_info(lingp_info *info, int32_t tag) {
  if (info == nullptr) return;
  if (info->ref_count < 2) {
    for (lingp_setting &s : info->settings) free_d_string(s.text);
    kx_free(info);
  } else if (tag == info->owner) {
    --info->ref_count;
  }
}

#define LINGP_ACCESSORS(name, index)                                          \
  void set_##name##_lingp_info(lingp_info *info, const char *text) {          \
    set_setting(info, index, text);                                          \
  }                                                                          \
  const char *get_##name##_lingp_info(const lingp_info *info) {               \
    return get_setting(info, index);                                         \
  }
LINGP_ACCESSORS(language, LINGP_LANGUAGE_SETTING)
LINGP_ACCESSORS(mdic, LINGP_MDIC_SETTING)
LINGP_ACCESSORS(wdic, LINGP_WDIC_SETTING)
LINGP_ACCESSORS(stem, LINGP_STEM_SETTING)
LINGP_ACCESSORS(lex_syntax, LINGP_LEX_SYNTAX_SETTING)
LINGP_ACCESSORS(tkize_type, LINGP_TKIZE_TYPE_SETTING)
LINGP_ACCESSORS(macro_dir, LINGP_MACRO_DIR_SETTING)
LINGP_ACCESSORS(otagger, LINGP_OTAGGER_SETTING)
LINGP_ACCESSORS(case_semantic, LINGP_CASE_SEMANTIC_SETTING)
LINGP_ACCESSORS(wtagger, LINGP_WTAGGER_SETTING)
#undef LINGP_ACCESSORS

void read_env_language_lingp_info(lingp_info *info) {
  const char *language = get_language_lingp_info(info);
  if (language == nullptr) return;
  // Copied: setting a value may not move the language, but the key is built
  // once per setting from a stable text.
  std::string lang(language);
  for (int i = LINGP_MDIC_SETTING; i < LINGP_NB_SETTINGS; ++i) {
    std::string key = "LINGP_" + lang + "_" + kSettings[i].language_suffix;
    if (const char *value = getenv(key.c_str())) set_setting(info, i, value);
  }
}

void read_env_lingp_info(lingp_info *info) {
  if (info == nullptr) return;
  for (int i = LINGP_MDIC_SETTING; i < LINGP_NB_SETTINGS; ++i)
    if (const char *value = getenv(kSettings[i].general_key)) set_setting(info, i, value);
}

lingp_info *lingparg(int argc, char **argv) {
  lingp_info *info = init_lingp_info();
  if (info == nullptr) return nullptr;
  if (const char *language = getenv("LINGP_LANGUAGE")) set_language_lingp_info(info, language);
  if (argc < 2 || argv == nullptr) {
    read_env_language_lingp_info(info);
    read_env_lingp_info(info);
    return info;
  }
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr || strcmp(argv[i], kSettings[0].option) != 0) continue;
    if (i + 1 < argc && argv[i + 1] != nullptr)
      set_language_lingp_info(info, argv[i + 1]);
    else
      pup_exeption(KX_LEVEL_ERROR, kSettings[0].missing_value);
  }
  read_env_language_lingp_info(info);
  read_env_lingp_info(info);
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    for (int k = LINGP_MDIC_SETTING; k < LINGP_NB_SETTINGS; ++k) {
      if (strcmp(argv[i], kSettings[k].option) != 0) continue;
      if (i + 1 < argc && argv[i + 1] != nullptr)
        set_setting(info, k, argv[i + 1]);
      else
        pup_exeption(KX_LEVEL_ERROR, kSettings[k].missing_value);
      break;
    }
  }
  return info;
}

void display_lingp_info(FILE *stream, const lingp_info *info) {
  if (stream == nullptr || info == nullptr) return;
  fprintf(stream, "LINGP_INFO:\n");
  for (int i = 0; i < LINGP_NB_SETTINGS; ++i)
    if (const char *text = get_setting(info, i)) fprintf(stream, kSettings[i].label, text);
}
