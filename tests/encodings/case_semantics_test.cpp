// Case semantics: the text form and its rule lines, case classes and lookup
// directions, case variants, the listing, the binary form in both versions
// and its readers' refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "support/recording_hook.h"
#include "support/test_names.h"
#include "case_fixtures.h"
#include "test_files.h"

namespace {

using codes = std::vector<int32_t>;

// A-Z with their lower cases, and É/é under E.
std::string alphabet() {
  std::string block;
  for (char c = 'A'; c <= 'Z'; ++c) {
    block += c;
    block += static_cast<char>(c + 32);
    if (c == 'E') block += " \xC9\xE9";
    block += '\n';
  }
  return block + "\n";
}

using case_fixtures::from_text;

codes list_of(const case_semantic *cs, int32_t form, int32_t selector) {
  codes out;
  for (const int32_t *p = get_case_directions_case_semantic(cs, form, selector);; ++p) {
    out.push_back(*p);
    if (*p == CASE_STR_END_SEQUENCE) break;
  }
  return out;
}

TEST(CaseSemanticText, CaseTypeLine) {
  struct {
    const char *line;
    int32_t type;
  } cases[] = {{"CASE_INVARIANT", 0},  {"CASE_STANDARD", 1}, {"CASE_LOWER_AMBIGUOUS", 2},
               {"CASE_STANDARD ", 0}, {"case_standard", 0}, {"", 0}};
  for (const auto &c : cases) {
    case_semantic *cs = from_text(std::string(c.line) + "\n" + alphabet());
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->case_type, c.type) << c.line;
    rm_case_semantic(cs, 0);
  }
}

TEST(CaseSemanticText, NoRulesGiveTheEmptyListEverywhere) {
  case_semantic *cs = from_text("CASE_STANDARD\n" + alphabet());
  ASSERT_NE(cs, nullptr);
  EXPECT_EQ(cs->any_count, 10u);
  EXPECT_EQ(cs->first_count, 10u);
  for (int32_t f = 0; f < 10; ++f) {
    EXPECT_EQ(list_of(cs, f, 0), codes{8});
    EXPECT_EQ(list_of(cs, f, 1), codes{8});
  }
  EXPECT_EQ(cs->accents->ref_count, 1);
  EXPECT_EQ(cs->values[3], 100000001);
  EXPECT_EQ(cs->labels[0], nullptr);
  rm_case_semantic(cs, 0);
}

struct RuleCase {
  const char *name;
  const char *rules;
  int32_t form;
  codes first_word, any_word;
  const char *label;  // of the form, null for none
};

