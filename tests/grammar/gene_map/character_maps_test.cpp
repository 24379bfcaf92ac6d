// Learnt character maps: contexts, learning and generalisation, rewriting,
// the example check, the map file and its reader's refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "fst/layouts/at_l13.h"
#include "grammar/gene_map/gene_map.h"
#include "grammar/gene_map/streams.h"
#include "support/recording_hook.h"

namespace {

gene_map *learnt(const std::string &examples, char deletion = '0') {
  FILE *f = stream_of(examples);
  gene_map *map = generalize_map_file(f, deletion);
  fclose(f);
  return map;
}

std::string apply(const gene_map *map, const char *word, int32_t keep = 1) {
  d_string *out = init_d_string(10);
  EXPECT_EQ(apply_to_string_gene_map(out, word, map, keep, nullptr), 1);
  std::string s(out->buffer, out->length);
  free_d_string(out);
  return s;
}

struct ContextCase {
  const char *word;
  uint32_t position;
  const char *context;
};

class Contexts : public testing::TestWithParam<ContextCase> {};

TEST_P(Contexts, AlternateLeftAndRightNearestFirst) {
  const auto &c = GetParam();
  d_string *out = init_d_string(4);
  describe_context(out, c.word, c.position, '$');
  EXPECT_EQ(std::string(out->buffer, out->length), c.context);
  free_d_string(out);
}

INSTANTIATE_TEST_SUITE_P(Words, Contexts,
                         testing::Values(ContextCase{"abc", 0, "$bc$"}, ContextCase{"abc", 1, "ac$$"},
                                         ContextCase{"abc", 2, "b$a$"}, ContextCase{"a", 0, "$$"},
                                         ContextCase{"abcdef", 1, "ac$def$"}),
                         [](const auto &info) {
                           return std::string(info.param.word) + "_" + std::to_string(info.param.position);
                         });

struct RewriteCase {
  const char *name;
  std::string examples;
  const char *word;
  int32_t keep;
  const char *result;
};

class Rewrites : public testing::TestWithParam<RewriteCase> {};

TEST_P(Rewrites, GeneraliseTheExamples) {
  const auto &c = GetParam();
  gene_map *map = learnt(c.examples, '-');
  EXPECT_EQ(map->state, 1);
  EXPECT_EQ(apply(map, c.word, c.keep), c.result);
  rm_gene_map(map, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, Rewrites,
    testing::Values(
        // b is decided at its root; x has no tree.
        RewriteCase{"decided_root", "ab AB\ncb CB\n", "xb", 1, "#B"},
        // The context $a$ asks for x, a$$ and b$$ for a: the root of a stays
        // undecided with the majority a, and c$$ leaves the tree there.
        RewriteCase{"undecided_majority", "aa xa\nba ba\n", "aa", 1, "xa"},
        RewriteCase{"context_leaves_the_tree", "aa xa\nba ba\n", "ca", 1, "#a"},
        RewriteCase{"deletion_kept", "ab a-\n", "ab", 1, "a-"},
        RewriteCase{"deletion_dropped", "ab a-\n", "ab", 0, "a"},
        // Two targets seen equally often: the one put into the histogram
        // last wins (children in byte order: $ before b): the context a$$
        // leaves the tree of a at its root, whose majority is Y.
        RewriteCase{"tie", "ab Xb\nba bY\n", "aa", 1, "XY"},
        // The first example of a context wins.
        RewriteCase{"first_example_wins", "ab XY\nab PQ\n", "ab", 1, "XY"},
        RewriteCase{"longer_target_uses_its_start", "ab xyz\n", "ab", 1, "xy"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Rewrites, TreeOfADecidedByteIsOneState) {
  gene_map *map = learnt("ab AB\ncb CB\n");
  ASSERT_NE(map->trees['b'], nullptr);
  EXPECT_EQ(map->trees['b']->nb_states, 1u);
  EXPECT_EQ(map->trees['b']->state[0].type, 256 + 'B');
  EXPECT_EQ(map->trees['x'], nullptr);
  rm_gene_map(map, 0);
}

TEST(MappingLines, BadLinesAreReportedAndSkipped) {
  RecordingHooks hooks;
  const std::string long_word(300, 'q');
  gene_map *map = learnt("lonely\nab AB\nabc AB\n\n" + long_word + " " + std::string(300, 'Q') + "\n");
  EXPECT_TRUE(hooks.saw("Incorrect syntax:\n----\n  lonely\n----\n"));
  EXPECT_TRUE(hooks.saw("Incorrect syntax:\n----\n  abc AB\n----\n"));  // target shorter
  EXPECT_EQ(hooks.count(), 2u);
  EXPECT_EQ(apply(map, "ab"), "AB");
  EXPECT_EQ(apply(map, long_word.c_str()), std::string(300, 'Q'));
  rm_gene_map(map, 0);
}

TEST(MappingLines, CompareMarksEachExample) {
  gene_map *map = learnt("aa xa\nba ba\n");
  FILE *in = stream_of("aa xa\nca za\nbroken\n" + std::string(200, 'a') + " " + std::string(200, 'b') + "\n");
  FILE *out = tmpfile();
  RecordingHooks hooks;
  compare_with_map_file_gene_map(out, in, map);
  EXPECT_EQ(contents(out), "[1] aa xa\n[0] ca za\n[0] " + std::string(200, 'a') + " " +
                               std::string(200, 'b') + "\n");
  EXPECT_TRUE(hooks.saw("Incorrect syntax:\n----\n  broken\n----\n"));
  fclose(in);
  fclose(out);
  rm_gene_map(map, 0);
}

TEST(MappingLines, ApplyToFileRewritesEveryNonEmptyLine) {
  gene_map *map = learnt("ab AB\n");
  FILE *in = stream_of("ab\n\nba\r\n");
  FILE *out = tmpfile();
  apply_to_file_gene_map(out, in, map, 1);
  EXPECT_EQ(contents(out), "AB\nBA\n");
  fclose(in);
  fclose(out);
  rm_gene_map(map, 0);
}

std::string file_of(const gene_map *map, std::string *statistics = nullptr) {
  FILE *f = tmpfile();
  testing::internal::CaptureStderr();
  EXPECT_EQ(write_gene_map(f, map), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  if (statistics != nullptr) *statistics = err;
  const std::string bytes = contents(f);
  fclose(f);
  return bytes;
}

gene_map *read_bytes(const std::string &bytes) {
  FILE *f = stream_of(bytes);
  gene_map *map = read_gene_map(f);
  fclose(f);
  return map;
}

TEST(MapFile, RoundTripRewritesAlikeWithStatistics) {
  gene_map *map = learnt("aa xa\nba ba\nab AB\ncb CB\n", '-');
  std::string statistics;
  const std::string bytes = file_of(map, &statistics);
  EXPECT_NE(statistics.find("Character 0x61: "), std::string::npos) << statistics;
  EXPECT_NE(statistics.find("Character 0x63: 1 states, 0 transitions\n"), std::string::npos);
  EXPECT_NE(statistics.find("Total number of states: "), std::string::npos);
  EXPECT_NE(statistics.find("Total number of transitions: "), std::string::npos);
  gene_map *back = read_bytes(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->deletion, '-');
  EXPECT_EQ(back->state, 1);
  for (const char *w : {"aa", "ca", "xb", "abba", "cab"}) EXPECT_EQ(apply(back, w), apply(map, w)) << w;
  EXPECT_EQ(file_of(back), bytes);
  rm_gene_map(back, 0);
  rm_gene_map(map, 0);
}

struct Damage {
  const char *name;
  size_t at;
  uint32_t value;
  size_t cut;
  const char *message;
};

class MapFileDamaged : public testing::TestWithParam<Damage> {};

// The file of {ab AB}: type, version, deletion byte (offset 8), state (9),
// byte 'a' (13), its tree, ..., end mark.
TEST_P(MapFileDamaged, IsRefusedWithItsMessage) {
  const auto &d = GetParam();
  gene_map *map = learnt("ab AB\n");
  std::string bytes = file_of(map);
  rm_gene_map(map, 0);
  if (std::string(d.name) == "cut_before_end")
    bytes.resize(bytes.size() - 4);
  else if (d.cut != 0)
    bytes.resize(d.cut);
  else
    kx_put_le32(reinterpret_cast<unsigned char *>(bytes.data()) + d.at, d.value);
  RecordingHooks hooks;
  EXPECT_EQ(read_bytes(bytes), nullptr);
  ASSERT_GE(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports().back().text, d.message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MapFileDamaged,
    testing::Values(Damage{"type", 0, 34949, 0, "Incorrect file type (34949)\n"},
                    Damage{"version", 4, 100, 0, "Unknown file version (100)\n"},
                    Damage{"state", 9, 7, 0, "Bad gene_map in file."},
                    Damage{"source_byte", 13, 300, 0, "Bad gene_map in file."},
                    Damage{"cut_in_tree", 0, 0, 30, "Bad gene_map in file."},
                    Damage{"cut_before_end", 0, 0, 0, "Bad gene_map in file."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MapFile, RepeatedTreeIsRefused) {
  gene_map *map = learnt("a A\n");
  std::string bytes = file_of(map);
  rm_gene_map(map, 0);
  // Header 13 bytes, then (byte, tree) and the end mark: the pair twice.
  const std::string pair = bytes.substr(13, bytes.size() - 17);
  bytes = bytes.substr(0, 13) + pair + pair + bytes.substr(bytes.size() - 4);
  RecordingHooks hooks;
  EXPECT_EQ(read_bytes(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Bad gene_map in file."));
}

}  // namespace
