#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "encodings/unicode/case_mapping.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "support/recording_hook.h"
#include "test_files.h"

namespace {

const char kUnicodeData[] = "/usr/share/unicode/UnicodeData.txt";

std::string case_mapping_path() { return std::string(QUV_BUILD_ROOT) + "/misc/zxine/case_mapping.bin"; }
std::string punc_mapping_path() {
  return std::string(QUV_BUILD_ROOT) + "/misc/zxine/uni_punc_mapping.bin";
}

std::string utf8_of(uint32_t c) {
  char buf[4];
  return std::string(buf, static_cast<size_t>(uni2utf8(buf, c)));
}

// A few lines in the layout of UnicodeData.txt.
const char kSmallData[] =
    "0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;\n"
    "0042;LATIN CAPITAL LETTER B;Lu;0;L;;;;;N;;;;0062;\n"
    "0061;LATIN SMALL LETTER A;Ll;0;L;;;;;N;;;0041;;0041\n"
    "0062;LATIN SMALL LETTER B;Ll;0;L;;;;;N;;;0042;;0042\n"
    "\n"
    "00C0;LATIN CAPITAL LETTER A WITH GRAVE;Lu;0;L;0041 0300;;;;N;;;;00E0;\n"
    "00E0;LATIN SMALL LETTER A WITH GRAVE;Ll;0;L;0061 0300;;;;N;;;00C0;;00C0\n"
    "00c9;latin capital letter e with acute, lower-case digits;Lu;0;L;;;;;N;;;;00e9;\n"
    "01C4;LATIN CAPITAL LETTER DZ WITH CARON;Lu;0;L;<compat> 0044 017D;;;;N;;;;01C6;01C5\n"
    "01C6;LATIN SMALL LETTER DZ WITH CARON;Ll;0;L;<compat> 0064 017E;;;;N;;;01C4;;01C5\n"
    "10400;DESERET CAPITAL LETTER LONG I;Lu;0;L;;;;;N;;;;10428;\n"
    "0391;GREEK CAPITAL LETTER ALPHA;Lu;0;L;;;;;N;;;;03B1;\n";

class SmallCaseMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    file_.write(kSmallData);
    mapping_ = build_case_mapping(file_.path());
    ASSERT_NE(mapping_, nullptr);
    out_ = init_d_string(4);
  }
  void TearDown() override {
    rm_case_mapping(mapping_, 0);
    free_d_string(out_);
  }
  std::string lower(const std::string &text) {
    EXPECT_EQ(tolower_all_utf8_char_case_mapping(out_, text.c_str(), mapping_), 1);
    return std::string(out_->buffer, out_->length);
  }
  std::string upper(const std::string &text) {
    EXPECT_EQ(toupper_all_utf8_char_case_mapping(out_, text.c_str(), mapping_), 1);
    return std::string(out_->buffer, out_->length);
  }
  ScratchFile file_;
  case_mapping *mapping_ = nullptr;
  d_string *out_ = nullptr;
};

TEST_F(SmallCaseMapping, SlotsComeFromTheCaseFields) {
  const dl_tab *lo = mapping_->lower, *up = mapping_->upper;
  EXPECT_EQ(lo->size, CASE_MAPPING_SLOTS);
  EXPECT_EQ(get_at_dl_tab(lo, 0x41), 0x61);
  EXPECT_EQ(get_at_dl_tab(up, 0x41), 0);
  EXPECT_EQ(get_at_dl_tab(up, 0x61), 0x41);
  EXPECT_EQ(get_at_dl_tab(lo, 0x01C4), 0x01C6);
  EXPECT_EQ(get_at_dl_tab(up, 0x01C4), 0);
  EXPECT_EQ(get_at_dl_tab(up, 0x01C6), 0x01C4);
  // Lower-case hexadecimal digits read like upper-case ones.
  EXPECT_EQ(get_at_dl_tab(lo, 0xC9), 0xE9);
  // A five-digit code field is skipped: nothing lands on its low digits.
  EXPECT_EQ(get_at_dl_tab(lo, 0x0400), 0);
  EXPECT_EQ(get_at_dl_tab(lo, 0x1040), 0);
}

