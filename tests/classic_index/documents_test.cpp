// Index tokens, the document and collection records, the general-format
// document and its adapter with word-pair pseudo-tokens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classic_index/documents.h"
#include "classic_index/gf_document_adapter.h"
#include "foundation/d_string.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

// The test holds its tokenizer: a count of 0 is an unclaimed maker's holding,
// which the first holder to release would end.
tokenizer_o *word_tokenizer() {
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  add_count_tokenizer_o(tk);
  return tk;
}

TEST(IndexToken, CopiesTheTokensWordAndSpan) {
  index_token *it = init_index_token();
  token *t = init_token();
  set_text_token(t, "york", 4);
  t->start = 4;
  t->end = 7;
  t->word_start = 4;
  t->word_end = 7;
  EXPECT_EQ(cp_token_to_index_token(it, t), 4);
  EXPECT_EQ(std::string(it->text->buffer), "york");
  EXPECT_EQ(it->text_length, 4);
  EXPECT_EQ(it->start, 4);
  t->length_is_variable = 1;
  set_text_token(t, "ny", 2);
  EXPECT_EQ(cp_token_to_index_token(it, t), 0);
  EXPECT_EQ(std::string(it->text->buffer), "ny") << "the text is replaced entirely";
  EXPECT_EQ(it->text_length, 2);
  it->field_no = 3;
  ::testing::internal::CaptureStdout();
  print_index_token(stdout, it);
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[ny,3,4]\n");
  rm_token(t, 0);
  rm_index_token(it);
}

TEST(GeneralFormatDocument, InformationFieldsDateAndTitle) {
  tokenizer_o *tk = word_tokenizer();
  gf_document *d = init_gf_document(tk);
  EXPECT_EQ(d->date, 100000000);
  const char *names[] = {"PDATE", "TITLE", "AUTHOR"};
  std::string date = "20040105", title = "A title", author = "Smith";
  char *values[] = {date.data(), title.data(), author.data()};
  putInfo_gf_document(d, 3, names, values);
  EXPECT_EQ(d->date, 20040105);
  EXPECT_EQ(std::string(d->title->buffer), "A title");
  EXPECT_EQ(std::string(d->info->buffer), "\nTITLE:A title\nAUTHOR:Smith");
  std::string dashed = "2004-01-05";
  char *v2[] = {dashed.data()};
  putInfo_gf_document(d, 1, names, v2);
  EXPECT_EQ(d->date, 2004);
  EXPECT_EQ(std::string(d->info->buffer), "");
  std::string longer(200, 'x');
  const char *n3[] = {"NOTE"};
  char *v3[] = {longer.data()};
  putInfo_gf_document(d, 1, n3, v3);
  EXPECT_EQ(std::string(d->info->buffer), "\nNOTE:" + std::string(170, 'x'));
  add_content_gf_document(d, "first");
  add_content_gf_document(d, "second");
  EXPECT_EQ(std::string(d->body->buffer), "first\nsecond\n");
  EXPECT_EQ(d->body_length, 13);
  initialize_content_gf_document(d);
  EXPECT_EQ(d->body_length, 0);
  EXPECT_EQ(std::string(d->body->buffer), "");
  document_o *r = gf_document_to_document_o(d);
  rmO_gf_document(r);
  rm_tokenizer_o(tk, 0);
}

struct Walked {
  std::vector<std::string> words;
  std::vector<int32_t> markers;
};

Walked walk(document_o *r) {
  Walked w;
  index_token *it = init_index_token();
  for (index_token *t = first_token_document_o(r, it); t != nullptr; t = next_token_document_o(r, it)) {
    w.words.push_back(t->text->buffer);
    w.markers.push_back(t->is_boolean);
    EXPECT_EQ(t->doc_number, 7);
  }
  rm_index_token(it);
  return w;
}

document_o *gf_doc(tokenizer_o *tk, const char *text, int32_t pairs, int32_t kind = 0) {
  gf_document *d = init_gf_document(tk);
  d->doc_number = 7;
  d->pair_flag = pairs;
  setType_gf_document(d, kind);
  if (kind == 0)
    add_content_gf_document(d, text);
  else
    strcpy_d_string(d->title, text);
  return gf_document_to_document_o(d);
}

std::string pair(const char *a, const char *b) {
  return "__c" + std::to_string(bigram_to_num((std::string(a) + " " + b).c_str()));
}

TEST(GeneralFormatAdapter, WordPairsFollowTheTokens) {
  tokenizer_o *tk = word_tokenizer();
  document_o *r = gf_doc(tk, "new york times", 1);
  EXPECT_EQ(r->type_id, 3248979);
  EXPECT_EQ(walk(r).words, (std::vector<std::string>{"new", "york", "times", pair("new", "york"),
                                                     pair("york", "times")}));
  EXPECT_EQ(pair("New", "York"), pair("new", "york")) << "pairs are lower-cased";
  rmO_gf_document(r);
  r = gf_doc(tk, "alone", 1);
  EXPECT_EQ(walk(r).words, (std::vector<std::string>{"alone"}));
  rmO_gf_document(r);
  r = gf_doc(tk, "", 1);
  EXPECT_EQ(walk(r).words, std::vector<std::string>{});
  rmO_gf_document(r);
  r = gf_doc(tk, "new york times", 0);
  EXPECT_EQ(walk(r).words, (std::vector<std::string>{"new", "york", "times"}));
  rmO_gf_document(r);
  rm_tokenizer_o(tk, 0);
}

TEST(GeneralFormatAdapter, MarkersTakePartInNoPair) {
  tokenizer_o *tk = word_tokenizer();
  document_o *r = gf_doc(tk, "xybtfoo red xybt1 car", 1);
  Walked w = walk(r);
  EXPECT_EQ(w.words, (std::vector<std::string>{"xybtfoo", "red", "xybt1", "car", pair("", "red"),
                                               pair("red", "car")}));
  EXPECT_EQ(w.markers, (std::vector<int32_t>{1, 0, 1, 0, 0, 0}));
  rmO_gf_document(r);
  rm_tokenizer_o(tk, 0);
}

TEST(GeneralFormatAdapter, NumbersAndSlots) {
  tokenizer_o *tk = word_tokenizer();
  document_o *body = gf_doc(tk, "x", 0, 0);
  document_o *title = gf_doc(tk, "the title", 0, 1);
  EXPECT_EQ(body->getExternDocId(body), 14);
  EXPECT_EQ(title->getExternDocId(title), 15);
  EXPECT_EQ(std::string(title->getText(title)), "the title");
  EXPECT_EQ(title->getDocType(title), 1);
  EXPECT_EQ(title->getDocFID(title), 7);
  for (int k : {3, 4, 10, 16}) EXPECT_EQ(slot_document_o(body, k), nullptr) << k;
  for (int k : {1, 5, 6, 7, 13, 14, 17, 20, 21}) EXPECT_NE(slot_document_o(body, k), nullptr) << k;
  rmO_gf_document(body);
  rmO_gf_document(title);
  rm_tokenizer_o(tk, 0);
}

}  // namespace
