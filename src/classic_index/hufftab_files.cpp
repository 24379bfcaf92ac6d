// The stand-alone coders of streams of int32 values.
#include <cstring>
#include <vector>

#include "classic_index/hufftab.h"
#include "classic_index/hufftab_internal.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hash_long.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

constexpr uint32_t kFileTableSize = 1000000;
constexpr uint64_t kBlockValues = 100000;

// Up to n int32 values of the stream; fewer at its end.
size_t read_values(FILE *in, std::vector<int32_t> *out, size_t n) {
  out->resize(n);
  std::vector<unsigned char> bytes(n * 4);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), in) / 4;
  for (size_t k = 0; k < got; ++k) (*out)[k] = static_cast<int32_t>(kx_get_le32(&bytes[4 * k]));
  out->resize(got);
  return got;
}

// Codes packed into int32 words from bit 31 down; the last partial word
// keeps its bits at the top.
struct word_writer {
  FILE *out;
  uint32_t word = 0;
  int used = 0;
  void bit(uint32_t b) {
    word = word << 1 | (b & 1u);
    if (++used == 32) {
      kx_write_int32_t(out, static_cast<int32_t>(word));
      word = 0;
      used = 0;
    }
  }
  void finish() {
    if (used > 0) kx_write_int32_t(out, static_cast<int32_t>(word << (32 - used)));
    used = 0;
  }
};

int code_words(FILE *out, FILE *in, const hufftab *t) {
  if (PUP_FAILED(out != NULL) || PUP_FAILED(in != NULL) || PUP_FAILED(t != NULL)) return 0;
  word_writer w{out};
  std::vector<int32_t> values;
  while (read_values(in, &values, 4096) > 0) {
    for (int32_t v : values) {
      const uint32_t s = get_info_hash_long(static_cast<uint32_t>(v), t->map);
      if (s == static_cast<uint32_t>(KX_ABSENT) || static_cast<int32_t>(s) >= t->nb_symbols) {
        PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%d has no Huffman code.\n", v));
        return 0;
      }
      const uint32_t code = static_cast<uint32_t>(t->codes->cells[s]);
      for (int32_t k = t->lengths->cells[s] - 1; k >= 0; --k) w.bit(code >> k);
    }
  }
  w.finish();
  return std::ferror(out) ? 0 : 1;
}

int decode_words(FILE *out, FILE *in, const hufftab *t) {
  if (PUP_FAILED(out != NULL) || PUP_FAILED(in != NULL) || PUP_FAILED(t != NULL)) return 0;
  if (t->max_length <= 0) return 1;
  word_bits bits(in);
  int32_t v;
  for (int32_t n = 0; n < t->nb_values && huffman_next_value(t, bits, &v); ++n)
    kx_write_int32_t(out, v);
  return std::ferror(out) ? 0 : 1;
}

// A table of the whole input, the input read again from where it started.
hufftab *table_of_input(FILE *in) {
  long start = std::ftell(in);
  if (start < 0) return nullptr;
  hufftab *t = init_hufftab(kFileTableSize);
  if (t == nullptr) return nullptr;
  if (!build_hufftab(in, t) || std::fseek(in, start, SEEK_SET) != 0) {
    rm_hufftab(t);
    return nullptr;
  }
  return t;
}

}  // namespace

int compress_long_file_hufftab(FILE *out, FILE *in) {
  if (PUP_FAILED(out != NULL) || PUP_FAILED(in != NULL)) return 0;
  hufftab *t = table_of_input(in);
  if (t == nullptr) return 0;
  int ok = write_hufftab(out, t);
  d_string *buffer = init_d_string(kBlockValues * 4);
  std::vector<int32_t> values;
  while (ok && read_values(in, &values, kBlockValues) > 0) {
    uint64_t n = compress_long_buff_hufftab(buffer, values.data(), values.size(), t);
    if (n == 0) {
      ok = 0;
      break;
    }
    kx_write_int32_t(out, static_cast<int32_t>(n));
    if (std::fwrite(buffer->buffer, 1, n, out) != n) ok = 0;
  }
  free_d_string(buffer);
  rm_hufftab(t);
  return ok && !std::ferror(out) ? 1 : 0;
}

int decompress_long_file_hufftab(FILE *out, FILE *in) {
  if (PUP_FAILED(out != NULL) || PUP_FAILED(in != NULL)) return 0;
  hufftab *t = init_hufftab(1000);
  if (t == nullptr) return 0;
  if (!read_hufftab(in, t)) {
    rm_hufftab(t);
    return 0;
  }
  dl_tab *values = init_dl_tab(1000);
  std::vector<unsigned char> bytes;
  uint64_t remaining = static_cast<uint64_t>(t->nb_values);
  while (remaining > 0) {
    unsigned char head[4];
    if (std::fread(head, 1, 4, in) != 4) break;
    const int64_t n = static_cast<int32_t>(kx_get_le32(head));
    const int64_t left = kx_stream_bytes_left(in);
    if (n <= 0 || (left >= 0 && n > left)) break;
    bytes.resize(static_cast<size_t>(n));
    if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) break;
    const uint64_t want = remaining < kBlockValues ? remaining : kBlockValues;
    const uint64_t got = decompress_n_buff_hufftab(values, bytes.data(), bytes.size(), t, want);
    for (uint64_t k = 0; k < got; ++k) kx_write_int32_t(out, values->cells[k]);
    remaining -= got;
    if (got < want) break;
  }
  free_dl_tab(values);
  rm_hufftab(t);
  return std::ferror(out) ? 0 : 1;
}

int compress_long_file_hufftab_old(FILE *out, FILE *in) {
  if (PUP_FAILED(out != NULL) || PUP_FAILED(in != NULL)) return 0;
  hufftab *t = table_of_input(in);
  if (t == nullptr) return 0;
  int ok = write_hufftab(out, t) && code_words(out, in, t);
  rm_hufftab(t);
  return ok;
}

int decompress_long_file_hufftab_old(FILE *out, FILE *in) {
  if (PUP_FAILED(out != NULL) || PUP_FAILED(in != NULL)) return 0;
  std::fputs("preparing data...\n", stderr);
  hufftab *t = init_hufftab(1000);
  if (t == nullptr) return 0;
  int ok = read_hufftab(in, t);
  if (ok) {
    std::fputs("decompressing data...\n", stderr);
    ok = decompress_hufftab(out, in, t);
  }
  rm_hufftab(t);
  return ok;
}

int compress_hufftab(FILE *out, FILE *in, const hufftab *t) { return code_words(out, in, t); }

// Shifting each bit in at bit 0 gives the same full words as the top-down
// packing; the last word is aligned at the top so that it reads back.
int huffman_ulong_file_compress(FILE *out, FILE *in, const hufftab *t) {
  return code_words(out, in, t);
}

int decompress_hufftab(FILE *out, FILE *in, const hufftab *t) { return decode_words(out, in, t); }

int huffman_ulong_file_decompress(FILE *out, FILE *in, const hufftab *t) {
  return decode_words(out, in, t);
}
