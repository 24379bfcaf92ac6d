// The English thread speller's memory image beside the file it was made
// from: over words of the licences that come with the system (one in
// eight, in order), each also with a typo, every check, suggestion list
// and cost must be the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "spell/speller/speller_image.h"
#include "spell/speller/thread_speller.h"
#include "spell/speller/word_check.h"
#include "spell/speller/image_fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::string kZxine = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The distinct words (runs of ASCII letters) of the licences.
std::vector<std::string> licence_words() {
  std::set<std::string> words;
  const fs::path dir = "/usr/share/common-licenses";
  if (!fs::is_directory(dir)) return {};
  for (const auto &e : fs::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string w;
    for (char c; in.get(c);) {
      if (letter(c)) {
        w += c;
      } else {
        if (w.size() > 1) words.insert(w);
        w.clear();
      }
    }
    if (w.size() > 1) words.insert(w);
  }
  return {words.begin(), words.end()};
}

// One typo per word, chosen by its position in the list: two letters
// swapped, one left out, one doubled or one replaced.
std::string typo(const std::string &w, size_t n) {
  const size_t at = (n * 7) % w.size();
  std::string t = w;
  switch (n % 4) {
    case 0:
      if (at + 1 < t.size()) std::swap(t[at], t[at + 1]);
      break;
    case 1: t.erase(at, 1); break;
    case 2: t.insert(at, 1, t[at]); break;
    default: t[at] = t[at] == 'e' ? 'a' : 'e'; break;
  }
  return t;
}

std::string answer(thread_speller *ts, thread_speller_engine *engine, const std::string &w,
                   d_string *text, dl_tab *offsets, df_tab *costs) {
  std::string word = w;
  std::string out = is_word_correct_thread_speller(word.data(), ts, engine) != 0 ? "ok:" : "no:";
  const uint32_t n =
      suggest_correction_with_cost_thread_speller(text, offsets, costs, '|', w.c_str(), ts, engine);
  out += std::string(get_buff_d_string(text), text->length);
  char cost[32];
  for (uint32_t i = 0; i < n && i < costs->size; ++i) {
    std::snprintf(cost, sizeof cost, " %a", static_cast<double>(costs->cells[i]));
    out += cost;
  }
  return out;
}

TEST(ThreadSpellerImageRealData, AnswersExactlyAsTheFileItWasMadeFrom) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "thousands of suggestion searches, not run under the sanitizers";
#endif
  const std::string file = kZxine + "en.latin1.tspeller", image = kZxine + "en.latin1.ss";
  if (!fs::exists(file) || !fs::exists(image)) GTEST_SKIP() << "needs the built English spellers";
  std::vector<std::string> words = licence_words();
  if (words.empty()) GTEST_SKIP() << "needs base-files' licences";
  std::vector<std::string> probes;
  for (size_t n = 0; n < words.size(); n += 8) {
    probes.push_back(words[n]);
    probes.push_back(typo(words[n], n));
  }
  thread_speller *loaded = load_thread_speller(file.c_str(), 0);
  thread_speller *mapped = get_mmap_thread_speller(image.c_str());
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(mapped, nullptr);
  ASSERT_NE(mapped->speller, nullptr);
  ASSERT_NE(mapped->cspeller, nullptr);
  thread_speller_engine *a = init_thread_speller_engine();
  thread_speller_engine *b = init_thread_speller_engine();
  d_string *text = init_d_string(100);
  dl_tab *offsets = init_dl_tab(10);
  df_tab *costs = init_df_tab(10);
  size_t differ = 0, with_suggestions = 0;
  for (const std::string &w : probes) {
    const std::string from_file = answer(loaded, a, w, text, offsets, costs);
    const std::string from_image = answer(mapped, b, w, text, offsets, costs);
    if (from_file.size() > 3) ++with_suggestions;
    if (from_file != from_image && ++differ <= 10)
      ADD_FAILURE() << w << "\n file:  " << from_file << "\n image: " << from_image;
  }
  std::printf("%zu words, %zu with suggestions, %zu answered otherwise by the image\n",
              probes.size(), with_suggestions, differ);
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(with_suggestions, probes.size() / 4);
  free_df_tab(costs);
  free_dl_tab(offsets);
  free_d_string(text);
  rm_thread_speller_engine(a, 0);
  rm_thread_speller_engine(b, 0);
  free_mmap_thread_speller(mapped);
  rm_thread_speller(loaded, 0);
}

}  // namespace
