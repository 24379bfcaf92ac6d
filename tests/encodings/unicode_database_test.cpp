// The Unicode database: the text loader (fields, decompositions, composition
// pairs, range lines), the category predicates and case mappings, the binary
// form and its readers' refusals, and the installed database against
// python3's unicodedata.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "encodings/unicode/normalization.h"
#include "encodings/unicode/sparse_tables.h"
#include "encodings/unicode/unicode_db.h"
#include "foundation/binio.h"
#include "foundation/d_ustring.h"
#include "foundation/dd_string.h"
#include "support/recording_hook.h"
#include "support/test_names.h"
#include "test_files.h"
#include "unicode_reference.h"

namespace {

using namespace unicode_test;

const char kLines[] =
    "0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;\n"
    "0061;LATIN SMALL LETTER A;Ll;0;L;;;;;N;;;0041;;0041\n"
    "00C0;LATIN CAPITAL LETTER A WITH GRAVE;Lu;0;L;0041 0300;;;;N;LATIN CAPITAL LETTER A GRAVE;;;00E0;\n"
    "00A8;DIAERESIS;Sk;0;ON;<compat> 0020 0308;;;;N;SPACING DIAERESIS;;;;\n"
    "02B0;MODIFIER LETTER SMALL H;Lm;0;L;<super> 0068;;;;N;;;;;\n"
    "0300;COMBINING GRAVE ACCENT;Mn;230;NSM;;;;;N;NON-SPACING GRAVE;;;;\n"
    "0340;COMBINING GRAVE TONE MARK;Mn;230;NSM;0300;;;;N;NON-SPACING GRAVE TONE;;;;\n"
    "1FED;GREEK DIALYTIKA AND VARIA;Sk;0;ON;00A8 0300;;;;N;;;;;\n"
    "2028;LINE SEPARATOR;Zl;0;WS;;;;;N;;;;;\n"
    "2029;PARAGRAPH SEPARATOR;Zp;0;B;;;;;N;;;;;\n"
    "0020;SPACE;Zs;0;WS;;;;;N;;;;;\n"
    "10400;DESERET CAPITAL LETTER LONG I;Lu;0;L;;;;;N;;;;10428;\n"
    "4E00;<CJK Ideograph, First>;Lo;0;L;;;;;N;;;;;\n"
    "9FFF;<CJK Ideograph, Last>;Lo;0;L;;;;;N;;;;;\n"
    "AC00;<Hangul Syllable, First>;Lo;0;L;;;;;N;;;;;\n"
    "D7A3;<Hangul Syllable, Last>;Lo;0;L;;;;;N;;;;;\n"
    "E000;<Private Use, First>;Co;0;L;;;;;N;;;;;\n"
    "0E00;THAI CHARACTER UNTIED;Lo;0;L;;;;;N;;;;;\n"
    "F8FF;<Private Use, Last>;Co;0;L;;;;;N;;;;;\n";

class TextDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    file_.write(kLines);
    db_ = load_from_txt_unicode_db(file_.path());
    ASSERT_NE(db_, nullptr);
  }
  void TearDown() override { rm_unicode_db(db_, 0); }
  std::vector<uint16_t> decompose(std::vector<uint16_t> text) {
    d_ustring *out = init_d_ustring(4);
    decompose_unicode(out, zero_ended(text).data(), db_);
    std::vector<uint16_t> u = units_in(out);
    free_d_ustring(out);
    return u;
  }
  ScratchFile file_;
  unicode_db *db_ = nullptr;
};

TEST_F(TextDatabase, FieldsOfALetter) {
  EXPECT_STREQ(uni_category(0x41, db_), "Lu");
  EXPECT_EQ(db_->combining[0x41], 0);
  EXPECT_EQ(uni_tolower_char(0x41, db_), 0x61u);
  EXPECT_EQ(uni_toupper_char(0x41, db_), 0u);  // no mapping: 0, not the character
  EXPECT_EQ(db_->title[0x41], 0);
  EXPECT_EQ(db_->title[0x61], 0x41);
  EXPECT_EQ(db_->combining[0x300], 230);
}

