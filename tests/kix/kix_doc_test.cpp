// The document being indexed: token positions of the append operations,
// field-name errors, boolean tokens, the info field, and what its document
// view reads (url, concordance, contexts cut at sentence changes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "kix/coll_context.h"
#include "kix/doc_o.h"
#include "kix/kix_alph.h"
#include "kix/kix_context.h"
#include "kix/kix_doc.h"
#include "kix/kix_engine.h"
#include "support/recording_hook.h"

namespace {

struct token_row {
  int32_t position, visible, sentence;
  std::string text;
};

class KixDoc : public testing::Test {
 protected:
  void SetUp() override {
    cc_ = init_coll_context();
    for (const char *name : {"title", "body"}) {
      set_at_d_strings(cc_->std_types, static_cast<uint32_t>(cc_->nb_std_types), name);
      ++cc_->nb_std_types;
    }
    doc_ = init_kix_doc(cc_);
    ASSERT_NE(doc_, nullptr);
    alph_ = init_kix_alph();
    engine_ = init_kix_engine();
    context_ = init_kix_context();
  }
  void TearDown() override {
    if (view_ != nullptr)
      rmO_kix_doc(view_);
    else
      rm_kix_doc(doc_, 0);
    rm_kix_context(context_, 0);
    rm_kix_engine(engine_, nullptr, 0);
    rm_kix_alph(alph_, 0);
    rm_coll_context(cc_, 0);
  }
  std::vector<token_row> rows(int32_t field) const {
    std::vector<token_row> out;
    const kix_field *f = doc_->fields[field];
    for (int32_t i = 0; i < f->nb_tokens; ++i) {
      const kix_token &t = f->tokens[i];
      out.push_back({t.position, t.visible, t.sentence, f->texts->buffer + t.text_offset});
    }
    return out;
  }
  doc_o *view() {
    if (view_ == nullptr) {
      doc_->alph = alph_;
      view_ = to_doc_o_kix_doc(doc_);
    }
    return view_;
  }
  // Every context of the current field: the texts of its ids.
  std::vector<std::vector<std::string>> contexts(int32_t level) {
    std::vector<std::vector<std::string>> out;
    context_->level = level;
    for (kix_context *c = getFirstContext_kix_doc(view(), context_, engine_); c != nullptr;
         c = getNextContext_kix_doc(view(), context_, engine_)) {
      std::vector<std::string> texts;
      for (uint32_t i = 0; i < c->nb_tokens; ++i)
        texts.push_back(get_string_kix_alph(alph_, static_cast<uint32_t>(get_at_dl_tab(c->ids, i))));
      out.push_back(texts);
    }
    return out;
  }

