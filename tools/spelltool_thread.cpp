// spelltool cspeller, thread, check, correct and letters: the compound and
// thread spellers' files, the checking and correction of texts, and the
// Latin-1 letter tokenizer.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "foundation/float_matrix.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/p_engine.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "spell/cspeller/cspeller.h"
#include "spell/speller_tokenizer/html_tokenizer.h"
#include "spell/speller/speller.h"
#include "spell/speller/text_check.h"
#include "spell/speller/thread_speller.h"
#include "spell/speller/word_check.h"
#include "spelltool.h"
#include "spelltool_build.h"
#include "tokenize/sent_info.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr char NO_INSERT = '@';
constexpr char WORD_END = '#';

// Each one-letter omission of each word, followed by '#', paired with what
// restores it: '@' (nothing) before every byte but the one that follows
// the omitted letter, which gets the letter; a last letter omitted comes
// back after '#'.
std::vector<std::string> omission_pairs(const std::vector<std::string> &words) {
  std::vector<std::string> pairs;
  for (const std::string &w : words) {
    if (w.size() < 2) continue;
    for (size_t i = 0; i < w.size(); ++i) {
      const std::string shorter = w.substr(0, i) + w.substr(i + 1) + WORD_END;
      std::string p;
      for (size_t k = 0; k < shorter.size(); ++k) {
        p += shorter[k];
        p += k == i ? w[i] : NO_INSERT;
      }
      pairs.push_back(std::move(p));
    }
  }
  return pairs;
}

int cspeller_command(int argc, char **argv) {
  if (argc != 2) {
    fputs("usage: spelltool cspeller WORDS OUT\n", stderr);
    return 2;
  }
  std::vector<std::string> words;
  if (!read_words_spelltool(argv[0], &words)) return spelltool_fail(std::string(argv[0]) + ": cannot open file");
  if (words.empty()) return spelltool_fail("the word list holds no word");
  AT_DIR_13 *dictionary = word_dictionary_spelltool(words);
  AT_DIR_13 *split = word_dictionary_spelltool(words);
  // Packed, so that a thread speller holding it has a memory image.
  FSOBJECT *transducer = packed_fsobject_spelltool(pair_paths_spelltool(omission_pairs(words)), words);
  if (dictionary == nullptr || split == nullptr || transducer == nullptr)
    return spelltool_fail("the compound speller cannot be built");
  cspeller *csp = build_cspeller(dictionary, transducer, nullptr, split);
  const int32_t ok = kx_write_file_named_with(argv[1], [csp](const char *name) { return save_cspeller(name, csp); });
  rm_cspeller(csp, 0);
  return ok != 0 ? 0 : spelltool_fail(std::string(argv[1]) + ": cannot be written");
}

int thread_command(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    fputs("usage: spelltool thread SPELLER [CSPELLER] OUT\n", stderr);
    return 2;
  }
  speller *sp = load_speller(argv[0]);
  if (sp == nullptr) return spelltool_fail(std::string(argv[0]) + ": not a speller file");
  cspeller *csp = nullptr;
  if (argc == 3 && (csp = load_cspeller(argv[1])) == nullptr) {
    rm_speller(sp, 0);
    return spelltool_fail(std::string(argv[1]) + ": not a compound speller file");
  }
  thread_speller *ts = init_thread_speller(sp, csp);
  const char *out = argv[argc - 1];
  const int32_t ok = kx_write_file_named_with(out, [ts](const char *name) { return save_thread_speller(name, ts); });
  rm_thread_speller(ts, 0);
  return ok != 0 ? 0 : spelltool_fail(std::string(out) + ": cannot be written");
}

thread_speller *load_for_use(const char *path) {
  thread_speller *ts = load_thread_speller(path, 0);
  if (ts != nullptr && ts->speller == nullptr && ts->cspeller == nullptr) {
    rm_thread_speller(ts, 0);
    return nullptr;
  }
  return ts;
}

