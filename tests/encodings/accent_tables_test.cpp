// Accent tables: the alphabet block and what it builds, case tests and
// conversions, case-form changes, the binary form and its refusals, the
// fixed Latin-1 tables, and a Latin-1 block derived from the Unicode
// database against python3.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/alphabet_from_unicode.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "support/recording_hook.h"
#include "support/test_names.h"
#include "case_fixtures.h"
#include "test_files.h"
#include "unicode_reference.h"

namespace {

using case_fixtures::from_block;
using case_fixtures::kBlock;

class AccentTable : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = from_block(kBlock);
    ASSERT_NE(table_, nullptr);
    out_ = init_d_string(4);
  }
  void TearDown() override {
    rm_accentuated_char(table_, 0);
    free_d_string(out_);
  }
  template <class F>
  std::string run(F f, const std::string &text) {
    f(out_, text.c_str(), table_);
    EXPECT_EQ(out_->length, strlen(out_->buffer));
    return out_->buffer;
  }
  std::string change(int32_t target, const std::string &word, int32_t source) {
    change_type_accentuated_char(out_, target, word.c_str(), source, table_);
    return out_->buffer;
  }
  accentuated_char *table_ = nullptr;
  d_string *out_ = nullptr;
};

TEST_F(AccentTable, WhatTheBlockBuilds) {
  EXPECT_EQ(isupper_acc_char('A', table_), 1);
  EXPECT_EQ(isupper_acc_char(0xC0, table_), 1);
  EXPECT_EQ(table_->accented_upper_flags[0xC0], 1);
  EXPECT_EQ(table_->accented_upper_flags['A'], 0);
  EXPECT_EQ(islower_acc_char('a', table_), 1);
  EXPECT_EQ(islower_acc_char('1', table_), 1);
  EXPECT_STREQ(table_->lower_strings['A'], "a\xE0\xE2");
  EXPECT_STREQ(table_->lower_strings[0xC0], "\xE0");
  EXPECT_EQ(table_->lower_strings['a'], nullptr);
  EXPECT_STREQ(table_->class_strings['A'], "A\xC0\xC2");
  EXPECT_STREQ(table_->class_strings[0xC0], "");
  EXPECT_STREQ(table_->class_strings['T'], "T");
  EXPECT_EQ(table_->upper_no_accents[0xE0], 'A');
  EXPECT_EQ(table_->upper_keep_accents[0xE0], 0xC0);
  EXPECT_EQ(table_->strip_accents[0xC9], 'E');
  EXPECT_EQ(table_->strip_accents[0xE9], 'e');
  EXPECT_EQ(toupper_char_brute_acc_char(0xE9, table_), 'E');
  EXPECT_EQ(tolower_char_brute_acc_char(0xC9, table_), 0xE9);
}

TEST_F(AccentTable, LowerAndUpperCase) {
  EXPECT_EQ(run(tolower_all_brute_acc_char, "\xC9T\xC9"), "\xE9t\xE9");
  EXPECT_EQ(run(tolower_all_brute_acc_char, "1"), "1");
  EXPECT_EQ(run(tolower_after_first_acc_char, "\xC9T\xC9"), "\xC9t\xE9");
  EXPECT_EQ(run(toupper_all_brute_acc_char, "\xE9t\xE9"), "ETE");
  EXPECT_EQ(table_->keep_accents, 0);
  EXPECT_EQ(run(toupper_all_brute_acc_char_preserve_accents, "\xE9t\xE9"), "\xC9T\xC9");
  EXPECT_EQ(table_->keep_accents, 1);
  EXPECT_EQ(run(toupper_brute_acc_char, "\xE9t\xE9"), "\xC9T\xC9");
  run(toupper_all_brute_acc_char, "x");
  EXPECT_EQ(run(toupper_brute_acc_char, "\xE9t\xE9"), "ETE");
  EXPECT_EQ(run(strip_accents_acc_char, "\xC9\xE9"), "Ee");
  EXPECT_EQ(run(strip_accents_acc_char, "\xE0"), "a");
  EXPECT_EQ(run(tolower_all_brute_acc_char, ""), "");
}

