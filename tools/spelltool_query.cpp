// spelltool query: request spelling from the command line (docs/spelltool.md).
//
//   spelltool query [--suggest] [--list] [--key KEY] [--encoding N] [--special]
//                   [--block BYTES] [--urls] SPELLER
//   spelltool query --write CONFIG OUT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "spell/query_speller/query_spell.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/query_speller/query_speller_result.h"
#include "spell/speller/thread_speller.h"
#include "spelltool.h"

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

int fail_with(const std::string &fallback) {
  std::string text = g_message.empty() ? fallback : g_message;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return spelltool_fail(text);
}

int usage() {
  std::fprintf(stderr,
               "usage: spelltool query [--suggest] [--list] [--key KEY] [--encoding N] [--special]\n"
               "                       [--block BYTES] [--urls] SPELLER\n"
               "       spelltool query --write CONFIG OUT\n");
  return 2;
}

// A query speller file by its name's ending, a special-speller
// configuration when asked, else a text configuration.
query_speller *open_speller(const char *path, bool special) {
  if (special) return load_from_config_file_query_speller(path);
  if (name_ends_with(path, ".qsp")) return load_query_speller(path, 0);
  return load_txt_query_speller(path);
}

int write(const char *config, const char *out) {
  query_speller *qs = load_from_config_file_query_speller(config);
  if (qs == nullptr || g_failed) return fail_with(std::string(config) + ": no query speller");
  const int32_t ok = save_query_speller(out, qs);
  rm_query_speller(qs, qs->owner_tag);
  if (!ok || g_failed) return fail_with(std::string(out) + ": cannot write");
  return 0;
}

void list_corrections(const query_speller_result *result) {
  d_string *word = init_d_string(64);
  d_string *suggestion = init_d_string(64);
  for (int32_t i = 0; i < nb_incorrect_words_query_speller_result(result); i++) {
    get_word_string_query_speller_result(word, i, result);
    std::printf("%s", get_buff_d_string(word));
    for (int32_t k = 0; k < nb_suggestions_for_word_query_speller_result(result, i); k++) {
      nth_suggestion_query_speller_result(suggestion, i, k, result);
      std::printf("\t%s", get_buff_d_string(suggestion));
    }
    std::printf("\n");
  }
  std::printf("\n");
  free_d_string(word);
  free_d_string(suggestion);
}

int query(int argc, char **argv) {
  set_pcatch(catcher);
  set_pmemcatch(catcher);
  if (argc == 3 && std::strcmp(argv[0], "--write") == 0) return write(argv[1], argv[2]);
  int32_t suggest = 0, encoding = 0, urls = 0;
  bool list = false, special = false;
  std::string key = "en", block;
  bool has_block = false;
  int i = 0;
  for (; i < argc && argv[i][0] == '-'; i++) {
    if (std::strcmp(argv[i], "--suggest") == 0) suggest = 1;
    else if (std::strcmp(argv[i], "--list") == 0) list = true;
    else if (std::strcmp(argv[i], "--special") == 0) special = true;
    else if (std::strcmp(argv[i], "--urls") == 0) urls = 1;
    else if (std::strcmp(argv[i], "--key") == 0 && i + 1 < argc) key = argv[++i];
    else if (std::strcmp(argv[i], "--encoding") == 0 && i + 1 < argc) encoding = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--block") == 0 && i + 1 < argc) block = argv[++i], has_block = true;
    else return usage();
  }
  if (i + 1 != argc) return usage();
  query_speller *qs = open_speller(argv[i], special);
  if (qs == nullptr || g_failed) return fail_with(std::string(argv[i]) + ": no query speller");
  query_speller_context *context = create_default_context_query_speller(qs);
  // The key the index starts its requests with; none when the speller
  // has no such key.
  if (!key.empty()) set_active_key_query_speller_context(context, key.c_str(), qs);
  set_encoding_query_speller_context(context, encoding);
  if (has_block) set_spell_block_char_query_speller_context(context, block.c_str());
  if (urls) set_block_urls_query_speller_context(context, 1);
  context->apply_special_dictionaries = qs->nb_special_spellers > 0 ? 1 : 0;
  query_speller_engine *engine = init_query_speller_engine();
  query_speller_result *result = init_query_speller_result();
  d_string *line = init_d_string(256);
  d_string *out = init_d_string(256);
  while (d_string_fgets(line, stdin)) {
    if (list) {
      spell_query_query_speller_impl(result, get_buff_d_string(line), qs, context, engine, suggest);
      list_corrections(result);
      continue;
    }
    clear_d_string(out);
    apply_top_suggestions_query_speller(out, get_buff_d_string(line), qs, context, engine, suggest);
    std::printf("%s\n", get_buff_d_string(out));
  }
  free_d_string(out);
  free_d_string(line);
  rm_query_speller_result(result, result->owner_tag);
  rm_query_speller_engine(engine, qs, engine->owner_tag);
  rm_query_speller_context(context, context->owner_tag);
  rm_query_speller(qs, qs->owner_tag);
  return 0;
}

const spelltool_command_entry entry(
    "query",
    "[--suggest] [--list] [--key KEY] [--encoding N] [--special] [--block BYTES] [--urls] SPELLER"
    " | --write CONFIG OUT",
    query);

}  // namespace
