// spelltool ranked: ranked spelling from the command line (docs/spelltool.md).
//
//   spelltool ranked [--suggest] [--merges] [--min N] [--list] SPELLER
//   spelltool ranked --write CONFIG OUT
//   spelltool ranked --classifier TEXT OUT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "spell/rspeller/rspell.h"
#include "spell/rspeller/rspeller.h"
#include "spell/rspeller/rspeller_result.h"
#include "spell/speller/thread_speller.h"
#include "spelltool.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"

namespace {

bool g_failed = false;
std::string g_message;

// Errors are kept for the command's own report; nothing ends the process.
void catcher(int32_t level, const char *text) {
  if (level == KX_LEVEL_ERROR || level == KX_LEVEL_MEMORY) {
    g_failed = true;
    if (g_message.empty()) g_message = text ? text : "";
  } else {
    std::fprintf(stderr, "WARNING: %s\n", text ? text : "");
  }
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

int fail_with(const std::string &fallback) {
  return spelltool_fail(g_message.empty() ? fallback : trimmed(g_message));
}

int usage() {
  std::fprintf(stderr,
               "usage: spelltool ranked [--suggest] [--merges] [--min N] [--list] SPELLER\n"
               "       spelltool ranked --write CONFIG OUT\n"
               "       spelltool ranked --classifier TEXT OUT\n");
  return 2;
}

// A ranked speller file by its name's ending, else a configuration file.
rspeller *open_speller(const char *path) {
  if (name_ends_with(path, ".rs")) return load_rspeller(path);
  return load_config_rspeller(path);
}

int correct(int argc, char **argv) {
  int32_t suggest = 0, merges = 0, min_length = 0;
  bool list = false;
  int i = 0;
  for (; i < argc && argv[i][0] == '-'; i++) {
    if (std::strcmp(argv[i], "--suggest") == 0) suggest = 1;
    else if (std::strcmp(argv[i], "--merges") == 0) merges = 1;
    else if (std::strcmp(argv[i], "--list") == 0) list = true;
    else if (std::strcmp(argv[i], "--min") == 0 && i + 1 < argc) min_length = std::atoi(argv[++i]);
    else return usage();
  }
  if (i + 1 != argc) return usage();
  rspeller *rs = open_speller(argv[i]);
  if (rs == nullptr || g_failed) return fail_with(std::string(argv[i]) + ": no ranked speller");
  rspeller_context *context = init_rspeller_context();
  context->enable_merges = merges;
  context->min_char_spell_word = min_length;
  rspeller_engine *engine = init_rspeller_engine();
  rspeller_result *result = init_rspeller_result();
  d_string *line = init_d_string(256);
  while (d_string_fgets(line, stdin)) {
    const std::string text(get_buff_d_string(line));
    spell_string_rspeller_impl(result, text.c_str(), rs, context, engine, suggest);
    const int32_t n = get_nb_incorrect_rspeller_result(result);
    if (list) {
      for (int32_t j = 0; j < n; j++) {
        int32_t first = 0, last = 0;
        get_pos_rspeller_result(&first, &last, j, result);
        std::printf("%s", text.substr(static_cast<size_t>(first),
                                      static_cast<size_t>(last - first + 1)).c_str());
        for (int32_t k = 0; k < nb_suggestions_rspeller_result(j, result); k++)
          std::printf("\t%s", nth_suggestion_rspeller_result(j, k, result));
        std::printf("\n");
      }
      std::printf("\n");
      continue;
    }
    // The line with every output word replaced by its first suggestion.
    std::string out;
    int32_t next = 0;
    for (int32_t j = 0; j < n; j++) {
      int32_t first = 0, last = 0;
      get_pos_rspeller_result(&first, &last, j, result);
      if (first < next || nb_suggestions_rspeller_result(j, result) == 0) continue;
      out += text.substr(static_cast<size_t>(next), static_cast<size_t>(first - next));
      out += nth_suggestion_rspeller_result(j, 0, result);
      next = last + 1;
    }
    out += text.substr(static_cast<size_t>(std::min<int32_t>(next, static_cast<int32_t>(text.size()))));
    std::printf("%s\n", out.c_str());
  }
  free_d_string(line);
  rm_rspeller_result(result, 0);
  rm_rspeller_engine(engine, 0);
  rm_rspeller_context(context, 0);
  rm_rspeller(rs, rs->owner_tag);
  return 0;
}

int write(const char *config, const char *out) {
  rspeller *rs = load_config_rspeller(config);
  if (rs == nullptr || g_failed) return fail_with(std::string(config) + ": no ranked speller");
  const int32_t ok = kx_write_file_named_with(out, [rs](const char *name) { return save_rspeller(name, rs); });
  rm_rspeller(rs, rs->owner_tag);
  if (!ok || g_failed) return fail_with(std::string(out) + ": cannot write");
  return 0;
}

int make_classifier(const char *text, const char *out) {
  set_trace_build_classifier(0);
  classifier *cl = build_classifier_with_strings(text, 0, ',', 0);
  if (cl == nullptr || g_failed) return fail_with(std::string(text) + ": no classifier");
  const int32_t ok = kx_write_file_named_with(out, [cl](const char *name) { return save_classifier(name, cl); });
  rm_classifier(cl, cl->owner_tag);
  if (!ok || g_failed) return fail_with(std::string(out) + ": cannot write");
  return 0;
}

int ranked(int argc, char **argv) {
  set_pcatch(catcher);
  set_pmemcatch(catcher);
  if (argc == 3 && std::strcmp(argv[0], "--write") == 0) return write(argv[1], argv[2]);
  if (argc == 3 && std::strcmp(argv[0], "--classifier") == 0)
    return make_classifier(argv[1], argv[2]);
  return correct(argc, argv);
}

const spelltool_command_entry entry(
    "ranked",
    "[--suggest] [--merges] [--min N] [--list] SPELLER | --write CONFIG OUT | --classifier TEXT OUT",
    ranked);

}  // namespace
