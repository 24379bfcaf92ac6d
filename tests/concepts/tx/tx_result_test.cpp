// Results: appending matches, the getters, pattern names, the normalised
// string, part-of-speech pairs and the printed form; engines and inputs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_input.h"
#include "concepts/tx/tx_result.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"

namespace {

std::string printed(const tx_result *r, const tx_context *c, const tx_data *d) {
  FILE *f = std::tmpfile();
  display_tx_result(f, r, c, d);
  std::string out(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
  std::fclose(f);
  return out;
}

// Pattern data with names only: "ORG/PERSON" (short name PERSON) and "CITY".
tx_data *named_data(bool full_names) {
  tx_data *d = init_tx_data();
  static const char names[] = "ORG/PERSON\0CITY";
  d->nb_patterns = 2;
  d->names_len = sizeof names;
  d->names = static_cast<char *>(kx_alloc(sizeof names));
  std::memcpy(d->names, names, sizeof names);
  d->name_offsets = static_cast<int32_t *>(kx_alloc(2 * sizeof(int32_t)));
  d->name_offsets[0] = 4;
  d->name_offsets[1] = 11;
  if (full_names) {
    d->full_name_offsets = static_cast<int32_t *>(kx_alloc(2 * sizeof(int32_t)));
    d->full_name_offsets[0] = 0;
    d->full_name_offsets[1] = 11;
  }
  return d;
}

std::string names_of(const d_string *out) { return std::string(out->buffer, out->length); }

TEST(TxResultPrint, OneMatchWithoutPatternPrintsTheFixedLines) {
  tx_result *r = init_tx_result();
  tx_context *c = init_tx_context();
  strcpy_d_string(r->text, "John went");
  add_match_tx_result(r, 0, 0, 0, 3, TX_NO_PATTERN, "John", nullptr, "a\\cb", nullptr);
  EXPECT_EQ(printed(r, c, nullptr),
            "John went\nRESULT: 1 matches.\n<>[0(0)-0(3)] /John/ ANALYSIS={} INFO={a,b}\n");
  rm_tx_context(c, 0);
  rm_tx_result(r, 0);
}

TEST(TxResultPrint, EachDisplayFlagDropsItsPart) {
  tx_data *d = named_data(false);
  tx_result *r = init_tx_result();
  strcpy_d_string(r->text, "in Paris");
  add_match_tx_result(r, 1, 1, 3, 7, 1, "Paris", "P", "x", d);
  struct {
    int32_t tx_context::*flag;
    const char *expected;
  } cases[] = {
      {nullptr, "in Paris\nRESULT: 1 matches.\n<CITY>[1(3)-1(7)] /Paris/ ANALYSIS={P} INFO={x}\n"},
      {&tx_context::show_count, "in Paris\n<CITY>[1(3)-1(7)] /Paris/ ANALYSIS={P} INFO={x}\n"},
      {&tx_context::show_pattern_names,
       "in Paris\nRESULT: 1 matches.\n[1(3)-1(7)] /Paris/ ANALYSIS={P} INFO={x}\n"},
      {&tx_context::show_positions,
       "in Paris\nRESULT: 1 matches.\n<CITY>/Paris/ ANALYSIS={P} INFO={x}\n"},
      {&tx_context::show_string,
       "in Paris\nRESULT: 1 matches.\n<CITY>[1(3)-1(7)] ANALYSIS={P} INFO={x}\n"},
      {&tx_context::show_analysis,
       "in Paris\nRESULT: 1 matches.\n<CITY>[1(3)-1(7)] /Paris/  INFO={x}\n"},
  };
  for (const auto &k : cases) {
    tx_context *c = init_tx_context();
    if (k.flag) c->*k.flag = 0;
    EXPECT_EQ(printed(r, c, d), k.expected);
    rm_tx_context(c, 0);
  }
  rm_tx_result(r, 0);
  rm_tx_data(d, 0);
}

TEST(TxResultTables, GettersGiveBackWhatWasAppended) {
  tx_result *r = init_tx_result();
  // Enough matches to grow every table past its first room.
  for (uint32_t i = 0; i < 1500; ++i) {
    const std::string s = "w" + std::to_string(i);
    EXPECT_EQ(add_match_tx_result(r, static_cast<int32_t>(i), static_cast<int32_t>(i + 1),
                                  static_cast<int32_t>(10 * i), static_cast<int32_t>(10 * i + 4),
                                  i % 3 ? i : TX_NO_PATTERN, s.c_str(),
                                  i % 2 ? "an" : nullptr, i % 5 ? "in\\cfo" : nullptr, nullptr),
              i);
  }
  ASSERT_EQ(get_nb_matches_tx_result(r), 1500u);
  d_string *out = init_d_string(10);
  for (uint32_t i = 0; i < 1500; i += 7) {
    EXPECT_EQ(get_word_start_tx_result(i, r), static_cast<int32_t>(i));
    EXPECT_EQ(get_word_end_tx_result(i, r), static_cast<int32_t>(i + 1));
    EXPECT_EQ(get_char_start_tx_result(i, r), static_cast<int32_t>(10 * i));
    EXPECT_EQ(get_char_end_tx_result(i, r), static_cast<int32_t>(10 * i + 4));
    EXPECT_EQ(get_match_string_tx_result(out, i, r), 1);
    EXPECT_STREQ(out->buffer, ("w" + std::to_string(i)).c_str());
    get_string_analysis_tx_result(out, i, r);
    EXPECT_STREQ(out->buffer, i % 2 ? "an" : "");
    get_string_info_tx_result(out, i, r);
    EXPECT_STREQ(out->buffer, i % 5 ? "in,fo" : "");
  }
  clear_tx_result(r);
  EXPECT_EQ(get_nb_matches_tx_result(r), 0u);
  add_match_tx_result(r, 0, 0, 0, 1, TX_NO_PATTERN, "ab", nullptr, nullptr, nullptr);
  get_match_string_tx_result(out, 0, r);
  EXPECT_STREQ(out->buffer, "ab");
  free_d_string(out);
  rm_tx_result(r, 0);
}

TEST(TxResultPatterns, ShortAndFullNamesOfAMatchsList) {
  tx_data *with_full = named_data(true);
  tx_data *short_only = named_data(false);
  tx_result *r = init_tx_result();
  add_match_tx_result(r, 0, 0, 0, 0, 0, "a", nullptr, nullptr, nullptr);
  add_match_tx_result(r, 0, 0, 0, 0, TX_NO_PATTERN, "b", nullptr, nullptr, nullptr);
  add_match_tx_result(r, 0, 0, 0, 0, 1, "c", nullptr, nullptr, nullptr);
  const uint32_t both[] = {1, 0, TX_END_OF_LIST};
  set_pattern_types_tx_result(r, 2, both);
  d_string *out = init_d_string(10);
  EXPECT_EQ(get_pattern_names_tx_result(out, 0, r, with_full), 1u);
  EXPECT_EQ(names_of(out), std::string("PERSON", 7));
  EXPECT_EQ(get_full_pattern_names_tx_result(out, 0, r, with_full), 1u);
  EXPECT_EQ(names_of(out), std::string("ORG/PERSON", 11));
  EXPECT_EQ(get_full_pattern_names_tx_result(out, 0, r, short_only), 1u);
  EXPECT_EQ(names_of(out), std::string("PERSON", 7));
  EXPECT_EQ(get_pattern_names_tx_result(out, 1, r, with_full), 0u);
  EXPECT_EQ(out->length, 0u);
  EXPECT_EQ(get_pattern_names_tx_result(out, 2, r, with_full), 2u);
  EXPECT_EQ(names_of(out), std::string("CITY\0PERSON", 12));
  EXPECT_EQ(get_full_pattern_name_from_id_tx_data(0, short_only), nullptr);
  EXPECT_STREQ(get_pattern_name_from_id_tx_data(0, short_only), "PERSON");
  free_d_string(out);
  rm_tx_result(r, 0);
  rm_tx_data(with_full, 0);
  rm_tx_data(short_only, 0);
}

TEST(TxResultNormalized, LowersOnlyAToZ) {
  tx_result *r = init_tx_result();
  tx_context *c = init_tx_context();
  set_stemming_tx_context(c);
  add_match_tx_result(r, 0, 1, 0, 9, TX_NO_PATTERN, "New \xC9TATS", nullptr, nullptr, nullptr);
  add_match_tx_result(r, 2, 2, 11, 14, TX_NO_PATTERN, "Dogs", nullptr, nullptr, nullptr);
  d_string *out = init_d_string(10);
  EXPECT_EQ(get_normalized_string_tx_result(out, 0, r, c, nullptr), 1);
  EXPECT_STREQ(out->buffer, "new \xC9tats");
  // Without a dictionary a one-word match keeps its own text.
  tx_data *d = init_tx_data();
  get_normalized_string_tx_result(out, 1, r, c, d);
  EXPECT_STREQ(out->buffer, "dogs");
  free_d_string(out);
  rm_tx_data(d, 0);
  rm_tx_context(c, 0);
  rm_tx_result(r, 0);
}

TEST(TxResultPps, PairsByIndexAndNothingPastTheCount) {
  tx_result *r = init_tx_result();
  add_pps_info_tx_result(r, "go", "VB");
  add_pps_info_tx_result(r, "dog", "NN");
  d_string *root = init_d_string(10);
  d_string *tag = init_d_string(10);
  EXPECT_EQ(get_pps_info_tx_result(root, tag, r, 1), 1);
  EXPECT_STREQ(root->buffer, "dog");
  EXPECT_STREQ(tag->buffer, "NN");
  EXPECT_EQ(get_pps_info_tx_result(root, tag, r, 2), 0);
  EXPECT_STREQ(root->buffer, "dog");
  clear_tx_result(r);
  EXPECT_EQ(get_pps_info_tx_result(root, tag, r, 0), 0);
  free_d_string(root);
  free_d_string(tag);
  rm_tx_result(r, 0);
}

TEST(TxRelease, ForeignOwnerLeavesAndASecondReferenceOnlyDrops) {
  tx_result *r = init_tx_result();
  r->owner = 5;
  r->ref_count = 2;
  rm_tx_result(r, 4);
  EXPECT_EQ(r->ref_count, 2u);
  rm_tx_result(r, 5);
  EXPECT_EQ(r->ref_count, 1u);
  rm_tx_result(r, 5);
  tx_data *d = init_tx_data();
  d->owner = 3;
  d->ref_count = 2;
  rm_tx_data(d, 0);
  EXPECT_EQ(d->ref_count, 2u);
  rm_tx_data(d, 3);
  EXPECT_EQ(d->ref_count, 1u);
  rm_tx_data(d, 3);
  tx_engine *e = init_tx_engine();
  ASSERT_NE(e, nullptr);
  EXPECT_NE(e->tag_engine, nullptr);
  EXPECT_NE(e->classifier_engine, nullptr);
  EXPECT_EQ(e->tag_alphabet, nullptr);
  EXPECT_EQ(e->htagger_result, nullptr);
  rm_tx_engine(e, 0);
}

TEST(TxInput, FormatNamesTextAndClearing) {
  tx_input *in = init_tx_input();
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->format, TX_INPUT_TEXT);
  struct {
    const char *name;
    int32_t format;
  } cases[] = {{"xml", TX_INPUT_XML}, {"XML", TX_INPUT_XML}, {"Xml", TX_INPUT_TEXT},
               {"xml ", TX_INPUT_TEXT}, {"text", TX_INPUT_TEXT}, {"", TX_INPUT_TEXT}};
  for (const auto &k : cases) {
    set_format_tx_input(in, k.name);
    EXPECT_EQ(in->format, k.format) << k.name;
  }
  set_format_tx_input(in, "xml");
  in->parsed = 1;
  set_input_tx_input(in, "<a>b</a>");
  EXPECT_EQ(in->parsed, 0);
  EXPECT_STREQ(in->text->buffer, "<a>b</a>");
  clear_tx_input(in);
  EXPECT_EQ(in->format, TX_INPUT_TEXT);
  EXPECT_EQ(in->text->length, 0u);
  rm_tx_input(in, 0);
}

}  // namespace
