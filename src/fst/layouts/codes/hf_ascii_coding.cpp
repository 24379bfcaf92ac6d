// Encoding, decoding and costs of the canonical Huffman code.
#include <vector>

#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/codes_report.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "foundation/binio.h"
#include "foundation/images.h"

int32_t encode_bv_hf_ascii(bit_vector *bv, uint32_t position, int32_t byte, const hf_ascii *hf) {
  const unsigned b = static_cast<unsigned>(byte) & 255;
  const uint32_t s = hf->index[b];
  if (s == static_cast<uint32_t>(KX_ABSENT) || hf->codes == nullptr) {
    codes_error("Invalid character specified (%oo / %ud / %Xh)\n", b, b, b);
    return 0;
  }
  const uint32_t l = hf->lengths[s];
  encode_ulong_binary_bv(bv, position, l, static_cast<int32_t>(hf->codes[s]));
  return static_cast<int32_t>(l);
}

int32_t decode_bv_hf_ascii(const hf_ascii *hf, const bit_vector *bv, uint32_t position,
                           int32_t *length) {
  // The next L bits at once; the first-code walk runs over them.
  const uint32_t L = hf->L;
  const uint32_t window = decode_ulong_binary_bv(bv, position, L);
  uint32_t l = 1;
  uint32_t v = window >> (L - 1);
  while (v < hf->first[l] && l < L) {
    ++l;
    v = window >> (L - l);
  }
  *length = static_cast<int32_t>(l);
  const uint32_t k = v - hf->first[l];
  if (k >= hf->counts[l]) return 0;  // only in tables that are not a complete code
  return hf->symbols[hf->lists[l][k]];
}

uint32_t prefix_table_hf_ascii(const hf_ascii *hf, std::vector<uint16_t> *table) {
  // Entry e answers the first-code walk over the T-bit prefix e: the byte
  // in the low 8 bits, the length above; length 0 where the walk goes past
  // T bits and the symbol is decoded the long way.
  const uint32_t L = hf->L;
  const uint32_t T = L < 11 ? L : 11;
  table->assign(size_t{1} << T, 0);
  for (uint32_t e = 0; e < table->size(); ++e) {
    uint32_t l = 1;
    uint32_t v = e >> (T - 1);
    while (v < hf->first[l] && l < L && l < T) {
      ++l;
      v = e >> (T - l);
    }
    if (v < hf->first[l] && l < L) continue;  // longer than T bits
    const uint32_t k = v - hf->first[l];
    const uint32_t byte = k < hf->counts[l] ? hf->symbols[hf->lists[l][k]] : 0;
    (*table)[e] = static_cast<uint16_t>(l << 8 | byte);
  }
  return T;
}

int32_t decode_bv_hf_ascii_table(const hf_ascii *hf, const std::vector<uint16_t> &table,
                                 uint32_t T, const bit_vector *bv, uint32_t position,
                                 int32_t *length) {
  const uint64_t at = position >> 3;
  if (at + 8 <= bv->byte_size) {
    const uint64_t w = load_word_bv(bv->bytes + at) << (position & 7);
    const uint16_t entry = table[w >> (64 - T)];
    if (entry >= 256) {
      *length = entry >> 8;
      return entry & 0xFF;
    }
  }
  return decode_bv_hf_ascii(hf, bv, position, length);
}

uint64_t decode_run_bv_hf_ascii(const hf_ascii *hf, const bit_vector *bv, uint32_t position,
                                uint32_t count, unsigned char *out) {
  std::vector<uint16_t> table;
  const uint32_t T = prefix_table_hf_ascii(hf, &table);
  uint64_t p = position;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t l = 0;
    out[i] = static_cast<unsigned char>(
        decode_bv_hf_ascii_table(hf, table, T, bv, static_cast<uint32_t>(p), &l));
    p += static_cast<uint32_t>(l);
  }
  return p - position;
}

uint32_t encode_hf_ascii(int32_t *length, int32_t byte, const hf_ascii *hf) {
  const uint32_t s = hf->index[static_cast<unsigned>(byte) & 255];
  *length = static_cast<int32_t>(hf->lengths[s]);
  return hf->codes[s];
}

int32_t encode_length_hf_ascii(int32_t byte, const hf_ascii *hf) {
  return static_cast<int32_t>(hf->lengths[hf->index[static_cast<unsigned>(byte) & 255]]);
}

uint64_t cost_encode_nb_hf_ascii(const int32_t *freq, const hf_ascii *hf) {
  uint64_t total = 0;
  for (int b = 0; b < 256; ++b)
    if (freq[b] != 0)
      total += static_cast<uint64_t>(static_cast<uint32_t>(freq[b])) * hf->lengths[hf->index[b]];
  return total;
}

uint64_t bitcost_encode_hf_ascii(uint32_t count, const unsigned char *bytes, const hf_ascii *hf) {
  uint64_t total = bitcost_model_for_decode_hf_ascii(hf);
  for (uint32_t i = 0; i < count; ++i) total += hf->lengths[hf->index[bytes[i]]];
  return total;
}

uint32_t bitcost_model_for_decode_hf_ascii(const hf_ascii *hf) {
  return 16 * hf->n + 128 * hf->L + 8896;
}

uint32_t bytecost_model_for_decode_hf_ascii(const hf_ascii *hf) {
  return 2 * hf->n + 16 * hf->L + 1112;
}

uint32_t byte_model_cost_hf_ascii(const hf_ascii *hf) {
  const uint64_t l1 = hf->L + 1;
  uint64_t total = amem_size(72) + amem_size(1024) + amem_size(hf->n) + 2 * amem_size(4 * l1) +
                   amem_size(8 * l1) + amem_size(hf->n);
  if (hf->codes != nullptr) total += 2 * amem_size(4 * static_cast<uint64_t>(hf->n));
  return static_cast<uint32_t>(total);
}

uint32_t bit_model_cost_hf_ascii(const hf_ascii *hf) { return 8 * byte_model_cost_hf_ascii(hf); }

uint32_t file_size_hf_ascii(const hf_ascii *hf) { return 1040 + 10 * hf->n + 8 * (hf->L + 1); }
