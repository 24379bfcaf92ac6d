// The stored rule set and term matcher: the layout each write date selects,
// every layout read and rewritten byte for byte, what older layouts lack,
// and the reader's checks on cut and damaged files.
#include "categories/mcatrules/mcatrules.h"

#include "categories/mcatrules/field_manager.h"
#include "categories/mcatrules/mcat_matcher.h"
#include "categories/mcatrules/mcatrules_build.h"
#include "categories/mcatrules/numeric_matcher.h"
#include "encodings/lexicons/clmatcher.h"
#include "fst/layouts/dicnum.h"
#include "mcat_fixtures.h"
#include "tokenize/huf_hash_string.h"

namespace {

const char *kRules =
    "0:(AND[NW],(OR[0.4],\"apple pie\":3:fruit:),(OR[0.6],\"pear\"))\n"
    "1:(SENT,_tmac:\"@0\",\"col?r\",\"app*\")\n"
    "2:(OR,_price>10.5,_title:1,\"New York_L\",\"[ORG]_U:2\",\"Big_C\"):7\n"
    "3:(PAR,_title:\"x\",_body:0)\n";

class RuleSetFile : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    old_cwd = fs::current_path();
    enter_build_folder(dir);
    rules = build_from_config_mcatrules(file("rules", kRules).c_str(), path("words.tkz").c_str(),
                                        nullptr, 0, nullptr, nullptr, 0, 2, nullptr, nullptr, 0,
                                        nullptr, nullptr, 0, nullptr);
    ASSERT_NE(rules, nullptr);
  }
  void TearDown() override {
    rm_mcatrules(rules, 0);
    fs::current_path(old_cwd);
    ScratchTest::TearDown();
  }
  static mcatrules *read_back(const std::string &bytes) {
    FILE *f = stream_of(bytes);
    mcatrules *r = read_mcatrules(f);
    fclose(f);
    return r;
  }
  fs::path old_cwd;
  mcatrules *rules = nullptr;
};

TEST_F(RuleSetFile, BuiltSetHasWhatTheFileCarries) {
  EXPECT_GT(rules->weight_count, 0u);
  EXPECT_EQ(rules->macro_level_count, 2u);
  EXPECT_EQ(rules->term_limit_count, 1);
  EXPECT_EQ(rules->sentence_flag, 1);
  EXPECT_EQ(rules->paragraph_flag, 1);
  EXPECT_EQ(rules->output_pool_size, 6u);
  EXPECT_EQ(check_mcatrules(rules), 1);
}

struct DateCase {
  int32_t date;
  int32_t layout;
};

class RuleSetLayouts : public RuleSetFile, public testing::WithParamInterface<DateCase> {};

