// The French callbacks over the real tagger, dictionary and sentence
// tokenizer of the build's installation tree: the words the French tagger
// read wrongly when it kept each word's first reading, and its roles on the
// French manual pages beside those of apertium-fr-es's own tagger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "driver/byte_callbacks.h"
#include "driver/engine_load.h"
#include "lexorine/parse_options.h"
#include "morphology/real_text.h"
#include "real_files.h"

namespace fs = std::filesystem;

namespace {

using quv_test::misc;

class RealFrench : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.tagger = misc("fr.utf8.std.htagger");
    files_.dic = misc("fr.utf8.AnaInfTagFas.mdic");
    files_.stkzo = misc("fr.utf8.stkzo");
    for (const std::string *f : {&files_.tagger, &files_.dic, &files_.cases, &files_.stkzo})
      if (!quv_test::present(*f)) GTEST_SKIP() << *f << " is not built";
    files_.attach("french", PO_TAGGING | PO_STEMMING, true);
    ASSERT_EQ(KXload(&files_.provider, &files_.options), 0);
  }
  void TearDown() override {
    KXrelease(0);
    files_.detach();
  }

  // (term, role) of every word of the text, in order.
  std::vector<std::pair<std::string, std::string>> words(const std::string &text) {
    std::vector<std::pair<std::string, std::string>> out;
    termNode *first = files_.provider.stemTagSentence(
        text.data(), static_cast<int32_t>(text.size()), "french", "UTF-8", PO_TAGGING | PO_STEMMING);
    for (termNode *n = first; n; n = n->next) out.emplace_back(n->term, n->tag ? n->tag : "");
    KXfreeList(first);
    return out;
  }

  quv_test::RealEnglishFiles files_;
};

struct Sample {
  const char *name;
  const char *text;
  std::vector<std::pair<std::string, std::string>> expected;  // in order, as far as given
};

class FrenchWords : public RealFrench, public testing::WithParamInterface<Sample> {};

