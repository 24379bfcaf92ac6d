// The memory image of AT_DIR_13: a 72-byte record image, then the props
// image, the check bytes and the value table, each at a multiple of 8.
//
// Record image: 0 built flag, 4 reference count, 8 owner tag, 12 states,
// 16 transitions, 24 position of the props, 32 empty mark, 33 final mark,
// 40 position of the check bytes, 48 of the wide table, 56 of the narrow
// table, 64 table length; other bytes 0. A position is 0 for an absent part.
#include <cstring>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/dir_image.h"
#include "fst/props.h"

namespace {

constexpr uint64_t kHead = 72;

dir_image_parts parts_of(const AT_DIR_13 *dir) {
  return {dir->prop, dir->length, dir->check, nullptr, dir->wide, dir->narrow};
}

void emit(am_image_writer &out, const AT_DIR_13 *dir) {
  const uint64_t head_at = out.cursor;
  dir_image_plan plan = dir_plan_image(parts_of(dir), head_at + kHead);
  unsigned char head[kHead] = {};
  kx_put_le32(head + 0, static_cast<uint32_t>(dir->built));
  kx_put_le32(head + 12, dir->nb_states);
  kx_put_le32(head + 16, dir->nb_trans);
  kx_put_le64(head + 24, plan.props_at ? out.address(plan.props_at) : 0);
  head[32] = dir->empty_mark;
  head[33] = dir->final_mark;
  kx_put_le64(head + 40, plan.check_at ? out.address(plan.check_at) : 0);
  kx_put_le64(head + 48, plan.wide_at ? out.address(plan.wide_at) : 0);
  kx_put_le64(head + 56, plan.narrow_at ? out.address(plan.narrow_at) : 0);
  kx_put_le32(head + 64, dir->length);
  out.bytes(head, kHead);
  dir_emit_image_parts(out, parts_of(dir));
}

}  // namespace

uint64_t mem_at_dir_13(const AT_DIR_13 *dir) {
  if (dir == nullptr) return 0;
  return dir_plan_image(parts_of(dir), kHead).end;
}

uint64_t serialize_at_dir_13(void *buffer, const AT_DIR_13 *dir) {
  if (PUP_FAILED(buffer != NULL) || PUP_FAILED(dir != NULL)) return 0;
  return am_write_image(buffer, [dir](am_image_writer &out) { emit(out, dir); });
}

uint64_t serialize_to_file_at_dir_13(FILE *stream, const AT_DIR_13 *dir) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(dir != NULL)) return 0;
  return am_write_image_to_file(stream, [dir](am_image_writer &out) { emit(out, dir); });
}

AT_DIR_13 *offset_pointers_at_dir_13_with_plmr(const void *image, uint64_t delta, int sign,
                                               plmr *region) {
  if (PUP_FAILED(image != NULL)) return nullptr;
  if (!am_in_relocation_window(image, kHead)) return nullptr;
  const auto *head = static_cast<const unsigned char *>(image);
  dir_image_refs refs{kx_get_le32(head + 64), kx_get_le64(head + 24), kx_get_le64(head + 40), 0,
                      kx_get_le64(head + 48), kx_get_le64(head + 56)};
  dir_image_parts parts;
  if (!dir_relocate_image_parts(refs, head[32], head[33], delta, sign, region, &parts))
    return nullptr;
  auto *dir = static_cast<AT_DIR_13 *>(region != nullptr ? plmr_alloc(region, sizeof(AT_DIR_13))
                                                         : kx_alloc(sizeof(AT_DIR_13)));
  if (dir == nullptr) {
    if (region == nullptr) rm_client_shmem_props(const_cast<props *>(parts.prop));
    return nullptr;
  }
  memset(dir, 0, sizeof *dir);
  dir->built = static_cast<int32_t>(kx_get_le32(head + 0));
  dir->owner_tag = -1;
  dir->nb_states = kx_get_le32(head + 12);
  dir->nb_trans = kx_get_le32(head + 16);
  dir->prop = const_cast<props *>(parts.prop);
  dir->empty_mark = head[32];
  dir->final_mark = head[33];
  dir->check = const_cast<uint8_t *>(parts.check);
  dir->wide = const_cast<int32_t *>(parts.wide);
  dir->narrow = const_cast<uint16_t *>(parts.narrow);
  dir->length = parts.length;
  dir->region = region;
  return dir;
}

AT_DIR_13 *offset_pointers_at_dir_13(const void *image, uint64_t delta, int sign) {
  return offset_pointers_at_dir_13_with_plmr(image, delta, sign, nullptr);
}
