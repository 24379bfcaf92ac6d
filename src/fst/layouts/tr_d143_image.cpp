// The memory image of TR_D143: a 64-byte record image, then the props
// image, the check bytes, the outputs and the value table, each at a
// multiple of 8.
//
// Record image: 0 reference count, 4 owner tag, 8 position of the props,
// 16 empty mark, 17 final mark, 20 states, 24 transitions, 28 table length,
// 32 position of the check bytes, 40 of the outputs, 48 of the wide table,
// 56 of the narrow table; other bytes 0. A position is 0 for an absent part.
#include <cstring>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "fst/layouts/dir_image.h"
#include "fst/layouts/tr_d143.h"
#include "fst/props.h"

namespace {

constexpr uint64_t kHead = 64;

dir_image_parts parts_of(const TR_D143 *tr) {
  return {tr->prop, tr->length, tr->check, tr->outputs, tr->wide, tr->narrow};
}

void emit(am_image_writer &out, const TR_D143 *tr) {
  dir_image_plan plan = dir_plan_image(parts_of(tr), out.cursor + kHead);
  auto at = [&out](uint64_t position) { return position != 0 ? out.address(position) : 0; };
  unsigned char head[kHead] = {};
  kx_put_le64(head + 8, at(plan.props_at));
  head[16] = tr->empty_mark;
  head[17] = tr->final_mark;
  kx_put_le32(head + 20, tr->nb_states);
  kx_put_le32(head + 24, tr->nb_trans);
  kx_put_le32(head + 28, tr->length);
  kx_put_le64(head + 32, at(plan.check_at));
  kx_put_le64(head + 40, at(plan.outputs_at));
  kx_put_le64(head + 48, at(plan.wide_at));
  kx_put_le64(head + 56, at(plan.narrow_at));
  out.bytes(head, kHead);
  dir_emit_image_parts(out, parts_of(tr));
}

}  // namespace

uint64_t mem_tr_d143(const TR_D143 *tr) {
  if (tr == nullptr) return 0;
  return dir_plan_image(parts_of(tr), kHead).end;
}

uint64_t serialize_tr_d143(void *buffer, const TR_D143 *tr) {
  if (PUP_FAILED(buffer != NULL) || PUP_FAILED(tr != NULL)) return 0;
  return am_write_image(buffer, [tr](am_image_writer &out) { emit(out, tr); });
}

uint64_t serialize_to_file_tr_d143(FILE *stream, const TR_D143 *tr) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(tr != NULL)) return 0;
  return am_write_image_to_file(stream, [tr](am_image_writer &out) { emit(out, tr); });
}

TR_D143 *offset_pointers_tr_d143_with_plmr(const void *image, uint64_t delta, int sign,
                                           plmr *region) {
  if (PUP_FAILED(image != NULL)) return nullptr;
  if (!am_in_relocation_window(image, kHead)) return nullptr;
  const auto *head = static_cast<const unsigned char *>(image);
  dir_image_refs refs{kx_get_le32(head + 28), kx_get_le64(head + 8),  kx_get_le64(head + 32),
                      kx_get_le64(head + 40), kx_get_le64(head + 48), kx_get_le64(head + 56)};
  dir_image_parts parts;
  if (!dir_relocate_image_parts(refs, head[16], head[17], delta, sign, region, &parts, 2, true))
    return nullptr;
  auto *tr = static_cast<TR_D143 *>(region != nullptr ? plmr_alloc(region, sizeof(TR_D143))
                                                      : kx_alloc(sizeof(TR_D143)));
  if (tr == nullptr) {
    if (region == nullptr) rm_client_shmem_props(const_cast<props *>(parts.prop));
    return nullptr;
  }
  memset(tr, 0, sizeof *tr);
  tr->owner_tag = -1;
  tr->prop = const_cast<props *>(parts.prop);
  tr->empty_mark = head[16];
  tr->final_mark = head[17];
  tr->nb_states = kx_get_le32(head + 20);
  tr->nb_trans = kx_get_le32(head + 24);
  tr->length = parts.length;
  tr->check = const_cast<uint8_t *>(parts.check);
  tr->outputs = const_cast<int32_t *>(parts.outputs);
  tr->wide = const_cast<int32_t *>(parts.wide);
  tr->narrow = const_cast<uint16_t *>(parts.narrow);
  tr->region = region;
  return tr;
}

TR_D143 *offset_pointers_tr_d143(const void *image, uint64_t delta, int sign) {
  return offset_pointers_tr_d143_with_plmr(image, delta, sign, nullptr);
}
