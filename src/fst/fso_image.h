// Memory images of finite-state objects: a 544-byte image of the FSOBJECT
// record, then the layout's own image, every stored reference being the
// address at which its part was written. The generic entry points here
// relocate such a block wherever it lies and answer a live FSOBJECT over it,
// through the relocation of the layout named by the record image.
//
// Record image (offsets from the start of the block; little-endian):
//   0   int32  reference count (0)      4   int32  owner tag (-1)
//   8   uint32 number of states         12  uint32 number of transitions
//   16  uint64 address at which the record image was written
//   24  uint64 size of the whole block (where the first slot would lie; it
//       lets a relocation bound its walks even without an open window)
//   512 uint64 address at which the layout image was written (record + 544)
//   520 int32  layout type code
//   every other byte 0: operation slots are never stored.
//
// Images from outside the process are relocated inside a relocation window
// (foundation/images.h): every stored position, with the extent of its part,
// must lie inside the window, else the relocation answers null.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;  // fst/fsobject.h
struct plmr;      // foundation/plmr.h

constexpr uint64_t FSO_IMAGE_RECORD_SIZE = 544;
constexpr uint64_t FSO_IMAGE_ADDRESS_AT = 16;
constexpr uint64_t FSO_IMAGE_SIZE_AT = 24;
constexpr uint64_t FSO_IMAGE_LAYOUT_AT = 512;
constexpr uint64_t FSO_IMAGE_TYPE_AT = 520;

// Little-endian reads and writes of image words.
inline void fso_image_put32(void *at, uint32_t v) {
  auto *b = static_cast<unsigned char *>(at);
  for (int k = 0; k < 4; ++k) b[k] = static_cast<unsigned char>(v >> (8 * k));
}
inline void fso_image_put64(void *at, uint64_t v) {
  auto *b = static_cast<unsigned char *>(at);
  for (int k = 0; k < 8; ++k) b[k] = static_cast<unsigned char>(v >> (8 * k));
}
inline uint32_t fso_image_get32(const void *at) {
  const auto *b = static_cast<const unsigned char *>(at);
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | b[k];
  return v;
}
inline uint64_t fso_image_get64(const void *at) {
  const auto *b = static_cast<const unsigned char *>(at);
  uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = v << 8 | b[k];
  return v;
}

// Writes the record image of `fso` (its counts and type) into the first 544
// bytes of the buffer: `written_at` is the address the block is written at
// (the buffer's own address for an image made in place), `total` the size of
// the whole block. Answers 544. The layout image follows at written_at + 544.
uint64_t serialize_fso_record_image(void *buffer, const FSOBJECT *fso, uint64_t written_at,
                                    uint64_t total);

// The relocated address of the layout image of a record image, checked to
// hold `extent` bytes inside the open relocation window (if any); null when
// the check fails.
const void *fso_image_layout_head(const void *image, uint64_t delta, int sign, uint64_t extent);

// A new FSOBJECT over the relocated layout of the image, or null. The
// layout is chosen by the type code of the record image; a type whose row in
// the table of layouts has no relocation is reported as "Unknown subobject
// type\n" (level 0). When a relocation window is open, a record image that
// does not lie wholly inside it answers null. The new record is taken from
// the region when one is given and the layout's relocation uses regions.
FSOBJECT *offset_pointers_fsobject_with_plmr(const void *image, uint64_t delta, int sign,
                                             plmr *region);
// The same without a region.
FSOBJECT *offset_pointers_fsobject(const void *image, uint64_t delta, int sign);

// An FSOBJECT over an image file mapped read-only and shared. Failures, each
// answering null: a file that cannot be opened ("Unable to find %s.\n"), a
// mapping refused ("mmap error."), an unknown layout ("Unknown subobject
// type\n"), and an image whose record or parts leave the file ("mmap() load
// error\n"), all at level 0; an empty file answers null silently. The mapping
// of a successful call lives until the process ends; a failed one is undone.
FSOBJECT *get_mmap_fsobject(const char *path);

// Images are not written to streams directly: reports "Implement me. If you
// dare.\n" (level 0), writes nothing and answers 0. Build the image in a
// buffer (memFSO, serializeFSO) and write the buffer.
int32_t serialize_to_file_fsobject(FILE *stream, FSOBJECT *fso);
