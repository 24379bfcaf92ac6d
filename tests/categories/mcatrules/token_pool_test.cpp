// The token records a term matcher keeps between calls: records given back
// are handed out again, those beyond the pool's room are freed at once, and
// the pool frees what it holds (AddressSanitizer checks the last two).
#include "categories/mcatrules/token_pool.h"

#include <set>
#include <vector>

#include "mcat_fixtures.h"
#include "tokenize/tokenizer_o.h"

namespace {

TEST(TokenPool, GivenBackRecordsAreReusedAndTheRestFreed) {
  tokenizer_o *tk = word_tokenizer();
  mcat_token_pool *pool = init_mcat_token_pool();
  ASSERT_NE(pool, nullptr);
  // More records out at once than the pool has room for.
  std::vector<token *> first;
  for (int k = 0; k < 40; ++k) first.push_back(take_mcat_token(pool, tk));
  for (token *t : first) ASSERT_NE(t, nullptr);
  for (token *t : first) give_mcat_token(pool, tk, t);
  // Kept ones come back before any new one is made.
  const std::set<token *> given(first.begin(), first.begin() + 32);
  std::vector<token *> second;
  for (int k = 0; k < 32; ++k) second.push_back(take_mcat_token(pool, tk));
  EXPECT_EQ(std::set<token *>(second.begin(), second.end()), given);
  for (token *t : second) give_mcat_token(pool, tk, t);
  rm_mcat_token_pool(pool, tk);
  tk->rm(tk, 0);
}

TEST(TokenPool, WithoutAPoolEachRecordIsMadeAndFreed) {
  tokenizer_o *tk = word_tokenizer();
  token *t = take_mcat_token(nullptr, tk);
  ASSERT_NE(t, nullptr);
  give_mcat_token(nullptr, tk, t);
  rm_mcat_token_pool(nullptr, tk);
  tk->rm(tk, 0);
}

}  // namespace