  coll_context *cc_ = nullptr;
  kix_doc *doc_ = nullptr;
  kix_alph *alph_ = nullptr;
  kix_engine *engine_ = nullptr;
  kix_context *context_ = nullptr;
  doc_o *view_ = nullptr;
};

bool operator==(const token_row &a, const token_row &b) {
  return a.position == b.position && a.visible == b.visible && a.sentence == b.sentence && a.text == b.text;
}

void PrintTo(const token_row &r, std::ostream *os) {
  *os << "{" << r.position << "," << r.visible << "," << r.sentence << ",\"" << r.text << "\"}";
}

TEST_F(KixDoc, AppendOperationsPlaceTokensAsTheTableSays) {
  using op = void (*)(kix_doc *, const char *, const char *);
  const struct {
    op append;
    const char *text;
    token_row expected;
  } steps[] = {
      {append_alternate_token_kix_doc, "a", {0, 1, 0, "a"}},               // empty field: 0, 0
      {append_regular_token_kix_doc, "b", {1, 1, 0, "b"}},                 // last + 1
      {append_alternate_token_kix_doc, "B", {1, 1, 0, "B"}},               // same position
      {append_regular_token_to_new_context_kix_doc, "c", {0, 1, 1, "c"}},  // restart, sentence + 1
      {append_regular_token_kix_doc, "d", {1, 1, 1, "d"}},
      {append_regular_token_to_new_context_kix_doc, "e", {0, 1, 2, "e"}},
  };
  std::vector<token_row> expected;
  for (const auto &s : steps) {
    s.append(doc_, "body", s.text);
    expected.push_back(s.expected);
    EXPECT_EQ(rows(1), expected) << s.text;
  }
  // The first append of a new context into an empty field starts at 0.
  append_regular_token_to_new_context_kix_doc(doc_, "title", "t");
  EXPECT_EQ(rows(0), (std::vector<token_row>{{0, 1, 0, "t"}}));
}

TEST_F(KixDoc, UnknownFieldNameIsReportedAndAddsNothing) {
  RecordingHooks hooks;
  append_regular_token_kix_doc(doc_, "nope", "x");
  append_alternate_token_kix_doc(doc_, "nope", "x");
  append_regular_token_to_new_context_kix_doc(doc_, "nope", "x");
  add_token_kix_doc(doc_, "nope", "x", 3, 0, 1, 0);
  add_token_kix_doc(doc_, "nope", "x", 3, 0, 1, 1);
  ASSERT_EQ(hooks.count(), 5u);
  for (const auto &r : hooks.reports()) {
    EXPECT_EQ(r.level, 0);
    EXPECT_EQ(r.text, "invalid field name\n");
  }
  EXPECT_TRUE(rows(0).empty());
  EXPECT_TRUE(rows(1).empty());
  EXPECT_EQ(doc_->nb_boolean_terms, 0);
}

TEST_F(KixDoc, BooleanTokensKeepTheStandardFormAndRecordTheBooleanTerm) {
  RecordingHooks hooks;
  append_boolean_token_kix_doc(doc_, "body", "a");
  append_boolean_token_kix_doc(doc_, "topic", "b");  // not configured: no token, no error
  add_token_kix_doc(doc_, "title", "c", 4, 2, 1, 1);
  add_token_kix_doc(doc_, "title", "Plain", 5, 2, 1, 0);
  EXPECT_EQ(hooks.count(), 0u);
  EXPECT_EQ(rows(1), (std::vector<token_row>{{0, 0, 0, "stbt-body-x97"}}));
  EXPECT_EQ(rows(0), (std::vector<token_row>{{4, 1, 2, "stbt-title-x99"}, {5, 1, 2, "Plain"}}));
  ASSERT_EQ(doc_->nb_boolean_terms, 3);
  std::vector<std::string> terms;
  for (int32_t i = 0; i < doc_->nb_boolean_terms; ++i)
    terms.push_back(get_at_d_strings(nullptr, doc_->boolean_terms, static_cast<uint32_t>(i)));
  EXPECT_EQ(terms, (std::vector<std::string>{"xybt-body-x97", "xybt-topic-x98", "xybt-title-x99"}));
}

TEST_F(KixDoc, InfoFieldCarriesUrlAndBooleanTerms) {
  EXPECT_EQ(get_info_field_kix_doc(doc_), 0);  // every field empty
  append_boolean_token_kix_doc(doc_, "topic", "x");
  append_regular_token_kix_doc(doc_, "body", "w0");
  append_regular_token_kix_doc(doc_, "body", "w1");
  set_url_kix_doc(doc_, "u1");
  EXPECT_EQ(get_info_field_kix_doc(doc_), 1);
  add_boolean_terms_to_info_field_kix_doc(doc_);
  EXPECT_EQ(rows(1).back(), (token_row{2, 0, 0, "xybt-topic-x120"}));
  doc_->current_field = 0;
  EXPECT_EQ(getUrl_kix_doc(view()), nullptr);
  doc_->current_field = 1;
  EXPECT_STREQ(getUrl_kix_doc(view()), "u1");
  EXPECT_EQ(getType_kix_doc(view()), 1u);
}

TEST_F(KixDoc, ClearKeepsSorterAndCoordinates) {
  append_regular_token_kix_doc(doc_, "body", "w");
  set_url_kix_doc(doc_, "u");
  set_info_kix_doc(doc_, "i");
  set_date_kix_doc(doc_, 7);
  set_to_date_kix_doc(doc_, 9);
  set_int_sorter_kix_doc(doc_, 11);
  set_x_coord_kix_doc(doc_, 1.5f);
  set_y_coord_kix_doc(doc_, 2.5f);
  set_z_coord_kix_doc(doc_, 3.5f);
  append_boolean_token_kix_doc(doc_, "body", "b");
  doc_->current_field = 1;
  clear_kix_doc(doc_);
  EXPECT_TRUE(rows(1).empty());
  EXPECT_EQ(doc_->fields[1]->texts_len, 0);
  EXPECT_EQ(doc_->nb_boolean_terms, 0);
  EXPECT_EQ(doc_->current_field, 0);
  EXPECT_STREQ(getInfo_kix_doc(view()), "");
  EXPECT_EQ(getDate_kix_doc(view()), 0u);
  EXPECT_EQ(getToDate_kix_doc(view()), 100000000u);
  EXPECT_EQ(getIntSorter_kix_doc(view()), 11u);
  EXPECT_EQ(getXCoord_kix_doc(view()), 1.5f);
  EXPECT_EQ(getYCoord_kix_doc(view()), 2.5f);
  EXPECT_EQ(getZCoord_kix_doc(view()), 3.5f);
}

TEST_F(KixDoc, TwoTokensAtOnePositionBothInTheConcordance) {
  append_regular_token_kix_doc(doc_, "body", "runs");
  append_alternate_token_kix_doc(doc_, "body", "run");
  append_regular_token_kix_doc(doc_, "body", "fast");
  append_boolean_token_kix_doc(doc_, "body", "hidden");
  sort_tokens_kix_field(doc_->fields[1]);
  doc_->current_field = 1;
  EXPECT_STREQ(getConcordance_kix_doc(view()), "runs run fast ");
}

TEST_F(KixDoc, SortPutsVisibleFirstAndKeepsTheOrderAdded) {
  kix_field *f = doc_->fields[1];
  add_token_kix_field(f, 2, 1, 0, "p2");
  add_token_kix_field(f, 0, 0, 0, "hidden0");
  add_token_kix_field(f, 0, 1, 0, "first0");
  add_token_kix_field(f, 0, 1, 1, "second0");
  add_token_kix_field(f, 1, 1, 0, "p1");
  sort_tokens_kix_field(f);
  std::vector<std::string> order;
  for (const auto &r : rows(1)) order.push_back(r.text);
  EXPECT_EQ(order, (std::vector<std::string>{"first0", "second0", "hidden0", "p1", "p2"}));
}

TEST_F(KixDoc, ContextsAreCutAtSentenceChangesAboveLevelZero) {
  append_regular_token_kix_doc(doc_, "body", "One");
  append_regular_token_kix_doc(doc_, "body", "two");
  append_regular_token_to_new_context_kix_doc(doc_, "body", "three");
  append_regular_token_to_new_context_kix_doc(doc_, "body", "xybt-f-x1");
  doc_->current_field = 1;
  using ctx = std::vector<std::vector<std::string>>;
  EXPECT_EQ(contexts(0), (ctx{{"one", "two", "three", "xybt-f-x1"}}));
  EXPECT_EQ(contexts(2), (ctx{{"one", "two"}, {"three"}, {"xybt-f-x1"}}));
  // The token texts stay as given: case folding works on a copy.
  EXPECT_EQ(rows(1)[0].text, "One");
  // Flags and positions of the last context read.
  context_->level = 2;
  kix_context *c = getFirstContext_kix_doc(view(), context_, engine_);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(get_at_dl_tab(c->positions, 1), 1);
  EXPECT_EQ(c->flags->buffer[0], 0);
  getNextContext_kix_doc(view(), context_, engine_);
  c = getNextContext_kix_doc(view(), context_, engine_);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->flags->buffer[0], 1);
  EXPECT_EQ(c->context_tag, 0);
  // An empty field gives no context.
  doc_->current_field = 0;
  EXPECT_TRUE(contexts(2).empty());
}

