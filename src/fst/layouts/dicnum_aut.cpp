// The block builder over an open stream: blocks of lines become small
// minimal automata that merge pairwise on a stack of fixed slots.
#include <cstdio>

#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "foundation/slp.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/layouts/dicnum.h"
#include "fst/layouts/dicnum_lines.h"

namespace {

constexpr uint32_t kSlots = 1000;
constexpr uint32_t kBlockRoom = 200000;

// Unions slots a and b (a's types first) into slot `into`, minimised in the
// mode, then swaps the union into slot a and empties b. Slot `into` keeps
// the emptied automaton of a for reuse.
bool merge(AT_L13 **automata, uint32_t a, uint32_t b, uint32_t into, int32_t mode, slp *pairs,
           plmr *region, plmr *list_region) {
  if (automata[into] == nullptr) {
    automata[into] = init_at_l13(automata[a]->nb_states + automata[b]->nb_states + 1);
    if (automata[into] == nullptr) return false;
  }
  clear_slp(pairs);
  if (union_l13_buff(automata[into], automata[a], automata[b], pairs) == 0) return false;
  gmnm_atl13(automata[into], mode, region, list_region);
  clear_at_l13(automata[a]);
  clear_at_l13(automata[b]);
  AT_L13 *emptied = automata[a];
  automata[a] = automata[into];
  automata[into] = emptied;
  return true;
}

// True when the stream has nothing left to read.
bool at_end(FILE *stream) {
  int c = getc(stream);
  if (c == EOF) return true;
  ungetc(c, stream);
  return false;
}

}  // namespace

int32_t red_stack(AT_L13 **automata, int32_t *levels, uint32_t *height, slp *pairs,
                  plmr *region, plmr *list_region) {
  while (*height >= 2 && *height < kSlots && levels[*height - 2] == levels[*height - 1]) {
    uint32_t h = *height;
    if (!merge(automata, h - 2, h - 1, h, 0, pairs, region, list_region)) return 0;
    ++levels[h - 2];
    levels[h - 1] = 0;
    *height = h - 1;
  }
  return 1;
}

int32_t red_stack_final(AT_L13 **automata, uint32_t *height, slp *pairs, plmr *region,
                        plmr *list_region) {
  while (*height > 1) {
    uint32_t h = *height;
    if (!merge(automata, h - 2, h - 1, h, h == 2 ? 1 : 0, pairs, region, list_region)) return 0;
    *height = h - 1;
  }
  return 1;
}

AT_L13 *dicnum_aut(FILE *stream, char sep, int32_t block_size, int32_t format) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(block_size > 0)) return nullptr;
  int32_t mode = dicnum_mode_of(format);
  plmr *region = init_plmr(10000);
  plmr *list_region = init_plmr(10000);
  slp *pairs = init_slp(200000);
  // One slot beyond the last usable one receives the last union.
  AT_L13 *automata[kSlots + 1] = {};
  int32_t levels[kSlots + 1] = {};
  automata[0] = init_at_l13(kBlockRoom);
  bool ok = region != nullptr && list_region != nullptr && pairs != nullptr && automata[0] != nullptr;
  uint32_t height = 0;
  int64_t total = 0;
  if (ok) {
    add_state_atl13(automata[0]);
    dicnum_progress("0...");
  }
  while (ok && !at_end(stream)) {
    if (height >= kSlots) {
      pup_exeption(KX_LEVEL_ERROR, "Too many blocks on the dictionary stack\n");
      ok = false;
      break;
    }
    if (automata[height] == nullptr) automata[height] = init_at_l13(kBlockRoom);
    if (automata[height] == nullptr ||
        lst_atl13_buff(automata[height], stream, mode, sep, block_size, format) < 0) {
      ok = false;
      break;
    }
    total += block_size;
    dicnum_progress_count(total);
    gmnm_atl13(automata[height], 0, region, list_region);
    levels[height] = 1;
    ++height;
    ok = red_stack(automata, levels, &height, pairs, region, list_region) != 0;
  }
  if (ok) {
    dicnum_progress("done.\n");
    ok = red_stack_final(automata, &height, pairs, region, list_region) != 0;
  }
  AT_L13 *result = nullptr;
  if (ok) {
    result = automata[0];
    automata[0] = nullptr;
    gmnm_atl13(result, 0, region, list_region);
  }
  for (AT_L13 *aut : automata)
    if (aut != nullptr) free_at_l13(aut);
  if (region != nullptr) free_plmr(region);
  if (list_region != nullptr) free_plmr(list_region);
  if (pairs != nullptr) free_slp(pairs);
  return result;
}