TEST_F(TextDatabase, CanonicalDecompositionsAndPairs) {
  EXPECT_EQ(decompose({0xC0}), (std::vector<uint16_t>{0x41, 0x300}));
  EXPECT_EQ(db_->pair_second[0x300], 1);
  EXPECT_EQ(get_at_ddim_lltab(0x41, 0x300, db_->compositions), 0xC0u);
  // A compatibility decomposition is not stored.
  EXPECT_EQ(decompose({0xA8}), (std::vector<uint16_t>{0xA8}));
  EXPECT_EQ(db_->pair_second[0x308], 0);
  // One token: a decomposition, no pair.
  EXPECT_EQ(decompose({0x340}), (std::vector<uint16_t>{0x300}));
  // The pool starts with a 0 unit that belongs to no decomposition.
  EXPECT_EQ(db_->pool[0], 0);
  EXPECT_GE(get_at_lltab(0xC0, db_->decomposition), 1);
}

TEST_F(TextDatabase, RangeLinesCoverTheirWholeRange) {
  for (uint32_t c : {0x4E00u, 0x4E01u, 0x7000u, 0x9FFEu, 0x9FFFu, 0xAC00u, 0xAC01u, 0xD7A3u})
    EXPECT_STREQ(uni_category(c, db_), "Lo") << std::hex << c;
  EXPECT_EQ(uni_isotherletter(0x5000, db_), 1);
  EXPECT_STREQ(uni_category(0xD7A4, db_), "XX");
  // A First line not followed by its Last line describes its own code point.
  EXPECT_STREQ(uni_category(0xE000, db_), "Co");
  EXPECT_STREQ(uni_category(0xE001, db_), "XX");
  EXPECT_STREQ(uni_category(0xF8FE, db_), "XX");
  EXPECT_STREQ(uni_category(0xF8FF, db_), "Co");
}

TEST_F(TextDatabase, CodesBeyondThePlaneAreSkipped) {
  EXPECT_STREQ(uni_category(0x0400, db_), "XX");
  EXPECT_STREQ(uni_category(0x1040, db_), "XX");
}

TEST_F(TextDatabase, UndescribedCodePointsAnswerNoPredicate) {
  EXPECT_EQ(uni_isupper(0x42, db_), 0);
  EXPECT_EQ(uni_isother_char(0x42, db_), 0);
  EXPECT_EQ(get_at_dd_string(db_->categories, 0x42), nullptr);
}

TEST_F(TextDatabase, ModifiersAndSeparators) {
  EXPECT_EQ(uni_ismodifier(0x2B0, db_), 1);  // Lm
  EXPECT_EQ(uni_ismodifier(0xA8, db_), 1);   // Sk
  EXPECT_EQ(uni_ismodifier_symb(0x2B0, db_), 0);
  for (uint32_t c : {0x20u, 0x2028u, 0x2029u}) EXPECT_EQ(uni_isany_sep(c, db_), 1);
  EXPECT_EQ(uni_isspace_sep(0x2028, db_), 0);
  // Units are taken modulo 65536.
  EXPECT_EQ(uni_isupper(0x10041, db_), 1);
}

TEST_F(TextDatabase, StringCaseMappingAppends) {
  d_ustring *out = init_d_ustring(2);
  const uint16_t text[] = {0x61, 0x4E00, 0x41, 0};
  EXPECT_EQ(uni_toupper(out, text, db_), 0);
  EXPECT_EQ(units_in(out), (std::vector<uint16_t>{0x41, 0x4E00, 0x41}));
  uni_tolower(out, text, db_);  // not emptied first
  EXPECT_EQ(units_in(out), (std::vector<uint16_t>{0x41, 0x4E00, 0x41, 0x61, 0x4E00, 0x61}));
  free_d_ustring(out);
}