// The expected words appear in the text's words in order, each with its
// role; other words may come between them.
TEST_P(FrenchWords, GetTheirRole) {
  const Sample &s = GetParam();
  const auto got = words(s.text);
  size_t at = 0;
  for (const auto &e : s.expected) {
    auto it = std::find_if(got.begin() + static_cast<std::ptrdiff_t>(at), got.end(),
                           [&](const auto &w) { return w.first == e.first; });
    ASSERT_NE(it, got.end()) << e.first << " is not a word of: " << s.text;
    EXPECT_EQ(it->second, e.second) << e.first << " in: " << s.text;
    at = static_cast<size_t>(it - got.begin()) + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, FrenchWords,
    testing::Values(
        // The commonest verbs have a noun reading too.
        Sample{"verbs_with_a_noun_reading",
               "Le paquet est install\xC3\xA9. Il a \xC3\xA9t\xC3\xA9 supprim\xC3\xA9. "
               "Il doit \xC3\xAAtre lanc\xC3\xA9. Cela fait une erreur.",
               {{"est", "Verb"}, {"\xC3\xA9t\xC3\xA9", "Verb"}, {"doit", "Verb"}, {"fait", "Verb"}}},
        Sample{"a_noun_with_a_verb_reading", "Les options suivantes sont accept\xC3\xA9" "es.",
               {{"Les", "Det"}, {"options", "Noun"}, {"sont", "Verb"}}},
        // A capitalised word at a line's start that ends no sentence.
        Sample{"capitals_at_line_starts",
               "DESCRIPTION\nLe programme lit\nLes fichiers\nCette commande\nCes options\n",
               {{"Le", "Det"}, {"Les", "Det"}, {"Cette", "Det"}, {"Ces", "Det"}}},
        // Guillemets are punctuation, a no-break space a blank.
        Sample{"guillemets_and_no_break_spaces",
               "Lancez \xC2\xAB\xC2\xA0" "dpkg\xC2\xA0\xC2\xBB ou \xC2\xAB" "apt\xE2\x80\xAF\xC2\xBB.",
               {{"\xC2\xAB", "Punct"}, {"dpkg", "Noun"}, {"\xC2\xBB", "Punct"},
                {"\xC2\xAB", "Punct"}, {"apt", "Noun"}, {"\xC2\xBB", "Punct"}}},
        // Elisions with either apostrophe give the article, pronoun or
        // preposition and the word.
        Sample{"elisions",
               "l\xE2\x80\x99" "encodage et l'encodage, qu\xE2\x80\x99il lise d\xE2\x80\x99un fichier",
               {{"l\xE2\x80\x99", "Det"}, {"encodage", "Noun"}, {"l'", "Det"}, {"encodage", "Noun"},
                {"qu\xE2\x80\x99", "Pron"}, {"il", "Pron"}, {"d\xE2\x80\x99", "Prep"},
                {"un", "Det"}, {"fichier", "Noun"}}}),
    [](const testing::TestParamInfo<Sample> &i) { return std::string(i.param.name); });

// The roles of apertium's analyses by their first tag, as the engine's
// roles name them.
const std::map<std::string, std::string> kApertiumRoles = {
    {"n", "Noun"},     {"np", "Prop"},    {"adj", "Adj"},     {"adv", "Adv"},
    {"preadv", "Adv"}, {"det", "Det"},    {"predet", "Det"},  {"num", "Num"},
    {"prn", "Pron"},   {"rel", "Pron"},   {"pr", "Prep"},     {"cnjcoo", "Conj"},
    {"cnjsub", "Conj"}, {"cnjadv", "Conj"}, {"vblex", "Verb"}, {"vbser", "Verb"},
    {"vbhaver", "Verb"}, {"vbmod", "Verb"}, {"vaux", "Verb"}, {"ij", "Interj"}};

const char kPair[] = "/usr/share/apertium/apertium-fr-es";

// A word apertium's tagger read: where it stands in the text, its length
// and its role.
struct Read {
  size_t start, length;
  std::string role;
};

// A unit of apertium's stream: where its surface stands in the stream's
// own text, the surface and its first analysis.
struct Unit {
  size_t at;
  std::string surface, analysis;
};

// The stream's units, and the text it carries (escapes resolved,
// superblanks' brackets dropped, units by their surface).
std::vector<Unit> units(const std::string &out, std::string *carried) {
  std::vector<Unit> found;
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (c == '\\' && i + 1 < out.size()) {
      carried->push_back(out[++i]);
    } else if (c == '[' || c == ']') {
      // A superblank's brackets are the stream's own.
    } else if (c == '^') {
      Unit u{carried->size(), {}, {}};
      int field = 0;  // 0 the surface, 1 the first analysis, 2 the rest
      for (++i; i < out.size() && out[i] != '$'; ++i) {
        char d = out[i];
        if (d == '\\' && i + 1 < out.size()) d = out[++i];
        else if (d == '/') {
          field = std::min(field + 1, 2);
          continue;
        }
        if (field == 0) u.surface.push_back(d);
        else if (field == 1) u.analysis.push_back(d);
      }
      carried->append(u.surface);
      found.push_back(std::move(u));
    } else {
      carried->push_back(c);
    }
  }
  return found;
}

