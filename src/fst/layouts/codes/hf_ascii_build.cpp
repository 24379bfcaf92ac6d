// Construction of the canonical Huffman code from byte frequencies.
#include <cstring>
#include <vector>

#include "fst/layouts/codes/hf_ascii.h"
#include "foundation/binio.h"
#include "foundation/hooks.h"

static uint64_t key_at(const uint64_t *a, uint32_t position) { return a[a[position - 1]]; }

void sift_min_heap(uint64_t *a, uint32_t position, uint32_t h) {
  for (uint32_t p = position; 2 * p <= h;) {
    uint32_t c = 2 * p;
    if (c + 1 <= h && key_at(a, c + 1) < key_at(a, c)) ++c;
    if (!(key_at(a, c) < key_at(a, p))) break;
    const uint64_t t = a[c - 1];
    a[c - 1] = a[p - 1];
    a[p - 1] = t;
    p = c;
  }
}

void build_indirect_min_heap(uint64_t *a, uint32_t h) {
  for (uint32_t p = h / 2; p >= 1; --p) sift_min_heap(a, p, h);
}

int check_min_heap(const uint64_t *a, uint32_t first, uint32_t last) {
  for (uint32_t p = first; p <= last; ++p)
    for (uint32_t c = 2 * p; c <= 2 * p + 1 && c <= last; ++c)
      if (key_at(a, p) > key_at(a, c)) {
        fprintf(stderr, "Wrong ordering tab[%d]=%d and tab[%d]=%d\n", static_cast<int>(p),
                static_cast<int>(key_at(a, p)), static_cast<int>(c), static_cast<int>(key_at(a, c)));
        return 0;
      }
  fprintf(stderr, "heap OK\n");
  return 1;
}

void display_heap(const uint64_t *a, uint32_t first, uint32_t last) {
  fprintf(stderr, "The heap:\n");
  for (uint32_t p = first; p <= last; ++p) fprintf(stderr, "%d ", static_cast<int>(key_at(a, p)));
  fprintf(stderr, "\nPositions:");
  for (uint32_t p = first; p <= last; ++p) fprintf(stderr, "%d ", static_cast<int>(a[p - 1]));
  fprintf(stderr, "\n");
}

// Huffman code lengths of n symbols by the in-place heap over 2n words.
static std::vector<uint32_t> huffman_lengths(const std::vector<uint64_t> &freq) {
  const auto n = static_cast<uint32_t>(freq.size());
  std::vector<uint64_t> a(2 * static_cast<size_t>(n));
  for (uint32_t j = 0; j < n; ++j) {
    a[n + j] = freq[j];
    a[j] = n + j;
  }
  build_indirect_min_heap(a.data(), n);
  for (uint32_t h = n; h > 1;) {
    const uint64_t m1 = a[0];
    a[0] = a[h - 1];
    --h;
    sift_min_heap(a.data(), 1, h);
    const uint64_t m2 = a[0];
    a[h] = a[m1] + a[m2];
    a[0] = h;
    a[m1] = h;
    a[m2] = h;
    sift_min_heap(a.data(), 1, h);
  }
  std::vector<uint32_t> lengths(n);
  for (uint32_t j = 0; j < n; ++j) {
    uint32_t len = 0;
    for (uint64_t k = n + j; k > 1; k = a[k]) ++len;
    lengths[j] = len;
  }
  return lengths;
}

