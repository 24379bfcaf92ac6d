// The document kinds behind the document interface: the tqx line format
// (items, skips), tqx contexts (one per line, case codes from level 4), and
// the ingest document's contexts and slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "kix/doc_o.h"
#include "kix/ig_doc.h"
#include "kix/kix_alph.h"
#include "kix/kix_context.h"
#include "kix/kix_engine.h"
#include "kix/tqx_doc.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

namespace {

struct skip_row {
  int32_t pos, len;
  std::string name;
  bool operator==(const skip_row &o) const { return pos == o.pos && len == o.len && name == o.name; }
};

void PrintTo(const skip_row &r, std::ostream *os) { *os << "{" << r.pos << "," << r.len << "," << r.name << "}"; }

struct line_case {
  std::string line;
  std::vector<std::string> tokens;
  std::vector<skip_row> skips;
};

void PrintTo(const line_case &c, std::ostream *os) { *os << '"' << c.line << '"'; }

class TqxLines : public testing::TestWithParam<line_case> {};

TEST_P(TqxLines, SplitIntoTokensAndSkips) {
  const line_case &c = GetParam();
  tqx_doc *doc = init_tqx_doc(nullptr);
  ASSERT_NE(doc, nullptr);
  memcpy_d_string(doc->line, c.line.data(), c.line.size());
  EXPECT_EQ(parse_line_tqx_doc(doc), 1);
  std::vector<std::string> tokens;
  for (uint32_t i = 0; i < doc->nb_tokens; ++i) tokens.push_back(get_at_d_strings(nullptr, doc->tokens, i));
  std::vector<skip_row> skips;
  for (uint32_t k = 0; k < doc->nb_skips; ++k)
    skips.push_back({get_at_dl_tab(doc->skip_pos, k), get_at_dl_tab(doc->skip_len, k),
                     get_at_d_strings(nullptr, doc->skip_names, k)});
  EXPECT_EQ(tokens, c.tokens);
  EXPECT_EQ(skips, c.skips);
  rm_tqx_doc(doc, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TqxLines,
    testing::Values(
        line_case{"/SKIP2/PERSON_/John/Smith/said/", {"John", "Smith", "said"}, {{0, 2, "PERSON_"}}},
        line_case{"/SKIP3/Foo/a/b/c/", {"SKIP3", "Foo", "a", "b", "c"}, {}},
        line_case{"/SKIP/ORG_/x/", {"SKIP", "ORG_", "x"}, {}},
        line_case{"a//b", {"a", "b"}, {}},
        line_case{"a///b", {"a", "", "b"}, {}},
        line_case{"", {}, {}},
        line_case{"/", {}, {}},
        // Positions count the tokens since the previous skip was opened.
        line_case{"x/SKIP1/A_/y/z/SKIP2/B_/w", {"x", "y", "z", "w"}, {{1, 1, "A_"}, {2, 2, "B_"}}},
        // A skip item followed by another: the first is a token.
        line_case{"SKIP1/SKIP1/A_/q", {"SKIP1", "q"}, {{1, 1, "A_"}}},
        // A skip item at the end of the line is a token; a huge span is held.
        line_case{"t/SKIP99999999999999/Z_/SKIP4", {"t", "SKIP4"}, {{1, 2147483647, "Z_"}}},
        line_case{std::string("a\0b/c", 5), {"a", "c"}, {}}));

class DocKinds : public testing::Test {
 protected:
  void SetUp() override {
    alph_ = init_kix_alph();
    engine_ = init_kix_engine();
    context_ = init_kix_context();
    tk_ = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[-A-Za-z0-9]"));
    add_count_tokenizer_o(tk_);
  }
  void TearDown() override {
    rm_kix_context(context_, 0);
    rm_kix_engine(engine_, nullptr, 0);
    rm_kix_alph(alph_, 0);
    rm_tokenizer_o(tk_, tk_->owner);
  }
  std::string text_of(uint32_t id) const { return get_string_kix_alph(alph_, id); }
  std::vector<std::vector<std::string>> walk(doc_o *view, int32_t level) {
    std::vector<std::vector<std::string>> out;
    context_->level = level;
    for (kix_context *c = view->getFirstContext(view, context_, engine_); c != nullptr;
         c = view->getNextContext(view, context_, engine_)) {
      std::vector<std::string> texts;
      for (uint32_t i = 0; i < c->nb_tokens; ++i)
        texts.push_back(text_of(static_cast<uint32_t>(get_at_dl_tab(c->ids, i))));
      out.push_back(texts);
      if (out.size() > 100) break;
    }
    return out;
  }

  kix_alph *alph_ = nullptr;
  kix_engine *engine_ = nullptr;
  kix_context *context_ = nullptr;
  tokenizer_o *tk_ = nullptr;
};

using contexts = std::vector<std::vector<std::string>>;

TEST_F(DocKinds, TqxTypeGivesOneContextPerLine) {
  tqx_doc *doc = init_tqx_doc(nullptr);
  doc->doc->alph = alph_;
  doc->tqx_mode = 1;
  strcpy_d_string(doc->doc->text, "/SKIP2/PERSON_/John/Smith/said/\n/a/b/\n");
  doc_o *view = tqx_doc_to_doc_o(doc);
  EXPECT_EQ(view->type, 3665733);
  EXPECT_EQ(view->getWildcardText, nullptr);
  EXPECT_EQ(view->getIntSorter, nullptr);
  EXPECT_EQ(view->getXCoord, nullptr);
  EXPECT_EQ(view->getIntField, nullptr);
  for (int32_t level : {0, 2}) EXPECT_EQ(walk(view, level), (contexts{{"john", "smith", "said"}, {"a", "b"}}));
  // The skip of the first line, its name looked up without case folding.
  context_->level = 3;
  kix_context *c = view->getFirstContext(view, context_, engine_);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->nb_skips, 1u);
  EXPECT_EQ(get_at_dl_tab(c->level1_pos, 0), 0);
  EXPECT_EQ(get_at_dl_tab(c->level1_skip, 0), 2);
  EXPECT_EQ(text_of(static_cast<uint32_t>(get_at_dl_tab(c->symbol, 0))), "PERSON_");
  // A last line without LF, and an empty line, are contexts too.
  strcpy_d_string(doc->doc->text, "x\n\ny");
  EXPECT_EQ(walk(view, 0), (contexts{{"x"}, {}, {"y"}}));
  view->rmO(view);
}

TEST_F(DocKinds, TqxCaseCodesFromLevelFour) {
  tqx_doc *doc = init_tqx_doc(nullptr);
  doc->doc->alph = alph_;
  doc->tqx_mode = 1;
  strcpy_d_string(doc->doc->text, "/Paris/iPhone/plain/");
  doc_o *view = tqx_doc_to_doc_o(doc);
  context_->level = 4;
  kix_context *c = view->getFirstContext(view, context_, engine_);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->nb_tokens, 3u);
  EXPECT_EQ(get_at_dl_tab(c->case_codes, 0), 1);
  EXPECT_EQ(get_at_dl_tab(c->case_codes, 1), 2);
  EXPECT_EQ(get_at_dl_tab(c->case_codes, 2), 0);
  ASSERT_EQ(c->nb_surface, 1);
  EXPECT_STREQ(get_at_d_strings(nullptr, c->surface, 0), "iPhone");
  EXPECT_EQ(view->getNextContext(view, context_, engine_), nullptr);
  view->rmO(view);
}