TEST_P(RuleSetLayouts, ReadAndRewrittenByteForByte) {
  WriteDate date(GetParam().date);
  EXPECT_EQ(mcatrules_layout_for_date(GetParam().date), GetParam().layout);
  const std::string bytes = written([&](FILE *f) { write_mcatrules(f, rules); });
  EXPECT_EQ(words_of(bytes)[0], 987283743);
  EXPECT_EQ(words_of(bytes)[1], GetParam().layout);
  mcatrules *back = read_back(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->rule_count, rules->rule_count);
  EXPECT_EQ(back->term_count, rules->term_count);
  EXPECT_EQ(written([&](FILE *f) { write_mcatrules(f, back); }), bytes);
  const int32_t layout = GetParam().layout;
  if (layout <= 6) {
    for (uint32_t t = 0; t < back->term_count; ++t) {
      EXPECT_EQ(back->term_position_flags[t], 1);
      EXPECT_EQ(back->term_values[t], 100000000);
    }
  } else {
    EXPECT_EQ(back->term_values[0], 3);
  }
  EXPECT_EQ(back->weight_count, layout >= 12 ? rules->weight_count : 0u);
  EXPECT_EQ(back->term_limit_count, layout >= 14 ? 1 : 0);
  EXPECT_EQ(back->default_weight_mode, 2);
  rm_mcatrules(back, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, RuleSetLayouts,
    testing::Values(DateCase{0, 16}, DateCase{20090313, 16}, DateCase{20090312, 15},
                    DateCase{20080918, 14}, DateCase{20080703, 14}, DateCase{20080702, 13},
                    DateCase{20080609, 12}, DateCase{20080220, 11}, DateCase{20070927, 11},
                    DateCase{20070926, 10}, DateCase{20061009, 10}, DateCase{20061008, 9},
                    DateCase{20060628, 8}, DateCase{20031204, 8}, DateCase{20031203, 7},
                    DateCase{20031124, 7}, DateCase{20031123, 6}, DateCase{20021104, 6},
                    DateCase{20021103, 5}),
    [](const auto &info) {
      return "date_" + std::to_string(info.param.date) + "_layout_" +
             std::to_string(info.param.layout);
    });

TEST_F(RuleSetFile, LoadChecksTheHeader) {
  FILE *f = fopen(path("set.bin").c_str(), "wb");
  write_file_type(f, 1, MCATRULES_TYPE);
  write_mcatrules(f, rules);
  fclose(f);
  mcatrules *r = load_mcatrules(path("set.bin").c_str());
  ASSERT_NE(r, nullptr);
  rm_mcatrules(r, 0);
  std::string bytes = slurp(path("set.bin"));
  bytes[4] = 0;
  spit(path("other.bin"), bytes);
  EXPECT_EQ(load_mcatrules(path("other.bin").c_str()), nullptr);
  EXPECT_EQ(load_mcatrules(path("absent.bin").c_str()), nullptr);
}

TEST_F(RuleSetFile, EveryCutReadsAsNone) {
  const std::string bytes = written([&](FILE *f) { write_mcatrules(f, rules); });
  RecordingHooks hooks;
  const size_t step = bytes.size() > 4000 ? 7 : 1;
  for (size_t cut = 0; cut < bytes.size(); cut += step) {
    mcatrules *r = read_back(bytes.substr(0, cut));
    EXPECT_EQ(r, nullptr) << cut;
    rm_mcatrules(r, 0);
  }
}

// A file whose tables disagree: one cell changed at a time.
TEST_F(RuleSetFile, DamagedTablesReadAsNone) {
  const std::string bytes = written([&](FILE *f) { write_mcatrules(f, rules); });
  // Find the code pool in the stream: the words of rule 3's code.
  // Rule 3's code and its end mark, as stored (the stream is not aligned).
  const int32_t *c = rules->code_pool + rules->rule_code_starts[3];
  std::string pattern;
  for (int k = 0; k < 5; ++k)
    for (int b = 0; b < 4; ++b) pattern += static_cast<char>(static_cast<uint32_t>(c[k]) >> (8 * b));
  const size_t at = bytes.find(pattern);
  ASSERT_NE(at, std::string::npos);
  struct Damage {
    const char *what;
    size_t word;
    int32_t value;
  };
  const int32_t T = static_cast<int32_t>(rules->term_count);
  for (const Damage &d : {Damage{"operator_21", at, 21}, Damage{"term_past_the_terms", at + 8, 1000 + T},
                          Damage{"child_count", at + 4, 5}, Damage{"end_mark", at + 16, 7},
                          Damage{"negative_code", at + 8, -4}}) {
    std::string bad = bytes;
    for (int k = 0; k < 4; ++k)
      bad[d.word + k] = static_cast<char>(static_cast<uint32_t>(d.value) >> (8 * k));
    mcatrules *r = read_back(bad);
    EXPECT_EQ(r, nullptr) << d.what;
    rm_mcatrules(r, 0);
  }
}


class TermMatcherFile : public ScratchTest {};

TEST_F(TermMatcherFile, NumericOnlyMatcherInLayoutsSevenAndFour) {
  tokenizer_o *tk = word_tokenizer();
  add_count_tokenizer_o(tk);  // the test's own reference
  mcat_matcher *m = init_mcat_matcher();
  m->tokenizer = tk;
  add_count_tokenizer_o(tk);
  m->numeric = init_mcat_numeric_matcher();
  ++m->numeric->ref_count;
  const std::string tokenizer = written([&](FILE *f) { tk->write(tk, f); });
  const std::string numeric = written([&](FILE *f) { write_mcat_numeric_matcher(f, m->numeric); });
  const std::string seven = written([&](FILE *f) { write_mcat_matcher(f, m); });
  ASSERT_EQ(seven.substr(8, tokenizer.size()), tokenizer);
  std::vector<int32_t> after = words_of(seven, 8 + tokenizer.size());
  std::vector<int32_t> expected(7, 100000000);
  expected.push_back(456507);
  for (int32_t v : words_of(numeric)) expected.push_back(v);
  expected.push_back(100000000);
  EXPECT_EQ(words_of(seven, 0)[0], 938782);
  EXPECT_EQ(words_of(seven, 0)[1], 7);
  EXPECT_EQ(after, expected);
  std::string four, old_tokenizer;
  {
    WriteDate date(20030106);
    four = written([&](FILE *f) { write_mcat_matcher(f, m); });
    old_tokenizer = written([&](FILE *f) { tk->write(tk, f); });
  }
  EXPECT_EQ(words_of(four, 0)[1], 4);
  EXPECT_EQ(words_of(four, 8 + old_tokenizer.size()), std::vector<int32_t>(5, 100000000));
  FILE *f = stream_of(seven);
  mcat_matcher *back = read_mcat_matcher(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->numeric, nullptr);
  EXPECT_EQ(back->plain, nullptr);
  rm_mcat_matcher(back, 0);
  RecordingHooks hooks;
  std::string bad = seven;
  bad[0] = 0;
  f = stream_of(bad);
  EXPECT_EQ(read_mcat_matcher(f), nullptr);
  fclose(f);
  EXPECT_TRUE(hooks.saw("Incorrect object type (938752)\n"));
  bad = seven;
  bad[4] = 9;
  f = stream_of(bad);
  EXPECT_EQ(read_mcat_matcher(f), nullptr);
  fclose(f);
  EXPECT_TRUE(hooks.saw("Unknown version (9)\n"));
  rm_mcat_matcher(m, 0);
  tk->rm(tk, 0);
}

}  // namespace

