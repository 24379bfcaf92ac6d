// Final outputs into transitions, one final output per state, free labels.
#include <vector>

#include "foundation/llist.h"
#include "fst/alph_o.h"
#include "fst/labels.h"
#include "fst/layouts/tr_l143.h"
#include "fst/props.h"

uint32_t unused_char(const TR_L143 *tr, uint32_t band) {
  uint32_t size = 1;
  if (band == 0) {
    size = 256;
  } else if (tr->output_type == TR_L143_OUT_CHAR) {
    size = 256;
  } else if (tr->output_type == TR_L143_OUT_ALPH && tr->out_alph && tr->out_alph->nbStrings) {
    size = tr->out_alph->nbStrings(tr->out_alph);
  } else {
    return 1;
  }
  std::vector<bool> used(size, false);
  for (uint32_t s = 0; s < tr->nb_states; ++s)
    for (const cell_tr_l143 *c = tr->state[s].first; c; c = c->next) {
      uint32_t l = band == 0 ? cel_g1_l143(c) : c->output;
      if (l < size) used[l] = true;
    }
  for (uint32_t j = 1; j < size; ++j)
    if (!used[j]) return j;
  return FSO_ABSENT;
}

uint32_t desub_tr_l143(TR_L143 *tr, uint32_t letter) {
  uint32_t filler = 0;
  if (tr->output_type == TR_L143_OUT_CHAR) {
    filler = tr->prop->epsilon[1];
    if (filler == FSO_ABSENT) tr->prop->epsilon[1] = filler = unused_char(tr, 1);
  } else if (tr->output_type == TR_L143_OUT_ALPH && tr->out_alph && tr->out_alph->epsilon) {
    tr->prop->epsilon[1] = filler = tr->out_alph->epsilon(tr->out_alph);
  }
  uint32_t f = tr->nb_states;
  if (add_state_tr_l143(tr) == 0) return 0;
  tr->state[f].type = TR_L143_FINAL;
  if (f == 0) return 0;
  for (uint32_t s = 0; s < f; ++s) {
    if (tr->state[s].type == 0) continue;
    tr->state[s].type = 0;
    if (tr->rho[1][s] == nullptr) add_tr_trl143_ordered(tr, s, letter, filler, f);
    for (const llist *m = tr->rho[1][s]; m; m = m->next)
      add_tr_trl143_ordered(tr, s, letter, static_cast<uint32_t>(m->value), f);
  }
  return f;
}

void mkfunc_tr_l143(TR_L143 *tr, uint32_t band) {
  uint32_t b = band == 0 ? 0 : 1;
  for (uint32_t s = 0; s < tr->nb_states; ++s)
    if (tr->state[s].type != 0 && tr->rho[b][s] != nullptr) tr->rho[b][s]->next = nullptr;
  tr->prop->p[b] = 1;
}