TEST_F(SmallCaseMapping, Utf8CaseConversion) {
  EXPECT_EQ(lower("\xC3\x80" "B\xE2\x82\xAC"), "\xC3\xA0" "b\xE2\x82\xAC");
  EXPECT_EQ(upper("\xC3\xA0" "b"), "\xC3\x80" "B");
  EXPECT_EQ(lower("7\xE6\x97\xA5"), "7\xE6\x97\xA5");  // no slot: copied byte for byte
  EXPECT_EQ(lower(""), "");
  EXPECT_EQ(lower("\xC9"), "\xC3\xA9");                 // a lone byte is a Latin-1 letter
  EXPECT_EQ(lower("\xCE\x91"), "\xCE\xB1");
  EXPECT_EQ(out_->buffer[out_->length], 0);
}

TEST_F(SmallCaseMapping, FourByteCharactersPassUnchanged) {
  // U+1F600 and U+10400: their bytes must not be taken as Latin-1 letters
  // (F0 would upper-case as U+00D0).
  SCOPED_TRACE("four-byte");
  set_at_dl_tab(mapping_->upper, 0xF0, 0xD0);
  set_at_dl_tab(mapping_->lower, 0x90, 0x91);
  EXPECT_EQ(upper("a\xF0\x9F\x98\x80" "b"), "A\xF0\x9F\x98\x80" "B");
  EXPECT_EQ(lower("\xF0\x90\x90\x80"), "\xF0\x90\x90\x80");
  // A cut four-byte sequence is no character: its lead is a stray byte.
  EXPECT_EQ(upper("\xF0\x9F"), "\xC3\x90\x9F");
}

TEST_F(SmallCaseMapping, TextLineFields) {
  d_string *line = init_d_string(100);
  d_string *field = init_d_string(10);
  strcpy_d_string(line, "0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;");
  EXPECT_EQ(get_lower_case(field, line), 1);
  EXPECT_STREQ(field->buffer, "0061");
  EXPECT_EQ(get_upper_case(field, line), 0);
  strcpy_d_string(line, "0041;SHORT");
  EXPECT_EQ(get_lower_case(field, line), 0);
  free_d_string(line);
  free_d_string(field);
}

TEST_F(SmallCaseMapping, StreamRoundTrip) {
  std::string body = bytes_written([&](FILE *fp) { write_case_mapping(fp, mapping_); });
  ASSERT_EQ(body.size(), 4 + 2 * (4 + 4 * CASE_MAPPING_SLOTS));
  EXPECT_EQ(body.substr(0, 8), le32(442112) + le32(CASE_MAPPING_SLOTS));
  EXPECT_EQ(body.substr(8 + 4 * 0x41, 4), le32(0x61));
  FILE *fp = stream_of(body);
  case_mapping *back = read_case_mapping(fp);
  fclose(fp);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(bytes_written([&](FILE *f) { write_case_mapping(f, back); }), body);
  rm_case_mapping(back, 0);
}

TEST_F(SmallCaseMapping, ReleaseRespectsOwnerAndCount) {
  mapping_->ref_count = 3;
  rm_case_mapping(mapping_, 5);
  EXPECT_EQ(mapping_->ref_count, 3);
  rm_case_mapping(mapping_, 0);
  EXPECT_EQ(mapping_->ref_count, 2);
  mapping_->ref_count = 0;
}

TEST_F(SmallCaseMapping, MemoryImageInABuffer) {
  const uint64_t size = mem_case_mapping(mapping_);
  EXPECT_EQ(size, 24 + 2 * mem_dl_tab(mapping_->lower));
  std::vector<uint64_t> image(size / 8 + 1);
  EXPECT_EQ(serialize_case_mapping(image.data(), mapping_), size);
  // Move the image and relocate it from where it was built.
  std::vector<uint64_t> moved(image);
  const auto built = reinterpret_cast<uintptr_t>(image.data());
  const auto now = reinterpret_cast<uintptr_t>(moved.data());
  const uint64_t delta = now > built ? now - built : built - now;
  case_mapping *copy = offset_pointers_case_mapping(moved.data(), delta, now > built ? 1 : -1);
  ASSERT_NE(copy, nullptr);
  image.assign(image.size(), 0);  // nothing of the original may be used
  EXPECT_EQ(copy->owner, -1);
  EXPECT_EQ(tolower_all_utf8_char_case_mapping(out_, "A\xC3\x80", copy), 1);
  EXPECT_STREQ(out_->buffer, "a\xC3\xA0");
  rm_case_mapping(copy, 0);  // an image object is not released piece by piece
  EXPECT_EQ(copy->owner, -1);
  kx_free(copy->lower);
  kx_free(copy->upper);
  kx_free(copy);
}

