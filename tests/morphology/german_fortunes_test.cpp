// The German tagger of the ready tree: on real text, the German fortunes,
// whose alphabetic words get a class from the dictionary (by the whole word
// or, for compounds, by a known ending) rather than by their shape, and
// whose capitalised words inside a sentence are nouns; and the classes and
// roots of a few sentences a reader can check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/tables.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_dic.h"
#include "morphology/hntagger_run.h"

namespace fs = std::filesystem;

namespace {

const std::string kTagger = std::string(QUV_BUILD_ROOT) + "/misc/zxine/de.utf8.std.hntagger";

// The German tagger of the ready tree with a result and an engine, freed
// at the end of the scope; tagger is null when it does not load.
struct Tagging {
  hntagger *tagger = load_hntagger(kTagger.c_str());
  hntagger_result *r = tagger ? init_hntagger_result(tagger) : nullptr;
  hntagger_engine *e = tagger ? init_hntagger_engine() : nullptr;
  Tagging() = default;
  Tagging(const Tagging &) = delete;
  Tagging &operator=(const Tagging &) = delete;
  ~Tagging() {
    if (e) rm_hntagger_engine(e, 0);
    if (r) rm_hntagger_result(r, 0);
    if (tagger) rm_hntagger(tagger, 0);
  }
};

// The fortune files of `dir` (no links, no .dat files), in path order.
std::vector<std::string> fortuneFiles(const fs::path &dir) {
  std::vector<std::string> files;
  for (const auto &e : fs::directory_iterator(dir))
    if (e.is_regular_file() && !e.is_symlink() && !e.path().has_extension()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

bool alphabetic(const std::string &w) {
  if (w.empty()) return false;
  for (unsigned char c : w)
    if (!isalpha(c) && c < 0x80) return false;
  return true;
}

TEST(GermanTaggerOnFortunes, AlphabeticWordsGetADictionaryClass) {
  const fs::path dir = "/usr/share/games/fortunes/de";
  if (!fs::exists(kTagger) || !fs::exists(dir)) GTEST_SKIP() << "needs the built German tagger and fortunes-de";
  const std::vector<std::string> files = fortuneFiles(dir);
  const Tagging t;
  ASSERT_NE(t.tagger, nullptr);
  hntagger *tagger = t.tagger;
  hntagger_result *r = t.r;
  hntagger_engine *e = t.e;
  size_t words = 0, classed = 0;
  for (const std::string &f : files) {
    std::ifstream in(f, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint32_t n = tag_string_hntagger(r, text.c_str(), tagger, e, nullptr, nullptr);
    for (uint32_t i = 0; i < n; ++i) {
      if (!alphabetic(get_word_hntagger_result(r, i))) continue;
      ++words;
      classed += get_at_dl_tab(e->state->dic_class, i) != HNTAGGER_NONE;
    }
  }
  ASSERT_GT(words, 100000u);
  const double share = 100.0 * classed / words;
  printf("German alphabetic words: %zu, with a dictionary class: %.2f%%\n", words, share);
  RecordProperty("dictionary_class_percent", std::to_string(share));
  EXPECT_GE(share, 85.0);
}

// The capitalised words of a text that stand inside a sentence: the word
// before them, on the same line, is a word or a comma. "Capitalised" is a
// capital and then lower-case letters only (no acronym, no single letter).
bool capitalised(const std::string &w) {
  if (w.size() < 2 || !alphabetic(w)) return false;
  const unsigned char first = static_cast<unsigned char>(w[0]);
  const bool upper = isupper(first) || (w.size() > 2 && first == 0xc3 &&
                                        static_cast<unsigned char>(w[1]) >= 0x80 &&
                                        static_cast<unsigned char>(w[1]) <= 0x9e);
  if (!upper) return false;
  for (size_t i = first < 0x80 ? 1 : 2; i < w.size(); ++i)
    if (isupper(static_cast<unsigned char>(w[i]))) return false;
  return true;
}

TEST(GermanTaggerOnFortunes, CapitalisedWordsInsideASentenceAreNouns) {
  const fs::path dir = "/usr/share/games/fortunes/de";
  if (!fs::exists(kTagger) || !fs::exists(dir)) GTEST_SKIP() << "needs the built German tagger and fortunes-de";
  const std::vector<std::string> files = fortuneFiles(dir);
  const Tagging t;
  ASSERT_NE(t.tagger, nullptr);
  hntagger *tagger = t.tagger;
  hntagger_result *r = t.r;
  hntagger_engine *e = t.e;
  size_t inside = 0, nouns = 0;
  for (const std::string &f : files) {
    std::ifstream in(f, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint32_t n = tag_string_hntagger(r, text.c_str(), tagger, e, nullptr, nullptr);
    for (uint32_t i = 1; i < n; ++i) {
      const std::string word = get_word_hntagger_result(r, i), before = get_word_hntagger_result(r, i - 1);
      const uint32_t end = get_end_hntagger_result(r, i - 1) + 1, start = get_start_hntagger_result(r, i);
      if (!capitalised(word) || start < end || text.find('\n', end) < start) continue;
      if (before != "," && !alphabetic(before)) continue;
      ++inside;
      const std::string tag = get_tagname_hntagger_result(r, i);
      nouns += tag == "N" || tag == "PN";
    }
  }
  ASSERT_GT(inside, 50000u);
  const double share = 100.0 * nouns / inside;
  printf("German capitalised words inside a sentence: %zu, nouns or proper nouns: %.2f%%\n", inside, share);
  RecordProperty("noun_percent", std::to_string(share));
  EXPECT_GE(share, 95.0);
}

struct TaggedCase {
  const char *text;
  uint32_t index;
  const char *word, *tag, *root;
};

// Each case's text tagged whole: its word at the index, with the class and
// the root.
template <size_t N>
void expectTagged(const TaggedCase (&cases)[N]) {
  const Tagging t;
  ASSERT_NE(t.tagger, nullptr);
  for (const TaggedCase &c : cases) {
    const uint32_t n = tag_string_hntagger(t.r, c.text, t.tagger, t.e, nullptr, nullptr);
    ASSERT_LT(c.index, n) << c.text;
    EXPECT_STREQ(get_word_hntagger_result(t.r, c.index), c.word) << c.text;
    EXPECT_STREQ(get_tagname_hntagger_result(t.r, c.index), c.tag) << c.text << " " << c.word;
    EXPECT_STREQ(get_root_hntagger_result(t.r, c.index), c.root) << c.text << " " << c.word;
  }
}

// Capitalised nouns beside verb forms of the same letters, closed-class
// words, a compound by its last part, participles and auxiliaries with
// their verbs, and a verb before a pronoun at a sentence start.
TEST(GermanTagger, ClassesAndRootsOfSentences) {
  if (!fs::exists(kTagger)) GTEST_SKIP() << "needs the built German tagger";
  const TaggedCase cases[] = {
      {"Die Datei enth\xc3\xa4lt eine Liste der Pakete.", 1, "Datei", "N", "Datei"},
      {"Die Datei enth\xc3\xa4lt eine Liste der Pakete.", 4, "Liste", "N", "Liste"},
      {"Die Datei enth\xc3\xa4lt eine Liste der Pakete.", 6, "Pakete", "N", "Paket"},
      {"Der Wert der Option ist falsch.", 1, "Wert", "N", "Wert"},
      {"Der Wert der Option ist falsch.", 3, "Option", "N", "Option"},
      {"Der Wert der Option ist falsch.", 4, "ist", "V", "sein"},
      {"Der Wert der Option ist falsch.", 5, "falsch", "A", "falsch"},
      {"Dies ist die Version von de Gaulle.", 0, "Dies", "PRO", "dies"},
      // A closed-class word with a capital inside a sentence stays itself.
      {"Die Liste: Eine Datei.", 3, "Eine", "DET", "eine"},
      {"Dies ist die Version von de Gaulle.", 5, "de", "PREP", "de"},
      {"Die Paketdateien wurden gestern verwendet.", 1, "Paketdateien", "N", "Paketdatei"},
      {"Die Paketdateien wurden gestern verwendet.", 2, "wurden", "V", "werden"},
      {"Die Paketdateien wurden gestern verwendet.", 4, "verwendet", "V", "verwenden"},
      {"Er hat es gemacht.", 3, "gemacht", "V", "machen"},
      {"Liste der Dateien.", 0, "Liste", "N", "Liste"},
      {"Gehen Sie nach Hause.", 0, "Gehen", "V", "Gehen"},
      {"Das Herunterfahren dauert.", 1, "Herunterfahren", "N", "Herunterfahren"},
      // Quotation marks and dashes are no letters of a word.
      {"Die \xc2\xbb" "Einrichtung\xc2\xab fehlt.", 2, "Einrichtung", "N", "Einrichtung"},
      {"Ein \xe2\x80\x9e" "Paket\xe2\x80\x9c fehlt.", 2, "Paket", "N", "Paket"},
  };
  expectTagged(cases);
}

// Readings of words the speller's list holds only partly: first names
// (miscfiles' propernames) are proper nouns unless the list has them as
// nouns, and prepositions written together with a noun are prepositions.
TEST(GermanTagger, NamesAndJoinedPrepositions) {
  if (!fs::exists(kTagger)) GTEST_SKIP() << "needs the built German tagger";
  const TaggedCase cases[] = {
      // A first name the list holds only as a name, one it lacks, and one
      // it holds as a noun.
      {"Die Datei schrieb Michael gestern.", 3, "Michael", "PN", "Michael"},
      {"Die Datei schrieb Michaels Freund.", 3, "Michaels", "PN", "Michael"},
      {"Die Datei schrieb Ernst gestern.", 3, "Ernst", "PN", "Ernst"},
      {"Die Datei nennt eine Rose im Garten.", 4, "Rose", "N", "Rose"},
      {"Die Datei kostet eine Mark mehr.", 4, "Mark", "N", "Mark"},
      // A preposition and a noun written as one word.
      {"Er entschied zugunsten der Nutzer.", 2, "zugunsten", "PREP", "zugunsten"},
      {"Es geht zulasten der Leistung.", 2, "zulasten", "PREP", "zulasten"},
      {"Das Paket mitsamt seinen Dateien fehlt.", 2, "mitsamt", "PREP", "mitsamt"},
      {"Dem Bericht zufolge fehlt es.", 2, "zufolge", "PREP", "zufolge"},
      // A separable particle and a zu-infinitive stay as they were.
      {"Er kommt zurecht.", 2, "zurecht", "ADV", "zurecht"},
  };
  expectTagged(cases);
}

// A past participle declined before a noun or standing after "ist" is its
// verb, the infinitive as root; adjectives and present participles stay
// adjectives.
TEST(GermanTagger, ParticiplesBeforeANounOrAfterSeinAreTheirVerbs) {
  if (!fs::exists(kTagger)) GTEST_SKIP() << "needs the built German tagger";
  const TaggedCase cases[] = {
      {"Eine beschr\xc3\xa4nkte Anzahl fehlt.", 1, "beschr\xc3\xa4nkte", "V", "beschr\xc3\xa4nken"},
      {"Die Anzahl ist beschr\xc3\xa4nkt.", 3, "beschr\xc3\xa4nkt", "V", "beschr\xc3\xa4nken"},
      {"Die markierten Dateien fehlen.", 1, "markierten", "V", "markieren"},
      {"Die Datei ist markiert.", 3, "markiert", "V", "markieren"},
      {"Die bereitgestellte Datei fehlt.", 1, "bereitgestellte", "V", "bereitstellen"},
      {"Die angemessene L\xc3\xb6sung fehlt.", 1, "angemessene", "V", "anmessen"},
      {"Die angegebenen Dateien fehlen.", 1, "angegebenen", "V", "angeben"},
      {"Eine gelbe Datei fehlt.", 1, "gelbe", "A", "gelb"},
      {"Die aufrufende Shell fehlt.", 1, "aufrufende", "A", "aufrufend"},
  };
  expectTagged(cases);
}

}  // namespace
