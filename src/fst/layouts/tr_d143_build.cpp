// Compression of a TR_L143 into TR_D143.
#include <vector>

#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "fst/layouts/dir_table.h"
#include "fst/layouts/tr_d143.h"
#include "fst/layouts/tr_d143_fill.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/props.h"

namespace {

TR_D143 *compress(const TR_L143 *tr, dl_tab *state_map, bool wide,
                  const std::vector<uint32_t> *renumber) {
  std::vector<dir_source_state> states(tr->nb_states);
  bool used[256] = {};
  for (uint32_t s = 0; s < tr->nb_states; ++s) {
    states[s].final = tr->state[s].type != 0;
    for (const cell_tr_l143 *c = tr->state[s].first; c != nullptr; c = c->next) {
      uint8_t letter = static_cast<uint8_t>(cel_g1_l143(c));
      states[s].letters.push_back(letter);
      used[letter] = true;
    }
  }
  uint8_t empty_mark = 0, final_mark = 0;
  if (!dir_pick_marks(used, &empty_mark, &final_mark)) {
    pup_exeption(KX_LEVEL_ERROR, "The input automaton should have at least one ASCII character not used.");
    return nullptr;
  }
  uint32_t largest = 0;
  std::vector<uint32_t> bases = dir_place(states, final_mark, true, false, &largest);
  tr_d143_fill fill;
  if (!fill.start(largest + 256, empty_mark, final_mark, wide)) return nullptr;
  for (uint32_t s = 0; s < tr->nb_states; ++s) {
    if (states[s].final) fill.final(bases[s], static_cast<uint32_t>(tr->state[s].type));
    for (const cell_tr_l143 *c = tr->state[s].first; c != nullptr; c = c->next)
      fill.transition(bases[s], static_cast<uint8_t>(cel_g1_l143(c)), bases[cel_d_l143(c)], c->output);
  }
  TR_D143 *result = fill.finish(init_props(2), tr->nb_states, tr->nb_trans);
  if (result != nullptr) dir_fill_state_map(state_map, bases, renumber);
  return result;
}

}  // namespace

TR_D143 *tr_l143_to_tr_d143(TR_L143 *source, dl_tab *state_map, int32_t wide) {
  if (PUP_FAILED(source != NULL)) return nullptr;
  return dir_compress_useful(source, tr_l143_to_fsobject,
                             [state_map, wide](const TR_L143 *tr, const std::vector<uint32_t> *renumber) {
                               return compress(tr, state_map, wide != 0, renumber);
                             });
}
