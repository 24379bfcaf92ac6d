// Arbitrary bytes into the alpha-byte decoders. The first two bytes give a
// count of values; the rest is the stream, followed by room for that many
// values of the longest form, as every caller of the decoders provides.
// Every value read must come back through its shortest code, the table
// decoder must read what the single decoder reads, and no read may leave
// the room given.
#include <cstdint>
#include <cstring>
#include <vector>

#include "classic_index/alpha_byte.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const uint32_t count = (static_cast<uint32_t>(data[0]) << 8 | data[1]) % 4097;
  std::vector<unsigned char> in(data + 2, data + size);
  const size_t stream = in.size();
  in.resize(stream + 9 * static_cast<size_t>(count), 0);

  // 64-bit code.
  std::vector<uint64_t> wide;
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t v = 0;
    int n = decompress_one_long_alpha_byte(&v, in.data() + at);
    check(n >= 1 && n <= 9 && n == alpha_byte_length(in[at]));
    at += static_cast<size_t>(n);
    check(at <= in.size());
    unsigned char again[9];
    int m = compress_one_long_alpha_byte(again, v);
    check(m <= n);
    uint64_t w = ~v;
    check(decompress_one_long_alpha_byte(&w, again) == m && w == v);
    wide.push_back(v);
  }

  // 32-bit code, one value at a time and as a table.
  std::vector<uint32_t> narrow;
  // Until a first byte of F0 or more, both decoders read the same forms.
  bool aligned = true;
  at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v = 0;
    int n = decompress_one_long_alpha_byte_32(&v, in.data() + at);
    check(n >= 1 && n <= 5 && n == alpha_byte_length_32(in[at]));
    at += static_cast<size_t>(n);
    check(at <= in.size());
    unsigned char again[5];
    int m = compress_one_long_alpha_byte_32(again, v);
    check(m <= n && m == size_long_alpha_byte(v));
    uint32_t w = ~v;
    check(decompress_one_long_alpha_byte_32(&w, again) == m && w == v);
    aligned = aligned && in[at - static_cast<size_t>(n)] < 0xF0;
    if (aligned) check(wide[i] == v);
    narrow.push_back(v);
  }
  dl_tab *t = init_dl_tab(1);
  if (!t) return 0;
  check(decompress_alpha_byte(t, count, in.data()) == at);
  for (uint32_t i = 0; i < count; ++i) check(static_cast<uint32_t>(t->cells[i]) == narrow[i]);

  // The values written back as a table read back the same.
  d_string *s = init_d_string(0);
  if (s && count > 0) {
    uint64_t written = compress_long_alpha_byte_32(s, narrow.data(), count);
    check(written <= at && written <= s->capacity);
    check(decompress_alpha_byte(t, count, reinterpret_cast<unsigned char *>(s->buffer)) == written);
    for (uint32_t i = 0; i < count; ++i) check(static_cast<uint32_t>(t->cells[i]) == narrow[i]);
    written = compress_long_alpha_byte(s, wide.data(), count);
    size_t back = 0;
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t v = 0;
      back += static_cast<size_t>(
          decompress_one_long_alpha_byte(&v, reinterpret_cast<unsigned char *>(s->buffer) + back));
      check(v == wide[i]);
    }
    check(back == written);
  }
  free_d_string(s);
  free_dl_tab(t);
  return 0;
}
