#include "foundation/d_bits.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

const unsigned char d_bits_masks[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
const unsigned char d_bits_unmasks[8] = {0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE};

namespace {

// Grows to n bytes (n > size), new bytes zero; false when the memory could
// not be had (the set is unchanged).
bool grow(d_bits *s, uint64_t n) {
  if (n <= s->size) return true;
  if (n > UINT32_MAX) return false;
  unsigned char *bytes = static_cast<unsigned char *>(kx_alloc(n));
  if (bytes == nullptr) return false;
  memset(bytes, 0, n);
  if (s->size > 0) memcpy(bytes, s->bytes, s->size);
  kx_free(s->bytes);
  s->bytes = bytes;
  s->size = static_cast<uint32_t>(n);
  return true;
}

d_bits *make(uint64_t nbytes) {
  d_bits *s = static_cast<d_bits *>(kx_alloc(sizeof(d_bits)));
  if (s == nullptr) return nullptr;
  s->bytes = static_cast<unsigned char *>(kx_alloc(nbytes));
  if (s->bytes == nullptr) {
    kx_free(s);
    return nullptr;
  }
  memset(s->bytes, 0, nbytes);
  s->size = static_cast<uint32_t>(nbytes);
  return s;
}


}  // namespace

const unsigned char one_in_char[256] = {
#define B2(n) n, n + 1, n + 1, n + 2
#define B4(n) B2(n), B2(n + 1), B2(n + 1), B2(n + 2)
#define B6(n) B4(n), B4(n + 1), B4(n + 1), B4(n + 2)
    B6(0), B6(1), B6(1), B6(2)
#undef B6
#undef B4
#undef B2
};

d_bits *init_d_bits(uint32_t nbits) { return make(uint64_t{nbits} / 8 + 1); }

void free_d_bits(d_bits *s) {
  if (s == nullptr) return;
  kx_free(s->bytes);
  kx_free(s);
}

void clear_d_bits(d_bits *s) {
  if (s != nullptr && s->size > 0) memset(s->bytes, 0, s->size);
}

void adjust_size_d_bits(d_bits *s, uint32_t nbits) {
  if (s != nullptr) grow(s, uint64_t{nbits} / 8 + 1);
}

int32_t set_at_d_bits(d_bits *s, uint32_t b, int32_t v) {
  if (PUP_FAILED(s != NULL)) return -1;
  uint32_t at = b / 8;
  if (at >= s->size && !grow(s, (2 * uint64_t{b}) / 8 + 1)) return -1;
  if (v == 1)
    s->bytes[at] |= d_bits_masks[b % 8];
  else
    s->bytes[at] &= d_bits_unmasks[b % 8];
  return s->bytes[at];
}

int32_t get_at_d_bits(const d_bits *s, uint32_t b) {
  if (s == nullptr || b / 8 >= s->size) return 0;
  return (s->bytes[b / 8] & d_bits_masks[b % 8]) ? 1 : 0;
}

void set_buff_d_bits(d_bits *s, const unsigned char *bytes, uint32_t n) {
  if (PUP_FAILED(s != NULL)) return;
  if (s->size < uint64_t{n} + 1 && !grow(s, uint64_t{n} + 1)) return;
  if (n > 0) memcpy(s->bytes, bytes, n);
  s->size = n;
}

void or_d_bits(d_bits *s, const d_bits *t) {
  if (s == nullptr || t == nullptr) return;
  if (t->size > s->size && !grow(s, uint64_t{t->size} + 1)) return;
  for (uint32_t i = 0; i < t->size; ++i) s->bytes[i] |= t->bytes[i];
}

void and_d_bits(d_bits *s, const d_bits *t) {
  if (s == nullptr || t == nullptr) return;
  if (t->size < s->size) {
    for (uint32_t i = 0; i < t->size; ++i) s->bytes[i] &= t->bytes[i];
    memset(s->bytes + t->size, 0, s->size - t->size);
  } else {
    for (uint32_t i = 0; i < s->size; ++i) s->bytes[i] &= t->bytes[i];
  }
}

d_bits *copy_d_bits(const d_bits *s) {
  if (s == nullptr) return nullptr;
  d_bits *c = make(s->size ? s->size : 1);
  if (c == nullptr) return nullptr;
  if (s->size) memcpy(c->bytes, s->bytes, s->size);
  c->size = s->size;
  return c;
}

unsigned char *get_buff_d_bits(d_bits *s) { return s ? s->bytes : nullptr; }

uint32_t get_set_bits_d_bits(dl_tab *list, const d_bits *s) {
  if (s == nullptr) return 0;
  uint32_t count = 0;
  if (list == nullptr) {
    for (uint32_t i = 0; i < s->size; ++i) count += one_in_char[s->bytes[i]];
    return count;
  }
  for (uint32_t i = 0; i < s->size; ++i) {
    unsigned char byte = s->bytes[i];
    if (byte == 0) continue;
    for (uint32_t k = 0; k < 8; ++k)
      if (byte & d_bits_masks[k]) set_at_dl_tab(list, count++, static_cast<int32_t>(i * 8 + k));
  }
  return count;
}

int write_d_bits(FILE *stream, const d_bits *s) {
  if (stream == nullptr || s == nullptr) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(s->size));
  if (s->size > 0 && fwrite(s->bytes, 1, s->size, stream) != s->size) return 0;
  return ferror(stream) ? 0 : 1;
}

d_bits *read_d_bits(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  int32_t n = kx_read_int32_t(stream);
  int64_t left = kx_stream_bytes_left(stream);
  // A stored size must not size the allocation beyond what the file holds.
  if (n < 0 || (left >= 0 && n > left)) {
    pup_exeption(KX_LEVEL_ERROR, "Bad d_bits in file.");
    return nullptr;
  }
  d_bits *s = make(uint64_t(n) + 1);
  if (s == nullptr) return nullptr;
  if (n > 0) {
    size_t got = fread(s->bytes, 1, static_cast<size_t>(n), stream);
    (void)got;  // a pipe that ends early leaves the rest zero
  }
  return s;
}
