// TR_LT113: creation, release, the compact form of a TR_L143, the array
// check shared by the reader and the image relocation, and the display.
#include "fst/layouts/tr_lt113.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "fst/layouts/lt_tables.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/props.h"
#include "fst/prune_fso.h"

TR_LT113 *init_tr_lt113(uint32_t size) {
  auto *tr = static_cast<TR_LT113 *>(kx_alloc0(sizeof(TR_LT113)));
  if (tr == nullptr) return nullptr;
  tr->prop = init_props(2);
  if (size > 0) tr->array = static_cast<uint8_t *>(kx_alloc0(size));
  if (tr->prop == nullptr || (size > 0 && tr->array == nullptr)) {
    free_props(tr->prop);
    kx_free(tr->array);
    kx_free(tr);
    return nullptr;
  }
  tr->size = size;
  return tr;
}

void rm_tr_lt113(TR_LT113 *tr, int32_t tag) {
  if (tr == nullptr) return;
  if (tr->ref_count <= 1) {
    if (lt_tables::release_relocated_head(tr)) return;
    free_props(tr->prop);
    kx_free(tr->array);
    kx_free(tr);
    return;
  }
  if (tag == tr->owner_tag) --tr->ref_count;
}

namespace {

// The bytes of one state: the mark, 5 per transition, the end byte.
uint64_t state_bytes(const TR_L143 *tr, uint32_t s) {
  uint64_t n = tr->state[s].type != 0 ? 2 : 1;
  for (const cell_tr_l143 *c = tr->state[s].first; c != nullptr; c = c->next) n += 5;
  return n;
}

// Reports every transition the packed form would misread; true when none.
bool reserved_bytes_free(const TR_L143 *tr) {
  bool ok = true;
  for (uint32_t s = 0; s < tr->nb_states; ++s) {
    bool first = true;
    for (const cell_tr_l143 *c = tr->state[s].first; c != nullptr; c = c->next, first = false) {
      uint32_t in = cel_g1_l143(c);
      if (in == END_TRANSI_TR_LT113) {
        fprintf(stderr, "Conflict at state %d with END_TRANSI_TR_LT113.\n", static_cast<int>(s));
        ok = false;
      } else if (in == IS_TERMINAL_TR_LT113 && first && tr->state[s].type == 0) {
        fprintf(stderr, "Conflict at state %d with IS_TERMINAL_TR_LT113.\n", static_cast<int>(s));
        ok = false;
      }
    }
  }
  return ok;
}

TR_LT113 *pack(const TR_L143 *src) {
  if (!reserved_bytes_free(src)) {
    pup_exeption(KX_LEVEL_ERROR, "Unable to do tr_lt113 conversion: reserved input bytes\n");
    return nullptr;
  }
  // Each output is one byte of the array: a larger one (a numbering
  // transducer's) would be cut.
  for (uint32_t s = 0; s < src->nb_states; ++s)
    for (const cell_tr_l143 *c = src->state[s].first; c != nullptr; c = c->next)
      if (c->output > 255) {
        PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                            init_sprintf_d_string("Unable to do tr_lt113 conversion: output %u "
                                                  "above 255 (state %u)\n",
                                                  c->output, s));
        return nullptr;
      }
  std::vector<uint32_t> start(src->nb_states);
  uint64_t at = 0;
  for (uint32_t s = 0; s < src->nb_states; ++s) {
    if (at > TR_LT113_MAX_OFFSET) {
      pup_exeption(KX_LEVEL_ERROR, "Unable to do 3-byte tr_lt113 conversion\n");
      return nullptr;
    }
    start[s] = static_cast<uint32_t>(at);
    at += state_bytes(src, s);
  }
  if (at > UINT32_MAX) {
    pup_exeption(KX_LEVEL_ERROR, "Unable to do 3-byte tr_lt113 conversion\n");
    return nullptr;
  }
  TR_LT113 *tr = init_tr_lt113(static_cast<uint32_t>(at));
  if (tr == nullptr) return nullptr;
  cp_props(tr->prop, src->prop);
  uint8_t *b = tr->array;
  for (uint32_t s = 0; s < src->nb_states; ++s) {
    if (src->state[s].type != 0) *b++ = IS_TERMINAL_TR_LT113;
    for (const cell_tr_l143 *c = src->state[s].first; c != nullptr; c = c->next) {
      uint32_t d = start[cel_d_l143(c)];
      *b++ = static_cast<uint8_t>(cel_g1_l143(c));
      *b++ = static_cast<uint8_t>(c->output);
      *b++ = static_cast<uint8_t>(d);
      *b++ = static_cast<uint8_t>(d >> 8);
      *b++ = static_cast<uint8_t>(d >> 16);
    }
    *b++ = END_TRANSI_TR_LT113;
  }
  tr->nb_states = src->nb_states;
  tr->nb_trans = src->nb_trans;
  tr->inputs_sorted = tr_lt113_inputs_sorted(tr->array, tr->size);
  return tr;
}

}  // namespace