TEST_F(SmallCaseMapping, MemoryImageInAFile) {
  ScratchFile image;
  FILE *fp = fopen(image.path(), "w+b");
  ASSERT_NE(fp, nullptr);
  const uint64_t written = serialize_to_file_case_mapping(fp, mapping_);
  fclose(fp);
  EXPECT_EQ(written, mem_case_mapping(mapping_));
  std::string bytes = image.read();
  ASSERT_EQ(bytes.size(), written);
  std::vector<uint64_t> mapped(bytes.size() / 8 + 1);
  memcpy(mapped.data(), bytes.data(), bytes.size());
  plmr *region = init_plmr(4096);
  case_mapping *copy = nullptr;
  {
    am_relocation_window window(mapped.data(), bytes.size());
    copy = offset_pointers_case_mapping_with_plmr(
        mapped.data(), reinterpret_cast<uintptr_t>(mapped.data()), 1, region);
  }
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(toupper_all_utf8_char_case_mapping(out_, "a\xC3\xA0", copy), 1);
  EXPECT_STREQ(out_->buffer, "A\xC3\x80");
  free_plmr(region);
}

TEST_F(SmallCaseMapping, DamagedImageIsRefused) {
  const uint64_t size = mem_case_mapping(mapping_);
  std::vector<uint64_t> image(size / 8 + 1);
  serialize_case_mapping(image.data(), mapping_);
  // The lower-table pointer now points far outside the image.
  image[1] += uint64_t{1} << 40;
  am_relocation_window window(image.data(), size);
  EXPECT_EQ(offset_pointers_case_mapping(image.data(), 0, 1), nullptr);
}

TEST(CaseMappingFiles, ReadersRefuseBadFiles) {
  RecordingHooks hooks;
  EXPECT_EQ(load_case_mapping("/nonexistent/case.bin"), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/case.bin."));

  ScratchFile file;
  file.write(le32(106) + le32(5136678) + le32(5136678));
  hooks.clear();
  EXPECT_EQ(load_case_mapping(file.path()), nullptr);
  EXPECT_TRUE(hooks.saw(std::string("Incorrect file type in ") + file.path() + "."));

  const std::string header = le32(106) + le32(442112);
  const std::string damaged[] = {
      le32(442112) + le32(3) + le32(1),                          // table cut short
      le32(442112) + le32(0xFFFFFFFF),                          // negative count
      le32(442112) + le32(0x7FFFFFFF) + std::string(64, '\0'),  // absurd count
      le32(442112) + le32(1) + le32(0),                         // upper table missing
      le32(442112)};
  for (const auto &body : damaged) {
    hooks.clear();
    file.write(header + body);
    EXPECT_EQ(load_case_mapping(file.path()), nullptr);
    EXPECT_TRUE(hooks.saw("Bad case mapping in file."));
  }
  hooks.clear();
  file.write(header + le32(442113) + le32(0) + le32(0));
  EXPECT_EQ(load_case_mapping(file.path()), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect file type."));
}

// A stored table shorter than the Basic Multilingual Plane reads as padded,
// so that no lookup leaves the table.
TEST(CaseMappingFiles, ShortTablesArePadded) {
  const std::string body = le32(442112) + le32(2) + le32(0x62) + le32(0) + le32(0);
  FILE *fp = stream_of(body);
  case_mapping *mapping = read_case_mapping(fp);
  fclose(fp);
  ASSERT_NE(mapping, nullptr);
  EXPECT_GE(mapping->lower->size, 0x10000u);
  d_string *out = init_d_string(4);
  tolower_all_utf8_char_case_mapping(out, "\x01\xEF\xBF\xBD", mapping);
  EXPECT_STREQ(out->buffer, "\x01\xEF\xBF\xBD");
  tolower_all_utf8_char_case_mapping(out, std::string("\0", 1).c_str(), mapping);
  free_d_string(out);
  rm_case_mapping(mapping, 0);
}

// The installed resource: every character of UnicodeData.txt in the Basic
// Multilingual Plane has exactly the simple case mappings of that file.
class InstalledCaseMapping : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(kUnicodeData);
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> f;
      std::stringstream ss(line);
      std::string field;
      while (std::getline(ss, field, ';')) f.push_back(field);
      while (f.size() < 15) f.emplace_back();
      if (f[0].size() != 4) continue;
      uint32_t c = static_cast<uint32_t>(std::stoul(f[0], nullptr, 16));
      if (!f[12].empty()) upper_[c] = static_cast<uint32_t>(std::stoul(f[12], nullptr, 16));
      if (!f[13].empty()) lower_[c] = static_cast<uint32_t>(std::stoul(f[13], nullptr, 16));
    }
  }
  static std::map<uint32_t, uint32_t> lower_, upper_;
};
std::map<uint32_t, uint32_t> InstalledCaseMapping::lower_;
std::map<uint32_t, uint32_t> InstalledCaseMapping::upper_;

