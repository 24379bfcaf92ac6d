// FIRST sets: what terminals a symbol's strings can begin with, taken from
// each rule's first right-hand symbol (no rule derives the empty string).
#include "foundation/tables.h"
#include "grammar/ty/ty_lri_builder.h"
#include "grammar/ty/ty_lri_builder_internal.h"

namespace {

bool enter(ty_lri_builder *b, int32_t head, int32_t terminal) {
  uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(head)) << 32 |
                 static_cast<uint32_t>(terminal);
  if (!b->scratch->first_pairs.insert(key).second) return false;
  b->lists->firsts[head].push_back(terminal);
  set_at_dl_tab(b->first_counts, head, static_cast<int32_t>(b->lists->firsts[head].size()));
  return true;
}

}  // namespace

void compute_firsts_ty_lri_builder(ty_lri_builder *b) {
  std::vector<std::vector<int32_t>> &firsts = b->lists->firsts;
  firsts.assign(b->nb_symbols, {});
  for (int32_t s = 0; s < b->nb_symbols; ++s) set_at_dl_tab(b->first_counts, s, 0);
  b->scratch->first_pairs.clear();
  for (bool added = true; added;) {
    added = false;
    for (int32_t r = 0; r < b->nb_rules; ++r) {
      const std::vector<int32_t> &sym = b->lists->rule_symbols[r];
      if (get_at_dl_tab(b->rule_lengths, r) < 1) continue;
      int32_t head = sym[0], x = sym[1];
      if (is_symbol_terminal_ty_lri_builder(b, x)) {
        added |= enter(b, head, x);
      } else {
        // FIRST(x) may grow while it is read when x is the head itself.
        for (size_t k = 0; k < firsts[x].size(); ++k) added |= enter(b, head, firsts[x][k]);
      }
    }
  }
}
