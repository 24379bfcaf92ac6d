// The Chinese tokenizer over a Unicode tokenizer: byte spans of its tokens,
// both stream forms with their file cookies, and the streams it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "cutf8_fixtures.h"
#include "encodings/chmap.h"
#include "encodings/kx_encoding.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "segment/chinese_tkzo.h"
#include "support/recording_hook.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

using span = std::tuple<int32_t, int32_t, std::string>;  // start, end, word

const cutf8_test::lists kLists{"中国,ns\n人民,n\n", "", ""};

std::string bytes_of(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A Chinese tokenizer over a small Chinese UTF-8 dictionary and an empty
// character map (UTF-8 input needs no table).
class ChineseTkzo : public ::testing::Test {
 protected:
  cutf8_test::work_dir dir;
  chinese_tkzo *tk = nullptr;
  void SetUp() override {
    chinese_utf8_dictionary *dic = cutf8_test::build(dir, kLists);
    ASSERT_NE(dic, nullptr);
    tk = init_chinese_tkzo();
    set_u_tokenizer_o_chinese_tkzo(tk, chinese_utf8_dictionary_to_u_tokenizer_o(dic));
    set_chmap_chinese_tkzo(tk, init_chmap());
    set_input_encoding_chinese_tkzo(tk, 85);
  }
  void TearDown() override {
    rm_chinese_tkzo(tk, 0);
    set_kx_write_time_stamp(0);
  }
  static std::vector<span> spans(chinese_tkzo *c, const std::string &text) {
    std::vector<span> out;
    token *t = get_token_chinese_tkzo(c);
    for (token *r = first_token_chinese_tkzo(c, t, text.c_str()); r != nullptr;
         r = next_token_chinese_tkzo(c, t, text.c_str()))
      out.emplace_back(r->start, r->end, std::string(r->word->buffer, r->word->length));
    rm_token_chinese_tkzo(c, t, 0);
    return out;
  }
  // The stream bytes the callback writes, read back through a file.
  int streams = 0;
  template <typename F>
  std::string written(F write) {
    std::string path = dir.path + "/stream" + std::to_string(streams++) + ".bin";
    FILE *out = std::fopen(path.c_str(), "wb");
    write(out);
    p_fclose(out);
    return path;
  }
};

TEST_F(ChineseTkzo, TokensSpanTheirBytes) {
  struct row {
    const char *text;
    std::vector<span> spans;
  } rows[] = {
      {"中国", {{0, 5, "中国"}}},
      {"中国abc人民", {{0, 5, "中国"}, {6, 8, "abc"}, {9, 14, "人民"}}},
      // A two-byte letter in an unknown run: the run's end is the byte
      // before the next word.
      {"é人民", {{0, 1, "é"}, {2, 7, "人民"}}},
      {"人民 ab", {{0, 5, "人民"}, {7, 8, "ab"}}},
      {"", {}},
  };
  for (const row &r : rows) EXPECT_EQ(spans(tk, r.text), r.spans) << r.text;
}

// Input in another encoding goes through the build's character map; the
// byte offsets are those of that encoding.
TEST_F(ChineseTkzo, TwoByteEncodingThroughTheCharacterMap) {
  const std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/chmap.bin";
  chmap *map = load_chmap(path.c_str());
  if (map == nullptr) GTEST_SKIP() << "no chmap.bin";
  set_chmap_chinese_tkzo(tk, map);
  set_input_encoding_chinese_tkzo(tk, str_to_id_kx_encoding("gb"));
  // 中国abc人民 in GB 2312.
  const std::string gb = "\xd6\xd0\xb9\xfa" "abc" "\xc8\xcb\xc3\xf1";
  EXPECT_EQ(spans(tk, gb), (std::vector<span>{{0, 3, "\xd6\xd0\xb9\xfa"}, {4, 6, "abc"}, {7, 10, "\xc8\xcb\xc3\xf1"}}));
}

TEST_F(ChineseTkzo, WalkLeftUnfinishedGivesItsTokenBack) {
  token *t = get_token_chinese_tkzo(tk);
  ASSERT_NE(first_token_chinese_tkzo(tk, t, "中国人民"), nullptr);
  ASSERT_NE(first_token_chinese_tkzo(tk, t, "人民中国"), nullptr);
  EXPECT_EQ(std::string(t->word->buffer, t->word->length), "人民");
  EXPECT_STREQ(info_chinese_token(t), "n");
  rm_token_chinese_tkzo(tk, t, 0);  // the sanitizer build sees a leak here otherwise
}

TEST_F(ChineseTkzo, WrittenTwiceReadsBackAsOneObjectOfCountTwo) {
  std::string path = written([&](FILE *out) {
    ASSERT_EQ(write_chinese_tkzo(tk, out), 1);
    ASSERT_EQ(write_chinese_tkzo(tk, out), 1);
  });
  FILE *in = std::fopen(path.c_str(), "rb");
  chinese_tkzo *first = read_chinese_tkzo(in);
  chinese_tkzo *second = read_chinese_tkzo(in);
  p_fclose(in);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->ref_count, 2);
  EXPECT_EQ(first->input_encoding, 85);
  EXPECT_EQ(spans(first, "中国人民"), spans(tk, "中国人民"));
  rm_chinese_tkzo(first, 0);
  rm_chinese_tkzo(first, 0);
}

