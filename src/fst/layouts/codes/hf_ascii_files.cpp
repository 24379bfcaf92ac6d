// Whole files through the Huffman code, and the Huffman-coded line log.
#include <cstring>
#include <string>

#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/codes_report.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "foundation/binio.h"

hf_ascii *hf_ascii_of_file(const char *path, int32_t *count) {
  FILE *f = fopen(path, "rb");
  if (f == nullptr) {
    codes_error("I can't open the file %s.", path);
    return nullptr;
  }
  int32_t freq[256] = {};
  int32_t n = 0;
  for (int c; (c = getc(f)) != EOF; ++n) ++freq[c];
  fclose(f);
  if (count != nullptr) *count = n;
  return make_hf_code_hf_ascii(freq);
}

void f_encode_hf_ascii(const char *path) {
  int32_t count = 0;
  hf_ascii *hf = hf_ascii_of_file(path, &count);
  if (hf == nullptr) return;
  FILE *in = fopen(path, "rb");
  const std::string out_path = std::string(path) + ".hf";
  FILE *out = in != nullptr ? fopen(out_path.c_str(), "wb") : nullptr;
  if (in == nullptr) {
    codes_error("I can't open the file %s.", path);
  } else if (out == nullptr) {
    codes_error("I can't write on the file %s.", out_path.c_str());
  } else {
    write_for_decode_hf_ascii(out, hf);
    kx_write_int32_t(out, count);
    unsigned char byte = 0;
    int32_t fill = 0;
    for (int c; (c = getc(in)) != EOF;) {
      const uint32_t s = hf->index[c];
      fput_bit_long(out, &byte, &fill, static_cast<int32_t>(hf->codes[s]),
                    static_cast<int32_t>(hf->lengths[s]));
    }
    if (fill != 0) putc(byte, out);
    if (fclose(out) != 0) codes_error("I can't write on the file %s.", out_path.c_str());
  }
  if (in != nullptr) fclose(in);
  free_hf_ascii(hf);
}

int32_t getc_decode_hf_ascii(FILE *file, unsigned char *byte, uint32_t *fill, const hf_ascii *hf) {
  uint32_t v = static_cast<uint32_t>(nextbit_file(file, byte, fill));
  uint32_t l = 1;
  while (v < hf->first[l] && l < hf->L) {
    v = 2 * v + static_cast<uint32_t>(nextbit_file(file, byte, fill));
    ++l;
  }
  const uint32_t k = v - hf->first[l];
  if (k >= hf->counts[l]) return 0;
  return hf->symbols[hf->lists[l][k]];
}

void f_decode_hf_ascii(const char *path) {
  const size_t len = strlen(path);
  if (len < 3 || strcmp(path + len - 3, ".hf") != 0) {
    codes_error("The input file %s should be a .hf file.\n", path);
    return;
  }
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    codes_error("I can't open the input file %s\n", path);
    return;
  }
  hf_ascii *hf = read_hf_ascii(in);
  if (hf == nullptr) {
    fclose(in);
    return;
  }
  const int32_t count = kx_read_int32_t(in);
  const int64_t left = kx_stream_bytes_left(in);
  // Every byte takes at least one bit: a count the stored bits cannot hold
  // is refused before anything is written.
  if (count < 0 || (left >= 0 && static_cast<uint64_t>(count) > 8 * static_cast<uint64_t>(left)) ||
      feof(in)) {
    codes_error("The input file %s is damaged.\n", path);
    free_hf_ascii(hf);
    fclose(in);
    return;
  }
  const std::string out_path(path, len - 3);
  FILE *out = fopen(out_path.c_str(), "wb");
  if (out == nullptr) {
    codes_error("I can't write on the file %s\n", out_path.c_str());
  } else {
    unsigned char byte = 0;
    uint32_t fill = 0;
    bool short_bits = false;
    for (int32_t i = 0; i < count && !short_bits; ++i) {
      putc(getc_decode_hf_ascii(in, &byte, &fill, hf), out);
      short_bits = feof(in) != 0;
    }
    fclose(out);
    if (short_bits) {
      remove(out_path.c_str());
      codes_error("The input file %s is damaged.\n", path);
    }
  }
  free_hf_ascii(hf);
  fclose(in);
}

void decode_hf_file(FILE *out, FILE *file) {
  int32_t family = 0;
  if (read_file_type(file, &family) != HF_ASCII_MAGIC) return;
  hf_ascii *hf = read_hf_ascii(file);
  if (hf == nullptr) return;
  bit_vector *bv = nullptr;
  if (kx_read_int32_t(file) == 923847) bv = read_bit_vector(file);
  if (bv != nullptr) {
    const uint64_t end = static_cast<uint64_t>(bv->byte_size) * 8;
    uint64_t p = 0;
    std::string line;
    for (;;) {
      // Stop at the empty line after the last, or where the bits end.
      int32_t l = 0;
      if (p >= end || decode_bv_hf_ascii(hf, bv, static_cast<uint32_t>(p), &l) == '\n') break;
      line.clear();
      for (;;) {
        const int32_t c = decode_bv_hf_ascii(hf, bv, static_cast<uint32_t>(p), &l);
        p += static_cast<uint64_t>(l);
        line += static_cast<char>(c);
        if (c == '\n' || p >= end) break;
      }
      fprintf(out, "%s\n", line.c_str());
    }
    free_bit_vector(bv);
  }
  free_hf_ascii(hf);
}
