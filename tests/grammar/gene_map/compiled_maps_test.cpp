// Compiled character maps: rewriting as the learnt map does, the limit on
// distinct values, the file and its reader's refusals, memory and file
// images and their relocation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "grammar/gene_map/gene_map.h"
#include "grammar/gene_map/gene_map_fso.h"
#include "grammar/gene_map/streams.h"
#include "support/recording_hook.h"

namespace {

const char *const kExamples =
    "aa xa\nba ba\nab AB\ncb CB\nca C-\nabc xyz\nbac pqr\ncab c-b\nbb Bb\n";
const std::vector<std::string> kWords{"aa", "ca", "xb", "abba", "cab", "bac", "cccc", "abcabc", "b",
                                      "zz", "acb"};

gene_map *learnt() {
  FILE *f = stream_of(kExamples);
  gene_map *map = generalize_map_file(f, '-');
  fclose(f);
  return map;
}

std::string apply(const gene_map *map, const std::string &w, int32_t keep) {
  d_string *out = init_d_string(4);
  apply_to_string_gene_map(out, w.c_str(), map, keep, nullptr);
  std::string s(out->buffer, out->length);
  free_d_string(out);
  return s;
}

std::string apply(const gene_map_fso *map, const std::string &w, int32_t keep) {
  d_string *out = init_d_string(4);
  EXPECT_EQ(apply_to_string_gene_map_fso(out, w.c_str(), map, keep, nullptr), 1);
  std::string s(out->buffer, out->length);
  free_d_string(out);
  return s;
}

void expect_alike(const gene_map *m, const gene_map_fso *c) {
  for (const auto &w : kWords)
    for (int32_t keep : {0, 1}) EXPECT_EQ(apply(c, w, keep), apply(m, w, keep)) << w << " " << keep;
}

TEST(CompiledMap, RewritesAsTheLearntMap) {
  gene_map *m = learnt();
  gene_map_fso *c = gene_map_to_gene_map_fso(m);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->state, 1);
  EXPECT_EQ(c->deletion, '-');
  ASSERT_NE(c->automaton, nullptr);
  EXPECT_EQ(c->automaton->type, FSO_TYPE_MUL_HF);
  EXPECT_EQ(c->types[0], 0);
  expect_alike(m, c);
  EXPECT_EQ(apply(c, "xb", 1)[0], '#');  // x has no tree
  FILE *in = stream_of("ab\n\ncab\n");
  FILE *out = tmpfile();
  apply_to_file_gene_map_fso(out, in, c, 0);
  EXPECT_EQ(contents(out), apply(m, "ab", 0) + "\n" + apply(m, "cab", 0) + "\n");
  fclose(in);
  fclose(out);
  rm_gene_map_fso(c, 0);
  rm_gene_map(m, 0);
}

// A map whose one tree holds `values` distinct values on a chain of states.
gene_map *many_values(uint32_t values) {
  gene_map *m = init_gene_map();
  AT_L13 *tree = init_at_l13(values + 1);
  for (uint32_t s = 0; s < values; ++s) add_state_atl13(tree);
  for (uint32_t s = 0; s + 1 < values; ++s) add_tr_atl13_ordered(tree, s, 'a', s + 1);
  for (uint32_t s = 0; s < values; ++s) tree->state[s].type = static_cast<int32_t>(257 + s);
  tree->ref_count = 1;
  m->trees['a'] = tree;
  m->state = 1;
  return m;
}

TEST(CompiledMap, MoreThan255ValuesAreRefused) {
  // 254 values and the value 0 fill the 255 indexes.
  gene_map *fits = many_values(254);
  gene_map_fso *c = gene_map_to_gene_map_fso(fits);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->count, 255u);
  rm_gene_map_fso(c, 0);
  rm_gene_map(fits, 0);
  gene_map *over = many_values(255);
  RecordingHooks hooks;
  EXPECT_EQ(gene_map_to_gene_map_fso(over), nullptr);
  EXPECT_TRUE(hooks.saw("Sorry I can't handle mappings with more characters than half the ASCII (128)."));
  uint32_t count = 0;
  int32_t types[256];
  EXPECT_EQ(put_all_aut_in_one_gene_map(types, &count, over), nullptr);
  EXPECT_TRUE(hooks.saw("Sorry, I can only handle mappings with <= 128 different characters."));
  rm_gene_map(over, 0);
}