TEST_F(TextDatabase, BinaryFormKeepsEverythingAndFillsXX) {
  ScratchFile bin;
  FILE *fp = fopen(bin.path(), "wb");
  write_file_type(fp, KX_FAMILY_ENGINE, UNICODE_DB_TYPE);
  write_unicode_db(fp, db_);
  fclose(fp);
  unicode_db *back = load_unicode_db(bin.path());
  ASSERT_NE(back, nullptr);
  for (uint32_t c = 0; c < 0x10000; ++c) {
    const char *cat = get_at_dd_string(db_->categories, c);
    ASSERT_STREQ(uni_category(c, back), cat != nullptr ? cat : "XX") << std::hex << c;
    ASSERT_NE(get_at_dd_string(back->categories, c), nullptr);
  }
  EXPECT_EQ(uni_isupper(0x42, back), 0);
  EXPECT_EQ(get_at_ddim_lltab(0x41, 0x300, back->compositions), 0xC0u);
  EXPECT_EQ(memcmp(back->combining, db_->combining, 4 * 65536), 0);
  EXPECT_EQ(memcmp(back->upper, db_->upper, 2 * 65536), 0);
  EXPECT_EQ(memcmp(back->lower, db_->lower, 2 * 65536), 0);
  EXPECT_EQ(memcmp(back->title, db_->title, 2 * 65536), 0);
  EXPECT_EQ(memcmp(back->pair_second, db_->pair_second, 65536), 0);
  ASSERT_EQ(back->pool_length, db_->pool_length);
  EXPECT_EQ(memcmp(back->pool, db_->pool, 2 * db_->pool_length), 0);
  rm_unicode_db(back, 0);
}

TEST_F(TextDatabase, ReleaseActsOnlyForTheOwner) {
  db_->ref_count = 2;
  rm_unicode_db(db_, 3);
  EXPECT_EQ(db_->ref_count, 2);
  rm_unicode_db(db_, 0);
  EXPECT_EQ(db_->ref_count, 1);
}

// --- Readers answer errors with null ---------------------------------------

std::string installed_bytes() { return ScratchFile::read_file(installed_db_path()); }

