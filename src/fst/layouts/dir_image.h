// The parts of a direct-access layout's memory image after its record
// image: the props image, the check bytes, the outputs (transducers only),
// the wide and the narrow value tables, each present part at a multiple of 8
// of the image's positions. Internal to the layouts.
#pragma once

#include <cstdint>

#include "foundation/images.h"

struct props;  // fst/props.h
struct plmr;   // foundation/plmr.h

struct dir_image_parts {
  const props *prop = nullptr;
  uint32_t length = 0;
  const uint8_t *check = nullptr;
  const int32_t *outputs = nullptr;  // null in an acceptor
  const int32_t *wide = nullptr;
  const uint16_t *narrow = nullptr;
};

// Positions of the parts for a record image ending at `after_head`; 0 for
// an absent part. `end` is the position after the last part.
struct dir_image_plan {
  uint64_t props_at = 0, check_at = 0, outputs_at = 0, wide_at = 0, narrow_at = 0, end = 0;
};
dir_image_plan dir_plan_image(const dir_image_parts &parts, uint64_t after_head);
// Writes the parts at the writer's cursor (just after the record image).
void dir_emit_image_parts(am_image_writer &out, const dir_image_parts &parts);

// The stored positions of a record image.
struct dir_image_refs {
  uint32_t length;
  uint64_t props, check, outputs, wide, narrow;
};
// Relocates the positions (each checked, with its part's extent, against
// the open relocation window) and copies the props head (from the region
// when given). With `outputs` expected, they must be present in a non-empty
// table. An image from outside (window open) must also hold sound cells
// (dir_cells_sound). False, with nothing kept, on any failure.
bool dir_relocate_image_parts(const dir_image_refs &refs, uint8_t empty_mark, uint8_t final_mark,
                              uint64_t delta, int sign, plmr *region, dir_image_parts *parts,
                              uint32_t bands = 1, bool with_outputs = false);
