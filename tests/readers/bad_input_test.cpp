// Any bytes into the readers: truncated documents, damaged ones, a huge
// attribute. Every reader answers (a message and 0 where it refuses) and
// keeps every position inside the source.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "foundation/hash_string.h"
#include "foundation/tables.h"
#include "readers/html_text.h"
#include "readers_support.h"
#include "support/recording_hook.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

using readers_test::positions_inside;
using readers_test::suite_engine;

namespace {

const char kSeed[] =
    "<?xml version='1.0' encoding='UTF-8'?>\r\n<!DOCTYPE r [<!ELEMENT r ANY>]>\n"
    "<r k=\"v&amp;w\"><a>x &lt; y</a><b z='1'>caf\xC3\xA9<!-- c --><![CDATA[<d>]]>\r\n"
    "<?p q?><c/></b>&#x20AC;</r>\n";

using parse_route = int32_t (*)(doc_xml *, const char *, const options_xml *);
const parse_route kRoutes[] = {parse_with_options_xml, parse_with_options_xml_libxml};

// Every reader over one text: the parse results (ours, then the routes').
struct outcome {
  int32_t nxml;
  int32_t routes[2];
};

class AnyBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_ = init_nxml_doc();
    tree_ = init_doc_xml();
    options_ = init_options_xml();
    set_require_header_options_xml(options_, 0);
    out_ = init_d_string(64);
    spans_ = init_dl_tab(64);
    map_ = init_dl_tab(64);
    tokenizer_ = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
    ignore_ = init_hash_string(8, 0);
    add_elt_hash_string(ignore_, "b", 1);
  }
  void TearDown() override {
    rm_nxml_doc(doc_, 0);
    free_doc_xml(tree_);
    free_options_xml(options_);
    free_d_string(out_);
    free_dl_tab(spans_);
    free_dl_tab(map_);
    rm_tokenizer_o(tokenizer_, tokenizer_->owner);
    free_hash_string(ignore_);
  }

  outcome read_all(const std::string &bytes) {
    RecordingHooks hooks;
    const char *text = bytes.c_str();
    const auto length = static_cast<int32_t>(strlen(text));
    outcome o{};
    o.nxml = parse_doc_nxml(doc_, text, suite_engine());
    EXPECT_EQ(o.nxml == 0, hooks.count() == 1) << bytes;
    EXPECT_TRUE(positions_inside(doc_, length)) << bytes;
    if (o.nxml != 0) {
      for (const char *name : {"a", "b", "c", "r", "all"}) {
        int32_t words = 0, count = 0;
        get_field_data_with_char_pos_and_separator_nxml(out_, doc_, name, "z", "1", &words, spans_,
                                                        &count, map_, tokenizer_, ignore_, 1, "|");
        for (int32_t w = 0; w < 2 * words; ++w)
          EXPECT_TRUE(spans_->cells[w] >= 0 && spans_->cells[w] < length) << bytes;
        for (int32_t i = 0; i < count; ++i)
          EXPECT_TRUE(map_->cells[i] >= 0 && map_->cells[i] < length) << bytes;
        is_field_exists_nxml(doc_, name, "k", "v&w");
      }
    }
    for (int r = 0; r < 2; ++r) {
      o.routes[r] = kRoutes[r](tree_, text, options_);
      get_element_data_with_separator_doc_xml(out_, tree_, "all", "|");
    }
    new_fast_html_to_text_ex(out_, text, 0, nullptr, 0, nullptr, 0, 1, 0);
    fast_html_to_text(out_, text, 1, nullptr, 0);
    EXPECT_LE(out_->length, bytes.size() + 64) << bytes;
    return o;
  }

  nxml_doc *doc_ = nullptr;
  doc_xml *tree_ = nullptr;
  options_xml *options_ = nullptr;
  d_string *out_ = nullptr;
  dl_tab *spans_ = nullptr;
  dl_tab *map_ = nullptr;
  tokenizer_o *tokenizer_ = nullptr;
  hash_string *ignore_ = nullptr;
};

TEST_F(AnyBytes, EveryProperPrefixIsRefusedOnEveryRoute) {
  const std::string seed = kSeed;
  const outcome whole = read_all(seed);
  EXPECT_EQ(whole.nxml, 1);
  EXPECT_EQ(whole.routes[0], 1);
  EXPECT_EQ(whole.routes[1], 1);
  // The top element ends 2 bytes before the end (its '>' and a line feed).
  for (size_t n = 0; n + 1 < seed.size(); ++n) {
    const outcome o = read_all(seed.substr(0, n));
    EXPECT_EQ(o.nxml, 0) << n;
    EXPECT_EQ(o.routes[0], 0) << n;
    EXPECT_EQ(o.routes[1], 0) << n;
  }
}

TEST_F(AnyBytes, DamagedCopiesAreReadSafely) {
  // A fixed generator, so that a failure is met again on the next run.
  std::mt19937 random(45);
  const std::string pieces[] = {"<", ">", "&", ";", "'", "\"", "]]>", "<!--", "\xFF", "\xC3",
                                "&#", "</a>", "<a", "=", " ", "\r", "\x01", "<![CDATA[", "?>"};
  for (int round = 0; round < 3000; ++round) {
    std::string text = kSeed;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = random() % (text.size() + 1);
      switch (random() % 3) {
        case 0:
          text.insert(at, pieces[random() % std::size(pieces)]);
          break;
        case 1:
          text.erase(at, random() % 8);
          break;
        default:
          if (at < text.size()) text[at] = static_cast<char>(random() % 255 + 1);
      }
    }
    read_all(text);
  }
}

TEST_F(AnyBytes, NulEndsTheText) {
  const std::string text("<a>x\0</a>", 9);
  EXPECT_EQ(read_all(text).nxml, 0);
}

// One attribute of 100 MB: both routes read it whole (the engine's offsets
// are 32-bit and checked; libxml2 is given XML_PARSE_HUGE past its own
// limit of 10 MB).
TEST_F(AnyBytes, HundredMegabyteAttribute) {
  RecordingHooks hooks;
  std::string text = "<a x='";
  text.append(100u << 20, 'y');
  text += "'>t</a>";
  ASSERT_EQ(parse_doc_nxml(doc_, text.c_str(), suite_engine()), 1);
  EXPECT_EQ(doc_->attributes[0].value_length, 100 << 20);
  EXPECT_TRUE(positions_inside(doc_, static_cast<int32_t>(text.size())));
  EXPECT_EQ(parse_with_options_xml(tree_, text.c_str(), options_), 1);
  EXPECT_EQ(parse_with_options_xml_libxml(tree_, text.c_str(), options_), 1);
  EXPECT_EQ(tree_->tree->attributes[0].value_length, 100 << 20);
  EXPECT_EQ(hooks.count(), 0u);
  text.resize(text.size() - 7);  // unbalanced quote
  EXPECT_EQ(parse_doc_nxml(doc_, text.c_str(), suite_engine()), 0);
  new_fast_html_to_text_ex(out_, text.c_str(), 0, nullptr, 0, nullptr, 0, 1, 0);
  EXPECT_EQ(out_->length, 0u);
}

}  // namespace
