#include "categories/mcatrules/token_pool.h"

#include <atomic>
#include <new>

#include "foundation/hooks.h"
#include "tokenize/tokenizer_o.h"

namespace {

// More threads than this on one matcher still match; the extra ones take
// and free a record per call.
constexpr int kSlots = 32;

}  // namespace

struct mcat_token_pool {
  std::atomic<token *> slots[kSlots];
};

mcat_token_pool *init_mcat_token_pool() {
  void *at = kx_alloc0(sizeof(mcat_token_pool));
  if (!at) return nullptr;
  auto *p = new (at) mcat_token_pool;
  for (auto &slot : p->slots) slot.store(nullptr, std::memory_order_relaxed);
  return p;
}

token *take_mcat_token(mcat_token_pool *p, tokenizer_o *tk) {
  if (p)
    for (auto &slot : p->slots)
      if (slot.load(std::memory_order_relaxed))
        if (token *t = slot.exchange(nullptr, std::memory_order_acquire)) return t;
  return tk->getToken(tk);
}

void give_mcat_token(mcat_token_pool *p, tokenizer_o *tk, token *t) {
  if (!t) return;
  if (p)
    for (auto &slot : p->slots) {
      token *empty = nullptr;
      if (slot.compare_exchange_strong(empty, t, std::memory_order_release,
                                       std::memory_order_relaxed))
        return;
    }
  tk->rmToken(tk, t, 0);
}

void rm_mcat_token_pool(mcat_token_pool *p, tokenizer_o *tk) {
  if (!p) return;
  for (auto &slot : p->slots)
    if (token *t = slot.exchange(nullptr, std::memory_order_acquire))
      if (tk) tk->rmToken(tk, t, 0);
  p->~mcat_token_pool();
  kx_free(p);
}
