// Reading and image helpers shared by the frozen tables' readers and
// writers. Readers trust nothing in a file: every count is read before it
// sizes anything, and arrays are read in bounded chunks, so a huge count in
// a short file costs no huge allocation.
#pragma once

#include <cstdint>
#include <cstdio>

namespace fz_internal {

// One little-endian int32; false at the end of the stream.
bool read_u32(FILE *stream, uint32_t *value);
// n little-endian int32 cells into a new kx_alloc'd array (null for n = 0).
// False, with nothing allocated, when the stream ends first or the memory
// could not be had.
bool read_u32_array(FILE *stream, uint32_t n, uint32_t **out);
// n bytes into a new kx_alloc'd buffer (null for n = 0); false as above.
bool read_bytes(FILE *stream, uint32_t n, char **out);
// n cells as little-endian int32; false on a write error.
bool write_u32_array(FILE *stream, const uint32_t *cells, uint32_t n);

// Reports a formatted level-0 message through the error hook.
void report(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Image writing: the piece at the stream position padded to a multiple of
// 8; answers its file position, or UINT64_MAX on a write error.
uint64_t write_image_piece(FILE *stream, const void *bytes, uint64_t n);

}  // namespace fz_internal