TEST_F(InstalledCaseMapping, FileBytes) {
  std::string bytes = ScratchFile::read_file(case_mapping_path());
  ASSERT_EQ(bytes.size(), 8 + 4 + 2 * (4 + 4 * CASE_MAPPING_SLOTS));
  EXPECT_EQ(bytes.substr(0, 16), le32(106) + le32(442112) + le32(442112) + le32(70000));
  const size_t lower_at = 16, upper_at = 16 + 4 * 70000 + 4;
  EXPECT_EQ(bytes.substr(upper_at - 4, 4), le32(70000));
  for (uint32_t c = 0; c < 70000; ++c) {
    const uint32_t lo = lower_.count(c) ? lower_[c] : 0, up = upper_.count(c) ? upper_[c] : 0;
    ASSERT_EQ(bytes.substr(lower_at + 4 * c, 4), le32(lo)) << std::hex << c;
    ASSERT_EQ(bytes.substr(upper_at + 4 * c, 4), le32(up)) << std::hex << c;
  }
  EXPECT_EQ(lower_[0x41], 0x61u);
  EXPECT_EQ(upper_[0xB5], 0x39Cu);
}

TEST_F(InstalledCaseMapping, EveryCharacterLowerAndUpper) {
  case_mapping *mapping = load_case_mapping(case_mapping_path().c_str());
  ASSERT_NE(mapping, nullptr);
  d_string *out = init_d_string(8);
  for (uint32_t c = 1; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string text = utf8_of(c);
    const uint32_t lo = lower_.count(c) ? lower_[c] : c, up = upper_.count(c) ? upper_[c] : c;
    tolower_all_utf8_char_case_mapping(out, text.c_str(), mapping);
    ASSERT_EQ(std::string(out->buffer, out->length), utf8_of(lo)) << std::hex << c;
    toupper_all_utf8_char_case_mapping(out, text.c_str(), mapping);
    ASSERT_EQ(std::string(out->buffer, out->length), utf8_of(up)) << std::hex << c;
  }
  // Characters beyond the BMP keep their bytes, also those whose bytes are
  // Latin-1 letters with a case (U+1F635 ends in B5, micro sign).
  for (uint32_t c : {0x1F600u, 0x1F635u, 0x10400u, 0x20000u, 0x10FFFFu}) {
    const std::string text = "x" + utf8_of(c) + "y";
    toupper_all_utf8_char_case_mapping(out, text.c_str(), mapping);
    EXPECT_EQ(std::string(out->buffer, out->length), "X" + utf8_of(c) + "Y") << std::hex << c;
    tolower_all_utf8_char_case_mapping(out, text.c_str(), mapping);
    EXPECT_EQ(std::string(out->buffer, out->length), text) << std::hex << c;
  }
  free_d_string(out);
  rm_case_mapping(mapping, 0);
}

