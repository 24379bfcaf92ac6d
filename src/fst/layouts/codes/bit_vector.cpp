#include "fst/layouts/codes/bit_vector.h"

#include <bit>
#include <cstring>

#include "fst/layouts/codes/codes_report.h"
#include "foundation/hooks.h"

bit_vector *init_bit_vector(uint32_t n) {
  auto *bv = static_cast<bit_vector *>(kx_alloc0(sizeof(bit_vector)));
  if (bv == nullptr) return nullptr;
  bv->byte_size = n / 8 + 1;
  bv->bytes = static_cast<unsigned char *>(kx_alloc0(bv->byte_size));
  if (bv->bytes == nullptr) {
    kx_free(bv);
    return nullptr;
  }
  return bv;
}

bit_vector *init_from_array_bit_vector(unsigned char *bytes, int32_t size) {
  auto *bv = static_cast<bit_vector *>(kx_alloc0(sizeof(bit_vector)));
  if (bv == nullptr) return nullptr;
  bv->bytes = bytes;
  bv->byte_size = size < 0 ? 0 : static_cast<uint32_t>(size);
  return bv;
}

uint32_t byte_size_bit_vector(const bit_vector *bv) { return bv->byte_size; }
unsigned char *get_buff_bit_vector(const bit_vector *bv) { return bv->bytes; }

void clear_bit_vector(bit_vector *bv) {
  if (bv->bytes != nullptr) memset(bv->bytes, 0, bv->byte_size);
  bv->nb_bits = 0;
}

void free_bit_vector(bit_vector *bv) {
  if (bv == nullptr) return;
  kx_free(bv->bytes);
  kx_free(bv);
}

void free_without_array_bit_vector(bit_vector *bv) { kx_free(bv); }

int assert_struct_bit_vector(const bit_vector *) { return 1; }

// Replaces the storage by `size` zeroed bytes with the old ones copied in.
static bool regrow(bit_vector *bv, uint32_t size) {
  auto *bytes = static_cast<unsigned char *>(kx_alloc0(size));
  if (bytes == nullptr) return false;
  if (bv->bytes != nullptr) memcpy(bytes, bv->bytes, bv->byte_size < size ? bv->byte_size : size);
  kx_free(bv->bytes);
  bv->bytes = bytes;
  bv->byte_size = size;
  return true;
}

void set_bit_at_bv(bit_vector *bv, uint32_t p, unsigned char v) {
  const uint32_t need = p / 8 + 1;
  if (need > bv->byte_size) {
    const double x = bv->byte_size * 1.3;
    const uint32_t size = x > need ? static_cast<uint32_t>(x) : need;
    if (!regrow(bv, size)) return;
  }
  const unsigned char mask = static_cast<unsigned char>(128u >> (p & 7));
  if (v != 0)
    bv->bytes[p >> 3] |= mask;
  else
    bv->bytes[p >> 3] &= static_cast<unsigned char>(~mask);
  if (bv->nb_bits < p + 1) bv->nb_bits = p + 1;
}

void adjust_size_bv(bit_vector *bv, uint32_t size) {
  if (size < bv->byte_size) {
    codes_error("the new size %d is smaller than the original size %d", static_cast<int>(size),
                static_cast<int>(bv->byte_size));
    return;
  }
  regrow(bv, size);
}

void cut_size_bv(bit_vector *bv, uint32_t size) {
  if (size < bv->byte_size) regrow(bv, size);
}

void encode_ulong_binary_bv_slow(bit_vector *bv, uint32_t p, uint32_t n, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (uint32_t i = 0; i < n; ++i)
    set_bit_at_bv(bv, p + i, static_cast<unsigned char>((u >> (n - 1 - i)) & 1));
}

uint32_t decode_ulong_binary_bv_slow(const bit_vector *bv, uint32_t p, uint32_t n) {
  if (n == 0) return 0;
  const uint64_t first = p >> 3;
  const uint64_t last = (static_cast<uint64_t>(p) + n - 1) >> 3;
  if (last < bv->byte_size) {
    // Up to five whole bytes hold the n bits: gather them, then cut.
    uint64_t window = 0;
    for (uint64_t b = first; b <= last; ++b) window = window << 8 | bv->bytes[b];
    const uint64_t spare = (last + 1) * 8 - (static_cast<uint64_t>(p) + n);
    window >>= spare;
    return static_cast<uint32_t>(window & ((n == 32) ? 0xFFFFFFFFull : ((1ull << n) - 1)));
  }
  uint32_t v = 0;
  for (uint32_t i = 0; i < n; ++i) v = v << 1 | static_cast<uint32_t>(bit_at_bv(bv, p + i));
  return v;
}

int32_t decode_long_binary_bv(const bit_vector *bv, uint32_t p, uint32_t n, int32_t is_signed) {
  if (is_signed == 0 || n == 0) return static_cast<int32_t>(decode_ulong_binary_bv(bv, p, n));
  const int negative = bit_at_bv(bv, p);
  const auto magnitude = static_cast<int32_t>(decode_ulong_binary_bv(bv, p + 1, n - 1));
  return negative ? -magnitude : magnitude;
}

void encode_rev_long_binary_bv(bit_vector *bv, uint32_t p, uint32_t n, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (uint32_t i = 0; i < n; ++i)
    set_bit_at_bv(bv, p + i, static_cast<unsigned char>((u >> (31 - i)) & 1));
}

uint32_t encode_long_unary_bv(bit_vector *bv, uint32_t p, uint32_t k) {
  if (k <= 32 && static_cast<uint64_t>(p >> 3) + 8 <= bv->byte_size) {
    // k - 1 ones then the zero, as one k-bit number, where no growth is due.
    encode_ulong_binary_bv(bv, p, k, static_cast<int32_t>(static_cast<uint32_t>((1ull << k) - 2)));
    return k;
  }
  // The closing zero first, so the storage grows once.
  set_bit_at_bv(bv, p + k - 1, 0);
  for (uint32_t i = 0; i + 1 < k; ++i) set_bit_at_bv(bv, p + i, 1);
  return k;
}

uint32_t decode_long_unary_bv_slow(const bit_vector *bv, uint32_t p, uint32_t *k) {
  uint32_t n = 1;
  uint32_t at = p;
  // Whole bytes of ones are skipped at once.
  while ((at & 7) != 0 && bit_at_bv(bv, at)) {
    ++at;
    ++n;
  }
  if ((at & 7) == 0) {
    while ((at >> 3) < bv->byte_size && bv->bytes[at >> 3] == 0xFF) {
      at += 8;
      n += 8;
    }
    while (bit_at_bv(bv, at)) {
      ++at;
      ++n;
    }
  }
  *k = n;
  return n;
}

uint32_t encode_rev_long_unary_bv(bit_vector *bv, uint32_t p, uint32_t k) {
  set_bit_at_bv(bv, p, 0);
  for (uint32_t i = 1; i < k; ++i) set_bit_at_bv(bv, p + i, 1);
  return k;
}

int32_t my_log_2_floor_long(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return u == 0 ? 0 : static_cast<int32_t>(std::bit_width(u)) - 1;
}
