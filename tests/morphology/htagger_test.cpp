// The tagger wrapper: its files by write date, the cookie reference of a
// second write, bad streams, and runs with and without a caller's encoding.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "encodings/case_semantic_ext.h"
#include "encodings/chmap.h"
#include "encodings/kx_encoding.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "morphology/htagger.h"
#include "morphology/htagger_run.h"
#include "small_tagger.h"
#include "support/recording_hook.h"

namespace {

std::vector<unsigned char> bytes_of(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_le32(std::vector<unsigned char> *out, int32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
}

class HtaggerTest : public SmallTaggerTest {
 protected:
  void TearDown() override {
    if (hengine != nullptr) rm_htagger_engine(hengine, 0);
    if (hresult != nullptr) rm_htagger_result(hresult, 0);
    if (wrapper != nullptr) {
      tagger = nullptr;  // released with the wrapper
      rm_htagger(wrapper, 0);
    }
    SmallTaggerTest::TearDown();
  }
  void wrap() {
    start(SmallTaggerTexts{});
    wrapper = hntagger_to_htagger(tagger);
    ASSERT_NE(wrapper, nullptr);
    tagger->ref_count = 1;  // the wrapper's hold only
    hresult = init_htagger_result(wrapper);
    hengine = init_htagger_engine();
  }
  // "word:TAG@start-end" per word.
  std::string run(htagger *h, const std::string &text, htagger_context *context = nullptr) {
    if (hresult != nullptr) rm_htagger_result(hresult, 0);
    hresult = init_htagger_result(h);
    uint32_t n = tag_string_with_context_htagger(hresult, text.c_str(), nullptr, h, context,
                                                 hengine, nullptr, nullptr);
    std::string out;
    for (uint32_t i = 0; i < n; ++i) {
      if (i > 0) out += " ";
      out += std::string(get_word_htagger_result(hresult, i)) + ":" +
             get_tagname_htagger_result(hresult, i) + "@" +
             std::to_string(get_start_htagger_result(hresult, i)) + "-" +
             std::to_string(get_end_htagger_result(hresult, i));
    }
    return out;
  }
  RecordingHooks hooks;
  htagger *wrapper = nullptr;
  htagger_result *hresult = nullptr;
  htagger_engine *hengine = nullptr;
};

struct DateCase {
  const char *name;
  int32_t date;
  int32_t version;  // 0: refused
};

class HtaggerVersions : public HtaggerTest, public testing::WithParamInterface<DateCase> {};

TEST_P(HtaggerVersions, WriteDateChoosesTheVersion) {
  const DateCase &c = GetParam();
  wrap();
  const std::string path = (dir / "t.htagger").string();
  set_kx_write_time_stamp(c.date);
  const int32_t saved = save_htagger(path.c_str(), wrapper);
  set_kx_write_time_stamp(0);
  if (c.version == 0) {
    EXPECT_EQ(saved, 0);
    EXPECT_FALSE(fs::exists(path));
    return;
  }
  ASSERT_EQ(saved, 1);
  std::vector<unsigned char> b = bytes_of(path);
  ASSERT_GE(b.size(), 16u);
  EXPECT_EQ(kx_get_le32(&b[8]), static_cast<uint32_t>(HTAGGER_TYPE));
  EXPECT_EQ(kx_get_le32(&b[12]), static_cast<uint32_t>(c.version));
  htagger *back = load_htagger(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(run(back, "the dog barks"), run(wrapper, "the dog barks"));
  EXPECT_EQ(get_internal_encoding_htagger(back), get_internal_encoding_hntagger(tagger));
  rm_htagger(back, 0);
}

INSTANTIATE_TEST_SUITE_P(Dates, HtaggerVersions,
                         testing::Values(DateCase{"refusedAt20030603", 20030603, 0},
                                         DateCase{"day20030604", 20030604, 4},
                                         DateCase{"day20090728", 20090728, 4},
                                         DateCase{"day20090729", 20090729, 5},
                                         DateCase{"dateZero", 0, 5}),
                         [](const testing::TestParamInfo<DateCase> &i) { return i.param.name; });

TEST_F(HtaggerTest, SecondWriteToOneFileIsAReference) {
  wrap();
  const std::string path = (dir / "two.htagger").string();
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(write_htagger(f, wrapper), 1);
  const long first = ftell(f);
  ASSERT_EQ(write_htagger(f, wrapper), 1);
  p_fclose(f);
  std::vector<unsigned char> b = bytes_of(path);
  ASSERT_EQ(b.size(), static_cast<size_t>(first) + 16);
  const std::vector<unsigned char> head{0xA0, 0x90, 0x06, 0x00, 0x05, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<unsigned char>(b.begin() + first, b.begin() + first + 12), head);
  // The first write announced the same index.
  EXPECT_EQ(kx_get_le32(&b[8]), 1u);
  EXPECT_EQ(kx_get_le32(&b[12]), kx_get_le32(&b[first + 12]));

  f = fopen(path.c_str(), "rb");
  htagger *one = read_htagger(f);
  htagger *two = read_htagger(f);
  p_fclose(f);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(two, one);
  rm_htagger(two, 0);
  EXPECT_EQ(run(one, "the dog"), run(wrapper, "the dog"));
  rm_htagger(one, 0);
}

struct BadCase {
  const char *name;
  std::vector<unsigned char> bytes;
};

std::vector<unsigned char> stream_of(std::initializer_list<int32_t> values) {
  std::vector<unsigned char> out;
  for (int32_t v : values) put_le32(&out, v);
  return out;
}

class HtaggerBadStreams : public HtaggerTest, public testing::WithParamInterface<BadCase> {};

TEST_P(HtaggerBadStreams, GiveNone) {
  const std::vector<unsigned char> &b = GetParam().bytes;
  const std::string path = write("bad.bin", std::string(b.begin(), b.end()));
  FILE *f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read_htagger(f), nullptr);
  p_fclose(f);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, HtaggerBadStreams,
    testing::Values(BadCase{"empty", {}}, BadCase{"otherType", stream_of({430241, 5})},
                    BadCase{"versionZero", stream_of({HTAGGER_TYPE, 0})},
                    BadCase{"versionSix", stream_of({HTAGGER_TYPE, 6})},
                    BadCase{"classicVersion3", stream_of({HTAGGER_TYPE, 3, 1})},
                    BadCase{"classicMarker", stream_of({HTAGGER_TYPE, 4, HTAGGER_CLASSIC_MARK})},
                    BadCase{"cutBeforeMarker", stream_of({HTAGGER_TYPE, 4})},
                    BadCase{"cutTagger", stream_of({HTAGGER_TYPE, 4, HNTAGGER_TYPE, HNTAGGER_TYPE})},
                    BadCase{"cutCookie", stream_of({HTAGGER_TYPE, 5, 1})},
                    BadCase{"negativeIndex", stream_of({HTAGGER_TYPE, 5, 1, -1})},
                    BadCase{"referenceToNothing", stream_of({HTAGGER_TYPE, 5, 0, 3})}),
    [](const testing::TestParamInfo<BadCase> &i) { return i.param.name; });

TEST_F(HtaggerTest, LoadChecksTheHeader) {
  EXPECT_EQ(load_htagger((dir / "missing").c_str()), nullptr);
  start(SmallTaggerTexts{});
  const std::string path = (dir / "t.hntagger").string();
  ASSERT_EQ(save_hntagger(path.c_str(), tagger), 1);
  EXPECT_EQ(load_htagger(path.c_str()), nullptr);
}

TEST_F(HtaggerTest, RunForwardsToTheRuleTagger) {
  wrap();
  EXPECT_EQ(run(wrapper, "the dog barks"), "the:DT@0-2 dog:NN@4-6 barks:VBZ@8-12");
  EXPECT_EQ(nb_words_htagger_result(hresult), 3u);
  d_string *root = init_d_string(10);
  EXPECT_EQ(get_root_htagger_result(root, hresult, 2), 1);
  EXPECT_STREQ(root->buffer, get_root_hntagger_result(hresult->wrapped, 2));
  // Beyond the last word.
  strcpy_d_string(root, "left");
  EXPECT_EQ(get_root_htagger_result(root, hresult, 3), 0);
  EXPECT_EQ(root->length, 0u);
  EXPECT_EQ(get_start_htagger_result(hresult, 3), 0);
  EXPECT_EQ(get_end_htagger_result(hresult, 3), 0);
  EXPECT_EQ(get_word_htagger_result(hresult, 3), nullptr);
  EXPECT_EQ(get_tagname_htagger_result(hresult, 3), nullptr);
  free_d_string(root);
  EXPECT_EQ(get_hntagger_htagger(wrapper), tagger);
}

TEST_F(HtaggerTest, ReleaseWithAForeignTagAtCountOneStillFrees) {
  wrap();
  ++tagger->ref_count;  // the test keeps the rule tagger
  htagger *other = hntagger_to_htagger(tagger);
  other->owner = 7;
  rm_htagger(other, 3);  // under AddressSanitizer a leak shows if it stayed
  EXPECT_EQ(tagger->ref_count, 2);  // the first wrapper's hold and the test's
  --tagger->ref_count;
}

TEST_F(HtaggerTest, SyntaxSymbolsComeFromTheWrappedTagger) {
  SmallTaggerTexts t;
  t.syntax = ":DT ##/DET\ninc WORD/UNKNOWN\n";
  start(t);
  wrapper = hntagger_to_htagger(tagger);
  tagger->ref_count = 1;
  dl_tab *ours = init_dl_tab(8);
  dl_tab *inner = init_dl_tab(8);
  for (const char *name : {":DT", "", "inc", "nothing-like-it"}) {
    SCOPED_TRACE(name);
    get_pps_syntax_htagger(ours, name, wrapper);
    get_pps_syntax_hntagger(inner, name[0] == 0 ? "inc" : name, tagger);
    uint32_t i = 0;
    for (; inner->cells[i] != 100000001; ++i) EXPECT_EQ(ours->cells[i], inner->cells[i]);
    EXPECT_EQ(ours->cells[i], 100000001);
  }
  // A record of the classic form without a syntax: the end mark alone.
  htagger classic{};
  get_pps_syntax_htagger(ours, "anything", &classic);
  EXPECT_EQ(ours->cells[0], 100000001);
  free_dl_tab(ours);
  free_dl_tab(inner);
}

struct ContextCase {
  const char *name;
  int32_t internal;  // the tagger's encoding
  int32_t encoding;  // of the caller's text
  std::string text;
  std::string tagged;
};

void PrintTo(const ContextCase &c, std::ostream *os) { *os << c.name; }
void PrintTo(const BadCase &c, std::ostream *os) { *os << c.name; }

class HtaggerContexts : public HtaggerTest, public testing::WithParamInterface<ContextCase> {};

// Words are runs of non-blank bytes, so that a converted word shows in the
// tagger's encoding while its offsets refer to the caller's bytes. The
// dictionary's case semantic carries the built character map, without
// accent tables.
TEST_P(HtaggerContexts, OffsetsReferToTheCallersBytes) {
  const ContextCase &c = GetParam();
  SmallTaggerTexts t;
  t.tokens = "[^ ]+,2\n[ ]+,1\n";
  start(t);
  wrapper = hntagger_to_htagger(tagger);
  tagger->ref_count = 1;
  hengine = init_htagger_engine();
  tagger->internal_encoding = c.internal;
  chmap *map = load_chmap((std::string(QUV_BUILD_ROOT) + "/misc/zxine/chmap.bin").c_str());
  ASSERT_NE(map, nullptr);
  tagger->dic->cs = build_case_semantic_ext(nullptr, map, c.internal, c.internal);
  ++tagger->dic->cs->ref_count;
  htagger_context *context = init_htagger_context();
  set_encoding_htagger_context(context, c.encoding);
  EXPECT_EQ(run(wrapper, c.text, context), c.tagged);
  free_htagger_context(context);
}

// "\x93" and "\x94" are cp_1252's curly quotes, three bytes each in UTF-8;
// "\xE9" is e acute in ISO-8859-1 and cp_1252, two bytes in UTF-8. An end
// offset is the first byte of the word's last character.
INSTANTIATE_TEST_SUITE_P(
    Encodings, HtaggerContexts,
    testing::Values(
        ContextCase{"sameAsTagger", KX_ENC_ISO8859_1, KX_ENC_ISO8859_1, "the caf\xE9",
                    "the:DT@0-2 caf\xE9:inc@4-7"},
        ContextCase{"none", KX_ENC_ISO8859_1, 0, "the caf\xE9", "the:DT@0-2 caf\xE9:inc@4-7"},
        ContextCase{"cp1252IntoUtf8", KX_ENC_UTF8, KX_ENC_CP1252, "caf\xE9 \x93" "dog\x94 the",
                    "caf\xC3\xA9:inc@0-3 \xE2\x80\x9C" "dog\xE2\x80\x9D:inc@5-9 the:DT@11-13"},
        ContextCase{"utf8IntoLatin1", KX_ENC_ISO8859_1, KX_ENC_UTF8, "caf\xC3\xA9 dog",
                    "caf\xE9:inc@0-3 dog:NN@6-8"},
        ContextCase{"notConvertible", KX_ENC_ISO8859_1, 9999, "caf\xC3\xA9 dog",
                    "caf\xC3\xA9:inc@0-4 dog:NN@6-8"}),
    [](const testing::TestParamInfo<ContextCase> &i) { return i.param.name; });

}  // namespace
