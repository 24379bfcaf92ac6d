// The English tagger of the ready tree on English prose tagged by hand
// (tests/morphology/english_hand_tagged: Debian documentation, universal
// tags), run as the engine driver runs it: the wrapped tagger with the
// compound list, case-sensitive, a sentence at a time. Its tags and the
// English peer tagger's go into the universal tags by the written tables
// beside the corpus, and are compared with the hand's over the tokens each
// cut as the hand did.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fortunes_peer.h"
#include "morphology/htagger.h"
#include "morphology/htagger_run.h"
#include "morphology/hntagger_run.h"

namespace fs = std::filesystem;

namespace {

const std::string kCorpus = std::string(QUV_SOURCE_DIR) + "/tests/morphology/english_hand_tagged/";
const std::string kZxine = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";
const std::string kPeer = std::string(QUV_SOURCE_DIR) + "/tests/morphology/peers/lingua_lines.pl";

using fortunes_peer::word_tag;

struct sentence {
  std::string text;
  std::vector<word_tag> tokens;  // word and universal tag
};

// The sentences of one half: "# text:" lines, each followed by its
// word/TAG tokens.
std::vector<sentence> read_half(const std::string &name) {
  std::vector<sentence> out;
  std::ifstream in(kCorpus + name + ".txt", std::ios::binary);
  std::string line, text;
  while (std::getline(in, line)) {
    if (line.rfind("# text: ", 0) == 0) {
      text = line.substr(8);
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    sentence s{text, {}};
    std::istringstream f(line);
    std::string t;
    while (f >> t) {
      const size_t slash = t.rfind('/');
      s.tokens.push_back({t.substr(0, slash), slash == std::string::npos ? "" : t.substr(slash + 1)});
    }
    out.push_back(std::move(s));
  }
  return out;
}

// A written table from a tagger's tags to the universal tags: "tag U" a
// line, and "= word tag U" for one word (lower case).
class universal_table {
 public:
  explicit universal_table(const std::string &path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::string a, b, c, d;
      if (!(f >> a) || a[0] == '#') continue;
      if (a == "=") {
        f >> b >> c >> d;
        words_[{b, c}] = d;
      } else if (f >> b) {
        plain_[a] = b;
      }
    }
  }
  // The universal tag, or "" for a tag the table lacks.
  std::string operator()(const std::string &word, const std::string &tag) const {
    std::string lower = word;
    for (char &ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    auto w = words_.find({lower, tag});
    if (w != words_.end()) return w->second;
    auto p = plain_.find(tag);
    return p != plain_.end() ? p->second : "";
  }
  bool empty() const { return plain_.empty(); }

 private:
  std::map<std::string, std::string> plain_;
  std::map<std::pair<std::string, std::string>, std::string> words_;
};

// The engine's words and tags per sentence, as the driver tags them.
std::vector<std::vector<word_tag>> engine_tags(const std::vector<sentence> &sentences) {
  std::vector<std::vector<word_tag>> out;
  htagger *h = load_htagger((kZxine + "en.utf8.std.htagger").c_str());
  if (h == nullptr) return out;
  add_compounds_to_htagger(h, (kZxine + "compounds.txt").c_str());
  htagger_result *r = init_htagger_result(h);
  htagger_engine *e = init_htagger_engine();
  for (const sentence &s : sentences) {
    const uint32_t n = tag_string_htagger(r, s.text.c_str(), nullptr, h, e, nullptr, nullptr);
    std::vector<word_tag> words;
    for (uint32_t i = 0; i < n; ++i) {
      const char *word = get_word_htagger_result(r, i);
      const char *tag = get_tagname_htagger_result(r, i);
      words.push_back({word ? word : "", tag ? tag : ""});
    }
    out.push_back(std::move(words));
  }
  rm_htagger_engine(e, 0);
  rm_htagger_result(r, 0);
  rm_htagger(h, 0);
  return out;
}

// The peer's words and tags per sentence of a half's file.
std::vector<std::vector<word_tag>> peer_tags(const std::string &half) {
  const std::string command = "perl '" + kPeer + "' '" + kCorpus + half + ".txt'";
  return fortunes_peer::peer_lines(command);
}

struct agreement {
  size_t tokens = 0;             // the hand's
  size_t cut_alike = 0, same = 0;
  std::set<std::string> unmapped;  // the tagger's tags the table lacks
  double cut_share() const { return tokens ? 100.0 * cut_alike / tokens : 0.0; }
  double accuracy() const { return cut_alike ? 100.0 * same / cut_alike : 0.0; }
};

// Per sentence, the hand's token index -> the tagger's universal tag, over
// the tokens the tagger cut alike.
using alignment = std::vector<std::map<size_t, std::string>>;

alignment align(const std::vector<sentence> &hand, const std::vector<std::vector<word_tag>> &theirs,
                const universal_table &table, agreement *a) {
  alignment out(hand.size());
  for (size_t k = 0; k < hand.size() && k < theirs.size(); ++k) {
    const std::vector<word_tag> &tokens = hand[k].tokens;
    a->tokens += tokens.size();
    auto word_at = [&](size_t j) { return theirs[k][j].word; };
    fortunes_peer::walk_cut_alike(tokens, theirs[k].size(), word_at, [&](size_t i, size_t j) {
      const std::string u = table(theirs[k][j].word, theirs[k][j].tag);
      if (u.empty()) a->unmapped.insert(theirs[k][j].tag);
      out[k][i] = u;
      ++a->cut_alike;
      a->same += u == tokens[i].tag;
    });
  }
  return out;
}

struct figures {
  agreement ours, peer;
  size_t both = 0, ours_same = 0, peer_same = 0;  // tokens both cut alike
  double ours_on_both() const { return both ? 100.0 * ours_same / both : 0.0; }
  double peer_on_both() const { return both ? 100.0 * peer_same / both : 0.0; }
};

figures measure(const std::string &half) {
  const std::vector<sentence> hand = read_half(half);
  const universal_table ours_table(kCorpus + "engine_universal.txt"), peer_table(kCorpus + "lingua_universal.txt");
  figures f;
  const std::vector<std::vector<word_tag>> ours = engine_tags(hand), peer = peer_tags(half);
  if (ours.size() != hand.size() || peer.size() != hand.size()) return f;
  const alignment a = align(hand, ours, ours_table, &f.ours), b = align(hand, peer, peer_table, &f.peer);
  for (size_t k = 0; k < hand.size(); ++k)
    for (const auto &[i, u] : a[k]) {
      auto other = b[k].find(i);
      if (other == b[k].end()) continue;
      ++f.both;
      f.ours_same += u == hand[k].tokens[i].tag;
      f.peer_same += other->second == hand[k].tokens[i].tag;
    }
  return f;
}

bool have_tools() {
  return fs::exists(kZxine + "en.utf8.std.htagger") && fs::exists(kZxine + "compounds.txt") &&
         system("perl -MLingua::EN::Tagger -e 1 2>/dev/null") == 0;
}

// The corpus is what its README says: every token tagged with one of the
// twelve tags, the tokens spelling their sentence, the tables naming only
// universal tags.
TEST(EnglishHandTaggedCorpus, TokensSpellTheirSentencesAndCarryUniversalTags) {
  const std::set<std::string> universal = {"NOUN", "VERB", "ADJ", "ADV", "PRON", "DET",
                                           "ADP",  "NUM",  "CONJ", "PRT", ".",    "X"};
  for (const char *half : {"dev", "test", "other"}) {
    const std::vector<sentence> sentences = read_half(half);
    ASSERT_GE(sentences.size(), 50u) << half;
    for (const sentence &s : sentences) {
      std::string spelt, text;
      for (const word_tag &t : s.tokens) {
        EXPECT_TRUE(universal.count(t.tag)) << half << ": " << t.word << "/" << t.tag;
        spelt += t.word;
      }
      for (char ch : s.text)
        if (ch != ' ') text.push_back(ch);
      EXPECT_EQ(spelt, text) << half << ": " << s.text;
    }
  }
  for (const char *name : {"engine_universal.txt", "lingua_universal.txt"}) {
    std::ifstream in(kCorpus + name);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::vector<std::string> fields;
      for (std::string x; f >> x;) fields.push_back(x);
      if (fields.empty() || fields[0][0] == '#') continue;
      EXPECT_TRUE(universal.count(fields.back())) << name << ": " << line;
    }
  }
}

// The goal on the test half: the tagger gives the hand's tag on at least
// 94% of the tokens it cuts as the hand does, and on at least as many as
// the peer tagger, over its own tokens and over the tokens both cut alike.
// The figures of the development half and of the sample of another kind
// (other.txt, literary quotations) are printed beside them.
TEST(EnglishTaggerOnHandTaggedText, MeetsTheGoalOnTheTestHalf) {
  if (!have_tools()) GTEST_SKIP() << "needs the built English tagger, its compounds and the peer tagger";
  for (const char *half : {"dev", "test", "other"}) {
    const figures f = measure(half);
    ASSERT_GT(f.ours.tokens, 1000u) << half;
    printf("%s: ours %.2f%% of %zu tokens cut alike (%.1f%% of %zu); peer %.2f%% of %zu (%.1f%%); "
           "both cut alike %zu: ours %.2f%%, peer %.2f%%\n",
           half, f.ours.accuracy(), f.ours.cut_alike, f.ours.cut_share(), f.ours.tokens, f.peer.accuracy(),
           f.peer.cut_alike, f.peer.cut_share(), f.both, f.ours_on_both(), f.peer_on_both());
    RecordProperty(std::string(half) + "_ours_percent", std::to_string(f.ours.accuracy()));
    RecordProperty(std::string(half) + "_peer_percent", std::to_string(f.peer.accuracy()));
    // A tag the written table lacks would count as a wrong tag unseen.
    EXPECT_TRUE(f.ours.unmapped.empty()) << half << ": " << *f.ours.unmapped.begin();
    EXPECT_TRUE(f.peer.unmapped.empty()) << half << ": " << *f.peer.unmapped.begin();
    EXPECT_GE(f.ours.cut_share(), 95.0) << half;
    if (std::string(half) != "test") continue;
    EXPECT_GE(f.ours.accuracy(), 94.0);
    EXPECT_GE(f.ours.accuracy(), f.peer.accuracy());
    EXPECT_GE(f.ours_on_both(), f.peer_on_both());
  }
}

}  // namespace
