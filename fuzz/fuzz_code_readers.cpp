// Outside bytes into the readers of the codes: bit vectors, the Huffman
// code (stream and buffer forms), the GAMMA, DELTA and ALPHA0 bodies, the
// Huffman-coded line log, a coded whole file, the code_o reader over every
// kind, the ALPHA_N body and REG_MAPPING. Reports go to a hook that
// records and returns; whatever a reader accepts is decoded a little and
// released again.
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "fst/layouts/codes/alpha0.h"
#include "fst/layouts/codes/alpha_n.h"
#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/code_o.h"
#include "fst/layouts/codes/elias_codes.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "fst/layouts/codes/reg_mapping.h"
#include "fst_fuzz_support.h"

namespace {

using fst_fuzz::stream_of;

// A few code words decoded from a small vector of the input's own bytes.
void decode_some(const hf_ascii *hf, const uint8_t *data, size_t size) {
  bit_vector *bv = init_bit_vector(static_cast<uint32_t>(size * 8));
  for (size_t i = 0; i < size; ++i) bv->bytes[i] = data[i];
  uint32_t p = 0;
  for (int i = 0; i < 64; ++i) {
    int32_t len = 0;
    decode_bv_hf_ascii(hf, bv, p, &len);
    p += static_cast<uint32_t>(len);
  }
  free_bit_vector(bv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size == 0) return 0;
  const uint8_t pick = data[0] % 11;
  ++data;
  --size;
  if (pick == 6) {
    const unsigned char *cursor = data;
    if (hf_ascii *hf = mem_read_n_hf_ascii(&cursor, size)) {
      decode_some(hf, data, size);
      free_hf_ascii(hf);
    }
    return 0;
  }
  if (pick == 7) {
    // A coded whole file, decoded next to itself in the temporary folder.
    const std::string path = "/tmp/fuzz_code_readers_" + std::to_string(getpid()) + ".hf";
    if (FILE *f = fopen(path.c_str(), "wb")) {
      fwrite(data, 1, size, f);
      fclose(f);
      f_decode_hf_ascii(path.c_str());
      remove(path.c_str());
      remove(path.substr(0, path.size() - 3).c_str());
    }
    return 0;
  }
  FILE *f = stream_of(data, size);
  if (f == nullptr) return 0;
  switch (pick) {
    case 0:
      if (bit_vector *bv = read_bit_vector(f)) {
        uint32_t k = 0;
        decode_long_unary_bv(bv, bv->nb_bits, &k);
        free_bit_vector(bv);
      }
      break;
    case 1:
      if (hf_ascii *hf = read_hf_ascii(f)) {
        decode_some(hf, data, size);
        free_hf_ascii(hf);
      }
      break;
    case 2:
      if (gamma_code *g = read_gamma(f)) rm_gamma(g, 0);
      break;
    case 3:
      if (delta_code *d = read_delta(f)) rm_delta(d, 0);
      break;
    case 4:
      if (alpha0 *a = read_alpha0(f)) free_alpha0(a);
      break;
    case 8:
      if (code_o *code = read_code_o(f)) {
        bit_vector *bv = init_bit_vector(static_cast<uint32_t>(size * 8));
        for (size_t i = 0; i < size; ++i) bv->bytes[i] = data[i];
        uint32_t p = 0;
        for (int i = 0; i < 64; ++i) {
          int32_t len = 0;
          code->ul_decode_bvO(code, bv, p, &len);
          p += static_cast<uint32_t>(len);
        }
        free_bit_vector(bv);
        code->rmO(code, 0);
      }
      break;
    case 9:
      if (alpha_n *a = read_alpha_n(f)) {
        bit_vector *bv = init_bit_vector(static_cast<uint32_t>(size * 8));
        for (size_t i = 0; i < size; ++i) bv->bytes[i] = data[i];
        uint32_t p = 0;
        for (int i = 0; i < 64; ++i) {
          int32_t len = 0;
          l_decode_bv_alpha_n(a, bv, p, &len);
          p += static_cast<uint32_t>(len);
        }
        free_bit_vector(bv);
        free_alpha_n(a);
      }
      break;
    case 10:
      if (reg_mapping *m = read_reg_mapping(f)) {
        for (int32_t i = 0; i < m->n && i < 1000; ++i) maps_reg_mapping(static_cast<uint32_t>(i), m);
        maps_reg_mapping(static_cast<uint32_t>(m->n), m);
        free_reg_mapping(m);
      }
      break;
    default: {
      FILE *out = fopen("/dev/null", "w");
      if (out != nullptr) {
        decode_hf_file(out, f);
        fclose(out);
      }
      break;
    }
  }
  fclose(f);
  return 0;
}
