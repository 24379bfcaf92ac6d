// The English tagger of the ready tree on real text: the fortunes, beside
// the English peer tagger (its tags turned by the resource's written table),
// on the words both cut alike; and its roots of nouns, verbs and adjectives
// beside WordNet's base forms (exception lists, then detachment rules).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "morphology/hntagger.h"
#include "morphology/hntagger_run.h"
#include "real_text.h"

namespace fs = std::filesystem;

namespace {

const std::string kTagger = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.std.hntagger";
const std::string kResources = std::string(QUV_SOURCE_DIR) + "/resources/morphology";
const std::string kPeer = std::string(QUV_SOURCE_DIR) + "/tests/morphology/peers/lingua_tags.pl";
const char *kWordNet = "/usr/share/wordnet";

struct word_tag {
  std::string word, tag;
};

std::vector<std::string> fortune_files() {
  std::vector<std::string> out;
  const fs::path dir = "/usr/share/games/fortunes";
  if (!fs::exists(dir)) return out;
  for (const auto &e : fs::directory_iterator(dir)) {
    // The package's own files, not the other languages' folders or links.
    if (!real_text::own_fortune_file(e)) continue;
    out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> fortunes_of(const std::vector<std::string> &files) {
  std::vector<std::string> out;
  for (const std::string &f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string line, cur;
    while (std::getline(in, line)) {
      if (line == "%") {
        if (cur.find_first_not_of(" \t\n") != std::string::npos) out.push_back(cur);
        cur.clear();
      } else {
        cur += line + "\n";
      }
    }
    if (cur.find_first_not_of(" \t\n") != std::string::npos) out.push_back(cur);
  }
  return out;
}

// The written table: lexicon tag to engine tag, and its word-aware rows.
struct tag_table {
  std::map<std::string, std::string> plain;
  std::map<std::pair<std::string, std::string>, std::string> words;
  std::string engine(const std::string &word, const std::string &tag) const {
    std::string lower = word;
    for (char &c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    auto w = words.find({lower, tag});
    if (w != words.end()) return w->second;
    auto p = plain.find(tag);
    return p != plain.end() ? p->second : "N";
  }
};

tag_table read_table() {
  tag_table t;
  std::ifstream in(kResources + "/en_tag_table.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string a, b, c, d;
    f >> a >> b >> c >> d;
    if (a == "=") t.words[{b, c}] = d;
    else t.plain[a] = b;
  }
  return t;
}

// The roles of the engine's English tags.
std::map<std::string, std::string> roles() {
  const std::vector<std::pair<const char *, const char *>> table = {
      {"Adj", "A Acomp Asup"}, {"Abbr", "ABBREV"}, {"Adv", "Adv Advcomp Advsup WAdv"},
      {"Aux", "BE3sg BE BEn't BEpp BEpt BEptn't DO3sg DO DOing DOn't DOpp DOpt DOptn't HAVE3sg "
              "HAVE3sgn't HAVE HAVEing HAVEn't HAVEpp HAVEpt HAVEptn't Md Mdn't"},
      {"Conj", "C"}, {"Det", "Det PossDet PreDet WDet"}, {"Noun", "F N Npl inc alpha file url"},
      {"Interj", "Int"}, {"Num", "Num time date digit"}, {"Prop", "PN"},
      {"Pron", "PossPro ProBE ProHAVE ProMD Pro ProV RelPro RPro WPossPro WPro"},
      {"Prep", "Prefix Prep Ptl"}, {"Verb", "V1sg V3sgn't V3sg Ving Vn't Vpp Vptn't Vpt V"},
      {"Punct", "sep"}, {"Newline", "newline"}};
  std::map<std::string, std::string> out;
  for (const auto &[role, tags] : table) {
    std::istringstream f(tags);
    std::string t;
    while (f >> t) out[t] = role;
  }
  return out;
}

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

std::vector<std::vector<word_tag>> peer_tags(const std::vector<std::string> &files) {
  std::string command = "perl " + kPeer;
  for (const std::string &f : files) command += " '" + f + "'";
  std::vector<std::vector<word_tag>> out;
  FILE *p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::string line;
  int c;
  while ((c = fgetc(p)) != EOF) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    std::vector<word_tag> pairs;
    size_t at = 0;
    while (at <= line.size()) {
      size_t tab = line.find('\t', at);
      if (tab == std::string::npos) break;
      size_t next = line.find('\t', tab + 1);
      if (next == std::string::npos) next = line.size();
      pairs.push_back({line.substr(at, tab - at), line.substr(tab + 1, next - tab - 1)});
      at = next + 1;
    }
    out.push_back(std::move(pairs));
    line.clear();
  }
  pclose(p);
  return out;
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
    // Words cut alike: walk both, re-synchronising on the next equal word
    // within a short window when the cuts differ.
    size_t i = 0, j = 0;
    while (i < peer.size() && j < n) {
      const std::string ours = get_word_hntagger_result(r, static_cast<uint32_t>(j));
      if (peer[i].word == ours) {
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
        ++i, ++j;
        continue;
      }
      bool synced = false;
      for (size_t d = 1; d <= 6 && !synced; ++d) {
        if (j + d < n && peer[i].word == get_word_hntagger_result(r, static_cast<uint32_t>(j + d))) {
          j += d;
          synced = true;
        } else if (i + d < peer.size() && peer[i + d].word == ours) {
          i += d;
          synced = true;
        }
      }
      if (!synced) ++i, ++j;
    }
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
