// Noun groups and entities: small rule files compiled by oxletool over the
// real English files of the build's tree, and the Unicode tagger's noun
// phrases over a stand-in behind the entry table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/engine_load.h"
#include "driver/engine_provider.h"
#include "driver/oxle_groups.h"
#include "engine_stubs.h"
#include "host/host.h"
#include "lexorine/parse_options.h"
#include "real_files.h"
#include "support/test_names.h"

namespace {

using stubs::Nodes;
using stubs::showAll;

// A scratch folder with rule files compiled from rule texts.
class RuleFiles {
 public:
  RuleFiles() {
    char dir[] = "/tmp/kxoxleXXXXXX";
    if (mkdtemp(dir)) dir_ = dir;
  }
  ~RuleFiles() {
    for (const std::string &f : files_) std::remove(f.c_str());
    rmdir(dir_.c_str());
  }
  // Compiles the lines into NAME.ox; the path, or empty when it failed.
  std::string compile(const std::string &name, const std::vector<std::string> &lines) {
    const std::string src = write(name + ".rules", lines), out = dir_ + "/" + name + ".ox";
    files_.push_back(out);
    const std::string command =
        std::string(QUV_BUILD_ROOT) + "/bin/oxletool compile " + src + " " + out + " 2>&1";
    return std::system(command.c_str()) == 0 ? out : std::string();
  }
  std::string write(const std::string &name, const std::vector<std::string> &lines) {
    const std::string path = dir_ + "/" + name;
    std::ofstream f(path, std::ios::binary);
    for (const std::string &l : lines) f << l << "\n";
    files_.push_back(path);
    return path;
  }

 private:
  std::string dir_;
  std::vector<std::string> files_;
};

// Groups are three listed words, entities the listed cities.
const std::vector<std::string> kRules = {
    "tokenizer charset [A-Za-z0-9]", "list CITY: Paris | Rome",
    "concept NOUN_GROUP 5 = \"big\" \"red\" \"houses\"", "output CITY NOUN_GROUP"};

class OxleGroups : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = quv_test::missingEnglishFile(false);
    if (!missing.empty()) GTEST_SKIP() << missing << " is not built";
    files_.attach("english", PO_TAGGING, false);
    ASSERT_EQ(KXload(&provider_, &options_), 0);
  }
  void TearDown() override {
    KXfreeOXLE(&provider_);
    KXrelease(0);
    unsetenv("KX_OXLELIST");
    files_.detach();
  }
  // The options' flags and language for the rule callbacks.
  void language(const char *name, uint32_t flags) {
    std::memset(options_.language, ' ', sizeof options_.language);
    std::memcpy(options_.language, name, std::strlen(name));
    options_.flags = flags;
  }
  // A list from the environment, as the front end builds it.
  oxleListNode *listOf(const std::string &names) {
    setenv("KX_OXLELIST", names.c_str(), 1);
    int32_t rc = 0;
    oxleListNode *list = KXoxleList(&options_, nullptr, KX_RES_OXLELIST_PATHS, "KX_OXLELIST", &rc);
    EXPECT_EQ(rc, 0);
    return list;
  }
  bool logged(const std::string &text) const {
    for (const auto &r : files_.session.log.records())
      if (r.text.find(text) != std::string::npos) return true;
    return false;
  }

  RuleFiles rules_;
  quv_test::RealEnglishFiles files_;
  parseOptions &options_ = files_.options;
  engineProvider &provider_ = files_.provider;
};

struct FlagCase {
  const char *name;
  uint32_t flags;
  Nodes nodes;
};

class OxleGroupsByFlags : public OxleGroups, public ::testing::WithParamInterface<FlagCase> {};