TEST_F(KixDoc, SetFieldCopiesTheTokenList) {
  kix_field *f = init_kix_field();
  add_token_kix_field(f, 3, 1, 0, "x");
  strcpy_d_string(f->concordance, "x ");
  set_field_kix_doc(doc_, 0, f);
  set_field_kix_doc(doc_, 5, f);  // out of range: nothing
  rm_kix_field(f);
  EXPECT_EQ(rows(0), (std::vector<token_row>{{3, 1, 0, "x"}}));
  EXPECT_STREQ(doc_->fields[0]->concordance->buffer, "x ");
}

TEST_F(KixDoc, ViewSlotsAndReferenceRelease) {
  doc_o *empty = init_doc_o_kix_doc();
  EXPECT_EQ(empty->type, 0);
  EXPECT_EQ(empty->object, nullptr);
  EXPECT_NE(empty->getFirstContext, nullptr);
  EXPECT_EQ(empty->getWildcardText, nullptr);
  EXPECT_EQ(empty->getIntField, nullptr);
  rmO_kix_doc(empty);
  EXPECT_EQ(view()->type, 894307342);
  // An extra holder: the first release only drops it.
  doc_->ref_count = 1;
  rm_kix_doc(doc_, 0);
  EXPECT_EQ(doc_->ref_count, 0);
}

}  // namespace