namespace {

class OlderRuleSetLayouts : public ScratchTest {};

// Layout 4 differs from 5 only in the macro tables, which a set without
// macros does not have; layout 3 lacks the paragraph part at the end of
// layout 4. Both are made from a layout-5 file and must read.
TEST_F(OlderRuleSetLayouts, FourAndThreeRead) {
  const fs::path old = fs::current_path();
  const std::string tokenizer = enter_build_folder(dir);
  mcatrules *r = build_from_config_mcatrules(
      file("rules", "0:(OR,\"apple\")\n1:(AND,\"pear\",_f:1)\n").c_str(), tokenizer.c_str(),
      nullptr, 0, nullptr, nullptr, 0, 2, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr);
  fs::current_path(old);
  ASSERT_NE(r, nullptr);
  std::string five;
  {
    WriteDate date(20021103);
    five = written([&](FILE *f) { write_mcatrules(f, r); });
  }
  ASSERT_EQ(words_of(five)[1], 5);
  // The last four words: sentence flag and tokenizer, paragraph flag and tokenizer.
  EXPECT_EQ(words_of(five, five.size() - 16),
            (std::vector<int32_t>{0, 100000000, 0, 100000000}));
  for (int32_t version : {4, 3}) {
    std::string bytes = five;
    bytes[4] = static_cast<char>(version);
    if (version == 3) bytes.resize(bytes.size() - 8);
    FILE *f = stream_of(bytes);
    mcatrules *back = read_mcatrules(f);
    fclose(f);
    ASSERT_NE(back, nullptr) << version;
    EXPECT_EQ(back->rule_count, 2u);
    EXPECT_EQ(back->rule_all_or[0], 1);
    EXPECT_EQ(back->paragraph_flag, 0);
    EXPECT_EQ(back->macro_level_count, 1u);
    EXPECT_EQ(back->default_weight_mode, 2);
    rm_mcatrules(back, 0);
  }
  rm_mcatrules(r, 0);
}

}  // namespace