std::string file_of(const gene_map_fso *c) {
  FILE *f = tmpfile();
  EXPECT_EQ(write_gene_map_fso(f, c), 1);
  const std::string bytes = contents(f);
  fclose(f);
  return bytes;
}

gene_map_fso *read_bytes(const std::string &bytes) {
  FILE *f = stream_of(bytes);
  gene_map_fso *c = read_gene_map_fso(f);
  fclose(f);
  return c;
}

uint32_t word_at(const std::string &bytes, size_t at) {
  return kx_get_le32(reinterpret_cast<const unsigned char *>(bytes.data()) + at);
}

TEST(CompiledMapFile, RoundTrip) {
  gene_map *m = learnt();
  gene_map_fso *c = gene_map_to_gene_map_fso(m);
  const std::string bytes = file_of(c);
  EXPECT_EQ(word_at(bytes, 0), 34949u);
  EXPECT_EQ(word_at(bytes, 4), 106u);
  gene_map_fso *back = read_bytes(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->count, c->count);
  expect_alike(m, back);
  EXPECT_EQ(file_of(back), bytes);
  rm_gene_map_fso(back, 0);
  rm_gene_map_fso(c, 0);
  rm_gene_map(m, 0);
}

TEST(CompiledMapFile, TableCountZeroReadsBack) {
  gene_map_fso *c = init_gene_map_fso();
  c->state = 1;
  gene_map_fso *back = read_bytes(file_of(c));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->count, 0u);
  EXPECT_EQ(back->automaton, nullptr);
  EXPECT_EQ(apply(back, "ab", 1), "##");
  rm_gene_map_fso(back, 0);
  rm_gene_map_fso(c, 0);
}

TEST(CompiledMapFile, UncompiledIsNotWritten) {
  gene_map_fso *c = init_gene_map_fso();
  FILE *f = tmpfile();
  RecordingHooks hooks;
  EXPECT_EQ(write_gene_map_fso(f, c), 0);
  EXPECT_EQ(ftell(f), 0);
  EXPECT_TRUE(hooks.saw("The structure cannot be saved in that state."));
  fclose(f);
  rm_gene_map_fso(c, 0);
}

struct Damage {
  const char *name;
  size_t at;       // from the start, or from the end when negative offsets are meant
  bool from_end;
  uint32_t value;
  size_t cut;      // bytes cut off the end when not 0
  const char *message;
};

class CompiledMapDamaged : public testing::TestWithParam<Damage> {};

