// The dictionary kinds: the space-tolerant matcher, the word lists, and the
// default kind's segmentation, reform rules, files and wrapping.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "morphology/mdic_def.h"
#include "morphology/mdic_fixture.h"
#include "morphology/mdic_kinds.h"
#include "morphology/mdic_o.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

using mdic_test::stream_text;
using mdic_test::text_stream;

namespace {

std::filesystem::path write_file(const std::filesystem::path &dir, const std::string &name,
                                 const std::string &text) {
  const auto path = dir / name;
  std::ofstream(path) << text;
  return path;
}

struct MatchCase {
  const char *name;
  const char *list;  // one entry a line
  bool numbered;
  const char *word;
  std::vector<std::pair<int, int>> matches;  // (end, information)
};

class SpaceTolerantMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(SpaceTolerantMatch, FindsEveryEntryFromTheStart) {
  const auto &c = GetParam();
  auto dir = quv_test::scratch_dir("mdic_match_");
  FSOBJECT *fso = build_fso_mdic_o(write_file(dir, "list.txt", c.list).c_str(), c.numbered);
  ASSERT_NE(fso, nullptr);
  dl_tab *ends = init_dl_tab(4), *infos = init_dl_tab(4);
  const int32_t m = match_fso_mdic_o(fso, c.word, 0, ends, infos);
  std::vector<std::pair<int, int>> got;
  for (int32_t i = 0; i < m; ++i)
    got.emplace_back(get_at_dl_tab(ends, static_cast<uint32_t>(i)),
                     get_at_dl_tab(infos, static_cast<uint32_t>(i)));
  EXPECT_EQ(got, c.matches);
  free_dl_tab(ends);
  free_dl_tab(infos);
  fso->rmO(fso, 0);
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SpaceTolerantMatch,
    ::testing::Values(MatchCase{"SpaceMatchesNothing", "ab c,7\n", true, "abc", {{3, 7}}},
                      MatchCase{"SpaceMatchesASpace", "ab c,7\n", true, "ab c", {{4, 7}}},
                      MatchCase{"PrefixesShortestFirst", "a,0\nab,1\nabc,2\n", true, "abcd",
                                {{1, 0}, {2, 1}, {3, 2}}},
                      MatchCase{"EmptyWord", "a,0\n", true, "", {}},
                      MatchCase{"NoFirstTransition", "a,0\n", true, "b", {}},
                      MatchCase{"EscapedComma", "a\\cb,3\n", true, "a,b", {{3, 3}}},
                      MatchCase{"PlainListGivesFour", "ab\nabc\n", false, "abc",
                                {{2, 4}, {3, 4}}}),
    [](const auto &info) { return std::string(info.param.name); });

// A damaged list whose space leads back to the state it leaves: the walk
// ends, and the entry after the spaces is still found.
TEST(SpaceTolerantMatchOnDamagedLists, ASpaceLoopEnds) {
  AT_L13 *aut = init_at_l13(4);
  add_state_atl13(aut);
  add_state_atl13(aut);
  const uint32_t start = 0, end = 1;
  add_tr_atl13_ordered(aut, start, ' ', start);
  add_tr_atl13_ordered(aut, start, 'a', end);
  aut->state[end].type = 5;
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  ASSERT_NE(fso, nullptr);
  dl_tab *ends = init_dl_tab(4), *infos = init_dl_tab(4);
  EXPECT_GE(match_fso_mdic_o(fso, "a", 0, ends, infos), 1);
  EXPECT_EQ(get_at_dl_tab(ends, 0), 1);
  free_dl_tab(ends);
  free_dl_tab(infos);
  fso->rmO(fso, 0);
}

// A list read from a damaged file may have no state at all: nothing
// matches, and the walk reads no state.
TEST(SpaceTolerantMatchOnDamagedLists, AnAutomatonWithoutStatesMatchesNothing) {
  FSOBJECT *fso = at_l13_to_fsobject(init_at_l13(4));
  ASSERT_NE(fso, nullptr);
  ASSERT_EQ(nbStates_fsobject(fso), 0u);
  dl_tab *ends = init_dl_tab(4), *infos = init_dl_tab(4);
  EXPECT_EQ(match_fso_mdic_o(fso, "a", 0, ends, infos), 0);
  free_dl_tab(ends);
  free_dl_tab(infos);
  fso->rmO(fso, 0);
}

TEST(InformationList, OneEntryPerLine) {
  auto dir = quv_test::scratch_dir("mdic_info_");
  d_strings *t = build_info_mdic_o(write_file(dir, "info.txt", "N\r\nV+Past\n\nA").c_str());
  EXPECT_EQ(get_nb_strings_d_strings(t), 4u);
  EXPECT_STREQ(get_at_d_strings(nullptr, t, 0), "N");
  EXPECT_STREQ(get_at_d_strings(nullptr, t, 1), "V+Past");
  EXPECT_STREQ(get_at_d_strings(nullptr, t, 3), "A");
  rm_d_strings(t, 0);
  d_strings *none = build_info_mdic_o((dir / "missing").c_str());
  EXPECT_EQ(get_nb_strings_d_strings(none), 0u);
  rm_d_strings(none, 0);
  std::filesystem::remove_all(dir);
}

TEST(WorkFiles, StayInTheWorkDirectory) {
  EXPECT_EQ(work_file_mdic_o("/w", "/abs/path/dic.txt", ".sort"), "/w/dic.txt.sort");
  EXPECT_EQ(work_file_mdic_o("/w", "../../dic.txt", ".word"), "/w/dic.txt.word");
  EXPECT_EQ(work_file_mdic_o("/w", "dic.txt", ".info"), "/w/dic.txt.info");
}

// A default-kind dictionary built from its three texts.
struct DefaultDictionary {
  std::filesystem::path dir;
  def_mdic *object = nullptr;
  DefaultDictionary(const std::string &dictionary, const std::string &reform,
                    const std::string &tagseq) {
    dir = quv_test::scratch_dir("mdic_def_", true);
    const auto work = dir / "work";
    std::filesystem::create_directories(work);
    const auto d = write_file(dir, "dic.txt", dictionary);
    const auto r = write_file(dir, "reform.txt", reform);
    const auto t = write_file(dir, "tags.txt", tagseq);
    object = build_def_mdic(d.c_str(), reform.empty() ? nullptr : r.c_str(),
                            tagseq.empty() ? nullptr : t.c_str(), work.c_str());
  }
  ~DefaultDictionary() {
    free_def_mdic(object);
    std::filesystem::remove_all(dir);
  }
};

std::vector<std::string> analyses_of(const def_mdic *o, const char *word) {
  return mdic_test::kind_analyses(get_roots_def_mdic, o, word, " ");
}

struct KindCase {
  const char *name;
  const char *dictionary;
  const char *reform;
  const char *tagseq;
  const char *word;
  std::vector<std::string> analyses;
};

class DefaultKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(DefaultKind, Segments) {
  const auto &c = GetParam();
  DefaultDictionary d(c.dictionary, c.reform, c.tagseq);
  ASSERT_NE(d.object, nullptr);
  EXPECT_EQ(analyses_of(d.object, c.word), c.analyses);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultKind,
    ::testing::Values(
        KindCase{"TwoPairsInOrder", "ab,r1/t1,r2/t2\n", "", "t1/\nt2/\n", "ab",
                 {"r1 t1", "r2 t2"}},
        KindCase{"TagSequenceAccepts", "ab,r1/t1\ncd,r2/t2\n", "", "t1/t2/\n", "abcd",
                 {"r1/r2 t1/t2"}},
        KindCase{"TagSequenceRefuses", "ab,r1/t1\ncd,r2/t2\n", "", "t1/\n", "abcd", {}},
        KindCase{"NoTagSequenceAcceptsAll", "ab,r1/t1\ncd,r2/t2\n", "", "", "abcd",
                 {"r1/r2 t1/t2"}},
        KindCase{"DollarReformAtTheEnd", "fly,fly/V\n", "ies$,y\n", "", "flies", {"fly V"}},
        KindCase{"DollarReformNotInside", "fly,fly/V\nx,x/X\n", "ies$,y\n", "", "fliesx", {}},
        KindCase{"EmptyReplacementsRemoveTheBytes", "walk,walk/V\n", "s$,,\n", "", "walks",
                 {"walk V", "walk V"}},
        KindCase{"ReplacementReadInstead", "go,go/V\n", "went$,go\n", "", "went", {"go V"}},
        KindCase{"CaretReformAtTheStart", "dohappy,happy/A\n", "^un,do\n", "", "unhappy",
                 {"happy A"}},
        KindCase{"CaretReformNotInside", "xdohappy,x/A\n", "^un,do\n", "", "xunhappy", {}},
        KindCase{"SameWordTwoLines", "ab,r1/t1\nab,r2/t2\n", "", "", "ab", {"r1 t1", "r2 t2"}},
        KindCase{"PairWithoutRoot", "ab,t1\n", "", "", "ab", {" t1"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DefaultKindBuild, ALineWithoutACommaIsReportedAndSkipped) {
  RecordingHooks hooks;
  DefaultDictionary d("ab,r/t\nnocomma\n", "", "");
  ASSERT_NE(d.object, nullptr);
  EXPECT_TRUE(hooks.saw("err:039854035"));
  EXPECT_EQ(analyses_of(d.object, "ab"), (std::vector<std::string>{"r t"}));
}

TEST(DefaultKindBuild, WorkFilesTakeTheSourceBaseName) {
  DefaultDictionary d("ab,r/t\n", "", "");
  EXPECT_TRUE(std::filesystem::exists(d.dir / "work" / "dic.txt.sort"));
  EXPECT_TRUE(std::filesystem::exists(d.dir / "work" / "dic.txt.word"));
  EXPECT_TRUE(std::filesystem::exists(d.dir / "work" / "dic.txt.info"));
}

std::string body_of(const mdic_o *o) {
  FILE *f = std::tmpfile();
  EXPECT_EQ(fwrite_mdic_o(o, f), 1);
  std::string s = stream_text(f);
  std::fclose(f);
  return s;
}

TEST(DefaultKindFiles, AnUnknownCodeLoadsAsTheDefaultKindAndIsWrittenBack) {
  DefaultDictionary d("ab,r1/t1\ncd,r2/t2\n", "s$,x\n", "t1/t2/\nt1/\n");
  ASSERT_NE(d.object, nullptr);
  std::string body = body_of(reinterpret_cast<mdic_o *>(d.object));
  kx_put_le32(reinterpret_cast<unsigned char *>(&body[0]), 7);
  const auto path = d.dir / "seven.mdic_o";
  std::ofstream(path, std::ios::binary) << body;
  mdic_o *o = load_mdic_o(path.c_str());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->kind, 7);
  EXPECT_EQ(analyses_of(reinterpret_cast<def_mdic *>(o), "abcd"),
            (std::vector<std::string>{"r1/r2 t1/t2"}));
  EXPECT_EQ(body_of(o), body);
  free_mdic_o(o);
  EXPECT_EQ(load_mdic_o((d.dir / "missing").c_str()), nullptr);
}

TEST(DefaultKindFiles, ADefaultKindFileIsNotTakenForAPlainDictionary) {
  RecordingHooks hooks;
  DefaultDictionary d("ab,r1/t1\n", "", "");
  ASSERT_NE(d.object, nullptr);
  const auto path = d.dir / "default.mdic_o";
  std::ofstream(path, std::ios::binary) << body_of(reinterpret_cast<mdic_o *>(d.object));
  EXPECT_EQ(build_from_mdic_o_mdic(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Invalid object type"));
}

TEST(DefaultKindFiles, EveryTruncationAndAWrongVersionAreRefused) {
  RecordingHooks hooks;
  DefaultDictionary d("ab,r1/t1\ncd,r2/t2\n", "s$,x\n", "t1/t2/\n");
  ASSERT_NE(d.object, nullptr);
  const std::string body = body_of(reinterpret_cast<mdic_o *>(d.object));
  for (size_t n = 0; n < body.size(); ++n) {
    FILE *f = text_stream(body.substr(0, n));
    mdic_o *o = fread_mdic_o(f);
    std::fclose(f);
    EXPECT_EQ(o, nullptr) << n;
    free_mdic_o(o);
  }
  std::string v2 = body;
  kx_put_le32(reinterpret_cast<unsigned char *>(&v2[4]), 2);
  hooks.clear();
  FILE *f = text_stream(v2);
  EXPECT_EQ(fread_mdic_o(f), nullptr);
  std::fclose(f);
  EXPECT_TRUE(hooks.saw("can't read this version"));
}

TEST(DefaultKindFiles, PoolOffsetsBeyondThePoolAreRefused) {
  RecordingHooks hooks;
  DefaultDictionary d("ab,r1/t1\n", "", "");
  ASSERT_NE(d.object, nullptr);
  d.object->root_offsets[0][0] = static_cast<int32_t>(d.object->pool_length) + 5;
  const std::string body = body_of(reinterpret_cast<mdic_o *>(d.object));
  d.object->root_offsets[0][0] = 0;
  FILE *f = text_stream(body);
  EXPECT_EQ(fread_mdic_o(f), nullptr);
  std::fclose(f);
  EXPECT_TRUE(hooks.saw("Bad def_mdic in file."));
}

TEST(Wrapping, AWrappedObjectAnswersEveryLookupAndIsFreedByTheLastHolder) {
  RecordingHooks hooks;
  DefaultDictionary d("ab,r1/t1,r2/t2\n", "", "");
  ASSERT_NE(d.object, nullptr);
  mdic_o *o = reinterpret_cast<mdic_o *>(d.object);
  EXPECT_EQ(init_mdic_mdic_o(o), nullptr);
  EXPECT_TRUE(hooks.saw("Invalid object type"));
  mdic *first = init_mdic_def_mdic(d.object);
  mdic *second = init_mdic_def_mdic(d.object);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->mdic_o_mode, 3);
  EXPECT_EQ(mdic_test::lookup(first, "ab").first, "");  // the plain lookup has no automaton
  d_string *out = init_d_string(8);
  EXPECT_EQ(lookup_word_mdic(out, "ab", first), 2);
  EXPECT_STREQ(out->buffer, "r1:t1,r2:t2");
  EXPECT_EQ(get_single_root_mdic(out, "ab", second), 2);
  EXPECT_STREQ(out->buffer, "r1");
  // Written as version 11 and read back, the wrapped body comes along.
  FILE *f = std::tmpfile();
  ASSERT_EQ(write_mdic(f, first), 1);
  std::rewind(f);
  mdic *back = read_mdic(f);
  std::fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->mdic_o_mode, 3);
  EXPECT_EQ(lookup_word_mdic(out, "ab", back), 2);
  rm_mdic(back, 0);
  free_d_string(out);
  rm_mdic(first, 0);
  rm_mdic(second, 0);
  EXPECT_EQ(d.object->extra_holders, 0);  // the creator's release frees it
}

}  // namespace