// Fills the canonical tables from the lengths; the code owns one block of
// each table.
static hf_ascii *canonical_code(const std::vector<unsigned char> &bytes,
                                const std::vector<uint32_t> &lengths) {
  const auto n = static_cast<uint32_t>(bytes.size());
  uint32_t L = 0;
  for (uint32_t len : lengths) L = len > L ? len : L;
  auto *hf = static_cast<hf_ascii *>(kx_alloc0(sizeof(hf_ascii)));
  hf->n = n;
  hf->L = L;
  hf->index = static_cast<uint32_t *>(kx_alloc(256 * sizeof(uint32_t)));
  for (int b = 0; b < 256; ++b) hf->index[b] = static_cast<uint32_t>(KX_ABSENT);
  hf->symbols = static_cast<unsigned char *>(kx_alloc(n));
  for (uint32_t j = 0; j < n; ++j) {
    hf->symbols[j] = bytes[j];
    hf->index[bytes[j]] = j;
  }
  hf->first = static_cast<uint32_t *>(kx_alloc0((L + 1) * sizeof(uint32_t)));
  hf->counts = static_cast<uint32_t *>(kx_alloc0((L + 1) * sizeof(uint32_t)));
  hf->lists = static_cast<unsigned char **>(kx_alloc0((L + 1) * sizeof(unsigned char *)));
  hf->list_block = static_cast<unsigned char *>(kx_alloc0(n));
  hf->codes = static_cast<uint32_t *>(kx_alloc(n * sizeof(uint32_t)));
  hf->lengths = static_cast<uint32_t *>(kx_alloc(n * sizeof(uint32_t)));
  for (uint32_t len : lengths) ++hf->counts[len];
  hf->first[L] = 0;
  for (uint32_t l = L - 1; l >= 1; --l) hf->first[l] = (hf->first[l + 1] + hf->counts[l + 1]) >> 1;
  hf->first[0] = static_cast<uint32_t>(KX_ABSENT);
  uint32_t at = 0;
  for (uint32_t l = 1; l <= L; ++l) {
    hf->lists[l] = hf->list_block + at;
    at += hf->counts[l];
  }
  std::vector<uint32_t> next(hf->first, hf->first + L + 1);
  for (uint32_t j = 0; j < n; ++j) {
    const uint32_t l = lengths[j];
    hf->codes[j] = next[l];
    hf->lengths[j] = l;
    hf->lists[l][next[l] - hf->first[l]] = static_cast<unsigned char>(j);
    ++next[l];
  }
  return hf;
}

hf_ascii *make_hf_code_hf_ascii(const int32_t *freq) {
  std::vector<unsigned char> bytes;
  std::vector<uint64_t> counts;
  for (int b = 0; b < 256; ++b)
    if (freq[b] != 0) {
      bytes.push_back(static_cast<unsigned char>(b));
      counts.push_back(static_cast<uint32_t>(freq[b]));
    }
  if (bytes.empty()) {
    bytes = {0, 1};
    counts = {0, 0};
  } else if (bytes.size() == 1) {
    bytes.push_back(bytes[0] == 0 ? 1 : 0);
    counts.push_back(0);
  }
  std::vector<uint32_t> lengths = huffman_lengths(counts);
  for (;;) {
    uint32_t L = 0;
    for (uint32_t len : lengths) L = len > L ? len : L;
    if (L <= HF_ASCII_MAX_LENGTH) break;
    // Too deep for 32-bit code words: halve the counts, keeping every
    // nonzero count nonzero, until the tree is shallow enough.
    for (uint64_t &c : counts) c = (c + 1) / 2;
    lengths = huffman_lengths(counts);
  }
  return canonical_code(bytes, lengths);
}

hf_ascii *cpy_for_decode_hf_ascii(const hf_ascii *hf) {
  auto *c = static_cast<hf_ascii *>(kx_alloc0(sizeof(hf_ascii)));
  c->n = hf->n;
  c->L = hf->L;
  c->index = static_cast<uint32_t *>(kx_alloc(256 * sizeof(uint32_t)));
  memcpy(c->index, hf->index, 256 * sizeof(uint32_t));
  c->symbols = static_cast<unsigned char *>(kx_alloc(hf->n));
  memcpy(c->symbols, hf->symbols, hf->n);
  c->first = static_cast<uint32_t *>(kx_alloc((hf->L + 1) * sizeof(uint32_t)));
  memcpy(c->first, hf->first, (hf->L + 1) * sizeof(uint32_t));
  c->counts = static_cast<uint32_t *>(kx_alloc((hf->L + 1) * sizeof(uint32_t)));
  memcpy(c->counts, hf->counts, (hf->L + 1) * sizeof(uint32_t));
  c->lists = static_cast<unsigned char **>(kx_alloc0((hf->L + 1) * sizeof(unsigned char *)));
  c->list_block = static_cast<unsigned char *>(kx_alloc0(hf->n));
  uint32_t at = 0;
  for (uint32_t l = 1; l <= hf->L; ++l) {
    c->lists[l] = c->list_block + at;
    if (hf->counts[l] > 0) memcpy(c->lists[l], hf->lists[l], hf->counts[l]);
    at += hf->counts[l];
  }
  return c;
}

void free_hf_ascii(hf_ascii *hf) {
  if (hf == nullptr) return;
  if (hf->relocated) {
    if (hf->region == nullptr) {
      kx_free(hf->lists);
      kx_free(hf);
    }
    return;
  }
  kx_free(hf->index);
  kx_free(hf->symbols);
  kx_free(hf->first);
  kx_free(hf->counts);
  kx_free(hf->lists);
  kx_free(hf->list_block);
  kx_free(hf->codes);
  kx_free(hf->lengths);
  kx_free(hf);
}
