// Keeping the states reachable from the start state.
#include <vector>

#include "foundation/llist.h"
#include "fst/layouts/tr_l143.h"

int32_t prune_tr_l143(TR_L143 *tr) {
  uint32_t n = tr->nb_states;
  if (n == 0) return 1;
  std::vector<uint32_t> renumber(n, 0xFFFFFFFFu);
  std::vector<uint32_t> stack{0};
  std::vector<bool> seen(n, false);
  seen[0] = true;
  while (!stack.empty()) {
    uint32_t s = stack.back();
    stack.pop_back();
    for (const cell_tr_l143 *c = tr->state[s].first; c; c = c->next) {
      uint32_t d = cel_d_l143(c);
      if (d < n && !seen[d]) {
        seen[d] = true;
        stack.push_back(d);
      }
    }
  }
  uint32_t kept = 0;
  for (uint32_t s = 0; s < n; ++s)
    if (seen[s]) renumber[s] = kept++;
  // Each kept state moves down with its type, its list and its rho lists;
  // cells into dropped states go, and the transitions are counted again.
  uint32_t transitions = 0;
  for (uint32_t s = 0; s < n; ++s) {
    if (!seen[s]) continue;
    uint32_t t = renumber[s];
    cell_tr_l143 *list = tr->state[s].first;
    tr->state[t] = {tr->state[s].type, nullptr};
    cell_tr_l143 **tail = &tr->state[t].first;
    for (cell_tr_l143 *c = list; c; c = c->next) {
      uint32_t d = cel_d_l143(c);
      if (d >= n || !seen[d]) continue;
      set_cel_d_l143(c, renumber[d]);
      *tail = c;
      tail = &c->next;
      ++transitions;
    }
    *tail = nullptr;
    tr->rho[0][t] = tr->rho[0][s];
    tr->rho[1][t] = tr->rho[1][s];
  }
  for (uint32_t s = kept; s < n; ++s) {
    tr->state[s] = {0, nullptr};
    tr->rho[0][s] = tr->rho[1][s] = nullptr;
  }
  tr->nb_states = kept;
  tr->nb_trans = transitions;
  return 1;
}
