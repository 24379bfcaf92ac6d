// The English tagger of the ready tree on real text: the fortunes, beside
// the English peer tagger (its tags turned by the resource's written table),
// on the words both cut alike; and its roots of nouns, verbs and adjectives
// beside WordNet's base forms (exception lists, then detachment rules).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fortunes_peer.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_run.h"

namespace fs = std::filesystem;

namespace {

const std::string kTagger = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.std.hntagger";
const char *kWordNet = "/usr/share/wordnet";

using fortunes_peer::fortune_files;
using fortunes_peer::fortunes_of;
using fortunes_peer::peer_tags;
using fortunes_peer::read_table;
using fortunes_peer::roles;
using fortunes_peer::tag_table;
using fortunes_peer::word_tag;

// WordNet's base form of a word for a part of speech, or "" when it knows
// none.
class wordnet {
 public:
  wordnet() {
    for (const char *pos : {"noun", "verb", "adj"}) {
      std::ifstream idx(std::string(kWordNet) + "/index." + pos);
      std::string line;
      while (std::getline(idx, line))
        if (!line.empty() && line[0] != ' ') index_[pos].insert(line.substr(0, line.find(' ')));
      std::ifstream exc(std::string(kWordNet) + "/" + pos + ".exc");
      while (std::getline(exc, line)) {
        std::istringstream f(line);
        std::string a, b;
        if (f >> a >> b) exc_[pos].emplace(a, b);
      }
    }
  }
  std::string base(std::string w, const std::string &pos) const {
    for (char &c : w) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    auto e = exc_.at(pos).find(w);
    if (e != exc_.at(pos).end()) return e->second;
    const auto &idx = index_.at(pos);
    if (idx.count(w)) return w;
    static const std::map<std::string, std::vector<std::pair<std::string, std::string>>> rules = {
        {"noun", {{"s", ""}, {"ses", "s"}, {"xes", "x"}, {"zes", "z"}, {"ches", "ch"}, {"shes", "sh"},
                  {"men", "man"}, {"ies", "y"}}},
        {"verb", {{"s", ""}, {"ies", "y"}, {"es", "e"}, {"es", ""}, {"ed", "e"}, {"ed", ""},
                  {"ing", "e"}, {"ing", ""}}},
        {"adj", {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}}}};
    for (const auto &[suffix, ending] : rules.at(pos)) {
      if (w.size() > suffix.size() && w.compare(w.size() - suffix.size(), suffix.size(), suffix) == 0) {
        std::string cand = w.substr(0, w.size() - suffix.size()) + ending;
        if (idx.count(cand)) return cand;
      }
    }
    return "";
  }

 private:
  std::map<std::string, std::set<std::string>> index_;
  std::map<std::string, std::map<std::string, std::string>> exc_;
};

std::string wordnet_pos(const std::string &tag) {
  if (tag == "N" || tag == "Npl") return "noun";
  if (tag == "A" || tag == "Acomp" || tag == "Asup") return "adj";
  if (tag[0] == 'V' || tag.rfind("BE", 0) == 0 || tag.rfind("DO", 0) == 0 || tag.rfind("HAVE", 0) == 0)
    return "verb";
  return "";
}

struct figures {
  size_t compared = 0, same_tag = 0, same_role = 0;
  size_t rooted = 0, wordnet_roots = 0;
};