TEST_F(DocKinds, IngestDocumentContextsAtLevelZero) {
  ig_doc *doc = init_ig_doc(tk_);
  doc->alph = alph_;
  strcpy_d_string(doc->text, "Alpha xybt-f-x97 xybt beta");
  doc_o *view = ig_doc_to_doc_o(doc);
  EXPECT_EQ(view->type, 36657324);
  context_->level = 0;
  kix_context *c = view->getFirstContext(view, context_, engine_);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->nb_tokens, 4u);
  const std::vector<int> flags(c->flags->buffer, c->flags->buffer + 4);
  EXPECT_EQ(flags, (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(text_of(static_cast<uint32_t>(get_at_dl_tab(c->ids, 0))), "alpha");
  EXPECT_EQ(view->getNextContext(view, context_, engine_), nullptr);
  // An empty text: one empty context at level 0.
  clear_d_string(doc->text);
  EXPECT_EQ(walk(view, 0), (contexts{{}}));
  view->rmO(view);
}

TEST_F(DocKinds, IngestDocumentSentencesAboveLevelZero) {
  ig_doc *doc = init_ig_doc(tk_);
  doc->alph = alph_;
  doc->sentence_tokenizer = build_sentence_tkzo(tk_);
  doc->sentence = get_token_sentence_tkzo(doc->sentence_tokenizer);
  doc_o *view = ig_doc_to_doc_o(doc);
  EXPECT_TRUE(walk(view, 2).empty());  // empty text: no context
  strcpy_d_string(doc->text, "one two");
  EXPECT_EQ(walk(view, 2), (contexts{{"one", "two"}}));
  view->rmO(view);
}

TEST_F(DocKinds, IngestDocumentSlots) {
  ig_doc *doc = init_ig_doc(tk_);
  set_url_ig_doc(doc, "u");
  strcpy_d_string(doc->info, "i");
  strcpy_d_string(doc->concordance, "c ");
  strcpy_d_string(doc->wildcard_text, "w ");
  doc->type = 2;
  doc->date = 3;
  doc->to_date = 4;
  doc->int_sorter = 5;
  set_at_dl_tab(doc->int_values, 1, 6);
  doc_o *view = ig_doc_to_doc_o(doc);
  EXPECT_STREQ(view->getUrl(view), "u");
  EXPECT_STREQ(view->getInfo(view), "i");
  EXPECT_STREQ(view->getConcordance(view), "c ");
  EXPECT_STREQ(view->getWildcardText(view), "w ");
  EXPECT_EQ(view->getType(view), 2u);
  EXPECT_EQ(view->getDate(view), 3u);
  EXPECT_EQ(view->getToDate(view), 4u);
  EXPECT_EQ(view->getIntSorter(view), 5u);
  EXPECT_EQ(view->getIntField(view, 1), 6u);
  EXPECT_EQ(view->getIntField(view, 1000), 0u);
  EXPECT_EQ(view->getXCoord(view), 0.0f);  // no configuration
  view->rmO(view);
  doc_o *empty = init_doc_o_ig_doc();
  EXPECT_EQ(empty->type, 0);
  EXPECT_EQ(empty->object, nullptr);
  EXPECT_NE(empty->getIntField, nullptr);
  empty->rmO(empty);
}

}  // namespace

