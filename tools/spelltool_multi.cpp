// spelltool multi: the multi-language speller file from its configuration,
// and the correction of standard-input lines by the speller of their
// language (docs/spelltool.md).
//
//   spelltool multi CONFIG OUT
//   spelltool multi --correct SPELLER [LANGUAGE...]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "encodings/lingp_language.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/float_matrix.h"
#include "foundation/tables.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/thread_speller.h"
#include "spelltool.h"
#include "tokenize/sent_info.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr const char *kUsage = "CONFIG OUT | --correct SPELLER [LANGUAGE...]";

int usage() {
  std::fprintf(stderr, "usage: spelltool multi %s\n", kUsage);
  return 2;
}

// A multi speller file by its header, else a configuration.
multi_speller *open_speller(const char *path) {
  FILE *in = std::fopen(path, "rb");
  if (in == nullptr) return nullptr;
  int32_t family = 0;
  const int32_t type = read_file_type(in, &family);
  std::fclose(in);
  return type == MULTI_SPELLER_TYPE ? load_multi_speller(path, 1)
                                    : load_config_file_multi_speller(path);
}

// The candidates: the languages named, else every language of the
// speller in slot order; ended by 1.
bool candidates_of(std::vector<int32_t> *out, int argc, char **argv, const multi_speller *ms) {
  for (int k = 0; k < argc; ++k) {
    const int32_t id = language_str_to_id(argv[k]);
    if (id == 0) return false;
    out->push_back(id);
  }
  if (argc == 0)
    for (uint32_t k = 0; k < ms->nb_languages; ++k)
      if (ms->lang_ids[k] != 0) out->push_back(ms->lang_ids[k]);
  out->push_back(1);
  return true;
}

// Each line: the chosen language's code, then per correction a tab, the
// corrected bytes, " -> " and the suggestions joined by ", ".
int correct(int argc, char **argv) {
  if (argc < 1) return usage();
  multi_speller *ms = open_speller(argv[0]);
  if (ms == nullptr) return spelltool_fail(std::string("cannot load ") + argv[0]);
  std::vector<int32_t> candidates;
  if (!candidates_of(&candidates, argc - 1, argv + 1, ms)) {
    rm_multi_speller(ms, ms->owner_tag);
    return spelltool_fail("unknown language");
  }
  tokenizer_o *tk = get_tokenizer_multi_speller(ms);
  if (tk == nullptr) {
    rm_multi_speller(ms, ms->owner_tag);
    return spelltool_fail(std::string(argv[0]) + " has no tokenizer");
  }
  thread_speller_engine *engine = init_thread_speller_engine();
  sent_info *si = init_sent_info();
  dl_tab *spans = init_dl_tab(16), *offsets = init_dl_tab(16), *counts = init_dl_tab(8),
         *first = init_dl_tab(8), *suggestion_offsets = init_dl_tab(32);
  d_string *suggestions = init_d_string(256);
  d_string *line = init_d_string(256);
  while (d_string_fgets(line, stdin)) {
    clear_sent_info(si);
    tokenize_to_sent_info(si, line->buffer, tk);
    const int32_t language = isin_lang_filter_multi_speller(si, candidates.data(), ms);
    char code[16] = {0};
    id_to_iso_str_lingp_language(code, language);
    std::string text(line->buffer, line->length);
    const uint32_t n = spell_and_correct_all_multi_speller(
        spans, offsets, counts, first, suggestion_offsets, suggestions, nullptr, si, text.data(),
        ms, 1, candidates.data(), 0, 2, 1, 0, nullptr, engine, nullptr);
    std::printf("%s", code);
    for (uint32_t k = 0; k < n; ++k) {
      const int32_t start = get_at_dl_tab(offsets, 2 * k), end = get_at_dl_tab(offsets, 2 * k + 1);
      std::printf("\t%.*s ->", end - start + 1, line->buffer + start);
      const char *lead = " ";
      for (uint32_t s = static_cast<uint32_t>(get_at_dl_tab(first, k));; ++s) {
        const int32_t at = get_at_dl_tab(suggestion_offsets, s);
        if (at == KX_END_OF_LIST) break;
        std::printf("%s%s", lead, suggestions->buffer + at);
        lead = ", ";
      }
    }
    std::printf("\n");
  }
  free_d_string(line);
  free_d_string(suggestions);
  for (dl_tab *t : {spans, offsets, counts, first, suggestion_offsets}) free_dl_tab(t);
  rm_sent_info(si, tk, 0);
  rm_thread_speller_engine(engine, 0);
  rm_multi_speller(ms, ms->owner_tag);
  return 0;
}

int multi(int argc, char **argv) {
  if (argc >= 1 && std::strcmp(argv[0], "--correct") == 0) return correct(argc - 1, argv + 1);
  if (argc != 2) return usage();
  multi_speller *ms = load_config_file_multi_speller(argv[0]);
  if (ms == nullptr) return spelltool_fail(std::string("cannot load ") + argv[0]);
  const int32_t saved = save_multi_speller(argv[1], ms);
  rm_multi_speller(ms, ms->owner_tag);
  return saved ? 0 : spelltool_fail(std::string("cannot write ") + argv[1]);
}

const spelltool_command_entry multi_entry("multi", kUsage, multi);

}  // namespace