TEST(EnglishTaggerOnFortunes, AgreesWithThePeerAndGivesWordNetRoots) {
  const std::vector<std::string> files = fortune_files();
  if (files.empty() || !fs::exists(kTagger) || system("perl -MLingua::EN::Tagger -e 1 2>/dev/null") != 0)
    GTEST_SKIP() << "needs the fortunes, the built English tagger and the peer tagger";
  hntagger *tagger = load_hntagger(kTagger.c_str());
  ASSERT_NE(tagger, nullptr);
  const std::vector<std::string> texts = fortunes_of(files);
  const std::vector<std::vector<word_tag>> theirs = peer_tags(files);
  ASSERT_EQ(theirs.size(), texts.size());
  const tag_table table = read_table();
  const auto role = roles();
  const wordnet wn;
  hntagger_result *r = init_hntagger_result(tagger);
  hntagger_engine *e = init_hntagger_engine();
  // Capitalised words inside a sentence (the fortunes' verse lines) are
  // looked up in lower case, as the peer does.
  set_case_insensitive_hntagger_engine(e, 1);
  figures f;
  for (size_t k = 0; k < texts.size(); ++k) {
    const uint32_t n = tag_string_hntagger(r, texts[k].c_str(), tagger, e, nullptr, nullptr);
    const std::vector<word_tag> &peer = theirs[k];
    auto word_at = [&](size_t j) {
      return std::string(get_word_hntagger_result(r, static_cast<uint32_t>(j)));
    };
    fortunes_peer::walk_cut_alike(peer, n, word_at, [&](size_t i, size_t j) {
      const std::string ours = word_at(j);
      const std::string mine = get_tagname_hntagger_result(r, static_cast<uint32_t>(j));
      const std::string expected = table.engine(peer[i].word, peer[i].tag);
      ++f.compared;
      f.same_tag += mine == expected;
      f.same_role += role.count(mine) && role.count(expected) && role.at(mine) == role.at(expected);
      const std::string pos = wordnet_pos(mine);
      if (!pos.empty()) {
        const std::string base = wn.base(ours, pos);
        if (!base.empty()) {
          ++f.rooted;
          std::string root = get_root_hntagger_result(r, static_cast<uint32_t>(j));
          // WordNet's lemmas are lower-case; a capitalised word keeps its
          // capital in the root.
          std::replace(root.begin(), root.end(), ' ', '_');
          for (char &ch : root) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
          f.wordnet_roots += root == base;
        }
      }
    });
  }
  rm_hntagger_engine(e, 0);
  rm_hntagger_result(r, 0);
  rm_hntagger(tagger, 0);
  ASSERT_GT(f.compared, 300000u);
  const double tags = 100.0 * f.same_tag / f.compared, roles_pct = 100.0 * f.same_role / f.compared;
  const double roots = 100.0 * f.wordnet_roots / f.rooted;
  printf("words compared %zu: same tag %.2f%%, same role %.2f%%; WordNet roots %.2f%% of %zu\n",
         f.compared, tags, roles_pct, roots, f.rooted);
  RecordProperty("same_tag_percent", std::to_string(tags));
  RecordProperty("same_role_percent", std::to_string(roles_pct));
  RecordProperty("wordnet_root_percent", std::to_string(roots));
  EXPECT_GE(tags, 94.0);
  EXPECT_GE(roles_pct, 95.0);
  EXPECT_GE(roots, 97.0);
}

// The ready tree's compound list on the English tagger: WordNet's noun
// lemmas of two and three words come out as one noun; other words keep
// their own tags.
TEST(EnglishTaggerCompounds, WordNetNounLemmasBecomeOneNoun) {
  const std::string compounds = std::string(QUV_BUILD_ROOT) + "/misc/zxine/compounds.txt";
  if (!fs::exists(kTagger) || !fs::exists(compounds))
    GTEST_SKIP() << "needs the built English tagger and its compound list";
  hntagger *tagger = load_hntagger(kTagger.c_str());
  ASSERT_NE(tagger, nullptr);
  ASSERT_EQ(add_compounds_to_hntagger(tagger, compounds.c_str()), 1);
  hntagger_result *r = init_hntagger_result(tagger);
  hntagger_engine *e = init_hntagger_engine();
  struct sample {
    const char *text;
    std::vector<std::string> words;  // "word:TAG"
  };
  const std::vector<sample> samples = {
      {"she ate ice cream", {"she:Pro", "ate:Vpt", "ice cream:N"}},
      {"the head of state spoke", {"the:Det", "head of state:N", "spoke:Vpt"}},
      {"the ice was cold", {"the:Det", "ice:N", "was:BEpt", "cold:A"}},
  };
  for (const sample &c : samples) {
    const uint32_t n = tag_string_hntagger(r, c.text, tagger, e, nullptr, nullptr);
    std::vector<std::string> got;
    for (uint32_t w = 0; w < n; ++w)
      got.push_back(std::string(get_word_hntagger_result(r, w)) + ":" + get_tagname_hntagger_result(r, w));
    EXPECT_EQ(got, c.words) << c.text;
  }
  rm_hntagger_engine(e, 0);
  rm_hntagger_result(r, 0);
  rm_hntagger(tagger, 0);
}

}  // namespace
