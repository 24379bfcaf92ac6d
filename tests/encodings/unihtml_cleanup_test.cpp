#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encodings/html/unihtml.h"

namespace {

using Units = std::vector<uint16_t>;

Units units_of(const std::string &ascii) {
  Units u;
  for (unsigned char c : ascii) u.push_back(c);
  return u;
}

class UniHtml : public ::testing::Test {
 protected:
  void SetUp() override {
    in_ = init_d_ustring(4);
    out_ = init_d_ustring(4);
  }
  void TearDown() override {
    free_d_ustring(in_);
    free_d_ustring(out_);
  }
  void set_input(const Units &u) {
    clear_d_ustring(in_);
    for (uint16_t x : u) d_ustring_add_char(in_, x);
  }
  Units output() const { return Units(out_->units, out_->units + out_->length); }
  Units fast(const Units &u) {
    Units z = u;
    z.push_back(0);
    fast_unihtml_to_txt(out_, z.data());
    return output();
  }
  Units replace(const std::string &s) {
    set_input(units_of(s));
    replace_special_char_unihtml(out_, in_);
    return output();
  }
  Units clear(const std::string &s) {
    set_input(units_of(s));
    clear_tag_unihtml(out_, in_);
    return output();
  }
  d_ustring *in_ = nullptr;
  d_ustring *out_ = nullptr;
};

TEST_F(UniHtml, FastConversion) {
  EXPECT_EQ(fast(units_of("a<b>c&amp;d")), units_of("ac d"));
  EXPECT_EQ(fast(units_of("a<!-- x -->b")), units_of("ab"));
  EXPECT_EQ(fast(units_of("x<script>var a = '&lt;';</script>y")), units_of("xy"));
  EXPECT_EQ(fast({0x61, 0x0A, 0x65E5, 0x3C, 0x62, 0x3E, 0x0A, 0x20AC}),
            (Units{0x61, 0x0A, 0x65E5, 0x0A, 0x20AC}));
  // Units beyond the BMP travel as surrogate pairs and come back as they were.
  EXPECT_EQ(fast({0xD83D, 0xDE00, 0x26, 0x6C, 0x74, 0x3B, 0xD840, 0xDC00}),
            (Units{0xD83D, 0xDE00, 0x20, 0xD840, 0xDC00}));
  EXPECT_EQ(fast({}), Units{});
  EXPECT_EQ(out_->units[out_->length], 0);
}

TEST_F(UniHtml, FastConversionKeepsEveryOtherUnit) {
  Units all;
  for (uint32_t u = 1; u <= 0xFFFF; ++u)
    if (u != '<' && u != '&') all.push_back(static_cast<uint16_t>(u));
  EXPECT_EQ(fast(all), all);
}

TEST_F(UniHtml, ReplacingSpecialCharacters) {
  const std::pair<const char *, const char *> cases[] = {
      {"a&amp;b", "ab"},         {"a&ampb", "ab"},         {"a&nbspb", "ab"},
      {"a&eacute;b", "a&eacute;b"}, {"a&AMP;b", "a&AMP;b"}, {"&lt;&gt;&quot;&copy;", ""},
      {"&", "&"},                {"a&lt;;b", "a;b"},       {"", ""}};
  for (const auto &[in, want] : cases) EXPECT_EQ(replace(in), units_of(want)) << in;
}

TEST_F(UniHtml, ClearingTags) {
  const std::pair<const char *, const char *> cases[] = {
      {"a<b>c", "ac"},
      {"a<script>x</script>b<i>c", "abc"},
      {"a<SCRIPT>x</script>b", "ab"},
      {"a<script>x", "a"},
      {"a<style>p{}</style>b", "ab"},
      {"a<STYLE type=x>p{}</STYLE>b", "ab"},
      {"a<!-- x -->b", "ab"},
      {"a<!-- x", "a"},
      {"a<Script>x</Script>b", "axb"},
      {"a<b", "a"},
      {"a<b><i>c", "ac"},
      {"", ""}};
  for (const auto &[in, want] : cases) EXPECT_EQ(clear(in), units_of(want)) << in;
}

TEST_F(UniHtml, InputEndsAtTheFirstZeroUnit) {
  set_input(units_of("ab<i>c"));
  in_->units[1] = 0;  // the length field says more
  clear_tag_unihtml(out_, in_);
  EXPECT_EQ(output(), units_of("a"));
}

TEST_F(UniHtml, ComparingUnitsWithBytes) {
  const Units lt = units_of("&lt");
  EXPECT_EQ(d_ustring_ncompare(lt.data(), "&lt", 3), 1);
  EXPECT_EQ(d_ustring_ncompare(lt.data(), "&gt", 3), 0);
  EXPECT_EQ(d_ustring_ncompare(lt.data(), "xyz", 0), 1);
  EXPECT_EQ(d_ustring_ncompare(lt.data(), "xyz", -2), 1);
  const uint16_t hbar[] = {0x0126, 0};
  EXPECT_EQ(d_ustring_ncompare(hbar, "&", 1), 0);
  const uint16_t e[] = {0xE9, 0};
  EXPECT_EQ(d_ustring_ncompare(e, "\xE9", 1), 1);
}

}  // namespace