TEST_F(AccentTable, BufferFormsMatchTheStringForms) {
  char buffer[16];
  tolower_all_brute_str_acc_char(buffer, "\xC9T\xC9", table_);
  EXPECT_STREQ(buffer, "\xE9t\xE9");
  toupper_all_brute_str_acc_char(buffer, "\xE9t\xE9", table_);
  EXPECT_STREQ(buffer, "ETE");
  toupper_all_brute_str_acc_char_preserve_accents(buffer, "\xE9t\xE9", table_);
  EXPECT_STREQ(buffer, "\xC9T\xC9");
  toupper_brute_str_acc_char(buffer, "\xE0", table_);
  EXPECT_STREQ(buffer, "\xC0");
  strip_accents_str_acc_char(buffer, "\xC8\xE8", table_);
  EXPECT_STREQ(buffer, "Ee");
  unsigned char tab[256];
  EXPECT_EQ(make_tolower_tab_acc_char(tab, table_), 256);
  EXPECT_EQ(tab[0xC9], 0xE9);
  EXPECT_EQ(tab['7'], '7');
  tolower_all_brute_str_direct(buffer, "\xC0T", tab);
  EXPECT_STREQ(buffer, "\xE0t");
  toupper_all_brute_str_direct(buffer, "\xC0T", tab);
  EXPECT_STREQ(buffer, "\xE0t");
}

TEST_F(AccentTable, CaseTests) {
  EXPECT_EQ(has_accentuated_upper("\xC9T\xC9", table_), 1);
  EXPECT_EQ(has_accentuated_upper("ETE", table_), 0);
  EXPECT_EQ(has_accentuated_upper("\xC9T\xC9", nullptr), 0);
  EXPECT_EQ(all_upper_acc_char("E1", table_), 0);
  EXPECT_EQ(all_upper_acc_char("\xC9T", table_), 1);
  EXPECT_EQ(all_lower_acc_char("e1", table_), 1);
  EXPECT_EQ(all_lower_acc_char("eT", table_), 0);
  EXPECT_EQ(all_upper_acc_char("", table_), 1);
  EXPECT_EQ(all_lower_acc_char("", table_), 1);
}

struct FormChange {
  const char *name;
  int32_t source, target;
  const char *word, *expected;
};

class CaseFormChange : public AccentTable, public ::testing::WithParamInterface<FormChange> {};

TEST_P(CaseFormChange, Converts) {
  const FormChange &c = GetParam();
  EXPECT_EQ(change(c.target, c.word, c.source), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Words, CaseFormChange,
    ::testing::Values(FormChange{"first upper to lower", 1, 2, "Tate", "tate"},
                      FormChange{"first upper to upper", 1, 0, "Tate", "TATE"},
                      FormChange{"lower to first upper", 2, 1, "tate", "Tate"},
                      FormChange{"lower to upper", 2, 0, "\xE9t\xE9", "ETE"},
                      FormChange{"upper to first upper", 0, 1, "\xC9T\xC9", "\xC9t\xE9"},
                      FormChange{"upper to lower", 0, 2, "\xC9T\xC9", "\xE9t\xE9"},
                      FormChange{"same form", 1, 1, "TaTe", "TaTe"},
                      FormChange{"unknown forms", 3, 0, "t1", "t1"},
                      FormChange{"empty word", 2, 1, "", ""}),
    quv_test::named_by<&FormChange::name>);

TEST_F(AccentTable, AlphabetBlockRoundTrip) {
  const std::string block =
      bytes_written([&](FILE *fp) { write_to_alphabet_file_accentuated_char(fp, table_); });
  EXPECT_EQ(block, kBlock);
  accentuated_char *back = from_block(block);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(memcmp(back->upper_flags, table_->upper_flags, 256), 0);
  EXPECT_EQ(memcmp(back->accented_upper_flags, table_->accented_upper_flags, 256), 0);
  EXPECT_EQ(memcmp(back->upper_no_accents, table_->upper_no_accents, 256), 0);
  EXPECT_EQ(memcmp(back->upper_keep_accents, table_->upper_keep_accents, 256), 0);
  EXPECT_EQ(memcmp(back->strip_accents, table_->strip_accents, 256), 0);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(back->lower_strings[b] == nullptr, table_->lower_strings[b] == nullptr) << b;
    if (back->lower_strings[b] != nullptr) {
      EXPECT_STREQ(back->lower_strings[b], table_->lower_strings[b]);
    }
    if (back->class_strings[b] != nullptr) {
      EXPECT_STREQ(back->class_strings[b], table_->class_strings[b]);
    }
  }
  rm_accentuated_char(back, 0);
}

TEST(AlphabetBlock, EndsAtALineThatBeginsWithABlank) {
  FILE *fp = stream_of("Aa\n Bb\nCc\n");
  accentuated_char *t = read_from_alphabet_file(fp);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(isupper_acc_char('A', t), 1);
  EXPECT_EQ(isupper_acc_char('B', t), 0);
  EXPECT_EQ(isupper_acc_char('C', t), 0);
  // The ending line is consumed, the next one is left to the caller.
  char rest[8] = {};
  EXPECT_NE(fgets(rest, sizeof rest, fp), nullptr);
  EXPECT_STREQ(rest, "Cc\n");
  fclose(fp);
  rm_accentuated_char(t, 0);
}