TR_LT113 *tr_l143_2_tr_lt113(TR_L143 *tr) {
  if (PUP_FAILED(tr != NULL)) return nullptr;
  if (tr->prop->accessible == PROP_TRUE && tr->prop->pruned == PROP_TRUE) return pack(tr);
  FSOBJECT *view = tr_l143_to_fsobject(tr);
  if (view == nullptr) return nullptr;
  FSOBJECT *pruned = prune_fso(view, 0);
  TR_LT113 *out = nullptr;
  if (pruned != nullptr && pruned->type == FSO_TYPE_TR_L143)
    out = pack(static_cast<const TR_L143 *>(pruned->fso_object));
  rm_fsobject(pruned);
  free_fso_surface(&view);
  return out;
}

bool tr_lt113_array_check(const uint8_t *array, uint32_t size, uint32_t nb_states,
                          uint32_t *nb_trans, uint8_t *sorted) {
  if (size == 0) {
    *nb_trans = 0;
    if (sorted != nullptr) *sorted = 1;
    return nb_states == 0;
  }
  // The last byte ends the last list: a scan that stops at an end byte
  // cannot then leave the array.
  if (array == nullptr || array[size - 1] != END_TRANSI_TR_LT113) return false;
  // One walk marks the state starts (bits in words), counts states, sees
  // the order of inputs and gathers the destinations. They may point
  // forward, so they are tried against the marks afterwards, in a loop
  // without branches over the gathered list rather than a second walk.
  std::vector<uint64_t> is_start((size + 63) / 64, 0);
  // At most one transition in 5 bytes; every slot used is written first.
  std::unique_ptr<uint32_t[]> destinations(new (std::nothrow) uint32_t[size / 5 + 1]);
  if (destinations == nullptr) return false;
  uint32_t *d = destinations.get();
  uint64_t count = 0;
  uint32_t unsorted = 0;
  uint32_t at = 0;
  while (at < size) {
    if (count >= nb_states || at > TR_LT113_MAX_OFFSET) return false;
    is_start[at >> 6] |= uint64_t{1} << (at & 63);
    ++count;
    if (array[at] == IS_TERMINAL_TR_LT113) ++at;
    // A transition needs its 5 bytes and the end byte after it inside the
    // array: at + 5 < size.
    uint32_t previous = 0;
    while (array[at] != END_TRANSI_TR_LT113) {
      if (size - at <= 5) return false;
      unsorted |= array[at] < previous;
      previous = array[at];
      *d++ = cel_d_tr_lt113(array, at);
      at += 5;
    }
    ++at;
  }
  const uint64_t trans = static_cast<uint64_t>(d - destinations.get());
  if (count != nb_states || trans > UINT32_MAX) return false;
  // Every destination must be a state start: inside (so that its mark
  // exists) and marked.
  uint64_t bad = 0;
  for (uint64_t k = 0; k < trans; ++k) {
    const uint32_t to = destinations[k];
    const uint64_t inside = to < size;
    const uint64_t word = is_start[inside != 0 ? to >> 6 : 0];
    bad |= (inside ^ 1u) | (~word >> (to & 63) & 1u);
  }
  if (bad != 0) return false;
  *nb_trans = static_cast<uint32_t>(trans);
  if (sorted != nullptr) *sorted = unsorted == 0 ? 1 : 0;
  return true;
}

bool tr_lt113_array_sound(const uint8_t *array, uint32_t size, uint32_t nb_states,
                          uint32_t *nb_trans) {
  return tr_lt113_array_check(array, size, nb_states, nb_trans, nullptr);
}

uint8_t tr_lt113_inputs_sorted(const uint8_t *array, uint32_t size) {
  uint32_t at = 0;
  while (at < size) {
    if (array[at] == IS_TERMINAL_TR_LT113) ++at;
    for (uint32_t previous = 0; array[at] != END_TRANSI_TR_LT113; at += 5) {
      if (array[at] < previous) return 0;
      previous = array[at];
    }
    ++at;
  }
  return 1;
}

void display_state_tr_lt113(FILE *stream, const TR_LT113 *tr, uint32_t offset) {
  const uint8_t *a = tr->array;
  fprintf(stream, "[%d,%s]:", static_cast<int>(offset), a[offset] == IS_TERMINAL_TR_LT113 ? "5" : "0");
  for (uint32_t at = first_tr_lt113(tr, offset); a[at] != END_TRANSI_TR_LT113; at += 5)
    fprintf(stream, "-%c,%c->%d,", a[at], a[at + 1], static_cast<int>(cel_d_tr_lt113(a, at)));
  fputc('\n', stream);
}

void display_tr_lt113(FILE *stream, const TR_LT113 *tr) {
  fputs("Transducer of type TR_L113\n", stream);
  fputs("--- PROPERTIES-----------.\n", stream);
  display_props(stream, tr->prop);
  fprintf(stream, "Nb of states\t:\t%d\n", static_cast<int>(tr->nb_states));
  fprintf(stream, "Size of transitions\t:\t%d\n", static_cast<int>(tr->size));
  uint32_t at = 0;
  while (at < tr->size) {
    display_state_tr_lt113(stream, tr, at);
    at = first_tr_lt113(tr, at);
    while (tr->array[at] != END_TRANSI_TR_LT113) at += 5;
    ++at;
  }
}

int32_t assert_specific_tr_lt113(const TR_LT113 *tr) {
  assert_struct_props(tr->prop);
  return 1;
}