class RuleLines : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleLines, BuildDirectionLists) {
  const RuleCase &c = GetParam();
  case_semantic *cs = from_text("CASE_STANDARD\n" + alphabet() + c.rules);
  ASSERT_NE(cs, nullptr);
  EXPECT_EQ(list_of(cs, c.form, 0), c.first_word);
  EXPECT_EQ(list_of(cs, c.form, 1), c.any_word);
  if (c.label == nullptr)
    EXPECT_EQ(cs->labels[c.form], nullptr);
  else
    EXPECT_STREQ(cs->labels[c.form], c.label);
  // The other forms keep the empty list.
  EXPECT_EQ(list_of(cs, 7, 0), codes{8});
  rm_case_semantic(cs, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleLines,
    ::testing::Values(
        RuleCase{"first word groups", "FIRST_WORD START_UPPER [LOWER,START_UPPER][PN]\n", 1,
                 codes{2, 1, 9, 6, 9, 8}, codes{8}, nullptr},
        RuleCase{"any word with label", "ANY_WORD UPPER [UPPER][START_UPPER,LOWER] ; PN\n", 0,
                 codes{8}, codes{0, 9, 1, 2, 9, 8}, "PN"},
        RuleCase{"no scope goes to any word", "LOWER [LOWER]\n", 2, codes{8}, codes{2, 9, 8},
                 nullptr},
        RuleCase{"blank inside a group", "UPPER [UPPER, LOWER]\n", 0, codes{8}, codes{0, 9, 8},
                 nullptr},
        RuleCase{"empty group", "FIRST_WORD DIGIT []\n", 3, codes{9, 8}, codes{8}, nullptr},
        RuleCase{"other label", "DIGIT [LOWER];compound\n", 3, codes{8}, codes{2, 9, 8}, "inc"},
        RuleCase{"first label stays", "UPPER [UPPER];PN\nFIRST_WORD UPPER [LOWER] ; x\n", 0,
                 codes{2, 9, 8}, codes{0, 9, 8}, "PN"},
        RuleCase{"later rule replaces", "LOWER [LOWER]\nLOWER [PN][UPPER]\n", 2, codes{8},
                 codes{6, 9, 0, 9, 8}, nullptr},
        RuleCase{"tabs comments and carriage returns",
                 "# a comment\n\nFIRST_WORD\t\tLOWER [START_UPPER]\r\n", 2, codes{1, 9, 8}, codes{8},
                 nullptr},
        RuleCase{"unknown element adds nothing", "UPPER [LOWER,NOUN]\n", 0, codes{8},
                 codes{2, 9, 8}, nullptr},
        RuleCase{"form without groups", "UPPER\n", 0, codes{8}, codes{8}, nullptr},
        RuleCase{"not a form word", "UPPERCASE [LOWER]\nNOTHING [LOWER]\n", 0, codes{8}, codes{8},
                 nullptr}),
    quv_test::named_by<&RuleCase::name>);

TEST(CaseSemanticText, TablesOfOneScopeOnly) {
  case_semantic *cs = from_text("CASE_STANDARD\n" + alphabet() + "UPPER [LOWER,UPPER]\n");
  EXPECT_EQ(cs->any_count, 4u + 9u);  // 2, 0, 9, 8 of form 0 and nine empty lists
  EXPECT_EQ(cs->first_count, 10u);
  EXPECT_EQ(cs->any_offsets[1], 4);
  rm_case_semantic(cs, 0);
  cs = from_text("CASE_STANDARD\n" + alphabet() + "FIRST_WORD LOWER [LOWER]\n");
  EXPECT_EQ(cs->any_count, 10u);
  EXPECT_EQ(cs->first_count, 12u);
  rm_case_semantic(cs, 0);
}

class CaseSemantic : public ::testing::Test {
 protected:
  void SetUp() override {
    cs_ = from_text("CASE_STANDARD\n" + alphabet() +
                    "FIRST_WORD START_UPPER [LOWER,START_UPPER][PN]\n"
                    "ANY_WORD UPPER [UPPER][START_UPPER,LOWER] ; PN\n"
                    "LOWER [LOWER];inc\n");
    ASSERT_NE(cs_, nullptr);
    out_ = init_d_string(4);
    flags_ = init_dl_tab(1);
  }
  void TearDown() override {
    rm_case_semantic(cs_, 0);
    free_d_string(out_);
    free_dl_tab(flags_);
    set_kx_write_time_stamp(0);
  }
  std::vector<std::string> variants(const std::string &word, int32_t flag, int32_t *count) {
    *count = variants_case(out_, flags_, word.c_str(), flag, cs_);
    std::vector<std::string> v;
    for (int32_t k = 0; k < *count; ++k) v.emplace_back(out_->buffer + k * (word.size() + 1));
    return v;
  }
  std::vector<int32_t> flags(int32_t count) {
    return std::vector<int32_t>(flags_->cells, flags_->cells + count);
  }
  std::string binary() {
    return bytes_written([&](FILE *fp) { write_case_semantic(fp, cs_); });
  }
  case_semantic *cs_ = nullptr;
  d_string *out_ = nullptr;
  dl_tab *flags_ = nullptr;
};

TEST_F(CaseSemantic, CaseClassOfAWord) {
  EXPECT_EQ(get_case_str_case_semantic("Paris", cs_), 1);
  EXPECT_EQ(get_case_str_case_semantic("PARIS", cs_), 0);
  EXPECT_EQ(get_case_str_case_semantic("\xC9T\xC9", cs_), 0);
  EXPECT_EQ(get_case_str_case_semantic("paris", cs_), 2);
  EXPECT_EQ(get_case_str_case_semantic("1er", cs_), 2);
  EXPECT_EQ(get_case_str_case_semantic("", cs_), 0);
}

TEST_F(CaseSemantic, DirectionsBySelector) {
  EXPECT_EQ(list_of(cs_, 1, 0), (codes{2, 1, 9, 6, 9, 8}));
  EXPECT_EQ(list_of(cs_, 1, 1), codes{8});
  EXPECT_EQ(list_of(cs_, 0, 7), (codes{0, 9, 1, 2, 9, 8}));
  EXPECT_EQ(list_of(cs_, 12, 1), codes{8});
  EXPECT_EQ(list_of(cs_, -1, 0), codes{8});
}

struct VariantCase {
  const char *name;
  int32_t type;
  const char *word;
  int32_t flag;
  std::vector<std::string> variants;
  std::vector<int32_t> flags;
};

class Variants : public CaseSemantic, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(Variants, OfAWord) {
  const VariantCase &c = GetParam();
  cs_->case_type = c.type;
  int32_t count = 0;
  EXPECT_EQ(variants(c.word, c.flag, &count), c.variants);
  EXPECT_EQ(flags(count), c.flags);
  if (count == 1) {
    EXPECT_EQ(out_->length, strlen(c.word));
    EXPECT_STREQ(out_->buffer, c.word);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Words, Variants,
    ::testing::Values(
        VariantCase{"invariant", 0, "PARIS", 1, {"PARIS"}, {0}},
        VariantCase{"standard upper", 1, "PARIS", 0, {"PARIS", "paris", "Paris"}, {0, 1, 1}},
        VariantCase{"standard first upper flagged", 1, "Paris", 1, {"Paris", "paris"}, {0, 0}},
        VariantCase{"standard first upper", 1, "Paris", 0, {"Paris"}, {0}},
        VariantCase{"standard lower", 1, "paris", 1, {"paris"}, {0}},
        VariantCase{"ambiguous lower", 2, "paris", 0, {"paris", "Paris", "PARIS"}, {0, 1, 1}},
        VariantCase{"ambiguous lower keeps accents", 2, "\xE9t\xE9", 0,
                    {"\xE9t\xE9", "\xC9t\xE9", "\xC9T\xC9"}, {0, 1, 1}},
        VariantCase{"ambiguous upper", 2, "PARIS", 0, {"PARIS", "paris", "Paris"}, {0, 1, 1}},
        VariantCase{"ambiguous first upper", 2, "Paris", 0, {"Paris", "paris"}, {0, 0}},
        VariantCase{"ambiguous mixed", 2, "pAris", 0, {"pAris"}, {0}}),
    quv_test::named_by<&VariantCase::name>);

TEST_F(CaseSemantic, UnknownCaseTypeGivesNoVariant) {
  cs_->case_type = 7;
  EXPECT_EQ(variants_case(out_, flags_, "Paris", 1, cs_), 0);
}

TEST_F(CaseSemantic, CodeNames) {
  char buffer[25];
  EXPECT_EQ(case_str_type_to_str(buffer, 5), nullptr);
  EXPECT_EQ(case_str_type_to_str(buffer, 10), nullptr);
  EXPECT_EQ(case_str_type_to_str(buffer, -1), nullptr);
  EXPECT_STREQ(case_str_type_to_str(buffer, 9), "CASE_STR_END_SUBSEQUENCE");
  EXPECT_STREQ(case_str_type_to_str(buffer, 6), "CASE_STR_PN");
}

TEST_F(CaseSemantic, Listing) {
  const std::string listing = bytes_written([&](FILE *fp) { display_case_semantic(fp, cs_); });
  EXPECT_EQ(listing.substr(0, 62),
            "CASE_SEMANTIC:\nCASE_TYPE: CASE_STANDARD\nLookup order:\nWord in ");
  EXPECT_NE(listing.find("Word in first position for case CASE_STR_FIRST_UPPER:\n"
                         "CASE_STR_LOWER CASE_STR_FIRST_UPPER \nCASE_STR_PN \n"
                         "Word other positions for case CASE_STR_FIRST_UPPER:\n\n"),
            std::string::npos);
  EXPECT_NE(listing.find("Word in first position for case CASE_STR_UPPER:\n"
                         "Word other positions for case CASE_STR_UPPER:\n"
                         "CASE_STR_UPPER \nCASE_STR_FIRST_UPPER CASE_STR_LOWER \n\n"),
            std::string::npos);
}

TEST_F(CaseSemantic, TextFormWritesTypeAndAlphabet) {
  const std::string text = bytes_written([&](FILE *fp) { write_to_txt_file_case_semantic(fp, cs_); });
  EXPECT_EQ(text, "CASE_STANDARD\n" + alphabet());
  case_semantic *back = from_text(text);
  EXPECT_EQ(back->case_type, 1);
  EXPECT_EQ(get_case_str_case_semantic("\xC9t\xE9", back), 1);
  rm_case_semantic(back, 0);
}

// --- Binary form ------------------------------------------------------------

case_semantic *read_binary(const std::string &bytes) {
  FILE *fp = stream_of(bytes);
  case_semantic *cs = read_case_semantic(fp);
  fclose(fp);
  return cs;
}

void expect_same(const case_semantic *a, const case_semantic *b) {
  EXPECT_EQ(a->case_type, b->case_type);
  for (int32_t f = 0; f < 10; ++f) {
    EXPECT_EQ(list_of(a, f, 0), list_of(b, f, 0)) << f;
    EXPECT_EQ(list_of(a, f, 1), list_of(b, f, 1)) << f;
    EXPECT_EQ(a->labels[f] == nullptr, b->labels[f] == nullptr) << f;
    if (a->labels[f] != nullptr && b->labels[f] != nullptr) {
      EXPECT_STREQ(a->labels[f], b->labels[f]);
      EXPECT_EQ(a->values[f], b->values[f]);
    }
  }
  ASSERT_NE(b->accents, nullptr);
  EXPECT_EQ(memcmp(a->accents->upper_flags, b->accents->upper_flags, 256), 0);
  EXPECT_EQ(memcmp(a->accents->upper_keep_accents, b->accents->upper_keep_accents, 256), 0);
}

TEST_F(CaseSemantic, VersionFollowsTheWriteDate) {
  struct {
    int32_t date, version;
  } cases[] = {{0, 3}, {20040830, 2}, {20040831, 3}, {20230101, 3}, {19990101, 2}};
  for (const auto &c : cases) {
    set_kx_write_time_stamp(c.date);
    const std::string bytes = binary();
    EXPECT_EQ(bytes.substr(0, 16), le32(CASE_SEMANTIC_TYPE) + le32(c.version) + le32(100000000) +
                                       le32(1))
        << c.date;
    case_semantic *back = read_binary(bytes);
    ASSERT_NE(back, nullptr) << c.date;
    expect_same(cs_, back);
    EXPECT_EQ(back->accents->ref_count, 1);
    rm_case_semantic(back, 0);
  }
}

TEST_F(CaseSemantic, LabelsCarryTheirValues) {
  cs_->values[0] = 42;
  const std::string bytes = binary();
  case_semantic *back = read_binary(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->labels[0], "PN");
  EXPECT_EQ(back->values[0], 42);
  EXPECT_STREQ(back->labels[2], "inc");
  EXPECT_EQ(back->values[2], 100000001);
  EXPECT_EQ(back->values[1], 100000001);
  EXPECT_EQ(bytes_written([&](FILE *fp) { write_case_semantic(fp, back); }), bytes);
  rm_case_semantic(back, 0);
}

TEST(CaseSemanticBinary, WithoutAccentTable) {
  case_semantic *cs = init_case_semantic();
  cs->case_type = 2;
  const std::string v3 = bytes_written([&](FILE *fp) { write_case_semantic(fp, cs); });
  EXPECT_EQ(v3.substr(16, 4), le32(0));
  case_semantic *back = read_binary(v3);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->accents, nullptr);
  EXPECT_EQ(back->case_type, 2);
  EXPECT_EQ(list_of(back, 0, 1), codes{8});
  EXPECT_EQ(get_case_str_case_semantic("Ab", back), 2);
  rm_case_semantic(back, 0);
  // The older form has no flag: an empty table stands for none.
  set_kx_write_time_stamp(20000101);
  const std::string v2 = bytes_written([&](FILE *fp) { write_case_semantic(fp, cs); });
  set_kx_write_time_stamp(0);
  back = read_binary(v2);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->accents, nullptr);
  EXPECT_EQ(get_case_str_case_semantic("Ab", back), 2);
  rm_case_semantic(back, 0);
  rm_case_semantic(cs, 0);
}

