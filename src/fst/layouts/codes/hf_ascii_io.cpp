// The HF_ASCII file forms (version 1 full, version 2 decode) over streams
// and buffers, and the check every reader makes of what it read.
#include <cstring>
#include <vector>

#include "fst/layouts/codes/codes_report.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "foundation/binio.h"
#include "foundation/hooks.h"

// The bytes of either version, produced once for streams and buffers.
static std::vector<unsigned char> file_bytes(const hf_ascii *hf, int32_t version) {
  std::vector<unsigned char> out;
  auto word = [&out](uint32_t v) {
    unsigned char b[4];
    kx_put_le32(b, v);
    out.insert(out.end(), b, b + 4);
  };
  word(HF_ASCII_MAGIC);
  word(static_cast<uint32_t>(version));
  word(hf->n);
  for (int b = 0; b < 256; ++b) word(hf->index[b]);
  out.insert(out.end(), hf->symbols, hf->symbols + hf->n);
  word(hf->L);
  for (uint32_t l = 0; l <= hf->L; ++l) word(hf->first[l]);
  for (uint32_t l = 0; l <= hf->L; ++l) word(hf->counts[l]);
  for (uint32_t l = 1; l <= hf->L; ++l)
    if (hf->counts[l] > 0) out.insert(out.end(), hf->lists[l], hf->lists[l] + hf->counts[l]);
  if (version == 1) {
    for (uint32_t s = 0; s < hf->n; ++s) word(hf->codes[s]);
    for (uint32_t s = 0; s < hf->n; ++s) word(hf->lengths[s]);
  }
  return out;
}

void write_hf_ascii(FILE *file, const hf_ascii *hf) {
  if (hf->codes == nullptr) {
    // A decode-only code has no code words to write: its decode form.
    write_for_decode_hf_ascii(file, hf);
    return;
  }
  const std::vector<unsigned char> bytes = file_bytes(hf, 1);
  fwrite(bytes.data(), 1, bytes.size(), file);
}

void write_for_decode_hf_ascii(FILE *file, const hf_ascii *hf) {
  const std::vector<unsigned char> bytes = file_bytes(hf, 2);
  fwrite(bytes.data(), 1, bytes.size(), file);
}

void mem_write_hf_ascii(unsigned char **cursor, const hf_ascii *hf) {
  const std::vector<unsigned char> bytes = file_bytes(hf, hf->codes != nullptr ? 1 : 2);
  memcpy(*cursor, bytes.data(), bytes.size());
  *cursor += bytes.size();
}

bool hf_ascii_tables_valid(const hf_ascii *hf) {
  const uint32_t n = hf->n, L = hf->L;
  if (n < 2 || n > 256 || L < 1 || L > HF_ASCII_MAX_LENGTH) return false;
  if (hf->counts[0] != 0) return false;
  // Counts sum to n and fill the code space exactly (Kraft sum 1).
  uint64_t total = 0, space = 0;
  for (uint32_t l = 1; l <= L; ++l) {
    if (hf->counts[l] > n) return false;
    total += hf->counts[l];
    space += static_cast<uint64_t>(hf->counts[l]) << (L - l);
  }
  if (total != n || space != (1ull << L)) return false;
  // First codes are the canonical ones.
  uint32_t first = 0;
  for (uint32_t l = L; l >= 1; --l) {
    if (hf->first[l] != first) return false;
    first = (first + hf->counts[l]) >> 1;
  }
  // Each symbol index once in the lists; index and symbol tables agree.
  bool seen[256] = {};
  for (uint32_t l = 1; l <= L; ++l)
    for (uint32_t k = 0; k < hf->counts[l]; ++k) {
      const uint32_t s = hf->lists[l][k];
      if (s >= n || seen[s]) return false;
      seen[s] = true;
      if (hf->codes != nullptr &&
          (hf->lengths[s] != l || hf->codes[s] != hf->first[l] + k))
        return false;
    }
  uint32_t present = 0;
  for (int b = 0; b < 256; ++b) {
    const uint32_t s = hf->index[b];
    if (s == static_cast<uint32_t>(KX_ABSENT)) continue;
    if (s >= n || hf->symbols[s] != b) return false;
    ++present;
  }
  return present == n;
}