// Offsets are bytes of the text ("Über " is six of them); the result's
// order is the rules' (the city's priority is above the group's).
TEST_P(OxleGroupsByFlags, KeepOnlyTheKindsAskedFor) {
  const FlagCase &c = GetParam();
  std::string path = rules_.compile("one", kRules);
  ASSERT_FALSE(path.empty());
  provider_.oxlePath = path.data();
  language("english", c.flags);
  ASSERT_EQ(KXloadOXLE(&provider_), 0);
  const std::string text = "\xC3\x9C" "ber big  red houses in Paris";
  termNode *first = provider_.nounGroups(text.data(), static_cast<int32_t>(text.size()), "english",
                                         "UTF-8", c.flags);
  EXPECT_EQ(showAll(first), c.nodes);
  KXfreeList(first);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, OxleGroupsByFlags,
    ::testing::Values(
        FlagCase{"groups", PO_NOUN_GROUPS, {"big red houses|NOUN_GROUP||6|32|0"}},
        FlagCase{"entities", PO_ENTITIES, {"Paris|CITY||25|8|0"}},
        FlagCase{"both", PO_NOUN_GROUPS | PO_ENTITIES,
                 {"Paris|CITY||25|8|0", "big red houses|NOUN_GROUP||6|32|0"}},
        FlagCase{"groups_with_dictionary_stems", PO_NOUN_GROUPS | PO_STEMMING,
                 {"big red houses|NOUN_GROUP|big red house|6|32|0"}}),
    quv_test::named_by<&FlagCase::name>);

struct BoundaryCase {
  const char *name;
  const char *rule;  // the NOUN_GROUP rule's elements
  std::string text;
  Nodes nodes;
};

class GroupBoundaries : public OxleGroups, public ::testing::WithParamInterface<BoundaryCase> {};

// The rules' words are runs of letters and digits, so a rule can match a
// piece of a word of the text: a group takes a hyphenated or slashed word
// whole (two groups that then share it are one), leaves out a word it
// holds only a piece of, and is cut at a blank line; an entity is left as
// it is.
TEST_P(GroupBoundaries, AGroupStandsOnTheTextsOwnWords) {
  const BoundaryCase &c = GetParam();
  std::string path = rules_.compile(
      "edges", {"tokenizer charset [A-Za-z0-9]", std::string("concept NOUN_GROUP 5 = ") + c.rule,
                "list CITY: bit", "priority CITY 1", "output CITY NOUN_GROUP"});
  ASSERT_FALSE(path.empty());
  provider_.oxlePath = path.data();
  language("english", PO_NOUN_GROUPS | PO_ENTITIES);
  ASSERT_EQ(KXloadOXLE(&provider_), 0);
  termNode *first = provider_.nounGroups(c.text.data(), static_cast<int32_t>(c.text.size()),
                                         "english", "UTF-8", PO_NOUN_GROUPS | PO_ENTITIES);
  EXPECT_EQ(showAll(first), c.nodes) << c.text;
  KXfreeList(first);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, GroupBoundaries,
    ::testing::Values(
        BoundaryCase{"whole_words", "\"red\" \"houses\"", "(red houses).",
                     {"red houses|NOUN_GROUP||1|32|0"}},
        BoundaryCase{"hyphenated_word_at_the_start", "\"bit\" \"code\"", "a 32-bit code; 64-bit",
                     {"32-bit code|NOUN_GROUP||2|32|0", "bit|CITY||18|8|0"}},
        BoundaryCase{"slashed_word_at_the_end", "\"Debian\" \"GNU\"", "Debian GNU/Linux.",
                     {"Debian GNU/Linux|NOUN_GROUP||0|32|0"}},
        BoundaryCase{"two_groups_sharing_a_slashed_word",
                     "(\"Debian\" \"GNU\" | \"Linux\" \"systems\")", "Debian GNU/Linux systems",
                     {"Debian GNU/Linux systems|NOUN_GROUP||0|32|0"}},
        BoundaryCase{"dotted_word_over_a_line_end", "\"pp\" \"fpcsrc\"",
                     "makehtm.pp\n fpcsrc/utils", {"makehtm.pp fpcsrc/utils|NOUN_GROUP||0|32|0"}},
        BoundaryCase{"piece_of_another_run_left_out", "\"foo\" \"bar\" \"baz\" \"qux\"",
                     "x@foo bar baz qux<y", {"bar baz|NOUN_GROUP||6|32|0"}},
        BoundaryCase{"nothing_left", "\"foo\" \"bar\"", "x@foo bar<y", {}},
        BoundaryCase{"cut_at_a_blank_line", "\"free\" \"software\" \"licence\" \"terms\"",
                     "free software\n \t\nlicence terms",
                     {"free software|NOUN_GROUP||0|32|0", "licence terms|NOUN_GROUP||17|32|0"}},
        BoundaryCase{"one_word_each_side_of_a_blank_line", "\"free\" \"software\"",
                     "free\n\nsoftware", {}}),
    quv_test::named_by<&BoundaryCase::name>);

