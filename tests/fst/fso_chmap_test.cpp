// Re-encoding automaton labels through the character maps of chmap.bin.

#include "fst/fso_chmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "encodings/chmap.h"
#include "encodings/chmap_conv.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/npath_fso.h"

namespace {

constexpr uint32_t kNone = 100000000;

// chmap.bin as the build made it, loaded once and kept.
const chmap *built_chmap() {
  static chmap *map = load_chmap((std::string(QUV_BUILD_ROOT) + "/misc/zxine/chmap.bin").c_str());
  return map;
}

// The tree of the words (type 5), minimised, as an FSOBJECT.
FSOBJECT *words_fso(const std::set<std::string> &words, int32_t start_type = 0) {
  AT_L13 *aut = init_at_l13(1000);
  add_state_atl13(aut);
  for (const std::string &w : words) add_path_tree_atl13(aut, 0, w.c_str(), 5);
  gmnm_atl13(aut, 1, nullptr, nullptr);
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  if (start_type != 0) fso->setStateType(fso, 0, start_type);
  return fso;
}

// Every non-empty word of an acyclic automaton.
std::set<std::string> paths_of(FSOBJECT *fso) {
  std::set<std::string> words;
  npath_fso *path = init_npath_fso(64, fso);
  d_string *out = init_d_string(64);
  d_string *work = init_d_string(64);
  for (uint32_t t = first_npath_fso(path, fso, 0); t != kNone; t = next_npath_fso(path, fso)) {
    dsprint_npath_fso(out, work, path, fso, "", "");
    words.emplace(out->buffer, out->length);
  }
  free_d_string(out);
  free_d_string(work);
  rm_npath_fso(path, 0);
  return words;
}

struct Reencoding {
  const char *name;
  std::set<std::string> source;
  const char *replace_key;    // or null: no replacement table
  const char *replace_value;
  bool with_map;
  std::set<std::string> expected;
};

class Reencode : public ::testing::TestWithParam<Reencoding> {};

TEST_P(Reencode, AcceptsExactlyTheConvertedWords) {
  const Reencoding &c = GetParam();
  ASSERT_NE(built_chmap(), nullptr);
  hash_string *table = nullptr;
  if (c.replace_key != nullptr) {
    table = init_hash_string(10, 1);
    add_string_elt_hash_string(table, c.replace_key, c.replace_value);
  }
  FSOBJECT *source = words_fso(c.source);
  FSOBJECT *result = fso_chmap(source, table, KX_ENC_CP1252, KX_ENC_UTF8,
                               c.with_map ? built_chmap() : nullptr);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(paths_of(result), c.expected);
  for (const std::string &w : c.expected) EXPECT_EQ(isin_fso(w.c_str(), result, 0, 0, nullptr), 5u) << w;
  // The source is only read.
  EXPECT_EQ(paths_of(source), c.source);
  result->rmO(result, 0);
  source->rmO(source, 0);
  if (table != nullptr) rm_hash_string(table, 0);
}

std::string reencoding_name(const ::testing::TestParamInfo<Reencoding> &info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reencode,
    ::testing::Values(
        Reencoding{"EAcuteBecomesTwoBytes", {"\xE9"}, nullptr, nullptr, true, {"\xC3\xA9"}},
        Reencoding{"WordsMixAsciiAndAccents", {"caf\xE9", "cafe", "\xE0"}, nullptr, nullptr, true,
                   {"caf\xC3\xA9", "cafe", "\xC3\xA0"}},
        Reencoding{"EuroSignBecomesThreeBytes", {"\x80"}, nullptr, nullptr, true, {"\xE2\x82\xAC"}},
        Reencoding{"UnconvertibleByteKept", {"a\x81"}, nullptr, nullptr, true, {"a\x81"}},
        Reencoding{"AlternativesAreParallelPaths", {"te"}, "e", "e\xE9", true,
                   {"te", "t\xC3\xA9"}},
        Reencoding{"AlternativesWithoutMap", {"te"}, "e", "e\xE9", false, {"te", "t\xE9"}},
        Reencoding{"NoMapNoTableSameLanguage", {"ab", "abc", "\xE9t\xE9"}, nullptr, nullptr, false,
                   {"ab", "abc", "\xE9t\xE9"}}),
    reencoding_name);

// A final start state is reached by no transition: it keeps its type.
TEST(FsoChmap, FinalStartStateKeepsItsType) {
  ASSERT_NE(built_chmap(), nullptr);
  FSOBJECT *source = words_fso({"\xE9"}, 7);
  FSOBJECT *result = fso_chmap(source, nullptr, KX_ENC_CP1252, KX_ENC_UTF8, built_chmap());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->stateType(result, 0), 7);
  EXPECT_EQ(isin_fso("\xC3\xA9", result, 0, 0, nullptr), 5u);
  EXPECT_EQ(paths_of(result), std::set<std::string>{"\xC3\xA9"});
  result->rmO(result, 0);
  source->rmO(source, 0);
}

// Debian's French word list, made cp1252, re-encoded: exactly its UTF-8
// words again.
TEST(FsoChmap, FrenchWordListRoundTrip) {
  std::ifstream in("/usr/share/dict/french");
  if (!in) GTEST_SKIP() << "wfrench is not installed";
  const chmap *map = built_chmap();
  ASSERT_NE(map, nullptr);
  std::set<std::string> utf8, cp1252;
  d_string *out = init_d_string(64);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    utf8.insert(line);
    ASSERT_EQ(map_chmap(out, line.c_str(), KX_ENC_CP1252, KX_ENC_UTF8, map), 1) << line;
    cp1252.emplace(out->buffer, out->length);
  }
  free_d_string(out);
  ASSERT_GT(utf8.size(), 300000u);
  ASSERT_EQ(cp1252.size(), utf8.size());
  FSOBJECT *source = words_fso(cp1252);
  FSOBJECT *result = fso_chmap(source, nullptr, KX_ENC_CP1252, KX_ENC_UTF8, map);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(paths_of(result), utf8);
  size_t refused = 0;
  for (const std::string &w : utf8) refused += isin_fso(w.c_str(), result, 0, 0, nullptr) != 5u;
  EXPECT_EQ(refused, 0u);
  // A cp1252 form with an accented byte is no longer a word.
  for (const std::string &w : cp1252)
    if (std::any_of(w.begin(), w.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; })) {
      EXPECT_EQ(isin_fso(w.c_str(), result, 0, 0, nullptr), kNone) << w;
      break;
    }
  result->rmO(result, 0);
  source->rmO(source, 0);
}

}  // namespace
