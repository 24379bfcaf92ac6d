// Real data: WordNet lemmas get from "en.utf8.ths" exactly the synonyms
// that WordNet's own browser (wn, Debian's wordnet) lists for their senses,
// as sets, from the store in memory, the store on file and the classifier
// form of the same entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "fst/layouts/dicnum.h"
#include "support/scratch_dir.h"
#include "thesaurus/thesaurus/itext.h"
#include "thesaurus/thesaurus/thesaurus.h"

namespace {

namespace fs = std::filesystem;

const char kWordNet[] = "/usr/share/wordnet";
const std::string kThesaurus = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.ths";

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every lemma of the four index files, '_' as written there, sorted.
std::vector<std::string> lemmas() {
  std::set<std::string> all;
  for (const char *pos : {"noun", "verb", "adj", "adv"}) {
    std::ifstream in(std::string(kWordNet) + "/index." + pos);
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != ' ') all.insert(line.substr(0, line.find(' ')));
  }
  return {all.begin(), all.end()};
}

std::string run(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  pclose(p);
  return out;
}

std::string quoted(const std::string &word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The synonyms wn lists for the lemma's senses: the first line after each
// "Sense N" of the sections about the lemma itself (wn adds sections about
// base forms and hyphen or blank variants, each named on its "N senses of"
// line), without antonym and position notes, the lemma left out.
std::set<std::string> wn_synonyms(const std::string &lemma) {
  const std::string out =
      run("wn " + quoted(lemma) + " -synsn -synsv -synsa -synsr 2>/dev/null");
  static const std::regex header(
      R"(^(Synonyms/Hypernyms \(Ordered by Estimated Frequency\)|Similarity|Synonyms) of (noun|verb|adj|adv) (.*)$)");
  static const std::regex senses(R"(^[0-9]+ (of [0-9]+ )?senses? of (.*[^ ]) *$)");
  static const std::regex notes(R"( \(vs\. [^)]*\)|\((predicate|prenominal|postnominal)\))");
  std::set<std::string> words;
  std::istringstream lines(out);
  bool ours = false, next_is_synset = false;
  const std::string self = lower(lemma);
  std::string text = lemma;
  std::replace(text.begin(), text.end(), '_', ' ');
  const std::string self_blank = lower(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, header)) {
      ours = false;
      continue;
    }
    if (std::regex_match(line, m, senses)) {
      ours = m[2] == text;
      continue;
    }
    if (line.rfind("Sense ", 0) == 0) {
      next_is_synset = ours;
      continue;
    }
    if (!next_is_synset) continue;
    next_is_synset = false;
    line = std::regex_replace(line, notes, "");
    size_t from = 0;
    for (;;) {
      const size_t at = line.find(", ", from);
      const std::string w = line.substr(from, at == std::string::npos ? std::string::npos : at - from);
      if (lower(w) != self_blank && lower(w) != self) words.insert(w);
      if (at == std::string::npos) break;
      from = at + 2;
    }
  }
  return words;
}

std::set<std::string> ours(const thesaurus *t, const std::string &lemma) {
  std::string key = lemma;
  std::replace(key.begin(), key.end(), '_', ' ');
  d_string *out = init_d_string(256);
  const int32_t n = lookup_word_thesaurus(out, key.c_str(), t);
  std::set<std::string> words;
  const std::string list(out->buffer, out->length);
  free_d_string(out);
  if (n == 0) return words;
  size_t from = 0;
  for (;;) {
    const size_t at = list.find(',', from);
    words.insert(list.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  EXPECT_EQ(static_cast<size_t>(n), words.size()) << lemma << ": an alternative repeated";
  return words;
}

TEST(WordNetThesaurus, FiveThousandLemmasAgreeWithWn) {
  if (run("command -v wn").empty()) GTEST_SKIP() << "wn (Debian's wordnet) is not installed";
  ASSERT_TRUE(fs::exists(kThesaurus)) << kThesaurus;
  const std::vector<std::string> all = lemmas();
  ASSERT_GT(all.size(), 100000u);
  std::vector<std::string> sample;
  const size_t step = all.size() / 5000;
  for (size_t i = 0; i < all.size() && sample.size() < 5000; i += step) sample.push_back(all[i]);
  ASSERT_EQ(sample.size(), 5000u);

  // wn's answers, three processes at a time.
  std::vector<std::set<std::string>> expected(sample.size());
  std::vector<std::future<void>> workers;
  for (size_t w = 0; w < 3; ++w)
    workers.push_back(std::async(std::launch::async, [&, w] {
      for (size_t i = w; i < sample.size(); i += 3) expected[i] = wn_synonyms(sample[i]);
    }));
  for (auto &f : workers) f.get();

  set_no_dicnum_trace(1);
  const fs::path dir = quv_test::scratch_dir("quv_wordnet_");
  const std::string list = (dir / "entries.txt").string();
  ASSERT_EQ(std::system(("python3 " + std::string(QUV_SOURCE_DIR) +
                         "/resources/thesaurus/wordnet_list.py " + kWordNet + " " + list)
                            .c_str()),
            0);
  thesaurus *stored = load_thesaurus(kThesaurus.c_str());
  set_hf_text_onfile(1);
  thesaurus *on_file = load_thesaurus(kThesaurus.c_str());
  set_hf_text_onfile(0);
  thesaurus *classified = classifier_thesaurus_from_list(list.c_str());
  ASSERT_NE(stored, nullptr);
  ASSERT_NE(on_file, nullptr);
  ASSERT_NE(classified, nullptr);
  size_t with_synonyms = 0, mismatches = 0;
  for (size_t i = 0; i < sample.size(); ++i) {
    with_synonyms += !expected[i].empty();
    for (const thesaurus *t : {stored, on_file, classified}) {
      const std::set<std::string> got = ours(t, sample[i]);
      if (got != expected[i] && ++mismatches <= 10) {
        std::string a, e;
        for (const auto &w : got) a += w + "|";
        for (const auto &w : expected[i]) e += w + "|";
        ADD_FAILURE() << sample[i] << ": ours " << a << " wn " << e;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_GT(with_synonyms, 1000u);  // the sample is not made of lone lemmas
  rm_thesaurus(stored);
  rm_thesaurus(on_file);
  rm_thesaurus(classified);
  fs::remove_all(dir);
}

}  // namespace