TEST(AlphabetBlock, LetterWithoutLowerCaseKeepsItsByte) {
  accentuated_char *t = from_block("T\nAa \xC0");  // and a pair cut short
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(isupper_acc_char('T', t), 1);
  EXPECT_EQ(tolower_char_brute_acc_char('T', t), 'T');
  EXPECT_EQ(isupper_acc_char(0xC0, t), 0);
  rm_accentuated_char(t, 0);
}

TEST(AccentTableRelease, CountsAndOwners) {
  accentuated_char *t = init_accentuated_char();
  t->ref_count = 3;
  t->owner = 5;
  rm_accentuated_char(t, 0);
  EXPECT_EQ(t->ref_count, 3);
  rm_accentuated_char(t, 5);
  EXPECT_EQ(t->ref_count, 2);
  rm_accentuated_char(t, 5);
  EXPECT_EQ(t->ref_count, 1);
  rm_accentuated_char(t, 0);  // the last reference goes whatever the tag
}

// --- Binary form ------------------------------------------------------------

std::string binary_of(const accentuated_char *t) {
  return bytes_written([&](FILE *fp) { write_accentuated_char(fp, t); });
}

accentuated_char *read_binary(const std::string &bytes) {
  FILE *fp = stream_of(bytes);
  accentuated_char *t = read_accentuated_char(fp);
  fclose(fp);
  return t;
}

TEST_F(AccentTable, BinaryRoundTripStripsNothing) {
  table_->keep_accents = 1;
  const std::string bytes = binary_of(table_);
  EXPECT_EQ(bytes.substr(0, 12), le32(ACCENT_TABLE_TYPE) + le32(1) + le32(1));
  accentuated_char *back = read_binary(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->keep_accents, 1);
  EXPECT_EQ(back->ref_count, 0);
  EXPECT_EQ(binary_of(back), bytes);
  d_string *out = init_d_string(8);
  tolower_all_brute_acc_char(out, "\xC9T\xC9", back);
  EXPECT_STREQ(out->buffer, "\xE9t\xE9");
  strip_accents_acc_char(out, "\xC9\xE0", back);
  EXPECT_STREQ(out->buffer, "\xC9\xE0");
  free_d_string(out);
  rm_accentuated_char(back, 0);
}

TEST_F(AccentTable, DamagedBinaryFormsAreRefused) {
  const std::string bytes = binary_of(table_);
  const size_t pool_at = 12 + 4 * 256;  // L, then the pool
  const uint32_t L = kx_get_le32(reinterpret_cast<const unsigned char *>(&bytes[pool_at]));
  const size_t offsets_at = pool_at + 4 + L;
  struct Damage {
    const char *message;
    std::string bytes;
  } damages[] = {
      {"Incorrect file type", le32(230983) + bytes.substr(4)},
      {"Unknown version.", bytes.substr(0, 4) + le32(2) + bytes.substr(8)},
      {"Bad accent table in file.", bytes.substr(0, bytes.size() - 1)},
      {"Bad accent table in file.", bytes.substr(0, 300)},
      {"Bad accent table in file.", bytes.substr(0, pool_at) + le32(0x7FFFFFF0) + bytes.substr(pool_at + 4)},
      {"Bad accent table in file.",
       bytes.substr(0, offsets_at + 4 * 'A') + le32(L) + bytes.substr(offsets_at + 4 * 'A' + 4)},
      {"Bad accent table in file.",
       bytes.substr(0, offsets_at + 4 * 'A') + le32(0xFFFFFFFF) + bytes.substr(offsets_at + 4 * 'A' + 4)},
      {"Bad accent table in file.",
       bytes.substr(0, pool_at + 4 + L - 1) + "x" + bytes.substr(pool_at + 4 + L)},
      {"Bad accent table in file.", bytes.substr(0, 12 + 'A') + "\x02" + bytes.substr(13 + 'A')},
  };
  for (const auto &d : damages) {
    RecordingHooks hooks;
    EXPECT_EQ(read_binary(d.bytes), nullptr) << d.message;
    EXPECT_TRUE(hooks.saw(d.message)) << d.message;
  }
}

// --- Fixed Latin-1 tables ---------------------------------------------------