// Each standard-input line, its words checked by the thread speller: "ok"
// or the words that fail, a tab before each.
int check_command(int argc, char **argv) {
  if (argc != 1) {
    fputs("usage: spelltool check TSPELLER\n", stderr);
    return 2;
  }
  thread_speller *ts = load_for_use(argv[0]);
  if (ts == nullptr) return spelltool_fail(std::string(argv[0]) + ": not a thread speller file");
  thread_speller_engine *engine = init_thread_speller_engine();
  sent_info *si = init_sent_info();
  tokenizer_o *tk = ts->speller != nullptr ? ts->speller->tokenizer : nullptr;
  d_string *line = init_d_string(200);
  while (d_string_fgets(line, stdin)) {
    std::string text(line->buffer, line->length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::string wrong;
    if (tk != nullptr) {
      tokenize_to_sent_info(si, text.c_str(), tk);
      for (uint32_t i = 0; i < nb_words_sent_info(si); ++i) {
        std::string word = si_word(si, i);
        if (!word.empty() && is_word_correct_thread_speller(word.data(), ts, engine) == 0)
          wrong += "\t" + word;
      }
    } else if (!text.empty() && is_word_correct_thread_speller(text.data(), ts, engine) == 0) {
      wrong = "\t" + text;
    }
    printf("%s\n", wrong.empty() ? "ok" : wrong.c_str() + 1);
  }
  free_d_string(line);
  rm_sent_info(si, tk, 0);
  rm_thread_speller_engine(engine, 0);
  rm_thread_speller(ts, 0);
  return 0;
}

// Each standard-input line corrected in context: one line a correction,
// its first and last byte, the words it covers and its suggestions.
int correct_command(int argc, char **argv) {
  bool spans = false;
  if (argc == 2 && std::strcmp(argv[0], "--phrases") == 0) {
    spans = true;
    ++argv;
    --argc;
  }
  if (argc != 1) {
    fputs("usage: spelltool correct [--phrases] TSPELLER\n", stderr);
    return 2;
  }
  thread_speller *ts = load_for_use(argv[0]);
  if (ts == nullptr || ts->speller == nullptr) {
    if (ts != nullptr) rm_thread_speller(ts, 0);
    return spelltool_fail(std::string(argv[0]) + ": not a thread speller file with a speller");
  }
  tokenizer_o *tk = ts->speller->tokenizer;
  thread_speller_engine *engine = init_thread_speller_engine();
  p_engine *pool = init_p_engine();
  sent_info *si = init_sent_info();
  dl_tab *word_spans = init_dl_tab(8), *byte_spans = init_dl_tab(8), *counts = init_dl_tab(8),
         *firsts = init_dl_tab(8), *offsets = init_dl_tab(8);
  d_string *suggestions = init_d_string(64);
  d_string *line = init_d_string(200);
  while (d_string_fgets(line, stdin)) {
    std::string text(line->buffer, line->length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    tokenize_to_sent_info(si, text.c_str(), tk);
    const uint32_t n = check_and_correct_all_words_in_context_thread_speller(
        word_spans, byte_spans, counts, firsts, offsets, suggestions, nullptr, si, text.data(), ts,
        0, 2, spans ? 1 : 0, 0, pool, engine, nullptr);
    for (uint32_t k = 0; k < n; ++k) {
      const int32_t from = get_at_dl_tab(byte_spans, 2 * k), to = get_at_dl_tab(byte_spans, 2 * k + 1);
      printf("%d\t%d\t%.*s\t", from, to, to - from + 1, text.c_str() + from);
      const int32_t first = get_at_dl_tab(firsts, k);
      for (int32_t j = 0; j < get_at_dl_tab(counts, k); ++j)
        printf("%s%s", j == 0 ? "" : ", ", suggestions->buffer + get_at_dl_tab(offsets, first + j));
      printf("\n");
    }
  }
  free_d_string(line);
  free_d_string(suggestions);
  for (dl_tab *t : {word_spans, byte_spans, counts, firsts, offsets}) free_dl_tab(t);
  rm_sent_info(si, tk, 0);
  rm_p_engine(pool, 0);
  rm_thread_speller_engine(engine, 0);
  rm_thread_speller(ts, 0);
  return 0;
}

int letters_command(int argc, char **argv) {
  if (argc != 1) {
    fputs("usage: spelltool letters OUT\n", stderr);
    return 2;
  }
  tokenizer_o *tk = init_latin1_letters_tkz();
  if (tk == nullptr) return spelltool_fail("the tokenizer cannot be made");
  const int32_t ok = kx_write_file_named_with(argv[0], [tk](const char *name) { return save_tokenizer_o(name, tk); });
  tk->rm(tk, 0);
  return ok != 0 ? 0 : spelltool_fail(std::string(argv[0]) + ": cannot be written");
}

const spelltool_command_entry cspeller_entry("cspeller", "WORDS OUT", cspeller_command);
const spelltool_command_entry thread_entry("thread", "SPELLER [CSPELLER] OUT", thread_command);
const spelltool_command_entry check_entry("check", "TSPELLER", check_command);
const spelltool_command_entry correct_entry("correct", "[--phrases] TSPELLER", correct_command);
const spelltool_command_entry letters_entry("letters", "OUT", letters_command);

}  // namespace
