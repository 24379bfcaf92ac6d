// The concepts object's file: its form, the saved context and pattern data
// it carries, the load messages and damaged input; the extraction context's
// options.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "concepts/tx/concepts.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "foundation/file_cookies.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

std::vector<unsigned char> written(const concepts *c) {
  FILE *f = std::tmpfile();
  EXPECT_EQ(write_concepts(f, c), 1);
  std::vector<unsigned char> bytes(static_cast<size_t>(std::ftell(f)));
  std::rewind(f);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  p_fclose(f);
  return bytes;
}

concepts *read_back(const std::vector<unsigned char> &bytes, long *end = nullptr) {
  FILE *f = std::tmpfile();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  concepts *c = read_concepts(f);
  if (end) *end = std::ftell(f);
  p_fclose(f);
  return c;
}

tx_data *one_pattern_data() {
  tx_data *d = init_tx_data();
  static const char names[] = "ENT/PERSON";
  d->nb_patterns = 1;
  d->kinds = static_cast<int32_t *>(kx_alloc(sizeof(int32_t)));
  d->kinds[0] = 3;
  d->name_offsets = static_cast<int32_t *>(kx_alloc(sizeof(int32_t)));
  d->name_offsets[0] = 4;
  d->names_len = sizeof names;
  d->names = static_cast<char *>(kx_alloc(sizeof names));
  std::memcpy(d->names, names, sizeof names);
  return d;
}

concepts *sample() {
  concepts *c = init_concepts_from_data(one_pattern_data());
  concepts_context *ctx = init_concepts_context();
  set_match_type_concepts_context(ctx, 2);
  set_sort_by_relevancy_concepts_context(ctx, 1);
  set_format_concepts_context(ctx, "xml");
  set_priority_concepts_context(ctx, "PERSON", 40);
  set_case_insensitive_concepts_context(ctx, 1);
  set_saved_concepts_context(c, ctx);  // the object's holding is now the only one
  return c;
}

TEST(ConceptsFile, FormStartsWithTypeVersionAndMarkers) {
  concepts *empty = init_concepts();
  const auto bytes = written(empty);
  std::vector<int32_t> words;
  for (size_t k = 0; k < bytes.size(); k += 4)
    words.push_back(static_cast<int32_t>(kx_get_le32(&bytes[k])));
  EXPECT_EQ(words, (std::vector<int32_t>{3254093, 1, 100000000, 100000000}));
  concepts *back = read_back(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->saved_context, nullptr);
  EXPECT_EQ(back->data, nullptr);
  rm_concepts(back, 0);
  rm_concepts(empty, 0);
}

TEST(ConceptsFile, SavedContextAndDataComeBackAndTheStreamContinues) {
  concepts *c = sample();
  auto bytes = written(c);
  const size_t size = bytes.size();
  bytes.push_back(0x5a);  // whatever follows in an enclosing file
  long end = 0;
  concepts *back = read_back(bytes, &end);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(static_cast<size_t>(end), size);
  ASSERT_NE(back->saved_context, nullptr);
  EXPECT_EQ(back->saved_context->match_type, 2);
  EXPECT_EQ(back->saved_context->tx->pruning_mode, 2);
  EXPECT_EQ(back->saved_context->tx->case_insensitive, 1);
  EXPECT_EQ(back->saved_context->tx->new_matching, 1);
  EXPECT_EQ(back->saved_context->tx->longest_match, 0);
  EXPECT_EQ(back->saved_context->sort_by_relevancy, 1);
  EXPECT_EQ(back->saved_context->format, 1);
  EXPECT_EQ(get_info_hash_string("PERSON", back->saved_context->priorities), 40u);
  ASSERT_NE(back->data, nullptr);
  EXPECT_STREQ(get_pattern_name_from_id_tx_data(0, back->data), "PERSON");
  const std::vector<unsigned char> again = written(back);
  EXPECT_EQ(again, std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(size)));
  // The saved context handed out is a copy the caller owns.
  concepts_context *copy = get_saved_concepts_context(back);
  ASSERT_NE(copy, back->saved_context);
  EXPECT_EQ(copy->match_type, 2);
  EXPECT_EQ(get_info_hash_string("PERSON", copy->priorities), 40u);
  rm_concepts_context(copy, 0);
  rm_concepts(back, 0);
  rm_concepts(c, 0);
  concepts *none = init_concepts();
  concepts_context *fresh = get_saved_concepts_context(none);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->match_type, 0);
  EXPECT_EQ(fresh->tx->pruning_mode, 0);
  rm_concepts_context(fresh, 0);
  rm_concepts(none, 0);
}

TEST(ConceptsFile, LoadMessages) {
  const auto dir = quv_test::scratch_dir("concepts_file_");
  const std::string good = (dir / "good.cpt").string();
  concepts *c = sample();
  ASSERT_EQ(save_concepts(good.c_str(), c), 1);
  rm_concepts(c, 0);
  concepts *loaded = load_concepts(good.c_str());
  ASSERT_NE(loaded, nullptr);
  rm_concepts(loaded, 0);
  RecordingHooks hooks;
  const std::string missing = (dir / "missing.cpt").string();
  EXPECT_EQ(load_concepts(missing.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(missing + ": cannot open file\n"));
  const std::string other = (dir / "other.cpt").string();
  FILE *f = std::fopen(other.c_str(), "wb");
  kx_write_int32_t(f, 12);
  p_fclose(f);
  EXPECT_EQ(load_concepts(other.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(other + ": unknown file type (12)\n"));
  std::filesystem::remove_all(dir);
}

TEST(ConceptsFile, EveryTruncationAndAWrongVersionAreRefused) {
  concepts *c = sample();
  const auto bytes = written(c);
  rm_concepts(c, 0);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    RecordingHooks hooks;
    EXPECT_EQ(read_back(std::vector<unsigned char>(bytes.begin(),
                                                   bytes.begin() + static_cast<long>(cut))),
              nullptr)
        << cut;
    EXPECT_GE(hooks.count(), 1u) << cut;
  }
  auto wrong = bytes;
  kx_put_le32(&wrong[4], 2);
  RecordingHooks hooks;
  EXPECT_EQ(read_back(wrong), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown version (2)\n"));
}

TEST(ConceptsContext, MatchTypeSetsThePruningMode) {
  concepts_context *ctx = init_concepts_context();
  struct {
    int32_t match_type;
    int32_t pruning;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {-1, 1}};
  for (const auto &k : cases) {
    set_match_type_concepts_context(ctx, k.match_type);
    EXPECT_EQ(ctx->match_type, k.match_type);
    EXPECT_EQ(ctx->tx->pruning_mode, k.pruning) << k.match_type;
  }
  EXPECT_EQ(ctx->tx->tagging, 1);
  EXPECT_EQ(ctx->tx->analysis, 0);
  EXPECT_EQ(ctx->tx->show_analysis, 0);
  EXPECT_EQ(ctx->tx->nonoverlapping, 0);
  EXPECT_EQ(set_encoding_concepts_context(ctx, "utf-8"), 85);
  set_format_concepts_context(ctx, "text");
  EXPECT_EQ(ctx->format, 0);
  rm_concepts_context(ctx, 0);
}

}  // namespace
