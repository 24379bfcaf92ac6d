// The English thread speller on real words, beside hunspell: every distinct
// word of the fortunes (runs of letters and apostrophes) is checked by both,
// and their answers must agree for nearly every word.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "morphology/real_text.h"
#include "spell/speller/thread_speller.h"
#include "spell/speller/word_check.h"

namespace {

namespace fs = std::filesystem;

const std::string kThreadSpeller = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.latin1.tspeller";

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Runs of ASCII letters and apostrophes, the apostrophes at either end cut.
std::vector<std::string> fortune_words() {
  std::set<std::string> words;
  const fs::path dir = "/usr/share/games/fortunes";
  if (!fs::exists(dir)) return {};
  for (const auto &e : fs::directory_iterator(dir)) {
    if (!real_text::own_fortune_file(e)) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string w;
    char c;
    auto flush = [&] {
      while (!w.empty() && w.back() == '\'') w.pop_back();
      size_t from = w.find_first_not_of('\'');
      if (from != std::string::npos) words.insert(w.substr(from));
      w.clear();
    };
    while (in.get(c)) {
      if (letter(c) || c == '\'')
        w += c;
      else
        flush();
    }
    flush();
  }
  return {words.begin(), words.end()};
}

TEST(ThreadSpellerRealData, AnswersAsHunspellOnTheFortunesWords) {
  if (!fs::exists(kThreadSpeller) || !fs::exists("/usr/share/hunspell/en_US.dic") ||
      real_text::run("command -v hunspell").empty())
    GTEST_SKIP() << "needs the built thread speller, hunspell and hunspell-en-us";
  const std::vector<std::string> words = fortune_words();
  if (words.empty()) GTEST_SKIP() << "needs the fortunes";
  const fs::path list = fs::temp_directory_path() / ("quv_tspeller_words_" + std::to_string(getpid()));
  {
    std::ofstream out(list, std::ios::binary);
    for (const std::string &w : words) out << w << "\n";
  }
  // hunspell -l lists the words it refuses.
  std::set<std::string> refused;
  {
    std::istringstream in(real_text::run("hunspell -l -d /usr/share/hunspell/en_US < " + list.string()));
    std::string w;
    while (std::getline(in, w)) refused.insert(w);
  }
  fs::remove(list);
  thread_speller *ts = load_thread_speller(kThreadSpeller.c_str(), 0);
  ASSERT_NE(ts, nullptr);
  thread_speller_engine *engine = init_thread_speller_engine();
  size_t agree = 0;
  std::vector<std::string> differ;
  for (const std::string &w : words) {
    std::string word = w;
    const bool ours = is_word_correct_thread_speller(word.data(), ts, engine) != 0;
    const bool theirs = refused.count(w) == 0;
    if (ours == theirs)
      ++agree;
    else if (differ.size() < 20)
      differ.push_back(w + (ours ? " (ours only)" : " (hunspell only)"));
  }
  rm_thread_speller_engine(engine, 0);
  rm_thread_speller(ts, 0);
  const double share = static_cast<double>(agree) / static_cast<double>(words.size());
  std::string sample;
  for (const std::string &d : differ) sample += " " + d + ";";
  RecordProperty("agreement", std::to_string(share));
  std::printf("agreement with hunspell: %.4f over %zu words\n", share, words.size());
  EXPECT_GE(share, 0.999) << "first differences:" << sample;
}

}  // namespace
