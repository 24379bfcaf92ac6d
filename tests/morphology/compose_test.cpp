// Composed tokenizers: where the second tokenizer's tokens land in the whole
// text, token copies, owner tags, and memory images.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/images.h"
#include "morphology/compose.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

using Piece = std::tuple<std::string, int32_t, int32_t>;

tokenizer_o *regset(const char *set) {
  return charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize(set));
}

// Non-blank runs cut into runs of letters.
tokenizer_o *words_then_letters() { return compose_tokenizer_o(regset("[!-~]"), regset("[a-z]")); }

std::vector<Piece> walk(tokenizer_o *tk, const char *text) {
  std::vector<Piece> out;
  token *t = tk->getToken(tk);
  for (token *r = tk->first_token(tk, t, text); r != nullptr; r = tk->next_token(tk, t, text))
    out.emplace_back(get_buff_d_string(t->word), t->start, t->end);
  tk->rmToken(tk, t, 0);
  return out;
}

struct PlaceCase {
  const char *name;
  const char *text;
  std::vector<Piece> pieces;
};

class ComposedPlaces : public testing::TestWithParam<PlaceCase> {};

TEST_P(ComposedPlaces, SecondLevelTokensInTheWholeText) {
  tokenizer_o *tk = words_then_letters();
  EXPECT_EQ(walk(tk, GetParam().text), GetParam().pieces);
  rm_tokenizer_o(tk, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ComposedPlaces,
    testing::Values(PlaceCase{"MovedByTheFirstLevelStart", "          12abc", {{"abc", 12, 14}}},
                    PlaceCase{"SeveralInOneToken", "ab1cd", {{"ab", 0, 1}, {"cd", 3, 4}}},
                    PlaceCase{"TokenWithoutSecondLevelSkipped", "ab1 22 c3d",
                              {{"ab", 0, 1}, {"c", 7, 7}, {"d", 9, 9}}},
                    PlaceCase{"NothingAtTheFirstLevel", "   ", {}},
                    PlaceCase{"EmptyText", "", {}},
                    PlaceCase{"NothingAtTheSecondLevel", "12 34", {}}),
    [](const testing::TestParamInfo<PlaceCase> &info) { return std::string(info.param.name); });

// Everything a token copy takes, as a composed token reports it.
struct Seen {
  std::string word;
  int32_t start, end, word_start, word_end, type, case_class, sent_id;
  bool operator==(const Seen &) const = default;
};

Seen seen(const token *t, int32_t shift) {
  return {get_buff_d_string(t->word), t->start + shift, t->end + shift, t->word_start,
          t->word_end, t->type, t->case_class, t->sent_id};
}

// The composed walk reports what the two tokenizers give run in turn, the
// second's positions moved by the first-level start and all else as the
// second tokenizer set it.
TEST(ComposedTokens, ReportWhatTheTwoTokenizersGiveInTurn) {
  const char *texts[] = {"ab1cd ef", "  x  yy1zz2 \n\tqq", "1 22 333 a", "abc"};
  tokenizer_o *first = regset("[!-~]"), *second = regset("[a-z]");
  tokenizer_o *tk = compose_tokenizer_o(first, second);
  for (const char *text : texts) {
    std::vector<Seen> composed, in_turn;
    token *t = tk->getToken(tk);
    for (token *r = tk->first_token(tk, t, text); r != nullptr; r = tk->next_token(tk, t, text))
      composed.push_back(seen(t, 0));
    tk->rmToken(tk, t, 0);
    token *a = first->getToken(first), *b = second->getToken(second);
    for (token *r = first->first_token(first, a, text); r; r = first->next_token(first, a, text)) {
      const char *w = get_buff_d_string(a->word);
      for (token *q = second->first_token(second, b, w); q; q = second->next_token(second, b, w))
        in_turn.push_back(seen(b, a->start));
    }
    first->rmToken(first, a, 0);
    second->rmToken(second, b, 0);
    EXPECT_EQ(composed, in_turn) << text;
  }
  rm_tokenizer_o(tk, 0);
}

TEST(ComposedTokens, ACopyWalksOnFromItsInnerTokens) {
  tokenizer_o *tk = words_then_letters();
  const char *text = "ab1cd ef";
  token *t = tk->getToken(tk), *copy = tk->getToken(tk);
  ASSERT_NE(tk->first_token(tk, t, text), nullptr);
  tk->cpToken(tk, copy, t);
  EXPECT_EQ(copy->start, 0);
  auto *p = static_cast<compose_tkz_token_pair *>(copy->kind_data);
  EXPECT_EQ(p->first->start, 0);
  EXPECT_EQ(p->second->end, 1);
  // Both walk on alike: the copy holds its own inner positions.
  ASSERT_NE(tk->next_token(tk, t, text), nullptr);
  ASSERT_NE(tk->next_token(tk, copy, text), nullptr);
  EXPECT_EQ(copy->start, 3);
  EXPECT_EQ(t->start, 3);
  ASSERT_NE(tk->next_token(tk, copy, text), nullptr);
  EXPECT_EQ(std::string(get_buff_d_string(copy->word)), "ef");
  EXPECT_EQ(copy->start, 6);
  tk->rmToken(tk, t, 0);
  tk->rmToken(tk, copy, 0);
  rm_tokenizer_o(tk, 0);
}

TEST(ComposedTokens, OwnerTagsGuardTheRelease) {
  tokenizer_o *first = regset("[!-~]"), *second = regset("[a-z]");
  tokenizer_o *tk = compose_tokenizer_o(first, second);
  EXPECT_EQ(first->ref_count, 1);
  EXPECT_EQ(second->ref_count, 1);
  auto *c = static_cast<compose_tkz *>(tk->impl);
  EXPECT_EQ(c->ref_count, 1);
  EXPECT_EQ(tk->kind, TKZ_KIND_COMPOSE);
  tk->rm(tk, 7);
  rm_compose_tkz(c, 7);
  token *t = tk->getToken(tk);
  tk->rmToken(tk, t, 7);  // not the token's tag: the token stays
  EXPECT_EQ(c->ref_count, 1);
  EXPECT_EQ(first->ref_count, 1);
  EXPECT_NE(tk->first_token(tk, t, "x1y"), nullptr);
  tk->rmToken(tk, t, 0);
  EXPECT_EQ(walk(tk, "x1y"), (std::vector<Piece>{{"x", 0, 0}, {"y", 2, 2}}));
  rm_tokenizer_o(tk, 0);
}

TEST(ComposedTokenizerImages, RelocatedImageWalksAlike) {
  tokenizer_o *tk = words_then_letters();
  // No file form: the write and read slots stay empty.
  EXPECT_EQ(tk->write, nullptr);
  EXPECT_EQ(tk->read, nullptr);
  const uint64_t size = mem_tokenizer_o(tk);
  std::vector<uint64_t> buffer(size / 8 + 1);
  const uint64_t written = serialize_tokenizer_o(buffer.data(), tk);
  EXPECT_GT(written, 0u);
  EXPECT_LE(written, size);
  std::vector<uint64_t> moved(buffer);
  uint64_t delta;
  int sign;
  am_delta_sign(moved.data(), am_bits(buffer.data()), &delta, &sign);
  tokenizer_o *back = nullptr;
  {
    am_relocation_window window(moved.data(), moved.size() * 8);
    back = offset_pointers_compose_tkz(moved.data(), delta, sign);
  }
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->owner, -1);
  const char *text = "          12abc ab1cd";
  EXPECT_EQ(walk(back, text), walk(tk, text));
  // An image cut short does not relocate.
  {
    am_relocation_window window(moved.data(), 200);
    EXPECT_EQ(offset_pointers_compose_tkz(moved.data(), delta, sign), nullptr);
  }
  rm_client_shmem_compose_tkz(back);
  rm_tokenizer_o(tk, 0);
}

}  // namespace
