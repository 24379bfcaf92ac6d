// Small spellers built once by the installed spelltool, a language
// identifier of a few words, and the tables a correction fills.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/float_matrix.h"
#include "foundation/tables.h"
#include "morphology/lid.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/thread_speller.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/sent_info.h"
#include "tokenize/tokenizer_o.h"

namespace multi_test {

constexpr int32_t kEnglish = 2, kFrench = 3, kGerman = 5;

inline std::string write_file(const std::filesystem::path &dir, const std::string &name,
                              const std::string &text) {
  const std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// One folder for the suite's speller files, made on first use and removed
// at exit.
struct speller_files {
  std::filesystem::path dir;
  std::string english, german, phase;
  bool built = false;

  static speller_files &get() {
    static speller_files files;
    return files;
  }
  ~speller_files() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

 private:
  speller_files() {
    dir = std::filesystem::temp_directory_path() /
          ("quv_multi_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    phase = write_file(dir, "edits.phase",
                       "1.0\t0\tmandatory\n1.0\t0\tdo_identity\n1.0\t0\tdo_insertion\n"
                       "1.0\t0\tdo_deletion\n1.0\t0\tdo_replacement\n1.0\t0\tdo_transposition\n"
                       "0.95\t0\tinsert_cost\n0.9\t0\tdelete_cost\n1.0\t0\treplace_cost\n"
                       "0.6\t0\ttranspose_cost\n1.5\t0\tthreshold\n");
    english = build("en", "it\nwas\na\npeace\npiece\ncake\nand\ntest\nhouse\nthe\n");
    german = build("de", "das\nhaus\nund\nder\nkuchen\nstueck\n");
    built = !english.empty() && !german.empty();
  }
  std::string build(const std::string &name, const std::string &words) {
    const std::string list = write_file(dir, name + ".words", words);
    const std::string out = (dir / (name + ".speller")).string();
    const std::string tool = std::string(QUV_BUILD_ROOT) + "/bin/spelltool";
    const std::string command =
        tool + " build " + list + " " + phase + " " + out + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? out : std::string();
  }
};

// An identifier of a few words per language id.
inline language_id *small_identifier(
    const std::vector<std::pair<int32_t, std::vector<std::string>>> &lists) {
  std::vector<int32_t> ids;
  std::vector<std::vector<std::string>> words;
  for (const auto &l : lists) {
    ids.push_back(l.first);
    words.push_back(l.second);
  }
  return build_language_id_from_words(static_cast<uint32_t>(ids.size()), ids.data(),
                                      std::move(words));
}

// A configuration's parts in the folder: en.speller, de.speller,
// languages.lid (haus, und: german; house, the: english) and words.tkz
// (runs of ASCII letters).
inline void write_config_parts(const std::filesystem::path &dir) {
  std::filesystem::copy_file(speller_files::get().english, dir / "en.speller");
  std::filesystem::copy_file(speller_files::get().german, dir / "de.speller");
  language_id *lid = small_identifier({{kGerman, {"haus", "und"}}, {kEnglish, {"house", "the"}}});
  FILE *f = fopen((dir / "languages.lid").c_str(), "wb");
  write_file_type(f, 106, LANGUAGE_ID_TYPE);
  write_language_id(f, lid);
  fclose(f);
  rm_language_id(lid, 0);
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z]"));
  save_tokenizer_o((dir / "words.tkz").c_str(), tk);
  rm_tokenizer_o(tk, 0);
}

// The tables of one correction call and their reading.
struct corrections {
  dl_tab *spans = init_dl_tab(8);
  dl_tab *offsets = init_dl_tab(8);
  dl_tab *counts = init_dl_tab(4);
  dl_tab *first_slots = init_dl_tab(4);
  dl_tab *suggestion_offsets = init_dl_tab(16);
  d_string *suggestions = init_d_string(64);
  df2_tab *costs = init_df2_tab(4);
  ~corrections() {
    free_dl_tab(spans);
    free_dl_tab(offsets);
    free_dl_tab(counts);
    free_dl_tab(first_slots);
    free_dl_tab(suggestion_offsets);
    free_d_string(suggestions);
    free_df2_tab(costs);
  }
  corrections() = default;
  corrections(const corrections &) = delete;
  corrections &operator=(const corrections &) = delete;

  // The suggestions of correction k, read through its first slot up to the
  // list's end mark.
  std::vector<std::string> of(uint32_t k) const {
    std::vector<std::string> out;
    for (uint32_t s = static_cast<uint32_t>(get_at_dl_tab(first_slots, k));; ++s) {
      const int32_t at = get_at_dl_tab(suggestion_offsets, s);
      if (at == 100000001 || out.size() > 100) break;
      out.emplace_back(suggestions->buffer + at);
    }
    return out;
  }
};

// A text split into its runs of ASCII letters.
struct Sentence {
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z]"));
  sent_info *si = init_sent_info();
  std::string text;
  explicit Sentence(const std::string &t) : text(t) { tokenize_to_sent_info(si, text.c_str(), tk); }
  ~Sentence() {
    rm_sent_info(si, tk, 0);
    rm_tokenizer_o(tk, 0);
  }
  Sentence(const Sentence &) = delete;
  Sentence &operator=(const Sentence &) = delete;
};

// Two thread spellers over the suite's speller files, and a third for a
// second slot.
class MultiSpellerWithSpellers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(speller_files::get().built);
    english = load_thread_speller(speller_files::get().english.c_str(), 0);
    german = load_thread_speller(speller_files::get().german.c_str(), 0);
    second = load_thread_speller(speller_files::get().german.c_str(), 0);
    ASSERT_TRUE(english && german && second);
  }
  void TearDown() override {
    rm_multi_speller(ms, 0);
    for (thread_speller *ts : {english, german, second}) rm_thread_speller(ts, 0);
  }
  // Slots: english, german with a second speller.
  void build() {
    thread_speller *primary[] = {english, german};
    thread_speller *keyed[] = {nullptr, second};
    const int32_t ids[] = {kEnglish, kGerman};
    ms = build_multi_speller(2, nullptr, primary, keyed, ids, nullptr);
  }
  thread_speller *english = nullptr, *german = nullptr, *second = nullptr;
  multi_speller *ms = nullptr;
};

}  // namespace multi_test
