// Matching options: defaults, the binary form and its damaged forms, the
// relation file, the pattern filter and the priority relation that the
// selection asks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "foundation/file_cookies.h"
#include "foundation/binio.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

std::vector<unsigned char> written(const tx_context *c) {
  FILE *f = std::tmpfile();
  write_tx_context(f, c);
  std::vector<unsigned char> bytes(static_cast<size_t>(std::ftell(f)));
  std::rewind(f);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  p_fclose(f);
  return bytes;
}

std::vector<int32_t> words(const std::vector<unsigned char> &bytes) {
  std::vector<int32_t> out;
  for (size_t k = 0; k + 4 <= bytes.size(); k += 4)
    out.push_back(static_cast<int32_t>(kx_get_le32(bytes.data() + k)));
  return out;
}

tx_context *read_back(const std::vector<unsigned char> &bytes) {
  FILE *f = std::tmpfile();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  tx_context *c = read_tx_context(f);
  p_fclose(f);
  return c;
}

std::vector<unsigned char> bytes_of(const std::vector<int32_t> &w) {
  std::vector<unsigned char> out(w.size() * 4);
  for (size_t k = 0; k < w.size(); ++k) kx_put_le32(out.data() + 4 * k, static_cast<uint32_t>(w[k]));
  return out;
}

// Pattern data holding only names, enough for name look-ups.
struct NamedData {
  tx_data *data = init_tx_data();
  explicit NamedData(std::initializer_list<const char *> names) {
    data->nb_patterns = static_cast<uint32_t>(names.size());
    data->name_to_id = init_hash_string(16, 0);
    uint32_t id = 0;
    for (const char *n : names) add_elt_hash_string(data->name_to_id, n, id++);
  }
  ~NamedData() { rm_tx_data(data, 0); }
};

TEST(TxContextForm, DefaultContextIsTheFixed92Bytes) {
  tx_context *c = init_tx_context();
  const auto bytes = written(c);
  ASSERT_EQ(bytes.size(), 92u);
  const std::vector<int32_t> expected = {2005030745, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1,
                                         1, 1, 1, 1, 0, 0, 3, 0, 0};
  EXPECT_EQ(words(bytes), expected);
  tx_context *back = read_back(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ref_count, 1u);
  EXPECT_EQ(back->pattern_filter_on, 0);
  EXPECT_EQ(written(back), bytes);
  back->ref_count = 0;
  rm_tx_context(back, 0);
  rm_tx_context(c, 0);
}

