// clone_part_treg_nfa_set: a copy of a registered fragment for counted
// repetition. Every state reachable from the fragment's start gets a new
// number, keeps its type, and every transition is copied onto the images;
// the fragment is not yet connected to anything, so the walk stays inside.
#include <unordered_map>
#include <vector>

#include "fst/layouts/at_l13.h"
#include "grammar/treg/treg.h"

int32_t clone_part_treg_nfa_set(uint32_t *start, uint32_t *end, uint32_t node, treg_nfa_set *set) {
  uint32_t s0 = 0, e0 = 0;
  if (get_info_treg_nfa_set(set, node, &s0, &e0) == 0) return 0;
  std::unordered_map<uint32_t, uint32_t> image;
  std::vector<uint32_t> work;
  auto image_of = [&](uint32_t s) {
    auto it = image.find(s);
    if (it != image.end()) return it->second;
    const uint32_t n = get_new_state_treg_nfa_set(set);
    image.emplace(s, n);
    work.push_back(s);
    return n;
  };
  const uint32_t copy_start = image_of(s0);
  const uint32_t copy_end = image_of(e0);
  while (!work.empty()) {
    const uint32_t s = work.back();
    work.pop_back();
    AT_L13 *aut = set->aut;
    if (s >= aut->nb_states) continue;
    const uint32_t to = image.at(s);
    // Cells are read into a list first: adding transitions may grow the
    // cell table under an open walk.
    std::vector<uint32_t> cells;
    for (uint32_t c = aut->state[s].first; c != 0; c = cell_at_l13_of(aut, c)->next)
      cells.push_back(cell_at_l13_of(aut, c)->value);
    const int32_t type = aut->state[s].type;
    for (uint32_t value : cells)
      if (add_trans_treg_nfa_set(set, to, cel_g_13(value), image_of(cel_d_13(value))) == 0)
        return 0;
    if (type != 0 && set_state_type_treg_nfa_set(set, to, type) == 0) return 0;
  }
  *start = copy_start;
  *end = copy_end;
  return 1;
}