static hf_ascii *read_from(codes_source &in) {
  const int32_t magic = in.i32();
  if (!in.ok || magic != HF_ASCII_MAGIC) {
    codes_error("The input file is of incorrect type.");
    return nullptr;
  }
  const int32_t version = in.i32();
  const auto n = static_cast<uint32_t>(in.i32());
  if (!in.ok || n < 2 || n > 256 || (version != 1 && version != 2)) {
    codes_error("Bad HF_ASCII code in file.");
    return nullptr;
  }
  auto *hf = static_cast<hf_ascii *>(kx_alloc0(sizeof(hf_ascii)));
  hf->n = n;
  hf->index = static_cast<uint32_t *>(kx_alloc0(256 * sizeof(uint32_t)));
  for (int b = 0; b < 256; ++b) hf->index[b] = static_cast<uint32_t>(in.i32());
  hf->symbols = static_cast<unsigned char *>(kx_alloc0(n));
  in.bytes(hf->symbols, n);
  const auto L = static_cast<uint32_t>(in.i32());
  if (!in.ok || L < 1 || L > HF_ASCII_MAX_LENGTH) {
    free_hf_ascii(hf);
    codes_error("Bad HF_ASCII code in file.");
    return nullptr;
  }
  hf->L = L;
  hf->first = static_cast<uint32_t *>(kx_alloc0((L + 1) * sizeof(uint32_t)));
  hf->counts = static_cast<uint32_t *>(kx_alloc0((L + 1) * sizeof(uint32_t)));
  hf->lists = static_cast<unsigned char **>(kx_alloc0((L + 1) * sizeof(unsigned char *)));
  hf->list_block = static_cast<unsigned char *>(kx_alloc0(n));
  for (uint32_t l = 0; l <= L; ++l) hf->first[l] = static_cast<uint32_t>(in.i32());
  uint64_t total = 0;
  for (uint32_t l = 0; l <= L; ++l) {
    hf->counts[l] = static_cast<uint32_t>(in.i32());
    total += hf->counts[l];
  }
  if (!in.ok || total != n) {
    free_hf_ascii(hf);
    codes_error("Bad HF_ASCII code in file.");
    return nullptr;
  }
  uint32_t at = 0;
  for (uint32_t l = 1; l <= L; ++l) {
    hf->lists[l] = hf->list_block + at;
    at += hf->counts[l];
  }
  in.bytes(hf->list_block, n);
  if (version == 1) {
    hf->codes = static_cast<uint32_t *>(kx_alloc0(n * sizeof(uint32_t)));
    hf->lengths = static_cast<uint32_t *>(kx_alloc0(n * sizeof(uint32_t)));
    for (uint32_t s = 0; s < n; ++s) hf->codes[s] = static_cast<uint32_t>(in.i32());
    for (uint32_t s = 0; s < n; ++s) hf->lengths[s] = static_cast<uint32_t>(in.i32());
  }
  if (!in.ok || !hf_ascii_tables_valid(hf)) {
    free_hf_ascii(hf);
    codes_error("Bad HF_ASCII code in file.");
    return nullptr;
  }
  return hf;
}

hf_ascii *read_hf_ascii(FILE *file) {
  codes_source in = codes_source::of(file);
  return read_from(in);
}

hf_ascii *mem_read_n_hf_ascii(const unsigned char **cursor, uint64_t available) {
  codes_source in = codes_source::of(cursor, available);
  return read_from(in);
}

hf_ascii *mem_read_hf_ascii(const unsigned char **cursor) {
  return mem_read_n_hf_ascii(cursor, UINT64_MAX);
}
