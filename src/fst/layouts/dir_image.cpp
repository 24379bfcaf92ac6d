// Memory-image parts shared by the direct-access layouts.
#include "fst/layouts/dir_image.h"

#include "foundation/hooks.h"
#include "fst/layouts/dir_table.h"
#include "fst/layouts/lt_checked.h"
#include "fst/props.h"

dir_image_plan dir_plan_image(const dir_image_parts &parts, uint64_t after_head) {
  dir_image_plan plan;
  uint64_t at = amem_size(after_head);
  if (parts.prop != nullptr) plan.props_at = am_image_writer::plan(&at, mem_props(parts.prop));
  const uint64_t n = parts.length;
  if (parts.check != nullptr) plan.check_at = am_image_writer::plan(&at, n);
  if (parts.outputs != nullptr) plan.outputs_at = am_image_writer::plan(&at, 4 * n);
  if (parts.wide != nullptr) plan.wide_at = am_image_writer::plan(&at, 4 * n);
  if (parts.narrow != nullptr) plan.narrow_at = am_image_writer::plan(&at, 2 * n);
  plan.end = at;
  return plan;
}

void dir_emit_image_parts(am_image_writer &out, const dir_image_parts &parts) {
  const uint64_t n = parts.length;
  if (parts.prop != nullptr) {
    // The props image lays itself out from its own start, which lies at a
    // multiple of 8 of ours, so its positions agree with the plan.
    uint64_t used = out.mem != nullptr ? serialize_props(out.mem + out.cursor, parts.prop)
                                       : serialize_to_file_props(out.stream, parts.prop);
    if (used == 0) out.ok = false;
    out.cursor += used;
  }
  if (parts.check != nullptr) out.bytes(parts.check, n);
  if (parts.outputs != nullptr) out.words(parts.outputs, n, n);
  if (parts.wide != nullptr) out.words(parts.wide, n, n);
  if (parts.narrow != nullptr) {
    unsigned char piece[4096];
    for (uint64_t i = 0; i < n;) {
      uint64_t k = std::min<uint64_t>(n - i, sizeof piece / 2);
      for (uint64_t j = 0; j < k; ++j) {
        piece[2 * j] = static_cast<unsigned char>(parts.narrow[i + j]);
        piece[2 * j + 1] = static_cast<unsigned char>(parts.narrow[i + j] >> 8);
      }
      out.raw(piece, 2 * k);
      i += k;
    }
    out.pad();
  }
}

bool dir_relocate_image_parts(const dir_image_refs &refs, uint8_t empty_mark, uint8_t final_mark,
                              uint64_t delta, int sign, plmr *region, dir_image_parts *parts,
                              uint32_t bands, bool with_outputs) {
  *parts = dir_image_parts{};
  const uint64_t n = refs.length;
  int ok = 1;
  const void *props_head = offset_pointer_checked(am_pointer(refs.props), delta, sign, 80, &ok);
  const void *check = offset_pointer_checked(am_pointer(refs.check), delta, sign, n, &ok);
  const void *outputs = offset_pointer_checked(am_pointer(refs.outputs), delta, sign, 4 * n, &ok);
  const void *wide = offset_pointer_checked(am_pointer(refs.wide), delta, sign, 4 * n, &ok);
  const void *narrow = offset_pointer_checked(am_pointer(refs.narrow), delta, sign, 2 * n, &ok);
  if (!ok || props_head == nullptr) return false;
  // An empty object has no tables at all; any other has check bytes,
  // exactly one value table and, in a transducer, its outputs.
  const bool empty = n == 0 && check == nullptr && wide == nullptr && narrow == nullptr &&
                     outputs == nullptr;
  if (!empty) {
    if (check == nullptr || (wide == nullptr) == (narrow == nullptr) ||
        (with_outputs != (outputs != nullptr)))
      return false;
    if (am_relocation_window_open()) {
      // The same table may have been checked already in this relocation.
      const void *values = wide != nullptr ? wide : narrow;
      const lt_checked_part part{LT_CHECKED_DIR_CELLS,
                                 uint64_t{empty_mark} | uint64_t{final_mark} << 8 |
                                     uint64_t{wide != nullptr} << 16,
                                 {check, values},
                                 {n, (wide != nullptr ? 4 : 2) * n}};
      uint64_t answer = 0;
      if (!lt_checked_find(part, &answer)) {
        if (!dir_cells_sound(static_cast<const uint8_t *>(check),
                             static_cast<const int32_t *>(wide),
                             static_cast<const uint16_t *>(narrow), refs.length, empty_mark,
                             final_mark))
          return false;
        lt_checked_note(part, 1);
      }
    }
  }
  props *p = offset_pointers_props_with_plmr(props_head, delta, sign, region);
  if (p == nullptr) return false;
  if (p->dim != bands) {
    if (region == nullptr) rm_client_shmem_props(p);
    return false;
  }
  parts->prop = p;
  parts->length = refs.length;
  parts->check = static_cast<const uint8_t *>(check);
  parts->outputs = static_cast<const int32_t *>(outputs);
  parts->wide = static_cast<const int32_t *>(wide);
  parts->narrow = static_cast<const uint16_t *>(narrow);
  return true;
}