TEST_F(ChineseTkzo, DateBeforeTheCurrentFormWritesTheOldForm) {
  set_kx_write_time_stamp(20080128);
  std::string path = written([&](FILE *out) { ASSERT_EQ(write_chinese_tkzo(tk, out), 1); });
  set_kx_write_time_stamp(20080129);
  std::string current = written([&](FILE *out) { ASSERT_EQ(write_chinese_tkzo(tk, out), 1); });
  EXPECT_EQ(read_int32_t_from_buffer(reinterpret_cast<const unsigned char *>(bytes_of(path).data())), 85);
  EXPECT_EQ(read_int32_t_from_buffer(reinterpret_cast<const unsigned char *>(bytes_of(current).data())),
            CHINESE_TKZO_KIND);
  FILE *in = std::fopen(path.c_str(), "rb");
  chinese_tkzo *old = read_chinese_tkzo(in);
  p_fclose(in);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->ref_count, 0);
  EXPECT_EQ(spans(old, "中国abc人民"), spans(tk, "中国abc人民"));
  rm_chinese_tkzo(old, 0);
}

// Streams that name what the reader cannot take.
struct refused_case {
  const char *name;
  std::vector<int32_t> words;
  const char *message;
};

const refused_case kRefused[] = {
    {"ChineseShortestPathKind", {CHINESE_TKZO_KIND, 1, 1, 0, 85, 89134133}, "utkzo file is not supported\n"},
    {"OtherVersion", {CHINESE_TKZO_KIND, 2, 1, 0}, "Unknown version (2)\n"},
    {"OldFormWithUnknownEncoding", {7777, 0}, "Incorrect file type (7777)\n"},
    {"ReferenceToNothing", {CHINESE_TKZO_KIND, 1, 0, 3}, "Object not recovered from cookie."},
    {"NegativeCookieIndex", {CHINESE_TKZO_KIND, 1, 1, -4, 85, CUTF8_KIND}, "Bad chinese_tkzo in file."},
    {"Empty", {}, "Bad chinese_tkzo in file."},
};

void PrintTo(const refused_case &c, std::ostream *os) { *os << c.name; }

class ChineseTkzoRefuses : public ::testing::TestWithParam<refused_case> {};

TEST_P(ChineseTkzoRefuses, WithItsMessage) {
  FILE *f = std::tmpfile();
  for (int32_t w : GetParam().words) kx_write_int32_t(f, w);
  std::rewind(f);
  RecordingHooks hooks;
  EXPECT_EQ(read_chinese_tkzo(f), nullptr);
  EXPECT_TRUE(hooks.saw(GetParam().message));
  p_fclose(f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChineseTkzoRefuses, ::testing::ValuesIn(kRefused),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChineseTkzo, EveryCutStreamIsRefused) {
  std::string whole = bytes_of(written([&](FILE *out) { write_chinese_tkzo(tk, out); }));
  RecordingHooks hooks;
  // Every cut in the heads, then cuts spread over the dictionary and the map.
  for (size_t cut = 0; cut < whole.size(); cut = cut < 80 ? cut + 1 : cut * 5 / 4) {
    std::string path = dir.path + "/cut.bin";
    std::ofstream(path, std::ios::binary).write(whole.data(), static_cast<std::streamsize>(cut));
    FILE *in = std::fopen(path.c_str(), "rb");
    chinese_tkzo *c = read_chinese_tkzo(in);
    p_fclose(in);
    EXPECT_EQ(c, nullptr) << "cut at " << cut;
    if (c != nullptr) rm_chinese_tkzo(c, 0);
  }
}

TEST_F(ChineseTkzo, TheOldFormCarriesOnlyTheDictionaryTokenizer) {
  chinese_tkzo *other = init_chinese_tkzo();
  u_tokenizer_o *u = init_u_tokenizer_o_chinese_utf8_dictionary();
  u->kind = 923874;  // as the Korean tokenizer's objects carry
  other->u_tokenizer = u;
  u->object = nullptr;
  set_kx_write_time_stamp(20070101);
  RecordingHooks hooks;
  std::string path = written([&](FILE *out) { EXPECT_EQ(write_chinese_tkzo(other, out), 0); });
  EXPECT_TRUE(hooks.saw("utkzo file is not supported\n"));
  EXPECT_EQ(bytes_of(path).size(), 0u);
  rm_chinese_tkzo(other, 0);
}

}  // namespace