TEST_F(OxleGroups, AnArabicGroupsStemIsItsTerm) {
  std::string path = rules_.compile("one", kRules);
  ASSERT_FALSE(path.empty());
  provider_.oxlePath = path.data();
  ASSERT_EQ(KXloadOXLE(&provider_), 0);
  const std::string text = "big  red houses";
  termNode *first = provider_.nounGroups(text.data(), static_cast<int32_t>(text.size()), "arabic",
                                         "UTF-8", PO_NOUN_GROUPS | PO_STEMMING);
  EXPECT_EQ(showAll(first), (Nodes{"big red houses|NOUN_GROUP|big red houses|0|32|0"}));
  KXfreeList(first);
}

// The environment's list keeps the last name first (here: the cities, then
// the groups file); empty names (a trailing ";" or ";;") are passed over.
TEST_F(OxleGroups, AListGivesEachFilesNodesInListOrder) {
  std::string cities = rules_.compile("cities", {"tokenizer charset [A-Za-z]",
                                                 "list TOWN: Paris", "output TOWN"});
  std::string groups = rules_.compile("groups", kRules);
  ASSERT_FALSE(cities.empty());
  ASSERT_FALSE(groups.empty());
  language("english", PO_NOUN_GROUPS | PO_ENTITIES);
  provider_.oxleList = listOf(groups + ";;" + cities + ";");
  ASSERT_EQ(KXloadOXLE(&provider_), 0);
  ASSERT_NE(provider_.listNounGroups, nullptr);
  const std::string text = "big red houses in Paris";
  termNode *first = provider_.listNounGroups(text.data(), static_cast<int32_t>(text.size()),
                                             "english", "UTF-8", &provider_);
  EXPECT_EQ(showAll(first), (Nodes{"Paris|TOWN||18|8|0", "Paris|CITY||18|8|0",
                                   "big red houses|NOUN_GROUP||0|32|0"}));
  KXfreeList(first);

  EXPECT_EQ(KXfreeOXLE(&provider_), 0);
  EXPECT_EQ(provider_.oxleList, nullptr);
  EXPECT_EQ(provider_.uNounGroups, nullptr);   // slot 7
  EXPECT_EQ(provider_.nounGroups, nullptr);    // slot 8
  EXPECT_EQ(provider_.freeOxle, nullptr);      // slot 18
  EXPECT_EQ(provider_.listNounGroups, nullptr);
  EXPECT_EQ(provider_.uListNounGroups, nullptr);
}

struct FailureCase {
  const char *name;
  bool inList;
};