TEST(Latin1Tables, LettersOnly) {
  const unsigned char *lo = get_std_tolower_tab(), *up = get_std_toupper_tab();
  for (int c = 0; c < 256; ++c) {
    const bool upper = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
    const bool lower = (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
    EXPECT_EQ(lo[c], upper ? c + 32 : c) << c;
    EXPECT_EQ(up[c], lower ? c - 32 : c) << c;
  }
  // The multiplication and division signs, sharp s and y with diaeresis
  // are no case pairs.
  for (int c : {0xD7, 0xF7, 0xDF, 0xFF}) {
    EXPECT_EQ(lo[c], c);
    EXPECT_EQ(up[c], c);
  }
}

TEST(Latin1Tables, StringOperations) {
  d_string *out = init_d_string(4);
  toupper_all_brute_std(out, "\xE0\xE9");
  EXPECT_STREQ(out->buffer, "\xC0\xC9");
  tolower_all_brute_std(out, "\xC0\xDF\xD7Z");
  EXPECT_STREQ(out->buffer, "\xE0\xDF\xD7z");
  toupper_all_brute_std(out, "\xFF\xF7");
  EXPECT_STREQ(out->buffer, "\xFF\xF7");
  char buffer[8];
  EXPECT_EQ(tolower_str(buffer, "AbC\xC9"), 0);
  EXPECT_STREQ(buffer, "abc\xE9");
  free_d_string(out);
}

TEST(Latin1Tables, CaseInsensitiveComparison) {
  EXPECT_EQ(strcmp_i("Abc", "aBC"), 0);
  EXPECT_EQ(strcmp_i("abc", "ab"), 1);
  EXPECT_EQ(strcmp_i("ab", "abc"), -1);
  EXPECT_EQ(strcmp_i("abd", "abc"), 1);
  EXPECT_EQ(strcmp_i("abc", "abd"), 1);
  EXPECT_EQ(strcmp_i("\xC9t\xC9", "\xE9T\xE9"), 0);
  EXPECT_EQ(strcmp_i("\xDF", "\xFF"), 1);
  EXPECT_EQ(strcmp_i("", ""), 0);
}

// --- A Latin-1 block derived from the Unicode database ----------------------

class DerivedLatin1 : public ::testing::Test {
 protected:
  void SetUp() override {
    const unicode_db *db = unicode_test::installed_db();
    ASSERT_NE(db, nullptr);
    uint16_t codes[256];
    for (int b = 0; b < 256; ++b) codes[b] = static_cast<uint16_t>(b);
    d_string *block = init_d_string(64);
    lines_ = alphabet_block_unicode_db(block, codes, db);
    block_ = block->buffer;
    free_d_string(block);
    table_ = from_block(block_);
    ASSERT_NE(table_, nullptr);
  }
  void TearDown() override { rm_accentuated_char(table_, 0); }
  int32_t lines_ = 0;
  std::string block_;
  accentuated_char *table_ = nullptr;
};

TEST_F(DerivedLatin1, BlockLines) {
  // A-Z, then Æ, Ð, Ø, Þ: the upper-case letters without decomposition.
  EXPECT_EQ(lines_, 30);
  EXPECT_NE(block_.find("Aa\xE0\xE1\xE2\xE3\xE4\xE5 \xC0\xE0\xC1\xE1\xC2\xE2\xC3\xE3\xC4\xE4\xC5\xE5\n"),
            std::string::npos);
  EXPECT_NE(block_.find("\nYy\xFD\xFF \xDD\xFD\n"), std::string::npos);
  EXPECT_NE(block_.find("\n\xC6\xE6\n"), std::string::npos);
  EXPECT_EQ(block_.substr(block_.size() - 2), "\n\n");
}

TEST_F(DerivedLatin1, EachByteAsPython) {
  const auto reference = unicode_test::python_reference("latin1");
  ASSERT_EQ(reference.size(), 256u);
  int checked = 0;
  for (int b = 1; b < 256; ++b) {
    const auto &r = reference[b];
    auto expect = [&](const char *what, const std::string &hex, unsigned char ours) {
      if (hex == "-") return;
      ++checked;
      EXPECT_EQ(ours, std::stoi(hex, nullptr, 16)) << what << " of byte " << std::hex << b;
    };
    const auto byte = static_cast<unsigned char>(b);
    expect("lower", r[1], tolower_char_brute_acc_char(byte, table_));
    expect("upper keeping accents", r[2], table_->upper_keep_accents[byte]);
    expect("upper without accents", r[3], toupper_char_brute_acc_char(byte, table_));
    // ÿ has no upper-case partner in Latin-1: no pair of an alphabet block
    // can give it a stripped form.
    if (byte != 0xFF) expect("stripped", r[4], table_->strip_accents[byte]);
  }
  // Not one Latin-1 character: ß upper twice, µ upper twice, ÿ upper; and ÿ stripped.
  EXPECT_EQ(checked, 4 * 255 - 6);
  EXPECT_EQ(table_->strip_accents[0xFF], 0xFF);
}

}  // namespace