TEST(UnicodeDatabaseFiles, MissingFilesGiveNull) {
  RecordingHooks hooks;
  EXPECT_EQ(load_from_txt_unicode_db("/nonexistent/UnicodeData.txt"), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/UnicodeData.txt.\n"));
  EXPECT_EQ(load_unicode_db("/nonexistent/unicode_db.bin"), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/unicode_db.bin.\n"));
}

TEST(UnicodeDatabaseFiles, WrongTypesAndVersionsGiveNull) {
  const std::string bytes = installed_bytes();
  ASSERT_GT(bytes.size(), 16u);
  ScratchFile file;
  RecordingHooks hooks;
  file.write(le32(106) + le32(UNICODE_DB_TYPE + 1) + bytes.substr(8));
  EXPECT_EQ(load_unicode_db(file.path()), nullptr);
  EXPECT_TRUE(hooks.saw(std::string("Incorrect file type in ") + file.path() + ".\n"));
  hooks.clear();
  file.write(bytes.substr(0, 8) + le32(UNICODE_DB_TYPE + 1) + bytes.substr(12));
  EXPECT_EQ(load_unicode_db(file.path()), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect file type"));
  hooks.clear();
  file.write(bytes.substr(0, 12) + le32(2) + bytes.substr(16));
  EXPECT_EQ(load_unicode_db(file.path()), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown version"));
}

TEST(UnicodeDatabaseFiles, CutFilesAreRefused) {
  const std::string bytes = installed_bytes();
  ScratchFile file;
  RecordingHooks hooks;
  // Cut inside every part of the body, down to the last byte.
  for (size_t keep : {size_t{20}, size_t{500}, size_t{1200}, bytes.size() / 4, bytes.size() / 2,
                      bytes.size() - 131072 * 2, bytes.size() - 1000, bytes.size() - 1}) {
    hooks.clear();
    file.write(bytes.substr(0, keep));
    EXPECT_EQ(load_unicode_db(file.path()), nullptr) << keep;
    EXPECT_GT(hooks.count(), 0u) << keep;
  }
}

// Offsets into the body of the installed file.
struct Layout {
  size_t pool_length_at, pool_at, exclusion_at, flags_marker_at, pairs_marker_at;
};

Layout layout_of(const std::string &bytes) {
  Layout l{};
  auto i32 = [&](size_t at) { return kx_get_le32(reinterpret_cast<const unsigned char *>(&bytes[at])); };
  const size_t lltab_at = 16;
  const uint32_t cells = i32(lltab_at + 4 * (5 + 256));
  l.pool_length_at = lltab_at + 4 * (5 + 256 + 1 + cells);
  l.pool_at = l.pool_length_at + 4;
  l.exclusion_at = l.pool_at + 2 * i32(l.pool_length_at);
  const uint32_t ex_cells = i32(l.exclusion_at + 4 * (5 + 256));
  l.flags_marker_at = l.exclusion_at + 4 * (5 + 256 + 1 + ex_cells) + 4 * 65536;
  l.pairs_marker_at = l.flags_marker_at + 4 + 65536;
  return l;
}

TEST(UnicodeDatabaseFiles, DamagedBodiesAreRefused) {
  const std::string bytes = installed_bytes();
  const Layout l = layout_of(bytes);
  ASSERT_EQ(bytes.substr(l.flags_marker_at, 4), le32(1));
  ASSERT_EQ(bytes.substr(l.pairs_marker_at, 8), le32(99345) + le32(99345));
  const uint32_t pool_length =
      kx_get_le32(reinterpret_cast<const unsigned char *>(&bytes[l.pool_length_at]));
  struct Damage {
    const char *what;
    size_t at;
    std::string value;
  } damages[] = {
      {"pool length beyond the file", l.pool_length_at, le32(0x00FFFFFF)},
      {"empty pool", l.pool_length_at, le32(0)},
      {"pool without its last 0", l.pool_at + 2 * (pool_length - 1), std::string("\x41\x00", 2)},
      {"flags marker", l.flags_marker_at, le32(7)},
      {"pairs marker", l.pairs_marker_at, le32(7)},
  };
  ScratchFile file;
  for (const auto &d : damages) {
    std::string damaged = bytes;
    damaged.replace(d.at, d.value.size(), d.value);
    file.write(damaged);
    RecordingHooks hooks;
    EXPECT_EQ(load_unicode_db(file.path()), nullptr) << d.what;
    EXPECT_TRUE(hooks.saw("Bad Unicode database in file.")) << d.what;
  }
  // A decomposition offset beyond the pool (the cell of U+00C0).
  const size_t lltab_at = 16;
  const uint32_t page = kx_get_le32(reinterpret_cast<const unsigned char *>(&bytes[lltab_at + 20]));
  std::string damaged = bytes;
  damaged.replace(lltab_at + 4 * (5 + 256 + 1 + page + 0xC0), 4, le32(pool_length));
  file.write(damaged);
  RecordingHooks hooks;
  EXPECT_EQ(load_unicode_db(file.path()), nullptr);
  EXPECT_TRUE(hooks.saw("Bad Unicode database in file."));
}

TEST(UnicodeDatabaseFiles, AbsentOptionalPartsReadAsEmpty) {
  const std::string bytes = installed_bytes();
  const Layout l = layout_of(bytes);
  // Flags and pairs left out behind their absent markers.
  const size_t pairs_end = bytes.size() - 2 * 65536 - 3 * 2 * 65536;
  const std::string stripped = bytes.substr(0, l.flags_marker_at) + le32(100000000) +
                               le32(100000000) + bytes.substr(pairs_end);
  FILE *fp = stream_of(stripped.substr(8));
  unicode_db *db = read_unicode_db(fp);
  fclose(fp);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->pair_second[0x300], 0);
  EXPECT_EQ(get_at_ddim_lltab(0x41, 0x300, db->compositions), 0u);
  EXPECT_STREQ(uni_category(0xC0, db), "Lu");
  rm_unicode_db(db, 0);
}

// --- The installed database against python3 ------------------------------

struct Predicate {
  const char *name;
  int (*test)(uint32_t, const unicode_db *);
  const char *categories;  // blank-separated; "L*" any category starting with L
};

const Predicate kPredicates[] = {
    {"uni_isupper", uni_isupper, "Lu"},
    {"uni_islower", uni_islower, "Ll"},
    {"uni_istitlecase", uni_istitlecase, "Lt"},
    {"uni_ismodifier", uni_ismodifier, "Lm Sk"},
    {"uni_isotherletter", uni_isotherletter, "Lo"},
    {"uni_isanyletter", uni_isanyletter, "L*"},
    {"uni_isnonspacing_mark", uni_isnonspacing_mark, "Mn"},
    {"uni_iscombining_mark", uni_iscombining_mark, "Mc"},
    {"uni_isdashpunc", uni_isdashpunc, "Pd"},
    {"uni_isopenpunc", uni_isopenpunc, "Ps"},
    {"uni_isclosepunc", uni_isclosepunc, "Pe"},
    {"uni_isconnectorpunc", uni_isconnectorpunc, "Pc"},
    {"uni_isinitialpunc", uni_isinitialpunc, "Pi"},
    {"uni_isfinalpunc", uni_isfinalpunc, "Pf"},
    {"uni_isotherpunc", uni_isotherpunc, "Po"},
    {"uni_isanypunc", uni_isanypunc, "P*"},
    {"uni_isdecimalnb", uni_isdecimalnb, "Nd"},
    {"uni_isletternb", uni_isletternb, "Nl"},
    {"uni_isothernb", uni_isothernb, "No"},
    {"uni_isanynb", uni_isanynb, "N*"},
    {"uni_ismath_symb", uni_ismath_symb, "Sm"},
    {"uni_iscurrency_symb", uni_iscurrency_symb, "Sc"},
    {"uni_ismodifier_symb", uni_ismodifier_symb, "Sk"},
    {"uni_isother_symb", uni_isother_symb, "So"},
    {"uni_isany_symb", uni_isany_symb, "S*"},
    {"uni_isspace_sep", uni_isspace_sep, "Zs"},
    {"uni_isline_sep", uni_isline_sep, "Zl"},
    {"uni_isparagraph_sep", uni_isparagraph_sep, "Zp"},
    {"uni_isany_sep", uni_isany_sep, "Z*"},
    {"uni_iscontrol_char", uni_iscontrol_char, "Cc"},
    {"uni_isformat_char", uni_isformat_char, "Cf"},
    {"uni_issurrogate_char", uni_issurrogate_char, "Cs"},
    {"uni_isother_char", uni_isother_char, "C*"},
};

bool matches(const std::string &category, const char *patterns) {
  std::istringstream in(patterns);
  std::string p;
  while (in >> p) {
    if (p.size() == 2 && p[1] == '*' ? category[0] == p[0] : category == p) return true;
  }
  return false;
}

// What UnicodeData.txt describes: code points with a line of their own and
// the ranges of First/Last lines.
struct Described {
  std::vector<bool> own_line = std::vector<bool>(0x10000), in_range = std::vector<bool>(0x10000);
};

const Described &described() {
  static const Described d = [] {
    Described r;
    FILE *fp = fopen(kUnicodeData, "r");
    char line[512];
    long first = -1;
    while (fp != nullptr && fgets(line, sizeof line, fp)) {
      const char *semi = strchr(line, ';');
      if (semi == nullptr || semi - line != 4) continue;
      const long c = strtol(line, nullptr, 16);
      r.own_line[c] = true;
      if (strstr(line, ", First>") != nullptr) first = c;
      if (strstr(line, ", Last>") != nullptr && first >= 0)
        for (long k = first; k <= c; ++k) r.in_range[k] = true;
    }
    if (fp) fclose(fp);
    return r;
  }();
  return d;
}

// Unicode 15.0 added these to the Basic Multilingual Plane after python3's
// Unicode 14.0.
bool newer_than_python(uint32_t c) { return c == 0x0CF3 || c == 0x0ECE; }

class InstalledDatabase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { reference_ = python_reference("database"); }
  static void TearDownTestSuite() { reference_.clear(); }
  void SetUp() override {
    db_ = installed_db();
    ASSERT_NE(db_, nullptr) << installed_db_path();
    ASSERT_EQ(reference_.size(), 0x10000u);
  }
  static std::vector<std::vector<std::string>> reference_;
  const unicode_db *db_ = nullptr;
};
std::vector<std::vector<std::string>> InstalledDatabase::reference_;

TEST_F(InstalledDatabase, CategoriesAndClassesAgreeWithPython) {
  int compared = 0;
  for (uint32_t c = 0; c < 0x10000; ++c) {
    const auto &r = reference_[c];
    const bool has = described().own_line[c] || described().in_range[c];
    if (!has) {
      ASSERT_STREQ(uni_category(c, db_), "XX") << std::hex << c;
      ASSERT_EQ(r[1], "Cn") << std::hex << c;
      continue;
    }
    if (newer_than_python(c)) continue;
    ASSERT_EQ(uni_category(c, db_), r[1]) << std::hex << c;
    ASSERT_EQ(db_->combining[c], std::stoi(r[2])) << std::hex << c;
    ++compared;
  }
  EXPECT_GT(compared, 60000);
}

TEST_F(InstalledDatabase, PredicatesAgreeWithPython) {
  for (const Predicate &p : kPredicates) {
    SCOPED_TRACE(p.name);
    std::map<std::string, int> answer;
    for (uint32_t c = 0; c < 0x10000; ++c) {
      if (newer_than_python(c)) continue;
      const std::string &category = reference_[c][1];
      auto known = answer.find(category);
      if (known == answer.end())
        known = answer.emplace(category, category != "Cn" && matches(category, p.categories)).first;
      const int expected = known->second;
      ASSERT_EQ(p.test(c, db_), expected) << std::hex << c << " " << category;
    }
  }
}

TEST_F(InstalledDatabase, DecompositionsAgreeWithPython) {
  d_ustring *out = init_d_ustring(8);
  int beyond_plane = 0;
  for (uint32_t c = 1; c < 0x10000; ++c) {
    if (!described().own_line[c] || newer_than_python(c)) continue;
    const uint16_t text[] = {static_cast<uint16_t>(c), 0};
    decompose_unicode(out, text, db_);
    // A decomposition into characters beyond the plane (U+FA6C into
    // U+242EE, ...) cannot be held in UCS-2: the character stays whole.
    const std::string &d = reference_[c][3];
    const bool beyond = !in_plane(d);
    const std::vector<uint16_t> expected =
        d == "-" || beyond ? std::vector<uint16_t>{static_cast<uint16_t>(c)} : units_of(d);
    ASSERT_EQ(hex_units(units_in(out)), hex_units(expected)) << std::hex << c;
    beyond_plane += beyond;
  }
  EXPECT_EQ(beyond_plane, 7);
  free_d_ustring(out);
}

TEST_F(InstalledDatabase, SimpleCaseMappingsAgreeWithPython) {
  int upper = 0, lower = 0;
  for (uint32_t c = 0; c < 0x10000; ++c) {
    if (!described().own_line[c] || newer_than_python(c)) continue;
    const auto &r = reference_[c];
    // Where python's full mapping is one character it is the simple one; a
    // character that maps to itself has no mapping here.
    if (r[4] != "-") {
      const uint32_t expected = units_of(r[4])[0];
      ASSERT_EQ(uni_toupper_char(c, db_), expected == c ? 0 : expected) << std::hex << c;
      upper += expected != c;
    }
    if (r[5] != "-") {
      const uint32_t expected = units_of(r[5])[0];
      ASSERT_EQ(uni_tolower_char(c, db_), expected == c ? 0 : expected) << std::hex << c;
      lower += expected != c;
    }
  }
  EXPECT_GT(upper, 1000);
  EXPECT_GT(lower, 1000);
}

TEST_F(InstalledDatabase, RangesAreDescribed) {
  for (uint32_t c : {0x3400u, 0x4DBFu, 0x4E00u, 0x6C34u, 0x9FFFu, 0xAC00u, 0xB098u, 0xD7A3u})
    EXPECT_STREQ(uni_category(c, db_), "Lo") << std::hex << c;
  EXPECT_EQ(uni_issurrogate_char(0xD800, db_), 1);
  EXPECT_EQ(uni_issurrogate_char(0xDFFF, db_), 1);
  EXPECT_STREQ(uni_category(0xE123, db_), "Co");
}

TEST_F(InstalledDatabase, FileEqualsTheTextLoader) {
  unicode_db *text = load_from_txt_unicode_db(kUnicodeData);
  ASSERT_NE(text, nullptr);
  const std::string from_text = bytes_written([&](FILE *fp) { write_unicode_db(fp, text); });
  const std::string file = installed_bytes();
  EXPECT_TRUE(file.substr(8) == from_text);
  EXPECT_EQ(file.substr(0, 8), le32(106) + le32(UNICODE_DB_TYPE));
  rm_unicode_db(text, 0);
}

}  // namespace