namespace {

// Layouts 2 and 1 cut more out of layout 3: layout 2 has no all-OR flags
// and no macro level word, layout 1 no positional flags and no sentence
// part either. The places of the flag bytes are found by changing a flag.
TEST_F(OlderRuleSetLayouts, TwoAndOneRead) {
  const fs::path old = fs::current_path();
  const std::string tokenizer = enter_build_folder(dir);
  // Field tests only: no term matchers, whose old form is another object.
  mcatrules *r = build_from_config_mcatrules(
      file("rules", "0:(OR,_f:1)\n1:(AND,_g:0,_f:1)\n").c_str(), tokenizer.c_str(), nullptr, 0,
      nullptr, nullptr, 0, 2, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr);
  fs::current_path(old);
  ASSERT_NE(r, nullptr);
  WriteDate date(20021103);
  auto bytes_now = [&] { return written([&](FILE *f) { write_mcatrules(f, r); }); };
  const std::string five = bytes_now();
  auto first_difference = [&](const std::string &other) {
    size_t i = 0;
    while (i < five.size() && five[i] == other[i]) ++i;
    return i;
  };
  r->rule_all_or[0] ^= 1;
  const size_t all_or_at = first_difference(bytes_now());
  r->rule_all_or[0] ^= 1;
  r->rule_positional[0] ^= 1;
  const size_t positional_at = first_difference(bytes_now());
  r->rule_positional[0] ^= 1;
  ASSERT_EQ(all_or_at, positional_at + 2);
  // Layout 3 without the paragraph part, then without items 16 and 18.
  std::string two = five.substr(0, five.size() - 8);
  two.erase(all_or_at, 2 + 4);
  two[4] = 2;
  std::string one = two.substr(0, two.size() - 8);
  one.erase(positional_at, 2);
  one[4] = 1;
  for (const std::string &bytes : {two, one}) {
    FILE *f = stream_of(bytes);
    mcatrules *back = read_mcatrules(f);
    fclose(f);
    ASSERT_NE(back, nullptr) << static_cast<int>(bytes[4]);
    EXPECT_EQ(back->rule_count, 2u);
    EXPECT_EQ(back->rule_all_or[0], 0);  // not carried: no rule taken as a plain OR
    EXPECT_EQ(back->sentence_flag, 0);
    EXPECT_EQ(back->field_exist_sets[0], 100000000);  // layouts 1 to 5 carry none
    rm_mcatrules(back, 0);
  }
  rm_mcatrules(r, 0);
}

}  // namespace

namespace {

TEST_F(RuleSetFile, OldestTermMatcherForms) {
  // Version 1: the two classifiers and the wildcard set, no tokenizer.
  const std::string v1 = written([](FILE *f) {
    for (int32_t w : {938782, 1, 100000000, 100000000, 100000000}) kx_write_int32_t(f, w);
  });
  FILE *f = stream_of(v1);
  mcat_matcher *m = read_mcat_matcher(f);
  fclose(f);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->tokenizer, nullptr);
  rm_mcat_matcher(m, 0);
  // A layout-1 rule set holds bare classifier matchers: each becomes a term
  // matcher with only its plain-term classifier.
  const int32_t all = get_field_id_mcat_field_manager("all", rules->field_manager);
  const mcat_matcher *built = get_matcher_mcatrules(rules, all);
  ASSERT_NE(built, nullptr);
  ASSERT_NE(built->plain, nullptr);
  const std::string cl = written([&](FILE *out) { write_clmatcher(out, built->plain); });
  f = stream_of(cl);
  m = read_from_clmatcher_mcat(f);
  fclose(f);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->plain, nullptr);
  EXPECT_EQ(m->wildcard, nullptr);
  EXPECT_EQ(m->numeric, nullptr);
  rm_mcat_matcher(m, 0);
}

}  // namespace
