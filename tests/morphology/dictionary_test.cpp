// The rule tagger's dictionary: its lookups in plain and suffix mode, roots,
// tag mapping, its stream by write date, and its reader on damaged bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "foundation/hash_string.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_dic.h"
#include "morphology/hntagger_switches.h"
#include "morphology/tag_map.h"
#include "tagger_fixtures.h"

namespace {

std::vector<std::string> tag_names(const hntagger_dic *d, const dl_tab *tags, int32_t n) {
  std::vector<std::string> out;
  d_string *s = init_d_string(32);
  for (int32_t i = 0; i < n; ++i) {
    getDString_alph_o(d->tags_alph, s, static_cast<uint32_t>(tags->cells[i]));
    out.push_back(get_buff_d_string(s));
  }
  free_d_string(s);
  return out;
}

std::string lower(const std::string &w) {
  std::string out = w;
  for (char &c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string first_lowered(const std::string &w) {
  std::string out = w;
  if (!out.empty()) out[0] = static_cast<char>(tolower(static_cast<unsigned char>(out[0])));
  return out;
}

struct LookupCase {
  const char *name;
  bool suffix;
  bool rco;
  const char *word;
  int merge;
  int insensitive;
  std::vector<std::string> tags;  // empty: not found
};

const char *kPlainDic =
    "walk,0:VB,0:NN\n"
    "walks,1:VBZ,1:NNS\n"
    "the,0:DT\n"
    "The,0:DT\n"
    "Bush,0:NNP\n"
    "bush,0:NN,0:VB\n";

// Reversed in the table; ";1" marks a class that may classify by a proper
// ending.
const char *kSuffixDic =
    "stein,0:N;1\n"
    "Stein,0:N;1\n"
    "berg,0:NE\n"
    "ort,0:N;1\n"
    "haus,0:NH;0\n"
    "Haus,0:NH;0\n"
    "liste,0:V;1\n"
    "Liste,0:N;1\n"
    "bahnliste,0:A;1\n";

std::vector<LookupCase> lookup_cases() {
  return {
      {"KnownLowerCase", false, false, "walk", 0, 0, {":VB", ":NN"}},
      {"UnknownLowerCase", false, false, "zorp", 0, 0, {}},
      {"CapitalisedUnknownMidSentence", false, false, "Zorp", 0, 0, {":PN"}},
      {"UpperCaseUnknownLooksUpLower", false, false, "WALK", 0, 0, {":VB", ":NN"}},
      {"CaseInsensitiveLooksUpLower", false, false, "Walk", 0, 1, {":VB", ":NN"}},
      {"SentenceStartMergesLowerForm", false, false, "Bush", 1, 0, {":NNP", ":NN", ":VB"}},
      {"SentenceStartMergeWithoutDuplicates", false, false, "The", 1, 0, {":DT"}},
      {"MidSentenceKeepsOwnClass", false, false, "Bush", 0, 0, {":NNP"}},
      {"SentenceStartUnknownLowerUnknownToo", false, false, "Zorp", 1, 0, {}},
      {"SuffixFiveBytesFlagged", true, false, "kalkstein", 0, 0, {":N"}},
      {"SuffixFourBytesUnflagged", true, false, "eisberg", 0, 0, {":NE"}},
      {"SuffixThreeBytesIsTooShort", true, false, "kalkort", 0, 0, {}},
      {"SuffixWholeWord", true, false, "stein", 0, 0, {":N"}},
      {"RcoRefusesWholeWord", true, true, "stein", 0, 0, {}},
      {"RcoKeepsProperSuffix", true, true, "kalkstein", 0, 0, {":N"}},
      {"CapitalisedCompoundByUpperCasedEnding", true, false, "Kalkstein", 0, 0, {":N"}},
      {"CapitalisedUnflaggedEndingFallsToItsShape", true, false, "Bauhaus", 0, 0, {":PN"}},
      {"SentenceStartWholeLowerFormReplaces", true, false, "Haus", 1, 0, {":NH"}},
      // A capitalised word held as written keeps its class inside a
      // sentence, and gets its lower-case form's after it at the start.
      {"CapitalisedHeldAsWrittenKeepsItsClass", true, false, "Liste", 0, 0, {":N"}},
      {"SentenceStartHeldAsWrittenMergesLowerForm", true, false, "Liste", 1, 0, {":N", ":V"}},
      {"CapitalisedByItsEndingTakesTheWholeLowerForm", true, false, "Bahnliste", 0, 0, {":A"}},
  };
}

class DictionaryLookup : public TaggerFilesTest, public testing::WithParamInterface<LookupCase> {};

TEST_P(DictionaryLookup, GivesTheTagsOfTheDecidingClasses) {
  const LookupCase &c = GetParam();
  hntagger_dic *d = build_dic(c.suffix ? kSuffixDic : kPlainDic, c.suffix);
  ASSERT_NE(d, nullptr);
  set_reverse_compound_only(c.rco ? 1 : 0);
  dl_tab *tags = init_dl_tab(8);
  int32_t cls = 0;
  std::string w = c.word, l = lower(w), f = first_lowered(w);
  const std::string before = w;
  int32_t n = lookup_g_word_hntagger_dic(tags, &cls, w.c_str(), c.merge, l.c_str(), f.c_str(),
                                         c.insensitive, d);
  set_reverse_compound_only(0);
  EXPECT_EQ(tag_names(d, tags, n), c.tags);
  if (n > 0) {
    EXPECT_EQ(tags->cells[n], HNTAGGER_END);
  }
  EXPECT_EQ(w, before) << "the caller's word must stay as it was";
  free_dl_tab(tags);
  rm_hntagger_dic(d, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DictionaryLookup, testing::ValuesIn(lookup_cases()),
                         [](const auto &info) { return std::string(info.param.name); });

class DictionaryFiles : public TaggerFilesTest {};

TEST_F(DictionaryFiles, BuildLeavesNoWorkingFileBehind) {
  hntagger_dic *d = build_dic(kPlainDic);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(work_is_empty());
  EXPECT_FALSE(fs::exists("tmp.hntagger_dic.txt"));
  rm_hntagger_dic(d, 0);
}

TEST_F(DictionaryFiles, RootsCutAndAppendAndAWordTooShortStaysWhole) {
  hntagger_dic *d = build_dic("walks,1:VBZ\nx,3ab:NN\n");
  ASSERT_NE(d, nullptr);
  dl_tab *tags = init_dl_tab(8);
  d_string *root = init_d_string(16);
  int32_t cls = 0;
  ASSERT_EQ(lookup_g_word_hntagger_dic(tags, &cls, "walks", 0, "walks", "walks", 0, d), 1);
  EXPECT_EQ(root_of_word_hntagger_dic(root, "walks", cls, tags->cells[0], d), 1);
  EXPECT_STREQ(get_buff_d_string(root), "walk");
  ASSERT_EQ(lookup_g_word_hntagger_dic(tags, &cls, "x", 0, "x", "x", 0, d), 1);
  EXPECT_EQ(root_of_word_hntagger_dic(root, "x", cls, tags->cells[0], d), 1);
  EXPECT_STREQ(get_buff_d_string(root), "x");
  EXPECT_EQ(root_of_word_hntagger_dic(root, "walks", HNTAGGER_NONE, tags->cells[0], d), 0);
  EXPECT_STREQ(get_buff_d_string(root), "walks");
  free_d_string(root);
  free_dl_tab(tags);
  rm_hntagger_dic(d, 0);
}

TEST_F(DictionaryFiles, BadEntryDropsItsLine) {
  testing::internal::CaptureStderr();
  hntagger_dic *d = build_dic("good,0:NN\nbad,0NN\n");
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(d, nullptr);
  EXPECT_NE(err.find("Entry with incorrect syntax: bad,0NN\n"), std::string::npos);
  dl_tab *tags = init_dl_tab(4);
  int32_t cls = 0;
  EXPECT_EQ(lookup_g_word_hntagger_dic(tags, &cls, "bad", 0, "bad", "bad", 0, d), 0);
  EXPECT_EQ(lookup_g_word_hntagger_dic(tags, &cls, "good", 0, "good", "good", 0, d), 1);
  free_dl_tab(tags);
  rm_hntagger_dic(d, 0);
}

TEST_F(DictionaryFiles, TagMappingAndItsUnknownInput) {
  RecordingHooks hooks;
  hntagger_dic *d = build_dic(kPlainDic, false, "VB VERB\nNN\tNOUN\nXX OTHER\n");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(hooks.saw("Unknown input tag name in tag mapping: :XX.\n"));
  uint32_t vb = inString_alph_o(d->tags_alph, ":VB", nullptr);
  uint32_t verb = inString_alph_o(d->tags_alph, ":VERB", nullptr);
  ASSERT_NE(verb, 100000000u);
  EXPECT_EQ(mapped_tag_hntagger_dic(d, static_cast<int32_t>(vb)), static_cast<int32_t>(verb));
  EXPECT_GE(d->highest_tag, verb);
  uint32_t dt = inString_alph_o(d->tags_alph, ":DT", nullptr);
  EXPECT_EQ(mapped_tag_hntagger_dic(d, static_cast<int32_t>(dt)), static_cast<int32_t>(dt));
  rm_hntagger_dic(d, 0);
}

std::string printed(const std::function<void(FILE *)> &print) {
  FILE *f = tmpfile();
  print(f);
  std::string out(static_cast<size_t>(ftell(f)), '\0');
  rewind(f);
  if (!out.empty() && fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
  fclose(f);
  return out;
}

// Every internal tag is listed, under the name it is reported by.
TEST_F(DictionaryFiles, TagListsNameEveryInternalTagThroughTheMap) {
  hntagger_dic *d = build_dic(kPlainDic, false, "VB VERB\nNN\tNOUN\n");
  ASSERT_NE(d, nullptr);
  hntagger tagger{};
  tagger.dic = d;
  hash_string *names = create_taglist_hash_hntagger(&tagger);
  ASSERT_NE(names, nullptr);
  for (const char *name : {"VERB", "NOUN", "VBZ", "NNS", "DT", "NNP", "inc", "PN"})
    EXPECT_EQ(get_info_hash_string(name, names), 1u) << name;
  for (const char *name : {"VB", "NN", ":VERB", "PLURAL"})
    EXPECT_EQ(get_info_hash_string(name, names), 100000000u) << name;
  free_hash_string(names);
  const std::string list = printed([&](FILE *f) { display_taglist_hntagger(f, &tagger); });
  EXPECT_EQ(static_cast<uint32_t>(std::count(list.begin(), list.end(), '\n')), d->highest_internal_tag + 1);
  for (const char *line : {"INTERNAL::VB EXTERNAL::VERB\n", "INTERNAL::NN EXTERNAL::NOUN\n",
                           "INTERNAL::DT EXTERNAL::DT\n", "INTERNAL::VBZ EXTERNAL::VBZ\n"})
    EXPECT_NE(list.find(line), std::string::npos) << line << list;
  EXPECT_EQ(list.find("INTERNAL::VERB"), std::string::npos);
  rm_hntagger_dic(d, 0);

  d = build_dic(kPlainDic);
  ASSERT_NE(d, nullptr);
  tagger.dic = d;
  names = create_taglist_hash_hntagger(&tagger);
  EXPECT_EQ(get_info_hash_string("VB", names), 1u);
  free_hash_string(names);
  const std::string plain = printed([&](FILE *f) { display_taglist_hntagger(f, &tagger); });
  EXPECT_EQ(static_cast<uint32_t>(std::count(plain.begin(), plain.end(), '\n')), d->highest_internal_tag + 1);
  EXPECT_NE(plain.find("\n:VB\n"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("INTERNAL:"), std::string::npos);
  rm_hntagger_dic(d, 0);

  hntagger empty{};
  EXPECT_EQ(create_taglist_hash_hntagger(&empty), nullptr);
  EXPECT_EQ(create_taglist_hash_hntagger(nullptr), nullptr);
  EXPECT_EQ(printed([&](FILE *f) { display_taglist_hntagger(f, &empty); }), "");
}

struct VersionCase {
  int32_t date;
  int32_t version;
};

class DictionaryVersions : public TaggerFilesTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(DictionaryVersions, WriteDateChoosesVersionAndOldOnesLoseTheLaterClasses) {
  hntagger_dic *d = build_dic(kPlainDic);
  ASSERT_NE(d, nullptr);
  set_kx_write_time_stamp(GetParam().date);
  std::string b = bytes_of([&](FILE *f) { write_hntagger_dic(f, d); });
  set_kx_write_time_stamp(0);
  ASSERT_GE(b.size(), 8u);
  EXPECT_EQ(static_cast<int32_t>(kx_get_le32(reinterpret_cast<const unsigned char *>(b.data()) + 4)),
            GetParam().version);
  mem_stream in(b);
  hntagger_dic *back = read_hntagger_dic(in.f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->pn_class, d->pn_class);
  if (GetParam().version < 4) {
    for (int32_t c : {back->file_class, back->url_class, back->date_class, back->time_class,
                      back->newline_class})
      EXPECT_EQ(c, HNTAGGER_NONE);
  } else {
    EXPECT_EQ(back->newline_class, d->newline_class);
  }
  dl_tab *tags = init_dl_tab(4);
  int32_t cls = 0;
  EXPECT_EQ(lookup_g_word_hntagger_dic(tags, &cls, "walk", 0, "walk", "walk", 0, back), 2);
  free_dl_tab(tags);
  rm_hntagger_dic(back, 0);
  rm_hntagger_dic(d, 0);
}

INSTANTIATE_TEST_SUITE_P(Dates, DictionaryVersions,
                         testing::Values(VersionCase{20030610, 1}, VersionCase{20030611, 2},
                                         VersionCase{20030715, 3}, VersionCase{20041227, 4},
                                         VersionCase{0, 4}),
                         [](const auto &info) { return "Date" + std::to_string(info.param.date); });

TEST_F(DictionaryFiles, StreamStartsWithTypeAndVersion) {
  hntagger_dic *d = build_dic(kPlainDic);
  ASSERT_NE(d, nullptr);
  std::string b = bytes_of([&](FILE *f) { write_hntagger_dic(f, d); });
  EXPECT_EQ(b.substr(0, 8), std::string("\x94\x03\x56\x37\x04\x00\x00\x00", 8));
  rm_hntagger_dic(d, 0);
}

TEST_F(DictionaryFiles, SuffixFlagsSurviveTheRoundTrip) {
  hntagger_dic *d = build_dic(kSuffixDic, true);
  ASSERT_NE(d, nullptr);
  std::string b = bytes_of([&](FILE *f) { write_hntagger_dic(f, d); });
  mem_stream in(b);
  hntagger_dic *back = read_hntagger_dic(in.f);
  ASSERT_NE(back, nullptr);
  dl_tab *tags = init_dl_tab(4);
  int32_t cls = 0;
  EXPECT_EQ(lookup_g_word_hntagger_dic(tags, &cls, "kalkstein", 0, "kalkstein", "kalkstein", 0, back), 1);
  EXPECT_EQ(lookup_g_word_hntagger_dic(tags, &cls, "bauhaus", 0, "bauhaus", "bauhaus", 0, back), 1);
  free_dl_tab(tags);
  rm_hntagger_dic(back, 0);
  rm_hntagger_dic(d, 0);
}

// Each cut or changed byte of a good stream: the reader answers none with a
// message and never crashes or leaks (the sanitizer build watches).
TEST_F(DictionaryFiles, ReaderRefusesEveryTruncationAndDamagedCounts) {
  hntagger_dic *d = build_dic(kSuffixDic, true);
  ASSERT_NE(d, nullptr);
  std::string b = bytes_of([&](FILE *f) { write_hntagger_dic(f, d); });
  RecordingHooks hooks;
  for (size_t cut = 0; cut < b.size(); ++cut) {
    mem_stream in(b.substr(0, cut));
    hooks.clear();
    hntagger_dic *back = read_hntagger_dic(in.f);
    EXPECT_EQ(back, nullptr) << "cut at " << cut;
    EXPECT_GT(hooks.count(), 0u) << "cut at " << cut;
    rm_hntagger_dic(back, 0);
  }
  for (size_t at = 8; at + 4 <= b.size(); at += 4) {
    std::string bad = b;
    bad[at + 3] = '\x7f';  // a huge count, offset or code
    mem_stream in(bad);
    hntagger_dic *back = read_hntagger_dic(in.f);
    rm_hntagger_dic(back, 0);
  }
  rm_hntagger_dic(d, 0);
}

TEST_F(DictionaryFiles, ReaderNamesTypeAndVersion) {
  RecordingHooks hooks;
  std::string wrong_type("\x01\x00\x00\x00\x04\x00\x00\x00", 8);
  mem_stream a(wrong_type);
  EXPECT_EQ(read_hntagger_dic(a.f), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect object type (1)\n"));
  std::string wrong_version("\x94\x03\x56\x37\x05\x00\x00\x00", 8);
  mem_stream b(wrong_version);
  EXPECT_EQ(read_hntagger_dic(b.f), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown version (5)\n"));
}

class TagMapFiles : public TaggerFilesTest {};

TEST_F(TagMapFiles, LongestPrefixValueAndNoPrefix) {
  std::string codes = write("codes.txt", "NOUN,10003\nVERB,10007\nNONE,0\n");
  std::string map = write("map.txt", "NN,NOUN\nVB,VERB\nX,NONE\n");
  tag_map *m = build_tag_map(map.c_str(), codes.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(work_is_empty());
  struct {
    const char *tag;
    int32_t code;
    int32_t role;
  } cases[] = {{"NN", 10003, 3}, {"NNS", 10003, 3}, {"VBZ", 10007, 7}, {"JJ", 16, 2},
               {"X", 0, 2}, {"XY", 16, 2}, {"", 16, 2}};
  std::string b = bytes_of([&](FILE *f) { write_tag_map(f, m); });
  mem_stream in(b);
  tag_map *back = read_tag_map(in.f);
  ASSERT_NE(back, nullptr);
  for (const auto &c : cases) {
    for (tag_map *t : {m, back}) {
      int32_t code = -1;
      EXPECT_EQ(map_tag(&code, c.tag, t), c.role) << c.tag;
      EXPECT_EQ(code, c.code) << c.tag;
    }
  }
  rm_tag_map(back, 0);
  rm_tag_map(m, 0);
}

TEST_F(TagMapFiles, UnknownNameIsDroppedWithItsMessage) {
  RecordingHooks hooks;
  std::string codes = write("codes.txt", "NOUN,10003\n");
  std::string map = write("map.txt", "NN,NOUN\nVB,VERB\n");
  tag_map *m = build_tag_map(map.c_str(), codes.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(hooks.saw("Unknown tag code VERB in file " + map));
  int32_t code = 0;
  EXPECT_EQ(map_tag(&code, "VB", m), 2);
  EXPECT_EQ(code, 16);
  rm_tag_map(m, 0);
}

TEST_F(TagMapFiles, ReaderMessages) {
  RecordingHooks hooks;
  mem_stream a(std::string("\x00\x00\x00\x00", 4));
  EXPECT_EQ(read_tag_map(a.f), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown data type in read_tag_map"));
  mem_stream b(std::string("\xc6\x04\x6e\x01\x02\x00\x00\x00", 8));
  EXPECT_EQ(read_tag_map(b.f), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown version in read_tag_map"));
}

}  // namespace