TEST_F(CaseSemantic, DamagedBinaryFormsAreRefused) {
  const std::string bytes = binary();
  const size_t accents_at = 20;
  const uint32_t lower_length = kx_get_le32(reinterpret_cast<const unsigned char *>(&bytes[accents_at + 12 + 1024]));
  const uint32_t class_length = kx_get_le32(
      reinterpret_cast<const unsigned char *>(&bytes[accents_at + 12 + 1024 + 4 + lower_length + 1024]));
  const size_t any_at = accents_at + 12 + 1024 + 4 + lower_length + 1024 + 4 + class_length + 1024;
  auto with = [&](size_t at, const std::string &value) {
    std::string s = bytes;
    s.replace(at, value.size(), value);
    return s;
  };
  ASSERT_EQ(bytes.substr(any_at + 40, 4), le32(cs_->any_count));
  const size_t first_at = any_at + 44 + 4 * cs_->any_count;
  struct Damage {
    const char *name;
    std::string bytes;
    const char *message;
  } damages[] = {
      {"type", with(0, le32(23093)), "Incorrect file type"},
      {"version", with(4, le32(4)), "Unknown version."},
      {"case type", with(12, le32(3)), "Bad case semantic in file."},
      {"accent flag", with(16, le32(2)), "Bad case semantic in file."},
      {"accent table", with(accents_at + 4, le32(9)), "Unknown version."},
      {"offset beyond the codes", with(any_at + 4, le32(cs_->any_count)), "Bad case semantic in file."},
      {"negative count", with(any_at + 40, le32(0xFFFFFFFF)), "Bad case semantic in file."},
      {"huge count", with(any_at + 40, le32(0x10000000)), "Bad case semantic in file."},
      {"unknown code", with(any_at + 44, le32(12)), "Bad case semantic in file."},
      {"list without its end", with(first_at - 4, le32(9)), "Bad case semantic in file."},
      // Labels: "PN" (14 bytes), none, "inc" (15 bytes), seven more none.
      {"label flag", with(bytes.size() - 61, le32(5)), "Bad case semantic in file."},
      {"label length", with(bytes.size() - 57, le32(0x7FFFFFFF)), "Bad case semantic in file."},
      {"cut", bytes.substr(0, bytes.size() - 3), "Bad case semantic in file."},
      {"cut in the accent table", bytes.substr(0, 200), "Bad accent table in file."},
  };
  for (const auto &d : damages) {
    RecordingHooks hooks;
    EXPECT_EQ(read_binary(d.bytes), nullptr) << d.name;
    EXPECT_TRUE(hooks.saw(d.message)) << d.name;
  }
}

