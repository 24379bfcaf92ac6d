// The memory image of TR_LT113: a 40-byte record image (0 reference count,
// 4 owner tag, 8 position of the props, 16 states, 20 transitions, 24
// position of the array, 32 size), then the props image and the array.
#include <cstring>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "fst/layouts/lt_checked.h"
#include "fst/layouts/lt_image.h"
#include "fst/layouts/tr_lt113.h"
#include "fst/props.h"

namespace {

constexpr uint64_t kHead = 40;

void emit(am_image_writer &out, const TR_LT113 *tr) {
  lt_image_part part{tr->size > 0 ? tr->array : nullptr, tr->size, 1};
  uint64_t props_at = 0, array_at = 0;
  lt_plan_image(tr->prop, &part, 1, out.cursor + kHead, &props_at, &array_at);
  auto at = [&out](uint64_t position) { return position != 0 ? out.address(position) : 0; };
  unsigned char head[kHead] = {};
  kx_put_le64(head + 8, at(props_at));
  kx_put_le32(head + 16, tr->nb_states);
  kx_put_le32(head + 20, tr->nb_trans);
  kx_put_le64(head + 24, at(array_at));
  kx_put_le32(head + 32, tr->size);
  out.bytes(head, kHead);
  lt_emit_image(out, tr->prop, &part, 1);
}

// What a transducer read only through the slots needs besides its place in
// the window (see lt_slots_only_scope): an array whose last byte ends a
// list, and stored counts that fit its length, as every sound array's do
// (one end byte a state, at most one mark a state, 5 bytes a transition).
// The counts are what the record reports; they stay below the array's
// length, so nothing sized by them is larger than the array allows.
bool slots_only_sound(const uint8_t *array, uint32_t size, uint32_t nb_states, uint32_t nb_trans) {
  if (size == 0) return nb_states == 0 && nb_trans == 0;
  if (array[size - 1] != END_TRANSI_TR_LT113 || nb_states == 0 ||
      nb_states > uint64_t{TR_LT113_MAX_OFFSET} + 1)
    return false;
  const uint64_t least = nb_states + uint64_t{5} * nb_trans;
  return least <= size && size <= least + nb_states;
}

}  // namespace

uint64_t mem_tr_lt113(const TR_LT113 *tr) {
  if (tr == nullptr) return 0;
  lt_image_part part{tr->size > 0 ? tr->array : nullptr, tr->size, 1};
  uint64_t props_at = 0, array_at = 0;
  return lt_plan_image(tr->prop, &part, 1, kHead, &props_at, &array_at);
}

uint64_t serialize_tr_lt113(void *buffer, const TR_LT113 *tr) {
  if (PUP_FAILED(buffer != NULL) || PUP_FAILED(tr != NULL)) return 0;
  return am_write_image(buffer, [tr](am_image_writer &out) { emit(out, tr); });
}

uint64_t serialize_to_file_tr_lt113(FILE *stream, const TR_LT113 *tr) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(tr != NULL)) return 0;
  return am_write_image_to_file(stream, [tr](am_image_writer &out) { emit(out, tr); });
}

TR_LT113 *offset_pointers_tr_lt113_with_plmr(const void *image, uint64_t delta, int sign,
                                             plmr *region) {
  if (PUP_FAILED(image != NULL)) return nullptr;
  if (!am_in_relocation_window(image, kHead)) return nullptr;
  const auto *head = static_cast<const unsigned char *>(image);
  uint32_t size = kx_get_le32(head + 32);
  uint32_t nb_states = kx_get_le32(head + 16);
  uint64_t ref = kx_get_le64(head + 24);
  lt_image_part extent{nullptr, size, 1};
  props *p = nullptr;
  const void *array = nullptr;
  if (!lt_relocate_image(kx_get_le64(head + 8), &ref, &extent, 1, delta, sign, region, 2, &p, &array))
    return nullptr;
  uint32_t counted = kx_get_le32(head + 20);
  uint8_t sorted = 0;
  // An image from outside is walked like a file before anything follows it
  // (or found equal to one already walked in this relocation), unless the
  // caller reads it only through the slots.
  bool sound = (array == nullptr) == (size == 0);
  const bool outside = sound && am_relocation_window_open();
  if (outside && lt_slots_only()) {
    sound = slots_only_sound(static_cast<const uint8_t *>(array), size, nb_states, counted);
  } else if (outside) {
    const lt_checked_part part{LT_CHECKED_TR_LT113, nb_states, {array, nullptr}, {size, 0}};
    uint64_t answer = 0;
    if (lt_checked_find(part, &answer)) {
      counted = static_cast<uint32_t>(answer);
      sorted = static_cast<uint8_t>(answer >> 32);
    } else if (tr_lt113_array_check(static_cast<const uint8_t *>(array), size, nb_states, &counted,
                                    &sorted)) {
      lt_checked_note(part, counted | uint64_t{sorted} << 32);
    } else {
      sound = false;
    }
    sound = sound && counted == kx_get_le32(head + 20);
  }
  if (!sound) {
    if (region == nullptr) rm_client_shmem_props(p);
    return nullptr;
  }
  auto *tr = static_cast<TR_LT113 *>(region != nullptr ? plmr_alloc(region, sizeof(TR_LT113))
                                                        : kx_alloc(sizeof(TR_LT113)));
  if (tr == nullptr) {
    if (region == nullptr) rm_client_shmem_props(p);
    return nullptr;
  }
  memset(tr, 0, sizeof *tr);
  tr->owner_tag = -1;
  tr->prop = p;
  tr->nb_states = nb_states;
  tr->nb_trans = counted;
  tr->array = const_cast<uint8_t *>(static_cast<const uint8_t *>(array));
  tr->size = size;
  tr->region = region;
  // Only an image that was walked is known to be sound enough to check
  // (one that was not reads each state's transitions to the end).
  tr->inputs_sorted = sorted;
  return tr;
}

TR_LT113 *offset_pointers_tr_lt113(const void *image, uint64_t delta, int sign) {
  return offset_pointers_tr_lt113_with_plmr(image, delta, sign, nullptr);
}
