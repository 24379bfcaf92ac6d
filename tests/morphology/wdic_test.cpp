// The word dictionary: word lattices (known words, case, digit classes,
// slash, unknown words), weights, its stream versions, and the builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "fst/layouts/at_lt44.h"
#include "mdic_fixture.h"
#include "morphology/mrph_dic.h"
#include "morphology/wdic.h"
#include "morphology/wdic_build.h"
#include "mrph_dic_fixture.h"
#include "support/recording_hook.h"

using mrph_test::paths;
using Paths = std::vector<std::string>;

namespace {

const char *const kLines =
    "# word, recipe, tag, weight\n"
    "walks\t1\tV3s\t5\n"
    "walks\t1\tNpl\t3\n"
    "walk\t0\tV\t1\n"
    "walk\t0\tN\t2\n"
    "\n"
    "went\t4go\tV\t0\n";

WDIC *sample_wdic() {
  FILE *f = mdic_test::text_stream(kLines);
  const wdic_build_options options{"N", "PN"};
  WDIC *d = build_wdic(f, &options);
  std::fclose(f);
  return d;
}

struct WordCase {
  const char *word;
  Paths paths;
};

class WordLattices : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordLattices, Paths) {
  WDIC *d = sample_wdic();
  ASSERT_NE(d, nullptr);
  std::string word = GetParam().word;
  AT_LT44 *lat = word_to_at_lt44_wdic(nullptr, word.data(), d, nullptr);
  ASSERT_NE(lat, nullptr);
  EXPECT_EQ(paths(lat), GetParam().paths);
  EXPECT_EQ(word, GetParam().word);  // the caller's word is given back as it was
  EXPECT_EQ(lat->type[lat->nb_states - 1], 5);
  rm_at_lt44(lat, 0);
  rm_wdic(d, 0);
}