TEST(CaseSemanticFiles, LoadersRefuseMissingAndForeignFiles) {
  RecordingHooks hooks;
  EXPECT_EQ(load_from_txt_file_case_semantic("/nonexistent/cs.txt"), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/cs.txt."));
  EXPECT_EQ(load_case_semantic("/nonexistent/cs.bin"), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/cs.bin."));
  ScratchFile file;
  file.write(le32(106) + le32(23093) + le32(230983));
  EXPECT_EQ(load_case_semantic(file.path()), nullptr);
  EXPECT_TRUE(hooks.saw(std::string("Incorrect file type in ") + file.path() + "."));
}

TEST(CaseSemanticFiles, SaveAndLoad) {
  ScratchFile text("cs.txt"), bin("cs.bin");
  text.write("CASE_LOWER_AMBIGUOUS\n" + alphabet() + "LOWER [LOWER][START_UPPER,UPPER]\n");
  case_semantic *cs = load_from_txt_file_case_semantic(text.path());
  ASSERT_NE(cs, nullptr);
  FILE *fp = fopen(bin.path(), "wb");
  write_file_type(fp, KX_FAMILY_ENGINE, CASE_SEMANTIC_TYPE);
  write_case_semantic(fp, cs);
  fclose(fp);
  case_semantic *back = load_case_semantic(bin.path());
  ASSERT_NE(back, nullptr);
  expect_same(cs, back);
  rm_case_semantic(back, 0);
  rm_case_semantic(cs, 0);
}

TEST(CaseSemanticRelease, CountsAndOwners) {
  case_semantic *cs = from_text("CASE_STANDARD\n" + alphabet());
  cs->ref_count = 2;
  cs->owner = 9;
  EXPECT_EQ(rm_case_semantic(cs, 0), 2);
  EXPECT_EQ(rm_case_semantic(cs, 9), 1);
  EXPECT_EQ(rm_case_semantic(cs, 0), 0);  // the last reference goes whatever the tag
}

}  // namespace