namespace {

// The ingest document reads a long sentence whole; the pre-tokenised kind
// outside its tqx types keeps the sentence cursor's 1000-byte cut.
TEST_F(DocKinds, LongSentencesAreCutOnlyOutsideTheIngestDocument) {
  std::string text;
  while (text.size() < 1500) text += "word ";
  ig_doc *doc = init_ig_doc(tk_);
  doc->alph = alph_;
  doc->sentence_tokenizer = build_sentence_tkzo(tk_);
  doc->sentence = get_token_sentence_tkzo(doc->sentence_tokenizer);
  strcpy_d_string(doc->text, text.c_str());
  doc_o *view = ig_doc_to_doc_o(doc);
  EXPECT_EQ(walk(view, 2).size(), 1u);
  view->rmO(view);

  tqx_doc *tqx = init_tqx_doc(tk_);
  tqx->doc->alph = alph_;
  tqx->doc->sentence_tokenizer = build_sentence_tkzo(tk_);
  tqx->doc->sentence = get_token_sentence_tkzo(tqx->doc->sentence_tokenizer);
  strcpy_d_string(tqx->doc->text, text.c_str());
  doc_o *tview = tqx_doc_to_doc_o(tqx);
  EXPECT_EQ(walk(tview, 2).size(), 2u);
  EXPECT_EQ(walk(tview, 0).size(), 1u);
  tview->rmO(tview);
}

}  // namespace