TEST(TxContextForm, EverySavedFieldAndThePrioritiesComeBack) {
  NamedData named({"A", "B"});
  tx_context *c = init_tx_context();
  int32_t *fields[] = {&c->longest_match, &c->tagging, &c->analysis, &c->allwords,
                       &c->stemming, &c->nonoverlapping, &c->reserved_a, &c->pruning_mode,
                       &c->show_analysis, &c->show_positions, &c->reserved_b, &c->show_string,
                       &c->show_count, &c->show_pattern_names, &c->reserved_c,
                       &c->case_insensitive, &c->encoding, &c->new_matching, &c->pps_info};
  int32_t v = 40;
  for (int32_t *f : fields) *f = v++;
  add_pattern_filter_tx_context(c, "A", named.data);
  const char relation[] = "A > B\n";
  set_pattern_priority_from_text_tx_context(c, relation, std::strlen(relation), named.data);
  const auto bytes = written(c);
  EXPECT_EQ(bytes.size(), 92u + 4 * 4);
  tx_context *back = read_back(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(written(back), bytes);
  EXPECT_EQ(back->pattern_filter_on, 0);
  EXPECT_EQ(back->use_priorities, 1);
  EXPECT_EQ(pattern_relation_tx_context(back, 0, 1, 2), TX_REL_HIGHER);
  back->ref_count = 0;
  rm_tx_context(back, 0);
  rm_tx_context(c, 0);
}

struct DamagedCase {
  const char *name;
  std::vector<int32_t> words;
  const char *message;
};

class TxContextDamaged : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(TxContextDamaged, GivesTheMessageAndNoContext) {
  RecordingHooks hooks;
  EXPECT_EQ(read_back(bytes_of(GetParam().words)), nullptr);
  EXPECT_TRUE(hooks.saw(GetParam().message));
}

std::vector<int32_t> default_words_with(size_t at, int32_t value) {
  std::vector<int32_t> w = {2005030745, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1,
                            1, 1, 1, 1, 0, 0, 3, 0, 0};
  w[at] = value;
  return w;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TxContextDamaged,
    ::testing::Values(
        DamagedCase{"first_word_7", default_words_with(0, 7), "Incorrect file type (7)\n"},
        DamagedCase{"version_2", default_words_with(1, 2), "Unknown version (2)\n"},
        DamagedCase{"empty", {}, "Incorrect file type (0)\n"},
        DamagedCase{"cut_in_the_head", {2005030745, 1, 1, 1}, "Bad tx_context in file.\n"},
        DamagedCase{"count_beyond_the_end", default_words_with(8, 1000000),
                    "Bad tx_context in file.\n"},
        DamagedCase{"count_negative", default_words_with(8, -1), "Bad tx_context in file.\n"},
        DamagedCase{"cut_in_the_tail",
                    {2005030745, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1},
                    "Bad tx_context in file.\n"}),
    [](const auto &info) { return std::string(info.param.name); });

struct RelationCase {
  const char *name;
  const char *text;
  int32_t person_location;  // cell (PERSON, LOCATION)
  int32_t location_person;
};

class TxRelationText : public ::testing::TestWithParam<RelationCase> {};

TEST_P(TxRelationText, SetsBothCellsOrNone) {
  NamedData named({"PERSON", "LOCATION", "ORG_a"});
  tx_context *c = init_tx_context();
  const RelationCase &rc = GetParam();
  set_pattern_priority_from_text_tx_context(c, rc.text, std::strlen(rc.text), named.data);
  ASSERT_EQ(c->priority_count, 9u);
  EXPECT_EQ(c->use_priorities, 1);
  EXPECT_EQ(c->priorities[0 * 3 + 1], rc.person_location);
  EXPECT_EQ(c->priorities[1 * 3 + 0], rc.location_person);
  rm_tx_context(c, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TxRelationText,
    ::testing::Values(RelationCase{"higher", "PERSON > LOCATION\n", 5, 3},
                      RelationCase{"much_higher", "PERSON >> LOCATION", 4, 2},
                      RelationCase{"lower", "PERSON<LOCATION\r\n", 3, 5},
                      RelationCase{"much_lower", "PERSON << LOCATION\n", 2, 4},
                      RelationCase{"same", "PERSON ~ LOCATION\n", 1, 1},
                      RelationCase{"second_written_first", "LOCATION > PERSON\n", 3, 5},
                      RelationCase{"unknown_pattern", "PERSON > PLACE\n", 0, 0},
                      RelationCase{"trailing_digit_dropped", "PERSON2 > LOCATION\n", 5, 3},
                      RelationCase{"lower_case_name_is_empty", "person > LOCATION\n", 0, 0},
                      RelationCase{"no_operator", "PERSON LOCATION\n", 0, 0},
                      RelationCase{"skips_to_the_next_letter", "PERSON >  -- LOCATION", 5, 3},
                      RelationCase{"later_line_overrides", "PERSON > LOCATION\nPERSON ~ LOCATION\n",
                                   1, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TxRelationFile, ReadsTheFileAndReportsAMissingOne) {
  NamedData named({"PERSON", "LOCATION"});
  const auto dir = quv_test::scratch_dir("tx_relation_");
  const std::string path = (dir / "relations.txt").string();
  FILE *f = std::fopen(path.c_str(), "w");
  std::fputs("PERSON > LOCATION\n", f);
  p_fclose(f);
  tx_context *c = init_tx_context();
  set_pattern_priority_from_file_tx_context(c, path.c_str(), named.data);
  EXPECT_EQ(pattern_relation_tx_context(c, 0, 1, 2), TX_REL_HIGHER);
  EXPECT_EQ(pattern_relation_tx_context(c, 1, 0, 2), TX_REL_LOWER);
  {
    RecordingHooks hooks;
    const std::string missing = (dir / "none.txt").string();
    set_pattern_priority_from_file_tx_context(c, missing.c_str(), named.data);
    EXPECT_TRUE(hooks.saw("Can't open file " + missing + "\n"));
  }
  EXPECT_EQ(pattern_relation_tx_context(c, 0, 1, 2), TX_REL_HIGHER);
  rm_tx_context(c, 0);
  std::filesystem::remove_all(dir);
}

// A context made from per-pattern priorities holds N values: the selection
// must compare the two patterns' priorities, not read an N x N table.
TEST(TxPriorityRelation, PerPatternPrioritiesCompareTheTwoPatterns) {
  tx_data *data = init_tx_data();
  data->nb_patterns = 3;
  data->has_priorities = 1;
  data->priorities = static_cast<int32_t *>(kx_alloc(3 * sizeof(int32_t)));
  data->priorities[0] = 5;
  data->priorities[1] = 1;
  data->priorities[2] = 5;
  tx_context *c = get_from_data_tx_context(data);
  ASSERT_EQ(c->use_priorities, 1);
  ASSERT_EQ(c->priority_count, 3u);
  struct {
    uint32_t a, b;
    int32_t relation;
  } cases[] = {{0, 1, TX_REL_HIGHER}, {1, 0, TX_REL_LOWER}, {0, 2, TX_REL_SAME},
               {2, 1, TX_REL_HIGHER}, {1, 1, TX_REL_SAME}, {3, 0, TX_REL_NONE}};
  for (const auto &k : cases)
    EXPECT_EQ(pattern_relation_tx_context(c, k.a, k.b, 3), k.relation) << k.a << " " << k.b;
  // Saved and read back, the N values still compare as priorities.
  const auto bytes = written(c);
  tx_context *back = read_back(bytes);
  ASSERT_NE(back, nullptr);
  for (const auto &k : cases)
    EXPECT_EQ(pattern_relation_tx_context(back, k.a, k.b, 3), k.relation) << k.a << " " << k.b;
  back->ref_count = 0;
  rm_tx_context(back, 0);
  rm_tx_context(c, 0);
  rm_tx_data(data, 0);
}

TEST(TxPriorityRelation, NothingWithoutPrioritiesOrWithAShortTable) {
  tx_context *c = init_tx_context();
  EXPECT_EQ(pattern_relation_tx_context(c, 0, 1, 2), TX_REL_NONE);
  c->use_priorities = 1;
  c->priority_count = 2;
  c->priorities = static_cast<int32_t *>(kx_alloc0(2 * sizeof(int32_t)));
  // Two cells for three patterns: neither N values nor an N x N table.
  EXPECT_EQ(pattern_relation_tx_context(c, 0, 1, 3), TX_REL_NONE);
  rm_tx_context(c, 0);
}

TEST(TxPatternFilter, AdmitsOnlyNamedPatterns) {
  NamedData named({"A", "B", "C"});
  tx_context *c = init_tx_context();
  EXPECT_EQ(pattern_admitted_tx_context(c, 1), 1);
  EXPECT_EQ(add_pattern_filter_tx_context(c, "B", named.data), 1u);
  EXPECT_EQ(add_pattern_filter_tx_context(c, "Z", named.data), 100000000u);
  EXPECT_EQ(c->pattern_filter_on, 1);
  EXPECT_EQ(pattern_admitted_tx_context(c, 1), 1);
  EXPECT_EQ(pattern_admitted_tx_context(c, 0), 0);
  EXPECT_EQ(pattern_admitted_tx_context(c, 7), 0);
  rm_tx_context(c, 0);
  tx_context *only_unknown = init_tx_context();
  add_pattern_filter_tx_context(only_unknown, "Z", named.data);
  for (uint32_t p = 0; p < 3; ++p) EXPECT_EQ(pattern_admitted_tx_context(only_unknown, p), 0);
  rm_tx_context(only_unknown, 0);
}

TEST(TxContextSetters, StoreTheirValues) {
  tx_context *c = init_tx_context();
  set_tagging_tx_context(c, 0);
  set_analysis_tx_context(c, 0);
  set_allwords_tx_context(c, 1);
  set_showanalysis_tx_context(c, 0);
  set_nonoverlapping_tx_context(c, 1);
  set_longest_match_tx_context(c, 0);
  set_case_insensitive_tx_context(c, 1);
  set_pps_info_tx_context(c, 1);
  set_stemming_tx_context(c);
  EXPECT_EQ(c->tagging, 0);
  EXPECT_EQ(c->analysis, 0);
  EXPECT_EQ(c->allwords, 1);
  EXPECT_EQ(c->show_analysis, 0);
  EXPECT_EQ(c->nonoverlapping, 1);
  EXPECT_EQ(c->longest_match, 0);
  EXPECT_EQ(c->case_insensitive, 1);
  EXPECT_EQ(c->pps_info, 1);
  EXPECT_EQ(c->stemming, 1);
  EXPECT_EQ(set_encoding_tx_context(c, "utf-8"), 85);
  EXPECT_EQ(set_encoding_tx_context(c, "no-such-encoding"), 0);
  EXPECT_EQ(c->encoding, 0);
  rm_tx_context(c, 0);
}

}  // namespace
