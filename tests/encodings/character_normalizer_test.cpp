#include <gtest/gtest.h>

#include <string>

#include "encodings/character_normalizer.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "test_files.h"

namespace {

class Normalizer : public ::testing::Test {
 protected:
  void SetUp() override {
    n_ = init_character_normalizer();
    out_ = init_d_string(4);
  }
  void TearDown() override {
    free_character_normalizer(n_);
    free_d_string(out_);
  }
  std::string apply(const char *text) {
    const char *r = apply_character_normalizer(n_, text, out_);
    return r == nullptr ? "<null>" : std::string(r);
  }
  // Identity for every byte, then the given changes.
  void identity() {
    for (int b = 1; b < 256; ++b) {
      char s[2] = {static_cast<char>(b), 0};
      add_mapping_character_normalizer(n_, b, s);
    }
  }
  character_normalizer *n_ = nullptr;
  d_string *out_ = nullptr;
};

TEST_F(Normalizer, NewNormalizerDropsEverything) {
  EXPECT_EQ(apply("any text \xE9"), "");
  EXPECT_EQ(get_nb_strings_d_strings(n_->entries), 256u);
}

TEST_F(Normalizer, MappingsReplaceAndExpand) {
  identity();
  EXPECT_EQ(add_mapping_character_normalizer(n_, 0xE9, "e"), 0);
  EXPECT_EQ(add_mapping_character_normalizer(n_, 0xDF, "ss"), 0);
  EXPECT_EQ(add_mapping_character_normalizer(n_, '-', ""), 0);
  EXPECT_EQ(apply("caf\xE9 stra\xDF" "e-x"), "cafe strassex");
  EXPECT_EQ(add_mapping_character_normalizer(n_, 0x141, "q"), 0);  // low 8 bits: 'A'
  EXPECT_EQ(apply("A"), "q");
  EXPECT_EQ(add_mapping_character_normalizer(n_, 0, "x"), -1);
  EXPECT_EQ(add_mapping_character_normalizer(n_, 0x100, "x"), -1);
  EXPECT_EQ(add_mapping_character_normalizer(n_, 'b', nullptr), -1);
  EXPECT_EQ(add_mapping_character_normalizer(nullptr, 'b', "x"), -1);
  EXPECT_EQ(apply(""), "");
  EXPECT_EQ(apply_character_normalizer(nullptr, "a", out_), nullptr);
  EXPECT_EQ(apply_character_normalizer(n_, nullptr, out_), nullptr);
  EXPECT_EQ(apply_character_normalizer(n_, "a", nullptr), nullptr);
  EXPECT_EQ(clear_character_normalizer(n_), 0);
  EXPECT_EQ(apply("abc"), "");
  EXPECT_EQ(clear_character_normalizer(nullptr), -1);
  EXPECT_EQ(free_character_normalizer(nullptr), -1);
}

TEST_F(Normalizer, FileBytes) {
  add_mapping_character_normalizer(n_, 'a', "A");
  add_mapping_character_normalizer(n_, 0xE9, "e");
  const std::string body = bytes_written([&](FILE *fp) { write_d_strings(fp, n_->entries); });
  const std::string file = bytes_written([&](FILE *fp) { write_character_normalizer(n_, fp); });
  EXPECT_EQ(file, std::string("\x82\x1b\x79\x0d\x01\x00\x00\x00", 8) + body);
  // The entries: 256 strings, "A" for 'a' and "e" for 0xE9.
  EXPECT_EQ(body.substr(0, 4), le32(256));
  EXPECT_EQ(write_character_normalizer(nullptr, stdout), -1);
  EXPECT_EQ(write_character_normalizer(n_, nullptr), -1);
}

TEST_F(Normalizer, SaveAndLoad) {
  identity();
  add_mapping_character_normalizer(n_, 0xE9, "e");
  ScratchFile file;
  EXPECT_EQ(save_character_normalizer(n_, file.path()), 0);
  character_normalizer *back = init_character_normalizer();
  EXPECT_EQ(load_character_normalizer(back, file.path()), 0);
  d_string *out = init_d_string(4);
  EXPECT_STREQ(apply_character_normalizer(back, "Caf\xE9!", out), "Cafe!");
  // A path that does not exist leaves the entries as they were.
  EXPECT_EQ(load_character_normalizer(back, "/nonexistent/normalizer"), -1);
  EXPECT_STREQ(apply_character_normalizer(back, "ok", out), "ok");
  EXPECT_EQ(save_character_normalizer(n_, "/nonexistent/dir/file"), -1);
  EXPECT_EQ(save_character_normalizer(nullptr, file.path()), -1);
  free_d_string(out);
  free_character_normalizer(back);
}

TEST_F(Normalizer, DamagedFilesLeaveEveryEntryEmpty) {
  identity();
  add_mapping_character_normalizer(n_, 'z', "zz");
  const std::string good = bytes_written([&](FILE *fp) { write_character_normalizer(n_, fp); });
  const std::string head = good.substr(0, 8);
  const std::string damaged[] = {
      le32(226040706) + le32(2) + good.substr(8),        // version 2
      le32(226040707) + good.substr(4),                  // another type
      good.substr(0, 6),
      good.substr(0, good.size() - 1),                   // bytes cut short
      head + le32(257) + le32(0) + le32(1),              // more entries than bytes
      head + le32(1) + le32(0) + le32(2) + le32(5) + le32(0) + std::string(2, '\0'),
      head + le32(1) + le32(3) + le32(2) + le32(1) + le32(0) + std::string(2, '\0'),
      head + le32(1) + le32(0) + le32(3) + le32(1) + le32(0) + std::string("\0ab", 3),
      head + le32(0) + le32(0) + le32(0x7FFFFFFF),
      head + le32(0xFFFFFFFF) + le32(0) + le32(1),
  };
  for (const auto &bytes : damaged) {
    character_normalizer *back = init_character_normalizer();
    add_mapping_character_normalizer(back, 'q', "q");
    FILE *fp = stream_of(bytes);
    EXPECT_EQ(read_character_normalizer(back, fp), -1);
    fclose(fp);
    d_string *out = init_d_string(4);
    EXPECT_STREQ(apply_character_normalizer(back, "qz", out), "");
    free_d_string(out);
    free_character_normalizer(back);
  }
  FILE *fp = stream_of(good);
  EXPECT_EQ(read_character_normalizer(nullptr, fp), -1);
  EXPECT_EQ(read_character_normalizer(n_, fp), 0);
  fclose(fp);
  EXPECT_EQ(apply("az"), "azz");
}

// The process-wide normaliser: replacing it releases the former one (the
// sanitizer build would report the leak otherwise).
TEST(GlobalNormalizer, SetGetReplace) {
  EXPECT_EQ(get_global_character_normalizer(), nullptr);
  character_normalizer *first = init_character_normalizer();
  character_normalizer *second = init_character_normalizer();
  EXPECT_EQ(set_global_character_normalizer(first), 0);
  EXPECT_EQ(get_global_character_normalizer(), first);
  EXPECT_EQ(set_global_character_normalizer(first), 0);  // the same one stays
  EXPECT_EQ(get_global_character_normalizer(), first);
  EXPECT_EQ(set_global_character_normalizer(second), 0);
  EXPECT_EQ(get_global_character_normalizer(), second);
  set_global_character_normalizer(nullptr);
  EXPECT_EQ(get_global_character_normalizer(), nullptr);
}

}  // namespace