std::string case_name(const ::testing::TestParamInfo<WordCase> &info) {
  std::string name;
  for (const char *p = info.param.word; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? std::string(1, *p) : "_";
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(
    Words, WordLattices,
    ::testing::Values(
        WordCase{"walks", {"Npl walk walks", "V3s walk walks"}},
        WordCase{"went", {"V go went"}},
        WordCase{"Walk", {"N walk walk", "V walk walk"}},
        WordCase{"Zorp", {"N Zorp Zorp"}}, WordCase{"zorp", {"N zorp zorp"}},
        WordCase{"1st", {"digit ord 1st"}}, WordCase{"22nd", {"digit ord 22nd"}},
        WordCase{"3rd", {"digit ord 3rd"}}, WordCase{"4th", {"digit ord 4th"}},
        WordCase{"60s", {"digit decade 60s"}}, WordCase{"60's", {"digit decade 60's"}},
        WordCase{"'60s", {"digit decade '60s"}},
        WordCase{"1999", {"digit num 1999", "digit year 1999"}},
        WordCase{"3000", {"digit num 3000", "digit year 3000"}},
        WordCase{"3001", {"digit num 3001"}}, WordCase{"1,000", {"digit num 1,000"}},
        WordCase{"12a", {"digit inc 12a"}}, WordCase{"/", {"slash /"}},
        WordCase{"//", {"N // //"}}),
    case_name);

TEST(WordLatticeWeights, CodesCarryTheirWeightsFixedLatticesZero) {
  WDIC *d = sample_wdic();
  ASSERT_NE(d, nullptr);
  struct {
    const char *word;
    std::vector<int32_t> weights;
  } cases[] = {{"walks", {3, 5, 0, 0, 0}}, {"1999", {0, 0, 0, 0}}, {"zorp", {0, 0, 0}}};
  dl_tab *w = init_dl_tab(2);
  AT_LT44 *lat = nullptr;
  for (const auto &c : cases) {
    for (uint32_t j = 0; j < 8; ++j) set_at_dl_tab(w, j, 99);
    std::string word = c.word;
    lat = word_to_at_lt44_with_weights_wdic(lat, w, word.data(), d, nullptr);
    ASSERT_NE(lat, nullptr) << c.word;
    ASSERT_EQ(lat->nb_trans, c.weights.size()) << c.word;
    for (uint32_t j = 0; j < lat->nb_trans; ++j) EXPECT_EQ(get_at_dl_tab(w, j), c.weights[j]) << c.word;
  }
  rm_at_lt44(lat, 0);
  free_dl_tab(w);
  rm_wdic(d, 0);
}

std::string wdic_bytes(WDIC *d) {
  FILE *f = std::tmpfile();
  write_wdic(f, d);
  std::string bytes = mdic_test::stream_text(f);
  p_fclose(f);
  return bytes;
}

WDIC *read_bytes(const std::string &bytes) {
  FILE *f = mdic_test::text_stream(bytes);
  WDIC *d = read_wdic(f);
  p_fclose(f);
  return d;
}

Paths word_paths(WDIC *d, const char *word) {
  std::string w = word;
  AT_LT44 *lat = word_to_at_lt44_wdic(nullptr, w.data(), d, nullptr);
  Paths p = paths(lat);
  rm_at_lt44(lat, 0);
  return p;
}

void put_version(std::string &bytes, int32_t version) {
  for (int k = 0; k < 4; ++k) bytes[4 + k] = static_cast<char>(version >> (8 * k));
}

TEST(WordDictionaryStreams, Versions) {
  WDIC *d = sample_wdic();
  ASSERT_NE(d, nullptr);
  const std::string v3 = wdic_bytes(d);
  rm_wdic(d, 0);
  // Version 2 ends after the automaton; older ones carry a bare AT_L13.
  std::string v2 = v3.substr(0, v3.size() - 8), v1 = v2;
  put_version(v2, 2);
  put_version(v1, 1);
  struct {
    const char *name;
    std::string bytes;
    const char *message;
    int level;
  } cases[] = {{"3", v3, nullptr, 0},
               {"2", v2, "Old version (predates 1998-2-20)\n", 1},
               {"1", v1, "Old/unknown version\n", 0}};
  for (const auto &c : cases) {
    RecordingHooks hooks;
    WDIC *back = read_bytes(c.bytes);
    ASSERT_NE(back, nullptr) << c.name;
    if (c.message == nullptr) {
      EXPECT_EQ(hooks.count(), 0u) << c.name;
    } else {
      ASSERT_EQ(hooks.count(), 1u) << c.name;
      EXPECT_EQ(hooks.reports()[0].text, c.message);
      EXPECT_EQ(hooks.reports()[0].level, c.level);
    }
    EXPECT_EQ(word_paths(back, "walks"), (Paths{"Npl walk walks", "V3s walk walks"})) << c.name;
    rm_wdic(back, 0);
  }
}

TEST(WordDictionaryStreams, WrongTypeIsReportedAndEveryTruncationRefused) {
  WDIC *d = sample_wdic();
  ASSERT_NE(d, nullptr);
  std::string bytes = wdic_bytes(d);
  rm_wdic(d, 0);
  RecordingHooks hooks;
  std::string other = bytes;
  other[0] = 1;
  WDIC *back = read_bytes(other);
  EXPECT_TRUE(hooks.saw("Incorrect object type (779265)\n"));
  ASSERT_NE(back, nullptr);
  rm_wdic(back, 0);
  for (size_t n = 0; n < bytes.size(); ++n) {
    hooks.clear();
    back = read_bytes(bytes.substr(0, n));
    EXPECT_EQ(back, nullptr) << n;
    EXPECT_GT(hooks.count(), 0u) << n;
    rm_wdic(back, 0);
  }
}

TEST(WordDictionaryDisplay, CodesThenAutomaton) {
  WDIC *d = sample_wdic();
  ASSERT_NE(d, nullptr);
  FILE *f = std::tmpfile();
  display_wdic(f, d);
  const std::string text = mdic_test::stream_text(f);
  std::fclose(f);
  EXPECT_EQ(text.rfind("Structure of type WDIC:\nMRPH_DIC:\nMRPH_DIC: \n", 0), 0u);
  EXPECT_NE(text.find("Word seperator : ##\n"), std::string::npos);
  EXPECT_NE(text.find("FSOBJECT:\n"), std::string::npos);
  rm_wdic(d, 0);
}

TEST(WordDictionaryBuilder, BadLinesAreRefusedWithTheirNumber) {
  struct {
    const char *text;
    const char *message;
  } cases[] = {{"walk\t0\n", "line 1: word, recipe, tag and an optional weight expected\n"},
               {"\nwalk\t0\t\n", "line 2: empty word or tag\n"},
               {"walk\t0\tV\tx\n", "line 1: the weight is not an integer\n"},
               {"walk\t1234567890\tV\n", "line 1: a recipe removes at most 999999999 bytes\n"}};
  const wdic_build_options options{"N", nullptr};
  for (const auto &c : cases) {
    RecordingHooks hooks;
    FILE *f = mdic_test::text_stream(c.text);
    EXPECT_EQ(build_wdic(f, &options), nullptr) << c.text;
    std::fclose(f);
    EXPECT_TRUE(hooks.saw(c.message)) << (hooks.count() ? hooks.reports()[0].text : "none");
  }
}

TEST(WordDictionaryBuilder, SharedAnalysisSetsShareACodeAndProperNounCode) {
  FILE *f = mdic_test::text_stream("run\t0\tV\nsit\t0\tV\nwalk\t0\tV\t1\n");
  const wdic_build_options options{"N", "PN"};
  WDIC *d = build_wdic(f, &options);
  std::fclose(f);
  ASSERT_NE(d, nullptr);
  // Default, proper noun, the unweighted V shared by run and sit, weighted V.
  EXPECT_EQ(d->codes->nb_codes, 4u);
  EXPECT_NE(d->codes->pn_code, 100000000u);
  AT_LT44 *lat = mcode_at_lt44_mrph_dic(nullptr, d->codes->pn_code, "Kim", d->codes, nullptr);
  EXPECT_EQ(paths(lat), (Paths{"PN Kim Kim"}));
  rm_at_lt44(lat, 0);
  rm_wdic(d, 0);
}

}  // namespace
