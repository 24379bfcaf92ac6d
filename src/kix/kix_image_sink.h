// One writer for the two forms of the index's images: into a zero-filled
// buffer (pointer slots hold buffer addresses, the base is the buffer's
// address) or at a stream position (pointer slots hold file positions, the
// base is 0). Pieces go one after another, each at a multiple of 8 from
// the image start; headers are built in memory and put in place at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/binio.h"
#include "foundation/images.h"

struct kix_image_sink {
  unsigned char *mem = nullptr;
  FILE *stream = nullptr;
  uint64_t start = 0;   // file position of the image start (file form)
  uint64_t cursor = 0;  // bytes from the image start
  bool ok = true;

  static kix_image_sink to_buffer(void *buffer) {
    kix_image_sink s;
    s.mem = static_cast<unsigned char *>(buffer);
    return s;
  }
  static kix_image_sink to_stream(FILE *stream) {
    kix_image_sink s;
    s.stream = stream;
    long at = ftell(stream);
    if (at < 0) s.ok = false;
    s.start = at < 0 ? 0 : static_cast<uint64_t>(at);
    return s;
  }

  uint64_t base() const { return mem != nullptr ? am_bits(mem) : 0; }
  // What a pointer slot holds for the piece at `position`.
  uint64_t address(uint64_t position) const {
    return mem != nullptr ? am_bits(mem) + position : start + position;
  }
  void align() {
    uint64_t to = amem_size(cursor);
    if (stream != nullptr && to > cursor) {
      static const unsigned char zeros[8] = {};
      if (fseek(stream, static_cast<long>(start + cursor), SEEK_SET) != 0 ||
          fwrite(zeros, 1, to - cursor, stream) != to - cursor)
        ok = false;
    }
    cursor = to;
  }
  // Room for a header of n bytes (zeros for now); its position.
  uint64_t reserve(uint64_t n) {
    align();
    uint64_t here = cursor;
    if (stream != nullptr) {
      unsigned char zeros[512] = {};
      if (fseek(stream, static_cast<long>(start + here), SEEK_SET) != 0 ||
          fwrite(zeros, 1, n, stream) != n)
        ok = false;
    }
    cursor += n;
    return here;
  }
  // Puts a header built in memory at its reserved position.
  void put(uint64_t position, const unsigned char *bytes, uint64_t n) {
    if (mem != nullptr) {
      memcpy(mem + position, bytes, n);
      return;
    }
    long end = static_cast<long>(start + cursor);
    if (fseek(stream, static_cast<long>(start + position), SEEK_SET) != 0 ||
        fwrite(bytes, 1, n, stream) != n || fseek(stream, end, SEEK_SET) != 0)
      ok = false;
  }
  // Raw bytes as one piece; the address of the piece (0 for no bytes).
  uint64_t raw(const void *data, uint64_t n) {
    if (n == 0) return 0;
    align();
    uint64_t here = cursor;
    if (mem != nullptr) {
      memcpy(mem + here, data, n);
    } else if (fseek(stream, static_cast<long>(start + here), SEEK_SET) != 0 ||
               fwrite(data, 1, n, stream) != n) {
      ok = false;
    }
    cursor += n;
    return address(here);
  }
  // A nested image written by its own serializer pair; its address.
  template <class ToBuffer, class ToFile>
  uint64_t nested(ToBuffer to_buffer, ToFile to_file) {
    align();
    uint64_t here = cursor;
    uint64_t n;
    if (mem != nullptr) {
      n = to_buffer(mem + here);
    } else {
      if (fseek(stream, static_cast<long>(start + here), SEEK_SET) != 0) ok = false;
      n = ok ? to_file(stream) : 0;
    }
    if (n == 0) ok = false;
    cursor += n;
    return address(here);
  }
  void finish() {
    align();
    if (stream != nullptr && fseek(stream, static_cast<long>(start + cursor), SEEK_SET) != 0)
      ok = false;
  }
};

// A relocated pointer slot of a header read from outside bytes: moved by
// the distance and checked to address `extent` bytes inside the window.
inline const unsigned char *kix_image_slot(const unsigned char *header, uint32_t at,
                                           uint64_t delta, int sign, uint64_t extent, int *ok,
                                           uint32_t alignment = 8) {
  uint64_t stored = kx_get_le64(header + at);
  if (stored == 0) return nullptr;
  return static_cast<const unsigned char *>(
      offset_pointer_checked(am_pointer(stored), delta, sign, extent, ok, alignment));
}