// The words apertium's tagger reads in the text, with their place in it.
// The stream carries the text with blanks of its own added (after an
// elision, "l\xE2\x80\x99 utilisateur"), so the stream's text and the text
// are walked side by side, a blank on either side that the other lacks
// passed over. A word the analyser does not know has no role and is left
// out.
std::vector<Read> apertiumReads(const std::string &text) {
  const std::string path = testing::TempDir() + "/french_pages.txt";
  std::ofstream(path, std::ios::binary) << text;
  const std::string pair = kPair;
  const std::string out = real_text::run("apertium-destxt -n '" + path + "' | lt-proc " + pair +
                                         "/fr-es.automorf.bin | apertium-tagger -g -p " + pair +
                                         "/fr-es.prob");
  std::remove(path.c_str());
  std::string carried;
  const std::vector<Unit> found = units(out, &carried);
  std::vector<Read> reads;
  size_t i = 0, j = 0;
  auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t'; };
  for (const Unit &u : found) {
    while (i < u.at && i < carried.size()) {
      if (j < text.size() && carried[i] == text[j]) ++i, ++j;
      else if (blank(carried[i])) ++i;
      else if (j < text.size() && blank(text[j])) ++j;
      else ++i, ++j;
    }
    while (j < text.size() && blank(text[j]) && !u.surface.empty() && !blank(u.surface[0])) ++j;
    if (text.compare(j, u.surface.size(), u.surface) != 0) continue;
    const size_t lt = u.analysis.find('<'), gt = u.analysis.find('>', lt);
    if (u.analysis.empty() || u.analysis[0] == '*' || lt == std::string::npos ||
        gt == std::string::npos)
      continue;
    const auto role = kApertiumRoles.find(u.analysis.substr(lt + 1, gt - lt - 1));
    if (role != kApertiumRoles.end()) reads.push_back(Read{j, u.surface.size(), role->second});
  }
  return reads;
}

// The French manual pages of section 1, each page's running text one
// after another.
std::string manualPages() {
  const fs::path dir = "/usr/share/man/fr/man1";
  std::vector<std::string> pages;
  if (fs::exists(dir))
    for (const auto &e : fs::directory_iterator(dir))
      if (e.is_regular_file()) pages.push_back(e.path().string());
  std::sort(pages.begin(), pages.end());
  std::string text;
  for (const std::string &p : pages) text += real_text::page_text(p);
  return text;
}

TEST_F(RealFrench, RolesAgreeWithApertiumsTaggerOnTheManualPages) {
  if (system("command -v apertium-destxt && command -v lt-proc && command -v apertium-tagger"
             " >/dev/null 2>&1") != 0 ||
      !fs::exists(std::string(kPair) + "/fr-es.prob") || !fs::exists("/usr/share/man/fr/man1"))
    GTEST_SKIP() << "needs apertium-fr-es and manpages-fr";
  const std::string text = manualPages();
  const std::vector<Read> reads = apertiumReads(text);
  ASSERT_GT(reads.size(), 100000u);
  std::map<int32_t, std::pair<int32_t, std::string>> ours;
  size_t alphabetic = 0, proper = 0;
  termNode *first = files_.provider.stemTagSentence(
      text.data(), static_cast<int32_t>(text.size()), "french", "UTF-8", PO_TAGGING | PO_STEMMING);
  for (termNode *n = first; n; n = n->next) {
    ours[n->offset] = {n->termLength, n->tag ? n->tag : ""};
    const unsigned char c = static_cast<unsigned char>(n->term[0]);
    if (std::isalpha(c) || c >= 0xC3) {
      ++alphabetic;
      proper += std::strcmp(n->tag ? n->tag : "", "Prop") == 0;
    }
  }
  KXfreeList(first);
  size_t alike = 0, agreeing = 0;
  for (const Read &r : reads) {
    const auto it = ours.find(static_cast<int32_t>(r.start));
    if (it == ours.end() || static_cast<size_t>(it->second.first) != r.length) continue;
    ++alike;
    agreeing += it->second.second == r.role;
  }
  ASSERT_GT(alike, 100000u);
  const double agreement = 100.0 * static_cast<double>(agreeing) / static_cast<double>(alike);
  const double propShare = 100.0 * static_cast<double>(proper) / static_cast<double>(alphabetic);
  printf("Words cut as apertium cuts them: %zu, with its tagger's role: %.2f%%; "
         "proper nouns among %zu alphabetic words: %.2f%%\n",
         alike, agreement, alphabetic, propShare);
  RecordProperty("apertium_role_percent", std::to_string(agreement));
  RecordProperty("proper_noun_percent", std::to_string(propShare));
  EXPECT_GE(agreement, 96.0);
  EXPECT_LE(propShare, 10.0);
}

}  // namespace
