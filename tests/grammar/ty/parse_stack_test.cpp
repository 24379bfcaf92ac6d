// The parse stack: entries, values read back, popping, token copies
// recycled between parses.
#include <gtest/gtest.h>

#include "foundation/tables.h"
#include "lr_fixtures.h"

namespace {

tlex_token *token_of(const char *text) {
  tlex_token *t = init_tlex_token();
  strcpy_d_string(t->match, text);
  t->type_label = 7;
  return t;
}

}  // namespace

TEST(ParseStack, ValuesReadBackDeepestFirst) {
  ty_stack *s = init_ty_stack();
  tlex_token *tok = token_of("ab");
  int v = 0;
  push_ty_stack(s, 0, nullptr, nullptr);
  push_ty_stack(s, 7, tok, &v);  // a token wins over a value
  push_ty_stack(s, 3, nullptr, nullptr);
  push_ty_stack(s, 9, nullptr, &v);
  push_ty_stack(s, 4, nullptr, nullptr);
  EXPECT_EQ(top_ty_stack(s), 4);
  dp_tab *out = init_dp_tab(4);
  ASSERT_EQ(pop_n_ty_stack(out, 2, s), 1);
  auto *copy = static_cast<tlex_token *>(out->cells[0]);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, tok);
  EXPECT_STREQ(get_match_string_tlex_token(copy), "ab");
  EXPECT_EQ(out->cells[1], &v);
  EXPECT_EQ(s->size, 1);
  EXPECT_EQ(top_ty_stack(s), 0);
  // An entry pushed with neither reads back as null where a token was.
  push_ty_stack(s, 8, nullptr, nullptr);
  push_ty_stack(s, 2, nullptr, nullptr);
  ASSERT_EQ(pop_n_ty_stack(out, 1, s), 1);
  EXPECT_EQ(out->cells[0], nullptr);
  free_dp_tab(out);
  rm_tlex_token(tok, 0);
  rm_ty_stack(s, 0);
}

TEST(ParseStack, PoppingAsManySymbolsAsTheStackHoldsChangesNothing) {
  ty_stack *s = init_ty_stack();
  dp_tab *out = init_dp_tab(2);
  EXPECT_EQ(top_ty_stack(s), TY_ABSENT);
  EXPECT_EQ(pop_n_ty_stack(out, 1, s), 0);
  push_ty_stack(s, 0, nullptr, nullptr);
  push_ty_stack(s, 5, nullptr, out);
  push_ty_stack(s, 1, nullptr, nullptr);
  EXPECT_EQ(pop_n_ty_stack(out, 2, s), 0);
  EXPECT_EQ(s->size, 3);
  EXPECT_EQ(pop_n_ty_stack(out, 0, s), 1);
  EXPECT_EQ(s->size, 3);
  free_dp_tab(out);
  rm_ty_stack(s, 0);
}

TEST(ParseStack, TokenCopiesAreReusedAfterAClear) {
  ty_stack *s = init_ty_stack();
  tlex_token *tok = token_of("x");
  push_ty_stack(s, 0, nullptr, nullptr);
  push_ty_stack(s, 1, tok, nullptr);
  void *first = s->tokens->cells[1];
  clear_ty_stack(s);
  EXPECT_EQ(s->size, 0);
  push_ty_stack(s, 0, nullptr, nullptr);
  push_ty_stack(s, 1, tok, nullptr);
  EXPECT_EQ(s->tokens->cells[1], first);
  rm_tlex_token(tok, 0);
  rm_ty_stack(s, 0);
}