class OxleUnloadable : public OxleGroups, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OxleUnloadable, FailsWith966InTheLogAndSyslexorine) {
  std::string bad = rules_.write("bad.ox", {"not a rule file"});
  std::string good = rules_.compile("good", kRules);
  ASSERT_FALSE(good.empty());
  language("english", PO_NOUN_GROUPS);
  if (GetParam().inList)
    provider_.oxleList = listOf(bad + ";" + good);
  else
    provider_.oxlePath = bad.data();
  EXPECT_EQ(KXloadOXLE(&provider_), -1);
  const std::string message = "The rule file " + bad + " could not be loaded.";
  EXPECT_TRUE(logged(message));
  const std::string *stored = files_.session.get_macro("SYSLEXORINE");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(*stored, message);
  EXPECT_NE(options_.flags & PO_FAILURE_TEXT, 0u);
  EXPECT_EQ(provider_.nounGroups, nullptr);
  EXPECT_EQ(provider_.listNounGroups, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Where, OxleUnloadable,
                         ::testing::Values(FailureCase{"named_file", false},
                                           FailureCase{"list_file", true}),
                         quv_test::named_by<&FailureCase::name>);

TEST_F(OxleGroups, ALanguageWithoutDefaultRulesGetsOneNoteAndNoGroups) {
  std::string absent = "/nonexistent/fr-oxle-ne.ox";
  provider_.oxlePath = absent.data();
  language("french", PO_NOUN_GROUPS);
  EXPECT_EQ(KXloadOXLE(&provider_), 0);
  EXPECT_TRUE(logged("no noun-group and entity rules for the language french"));
  EXPECT_EQ(provider_.nounGroups, nullptr);
  EXPECT_EQ(provider_.uNounGroups, KXuGroups) << "the Unicode tagger's phrases need no rules";
  EXPECT_EQ(options_.flags & PO_FAILURE_TEXT, 0u);
}

// Terms are cut to 256 bytes at a character boundary: a group's after its
// blanks are reduced, an entity's before.
TEST_F(OxleGroups, LongMatchesAreCutAtACharacterBoundary) {
  std::string path = rules_.compile(
      "long", {"tokenizer charset [a-z]", "concept NOUN_GROUP 5 = _w+", "output NOUN_GROUP"});
  ASSERT_FALSE(path.empty());
  provider_.oxlePath = path.data();
  ASSERT_EQ(KXloadOXLE(&provider_), 0);
  // Words of eleven é and two blanks: the group of the twelve words a
  // group may span is 275 bytes once its blanks are reduced, and its 256th
  // byte starts a two-byte character.
  std::string word;
  for (int i = 0; i < 11; ++i) word += "\xC3\xA9";
  std::string text, group;
  for (int i = 0; i < 100; ++i) text += word + "  ";
  for (int i = 0; i < 12; ++i) group += (i ? " " : "") + word;
  ASSERT_EQ(static_cast<unsigned char>(group[255]), 0xC3u);
  termNode *first = provider_.nounGroups(text.data(), static_cast<int32_t>(text.size()),
                                         "english", "UTF-8", PO_NOUN_GROUPS);
  ASSERT_NE(first, nullptr);
  const std::string term(first->term, static_cast<size_t>(first->termLength));
  EXPECT_EQ(term, group.substr(0, 255)) << "cut before the character that byte 256 starts";
  KXfreeList(first);
}

// After a text of more than a megabyte the thread's matching objects are
// made again (their tables had grown with that text): the groups of the
// long text and of the next one are what they are on their own.
TEST_F(OxleGroups, ATextAfterAVeryLongOneGetsItsOwnGroups) {
  std::string path = rules_.compile("one", kRules);
  ASSERT_FALSE(path.empty());
  provider_.oxlePath = path.data();
  language("english", PO_NOUN_GROUPS | PO_ENTITIES);
  ASSERT_EQ(KXloadOXLE(&provider_), 0);
  auto groups = [&](const std::string &text) {
    termNode *first = provider_.nounGroups(text.data(), static_cast<int32_t>(text.size()), "english",
                                           "UTF-8", PO_NOUN_GROUPS | PO_ENTITIES);
    const Nodes nodes = showAll(first);
    KXfreeList(first);
    return nodes;
  };
  const std::string text = "big red houses in Paris";
  const Nodes alone = groups(text);
  ASSERT_EQ(alone.size(), 2u);
  std::string long_text;
  while (long_text.size() <= (size_t{1} << 20)) long_text += "big red houses in Rome. ";
  // Two a sentence, but for the few that a chunk's end cuts.
  EXPECT_GT(groups(long_text).size(), 2 * (long_text.size() / 24) - 100);
  EXPECT_EQ(groups(text), alone);
}

struct CutCase {
  const char *name;
  std::string text;
  size_t limit, length;
};

class Utf8Cuts : public ::testing::TestWithParam<CutCase> {};

TEST_P(Utf8Cuts, EndAtACharacterBoundary) {
  const CutCase &c = GetParam();
  EXPECT_EQ(kxUtf8Cut(c.text.data(), c.text.size(), c.limit), c.length);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Cuts,
    ::testing::Values(CutCase{"short_text_whole", "abc", 5, 3},
                      CutCase{"ascii_at_limit", "abcdef", 4, 4},
                      CutCase{"before_a_split_two_byte", "ab\xC3\xA9", 3, 2},
                      CutCase{"after_a_whole_two_byte", "ab\xC3\xA9z", 4, 4},
                      CutCase{"before_a_split_four_byte", "a\xF0\x9F\x98\x80", 3, 1}),
    quv_test::named_by<&CutCase::name>);

// The Unicode tagger's noun phrases over the stand-in: the sentences keep
// their separators, so a phrase's offset is its sentence's byte start plus
// its start within it.
struct UCase {
  const char *name;
  const char *language;
  std::vector<kxUnicodePhrase> phrases;
  Nodes nodes;
};

class UnicodeGroups : public stubs::EngineFixture, public ::testing::WithParamInterface<UCase> {};

TEST_P(UnicodeGroups, FromTheTaggersNounPhrases) {
  const UCase &c = GetParam();
  ASSERT_EQ(load(c.language), 0);
  stubs::world().phrases = c.phrases;
  const std::string text = "\xE7\x94\xB2\xE4\xB9\x99\xE3\x80\x82"   // 甲乙。
                           "\xE4\xB8\x99\xE4\xB8\x81\xE3\x80\x82";  // 丙丁。
  termNode *first =
      KXuGroups(text.data(), static_cast<int32_t>(text.size()), c.language, "UTF-8", 0);
  EXPECT_EQ(showAll(first), c.nodes);
  KXfreeList(first);
}

const char *const kBingDing = "\xE4\xB8\x99\xE4\xB8\x81";

INSTANTIATE_TEST_SUITE_P(
    Languages, UnicodeGroups,
    ::testing::Values(
        UCase{"chinese_stem_is_the_term", "chinese", {{0, kBingDing, "root"}},
              {std::string(kBingDing) + "|NOUN_GROUP|" + kBingDing + "|9|32|0"}},
        UCase{"japanese_stem_is_the_term", "japanese", {{0, kBingDing, "root"}},
              {std::string(kBingDing) + "|NOUN_GROUP|" + kBingDing + "|9|32|0"}},
        UCase{"korean_stem_is_the_root_form", "korean", {{0, kBingDing, "root"}},
              {std::string(kBingDing) + "|NOUN_GROUP|root|9|32|0"}},
        UCase{"korean_without_root_keeps_the_term", "korean", {{0, kBingDing, ""}},
              {std::string(kBingDing) + "|NOUN_GROUP|" + kBingDing + "|9|32|0"}},
        // A phrase whose text is not where it says (words apart in the
        // text) makes no node.
        UCase{"phrase_apart_from_its_start_is_dropped", "chinese",
              {{1, kBingDing, ""}, {-1, kBingDing, ""}, {40, kBingDing, ""}},
              {}}),
    quv_test::named_by<&UCase::name>);

}  // namespace
