// Pattern data with a Unicode tokenizer: the text is cut into its tokens,
// written each followed by a blank, and the words and matches taken from
// that string point at the bytes of the text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "concepts/tx/tx.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_result.h"
#include "encodings/chmap.h"
#include "encodings/kx_encoding.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "segment/u_tokenizer_loader.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/classifier.h"
#include "tokenize/tokenizer_o.h"
#include "tx_fixture.h"

namespace {

// "China", "people" and "John" in Chinese and Latin letters.
const char *const kChina = "\xe4\xb8\xad\xe5\x9b\xbd";
const char *const kPeople = "\xe4\xba\xba\xe6\xb0\x91";

struct Segmenter {
  std::string root = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";
  u_tokenizer_o *tokenizer = load_u_tokenizer_o((root + "zh.utkzo").c_str());
  chmap *map = load_chmap((root + "chmap.bin").c_str());
  int32_t utf8 = static_cast<int32_t>(str_to_id_kx_encoding("utf-8"));
  bool ready() const { return tokenizer != nullptr && map != nullptr; }
  // Both handed to pattern data, which releases them.
  void give(tx_data *d) {
    d->utf8_tokenizer = tokenizer;
    d->chmap = map;
    tokenizer = nullptr;
    map = nullptr;
  }
  ~Segmenter() {
    if (tokenizer != nullptr) rm_u_tokenizer_o(tokenizer, 0);
    if (map != nullptr) rm_chmap(map, 0);
  }
};

struct SegmentCase {
  const char *name;
  std::string text;
  std::string segmented;
};

class Segmentation : public ::testing::TestWithParam<SegmentCase> {};

// Each token is followed by one blank, and every byte written stands for
// a byte of the text that holds the same value (a blank for the last byte
// of its token).
TEST_P(Segmentation, TokensEachFollowedByABlankPointAtTheText) {
  Segmenter s;
  if (!s.ready()) GTEST_SKIP() << "no Unicode tokenizer or character map in " << s.root;
  const SegmentCase &c = GetParam();
  d_string *out = init_d_string(16);
  dl_tab *map = init_dl_tab(16);
  ASSERT_EQ(segment_utf8_string_map(out, map, c.text.c_str(), s.utf8, s.tokenizer, s.map), 1);
  const std::string written(get_buff_d_string(out), out->length);
  EXPECT_EQ(written, c.segmented);
  for (size_t k = 0; k < written.size(); ++k) {
    const int32_t at = get_at_dl_tab(map, static_cast<uint32_t>(k));
    ASSERT_GE(at, 0) << k;
    ASSERT_LT(static_cast<size_t>(at), c.text.size()) << k;
    if (written[k] != ' ') {
      EXPECT_EQ(written[k], c.text[static_cast<size_t>(at)]) << k;
    } else if (k > 0) {
      EXPECT_EQ(at, get_at_dl_tab(map, static_cast<uint32_t>(k - 1))) << k;
    }
  }
  // The form without a map writes the same string.
  d_string *plain = init_d_string(16);
  ASSERT_EQ(segment_utf8_string(plain, c.text.c_str(), s.utf8, s.tokenizer, s.map), 1);
  EXPECT_EQ(std::string(get_buff_d_string(plain), plain->length), c.segmented);
  free_d_string(plain);
  free_dl_tab(map);
  free_d_string(out);
}

const SegmentCase kSegmentCases[] = {
    {"TwoChineseWords", std::string(kChina) + kPeople, std::string(kChina) + " " + kPeople + " "},
    {"LeadingBlanksAndLatinWords", std::string("  ") + kChina + " ok John",
     std::string(kChina) + " ok John "},
    {"EmptyText", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, Segmentation, ::testing::ValuesIn(kSegmentCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct SegmentedMatch {
  const char *name;
  bool levels;
};

class SegmentedMatching : public ::testing::TestWithParam<SegmentedMatch> {};

// "people" after "China" is a word of its own only through the Unicode
// tokenizer; the match found over the segmented words, by the classifier
// over the word string or by a level over the lattice, spans the word's
// bytes in the text.
TEST_P(SegmentedMatching, MatchSpansTheTextsBytes) {
  Segmenter s;
  if (!s.ready()) GTEST_SKIP() << "no Unicode tokenizer or character map in " << s.root;
  const std::filesystem::path dir = quv_test::scratch_dir("quv_txseg_");
  tx_data *data = tx_test::make_data({{"PEOPLE", 3}});
  s.give(data);
  // The segmented string's words are cut at its blanks.
  data->tokenizer = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  if (GetParam().levels) {
    FSOBJECT *level = tx_test::make_acceptor();
    tx_test::add(level, 0, "##", 1);
    tx_test::add(level, 1, kPeople, 2);
    level->setStateType(level, 2, 1);
    tx_test::set_first_level(data, 1, level, 0);
  } else {
    const std::string path = (dir / "cl.txt").string();
    std::ofstream(path) << kPeople << ",0:p\n";
    data->classifier = build_classifier_with_strings(path.c_str(), '/', ',', 1);
  }
  tx_context *ctx = init_tx_context();
  ctx->encoding = s.utf8;
  ctx->tagging = 0;
  tx_engine *engine = init_tx_engine();
  tx_result *result = init_tx_result();
  const std::string text = std::string("  ") + kChina + kPeople + " ok";
  ASSERT_EQ(match_analyze_tx(result, text.c_str(), data, ctx, engine), 1u);
  EXPECT_EQ(get_word_start_tx_result(0, result), 1);
  EXPECT_EQ(get_char_start_tx_result(0, result), 8);
  EXPECT_EQ(get_char_end_tx_result(0, result), 13);
  d_string *matched = init_d_string(8);
  get_match_string_tx_result(matched, 0, result);
  EXPECT_STREQ(get_buff_d_string(matched), kPeople);
  free_d_string(matched);
  rm_tx_result(result, 0);
  rm_tx_engine(engine, 0);
  rm_tx_context(ctx, 0);
  rm_tx_data(data, 0);
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Stages, SegmentedMatching,
                         ::testing::Values(SegmentedMatch{"WordStringClassifier", false},
                                           SegmentedMatch{"LevelOverTheLattice", true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