TEST(PunctuationMappings, BuiltFromPairs) {
  ScratchFile source;
  source.write("2019=>0027\n\n201c=>0022\nZZ=>0027\n");
  RecordingHooks hooks;
  uni_punc_mapping *mapping = build_uni_punc_mapping(source.path());
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(get_uni_punc_mapping_value(mapping, 0x2019), 0x27);
  EXPECT_EQ(get_uni_punc_mapping_value(mapping, 0x201C), 0x22);
  EXPECT_EQ(get_uni_punc_mapping_value(mapping, 0x2018), 0);
  EXPECT_EQ(get_uni_punc_mapping_value(mapping, 5000000), 0);
  EXPECT_EQ(mapping->count, 3);
  EXPECT_TRUE(hooks.saw("Incorrect format in \"ZZ\"."));
  EXPECT_EQ(get_uni_punc_mapping_value(mapping, 0), 0x27);  // the bad key counts as 0

  std::string body = bytes_written([&](FILE *fp) { write_uni_punc_mapping(fp, mapping); });
  EXPECT_EQ(body.substr(0, 12), le32(5136678) + le32(3) + le32(CASE_MAPPING_SLOTS));
  FILE *fp = stream_of(body);
  uni_punc_mapping *back = read_uni_punc_mapping(fp);
  fclose(fp);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->count, 3);
  EXPECT_EQ(get_uni_punc_mapping_value(back, 0x2019), 0x27);

  const uint64_t size = mem_uni_punc_mapping(mapping);
  std::vector<uint64_t> image(size / 8 + 1);
  EXPECT_EQ(serialize_uni_punc_mapping(image.data(), mapping), size);
  uni_punc_mapping *copy = offset_pointers_uni_punc_mapping(image.data(), 0, 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->owner, -1);
  EXPECT_EQ(get_uni_punc_mapping_value(copy, 0x201C), 0x22);
  kx_free(copy->table);
  kx_free(copy);
  rm_uni_punc_mapping(back, 0);
  rm_uni_punc_mapping(mapping, 0);
}

TEST(PunctuationMappings, InstalledFile) {
  uni_punc_mapping *mapping = load_uni_punc_mapping(punc_mapping_path().c_str());
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(get_uni_punc_mapping_value(mapping, 0x2019), 0x0027);
  EXPECT_EQ(get_uni_punc_mapping_value(mapping, 0x201D), 0x0022);
  EXPECT_EQ(get_uni_punc_mapping_value(mapping, 0x0041), 0);
  rm_uni_punc_mapping(mapping, 0);
  std::string bytes = ScratchFile::read_file(punc_mapping_path());
  EXPECT_EQ(bytes.substr(0, 12), le32(106) + le32(5136678) + le32(5136678));
  EXPECT_EQ(bytes.size(), 8 + 8 + 4 + 4 * CASE_MAPPING_SLOTS);
}

TEST(PunctuationMappings, ReadersRefuseBadFiles) {
  RecordingHooks hooks;
  EXPECT_EQ(load_uni_punc_mapping("/nonexistent/p.bin"), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/p.bin."));
  ScratchFile file;
  file.write(le32(106) + le32(442112));
  hooks.clear();
  EXPECT_EQ(load_uni_punc_mapping(file.path()), nullptr);
  EXPECT_TRUE(hooks.saw(std::string("Incorrect file type in ") + file.path() + "."));
  file.write(le32(106) + le32(5136678) + le32(5136678) + le32(1) + le32(10) + le32(0));
  hooks.clear();
  EXPECT_EQ(load_uni_punc_mapping(file.path()), nullptr);
  EXPECT_TRUE(hooks.saw("Bad punctuation mapping in file."));
  file.write(le32(106) + le32(5136678) + le32(7));
  hooks.clear();
  EXPECT_EQ(load_uni_punc_mapping(file.path()), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect file type."));
}

}  // namespace