// type 0, version 4, deletion 8, state 12, marker 16, automaton, then the
// count and the table at the end.
TEST_P(CompiledMapDamaged, IsRefusedWithItsMessage) {
  const auto &d = GetParam();
  gene_map *m = learnt();
  gene_map_fso *c = gene_map_to_gene_map_fso(m);
  std::string bytes = file_of(c);
  const size_t count_at = bytes.size() - 4ull * c->count - 4;
  rm_gene_map_fso(c, 0);
  rm_gene_map(m, 0);
  if (d.cut != 0) {
    bytes.resize(bytes.size() - d.cut);
  } else {
    const size_t at = d.from_end ? count_at + d.at : d.at;
    kx_put_le32(reinterpret_cast<unsigned char *>(bytes.data()) + at, d.value);
  }
  RecordingHooks hooks;
  EXPECT_EQ(read_bytes(bytes), nullptr);
  ASSERT_GE(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports().back().text, d.message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CompiledMapDamaged,
    testing::Values(Damage{"type", 0, false, 34948, 0, "Incorrect input type."},
                    Damage{"version", 4, false, 100, 0, "Unknown file version."},
                    Damage{"state", 12, false, 0, 0, "I can't read the object in that state."},
                    Damage{"marker", 16, false, 7, 0, "Bad gene_map_fso in file."},
                    Damage{"table_count_above_256", 0, true, 257, 0, "Incorrect input type."},
                    // Fewer entries than the states' types need.
                    Damage{"table_count_too_small", 0, true, 1, 0, "Bad gene_map_fso in file."},
                    Damage{"short_table", 0, false, 0, 2, "Bad gene_map_fso in file."}),
    [](const auto &info) { return std::string(info.param.name); });

// An 8-aligned heap buffer.
struct Buffer {
  void *p;
  explicit Buffer(size_t n) : p(aligned_alloc(8, (n + 7) / 8 * 8 + 8)) {}
  ~Buffer() { free(p); }
};

TEST(CompiledMapImage, RelocatedFromMemoryAndFromAFile) {
  gene_map *m = learnt();
  gene_map_fso *c = gene_map_to_gene_map_fso(m);
  const uint64_t size = mem_gene_map_fso(c);
  EXPECT_EQ(size % 8, 0u);
  // In memory: addresses, moved by nothing.
  Buffer mem(size);
  ASSERT_EQ(serialize_gene_map_fso(mem.p, c), size);
  gene_map_fso *here = offset_pointers_gene_map_fso(mem.p, 0, 1);
  ASSERT_NE(here, nullptr);
  EXPECT_EQ(here->owner_tag, -1);
  expect_alike(m, here);
  rm_gene_map_fso(here, -1);  // the table stays in the image
  // A record taken from a region goes with the region.
  plmr *region = init_plmr(1024);
  gene_map_fso *in_region = offset_pointers_gene_map_fso_with_plmr(mem.p, 0, 1, region);
  ASSERT_NE(in_region, nullptr);
  expect_alike(m, in_region);
  rm_gene_map_fso(in_region, -1);
  free_plmr(region);
  // In a file: positions, moved by the address the bytes are loaded at.
  FILE *f = tmpfile();
  ASSERT_EQ(serialize_to_file_gene_map_fso(f, c), size);
  ASSERT_EQ(static_cast<uint64_t>(ftell(f)), size);
  const std::string bytes = contents(f);
  fclose(f);
  Buffer loaded(size);
  memcpy(loaded.p, bytes.data(), size);
  {
    am_relocation_window window(loaded.p, size);
    gene_map_fso *moved = offset_pointers_gene_map_fso(loaded.p, am_bits(loaded.p), 1);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->owner_tag, -1);
    expect_alike(m, moved);
    rm_gene_map_fso(moved, -1);
  }
  rm_gene_map_fso(c, 0);
  rm_gene_map(m, 0);
}

TEST(CompiledMapImage, PartsOutsideTheWindowAreRefused) {
  gene_map *m = learnt();
  gene_map_fso *c = gene_map_to_gene_map_fso(m);
  const uint64_t size = mem_gene_map_fso(c);
  FILE *f = tmpfile();
  serialize_to_file_gene_map_fso(f, c);
  const std::string good = contents(f);
  fclose(f);
  for (auto [at, value] : std::vector<std::pair<size_t, uint64_t>>{
           {32, size}, {16, size + 64}, {40, 257}, {40, 1}}) {
    std::string bytes = good;
    if (at == 40)
      kx_put_le32(reinterpret_cast<unsigned char *>(bytes.data()) + at, static_cast<uint32_t>(value));
    else
      kx_put_le64(reinterpret_cast<unsigned char *>(bytes.data()) + at, value);
    Buffer loaded(size);
    memcpy(loaded.p, bytes.data(), size);
    am_relocation_window window(loaded.p, size);
    RecordingHooks hooks;
    EXPECT_EQ(offset_pointers_gene_map_fso(loaded.p, am_bits(loaded.p), 1), nullptr) << at;
  }
  rm_gene_map_fso(c, 0);
  rm_gene_map(m, 0);
}

}  // namespace
