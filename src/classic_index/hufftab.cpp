#include "classic_index/hufftab.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "classic_index/classic_read.h"
#include "classic_index/hufftab_internal.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hash_long.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

void free_symbols(hufftab *t) {
  if (t->symbols == nullptr) return;
  for (int32_t l = 0; l <= t->max_length; ++l) kx_free(t->symbols[l]);
  kx_free(t->symbols);
  t->symbols = nullptr;
}

// Code lengths of the frequencies by the in-place heap method: cells 1 to n
// of `a` hold the heap of indexes n + 1 .. 2n, whose cells hold the
// frequencies; each merge turns the freed heap position into the internal
// node and points both merged entries at it. A symbol's depth is the number
// of parent steps from its cell down to a cell of index 2 or less.
std::vector<int32_t> huffman_lengths(const std::vector<uint64_t> &freq) {
  const size_t n = freq.size();
  std::vector<int32_t> lengths(n, 0);
  if (n == 0) return lengths;
  if (n == 1) {
    lengths[0] = 1;
    return lengths;
  }
  std::vector<uint64_t> a(2 * n + 1, 0);
  for (size_t i = 1; i <= n; ++i) a[i] = n + i;
  for (size_t i = 0; i < n; ++i) a[n + 1 + i] = freq[i];
  size_t h = n;
  auto sift = [&](size_t i) {
    for (;;) {
      size_t c = 2 * i;
      if (c > h) break;
      if (c + 1 <= h && a[a[c + 1]] < a[a[c]]) ++c;
      if (!(a[a[c]] < a[a[i]])) break;
      std::swap(a[i], a[c]);
      i = c;
    }
  };
  for (size_t i = n / 2; i >= 1; --i) sift(i);
  while (h > 1) {
    size_t m1 = a[1];
    a[1] = a[h];
    --h;
    sift(1);
    size_t m2 = a[1];
    a[h + 1] = a[m1] + a[m2];
    a[m1] = a[m2] = h + 1;
    a[1] = h + 1;
    sift(1);
  }
  for (size_t i = 0; i < n; ++i) {
    int32_t depth = 0;
    for (size_t p = n + 1 + i; p > 2; p = a[p]) ++depth;
    lengths[i] = depth;
  }
  return lengths;
}

}  // namespace

hufftab *init_hufftab(uint32_t size) {
  hufftab *t = static_cast<hufftab *>(kx_alloc0(sizeof(hufftab)));
  if (t == nullptr) return nullptr;
  t->map = init_hash_long(size);
  t->values = init_dl_tab(size);
  t->codes = init_dl_tab(size);
  t->lengths = init_dl_tab(size);
  t->first_code = init_dl_tab(50);
  t->nb_codes = init_dl_tab(50);
  if (t->map == nullptr || t->values == nullptr || t->codes == nullptr ||
      t->lengths == nullptr || t->first_code == nullptr || t->nb_codes == nullptr) {
    rm_hufftab(t);
    return nullptr;
  }
  return t;
}

void rm_hufftab(hufftab *t) {
  if (t == nullptr) return;
  if (t->map != nullptr) free_hash_long(t->map);
  free_dl_tab(t->values);
  free_dl_tab(t->codes);
  free_dl_tab(t->lengths);
  free_dl_tab(t->first_code);
  free_dl_tab(t->nb_codes);
  free_symbols(t);
  kx_free(t);
}

// Per length, the code counts and first codes; then codes handed out per
// length in symbol order, each symbol entered in its length's array.
int huffman_assign_codes(hufftab *t) {
  const int32_t n = t->nb_symbols;
  int32_t max = 0;
  for (int32_t s = 0; s < n; ++s) max = std::max(max, get_at_dl_tab(t->lengths, s));
  free_symbols(t);
  t->max_length = max;
  if (!adjust_size_dl_tab(t->first_code, max + 1) || !adjust_size_dl_tab(t->nb_codes, max + 1))
    return 0;
  std::memset(t->first_code->cells, 0, sizeof(int32_t) * t->first_code->size);
  std::memset(t->nb_codes->cells, 0, sizeof(int32_t) * t->nb_codes->size);
  for (int32_t s = 0; s < n; ++s) t->nb_codes->cells[t->lengths->cells[s]]++;
  if (max > 0) {
    t->first_code->cells[max] = 0;
    for (int32_t l = max - 1; l >= 1; --l)
      t->first_code->cells[l] = (t->first_code->cells[l + 1] + t->nb_codes->cells[l + 1]) / 2;
  }
  t->symbols = static_cast<int32_t **>(kx_alloc0(sizeof(int32_t *) * (max + 1)));
  if (t->symbols == nullptr) return 0;
  for (int32_t l = 0; l <= max; ++l) {
    t->symbols[l] = static_cast<int32_t *>(
        kx_alloc0(sizeof(int32_t) * (t->nb_codes->cells[l] > 0 ? t->nb_codes->cells[l] : 1)));
    if (t->symbols[l] == nullptr) return 0;
  }
  std::vector<uint32_t> next(max + 1, 0);
  for (int32_t l = 1; l <= max; ++l) next[l] = static_cast<uint32_t>(t->first_code->cells[l]);
  if (!adjust_size_dl_tab(t->codes, n)) return 0;
  for (int32_t s = 0; s < n; ++s) {
    const int32_t l = t->lengths->cells[s];
    const uint32_t code = next[l]++;
    t->codes->cells[s] = static_cast<int32_t>(code);
    t->symbols[l][code - static_cast<uint32_t>(t->first_code->cells[l])] = s;
  }
  return 1;
}

namespace {

// Symbol numbering and frequencies of a run of values, added to the table.
struct symbol_counter {
  hufftab *t;
  std::vector<uint64_t> freq;
  bool ok = true;
  void add(int32_t v) {
    t->nb_values++;
    uint32_t s = get_info_hash_long(static_cast<uint32_t>(v), t->map);
    if (s == static_cast<uint32_t>(KX_ABSENT)) {
      s = static_cast<uint32_t>(t->nb_symbols++);
      if (add_elt_hash_long(t->map, static_cast<uint32_t>(v), s) == static_cast<uint32_t>(KX_ABSENT) ||
          set_at_dl_tab(t->values, s, v) == nullptr) {
        ok = false;
        return;
      }
      freq.push_back(1);
    } else {
      freq[s]++;
    }
  }
};

int finish_build(hufftab *t, std::vector<uint64_t> &freq) {
  std::vector<int32_t> lengths = huffman_lengths(freq);
  for (;;) {
    int32_t max = 0;
    for (int32_t l : lengths) max = std::max(max, l);
    if (max <= HUFFTAB_MAX_LENGTH) break;
    for (uint64_t &f : freq) f = (f + 1) / 2;
    lengths = huffman_lengths(freq);
  }
  if (!adjust_size_dl_tab(t->lengths, static_cast<uint32_t>(lengths.size()))) return 0;
  for (size_t s = 0; s < lengths.size(); ++s) t->lengths->cells[s] = lengths[s];
  return huffman_assign_codes(t);
}

}  // namespace

int build_from_values_hufftab(const int32_t *values, uint64_t count, hufftab *t) {
  if (PUP_FAILED(t != NULL)) return 0;
  symbol_counter c{t, {}};
  for (uint64_t i = 0; i < count && c.ok; ++i) c.add(values[i]);
  return c.ok ? finish_build(t, c.freq) : 0;
}

int build_hufftab(FILE *stream, hufftab *t) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(t != NULL)) return 0;
  symbol_counter c{t, {}};
  unsigned char buffer[4096];
  size_t carry = 0;
  for (;;) {
    size_t got = std::fread(buffer + carry, 1, sizeof buffer - carry, stream);
    size_t have = carry + got;
    size_t whole = have / 4 * 4;
    for (size_t k = 0; k < whole && c.ok; k += 4)
      c.add(static_cast<int32_t>(kx_get_le32(buffer + k)));
    carry = have - whole;
    std::memmove(buffer, buffer + whole, carry);
    if (got == 0) break;
  }
  std::clearerr(stream);
  return c.ok ? finish_build(t, c.freq) : 0;
}

int write_hufftab(FILE *stream, const hufftab *t) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(t != NULL)) return 0;
  kx_write_int32_t(stream, t->nb_values);
  kx_write_int32_t(stream, t->nb_symbols);
  for (int32_t s = 0; s < t->nb_symbols; ++s) kx_write_int32_t(stream, get_at_dl_tab(t->values, s));
  kx_write_int32_t(stream, t->max_length);
  for (int32_t l = 0; l <= t->max_length; ++l) kx_write_int32_t(stream, get_at_dl_tab(t->first_code, l));
  for (int32_t l = 0; l <= t->max_length; ++l) kx_write_int32_t(stream, get_at_dl_tab(t->nb_codes, l));
  for (int32_t l = 0; l <= t->max_length; ++l)
    for (int32_t c = 0; c < get_at_dl_tab(t->nb_codes, l); ++c)
      kx_write_int32_t(stream, t->symbols[l][c]);
  return std::fflush(stream) == 0 && !std::ferror(stream) ? 1 : 0;
}

int read_hufftab(FILE *stream, hufftab *t) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(t != NULL)) return 0;
  classic_source in(stream);
  auto bad = [&]() {
    pup_exeption(KX_LEVEL_ERROR, "Bad Huffman table in file.\n");
    return 0;
  };
  const int32_t nb_values = in.i32();
  const int32_t n = in.i32();
  if (in.bad() || nb_values < 0 || n < 0 || !in.room(static_cast<uint64_t>(n))) return bad();
  std::vector<int32_t> values(static_cast<size_t>(n));
  if (!in.i32s(values.data(), values.size())) return bad();
  const int32_t max = in.i32();
  if (in.bad() || max < 0 || max > HUFFTAB_MAX_LENGTH || (n > 0 && max == 0)) return bad();
  std::vector<int32_t> first(max + 1), counts(max + 1);
  if (!in.i32s(first.data(), first.size()) || !in.i32s(counts.data(), counts.size())) return bad();
  int64_t total = 0;
  for (int32_t l = 0; l <= max; ++l) {
    if (counts[l] < 0 || (l == 0 && counts[l] != 0)) return bad();
    // The codes of a length must be l-bit numbers.
    if (l > 0 && (first[l] < 0 || static_cast<uint64_t>(first[l]) + static_cast<uint64_t>(counts[l]) >
                                      (uint64_t{1} << l)))
      return bad();
    total += counts[l];
  }
  if (total != n) return bad();
  std::vector<int32_t> lengths(static_cast<size_t>(n), -1);
  std::vector<std::vector<int32_t>> lists(max + 1);
  for (int32_t l = 1; l <= max; ++l) {
    lists[l].resize(static_cast<size_t>(counts[l]));
    if (!in.i32s(lists[l].data(), lists[l].size())) return bad();
    for (int32_t s : lists[l]) {
      if (s < 0 || s >= n || lengths[s] != -1) return bad();
      lengths[s] = l;
    }
  }
  // Replace what the table held.
  free_symbols(t);
  clear_hash_long(t->map);
  t->nb_values = nb_values;
  t->nb_symbols = n;
  t->max_length = max;
  if (!adjust_size_dl_tab(t->values, n) || !adjust_size_dl_tab(t->lengths, n) ||
      !adjust_size_dl_tab(t->codes, n) || !adjust_size_dl_tab(t->first_code, max + 1) ||
      !adjust_size_dl_tab(t->nb_codes, max + 1))
    return 0;
  t->symbols = static_cast<int32_t **>(kx_alloc0(sizeof(int32_t *) * (max + 1)));
  if (t->symbols == nullptr) return 0;
  for (int32_t l = 0; l <= max; ++l) {
    t->first_code->cells[l] = first[l];
    t->nb_codes->cells[l] = counts[l];
    t->symbols[l] = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * (counts[l] > 0 ? counts[l] : 1)));
    if (t->symbols[l] == nullptr) return 0;
    for (int32_t c = 0; c < counts[l]; ++c) {
      const int32_t s = lists[l][c];
      t->symbols[l][c] = s;
      t->codes->cells[s] = first[l] + c;
    }
  }
  for (int32_t s = 0; s < n; ++s) {
    t->values->cells[s] = values[s];
    t->lengths->cells[s] = lengths[s];
    add_elt_hash_long(t->map, static_cast<uint32_t>(values[s]), static_cast<uint32_t>(s));
  }
  return 1;
}

namespace {

uint64_t code_into(d_string *out, const int32_t *values, uint64_t count, const hufftab *t,
                   bool count_byte_in_progress) {
  if (PUP_FAILED(out != NULL) || PUP_FAILED(t != NULL)) return 0;
  const uint64_t worst = count * static_cast<uint64_t>(t->max_length > 0 ? t->max_length : 1) / 8 + 2;
  if (!d_string_adjust_size(out, worst)) return 0;
  unsigned char *bytes = reinterpret_cast<unsigned char *>(out->buffer);
  uint64_t at = 0;  // current byte
  int bit = 7;      // next bit of it
  bytes[0] = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint32_t s = get_info_hash_long(static_cast<uint32_t>(values[i]), t->map);
    if (s == static_cast<uint32_t>(KX_ABSENT) || static_cast<int32_t>(s) >= t->nb_symbols) {
      PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                          init_sprintf_d_string("%d has no Huffman code.\n", values[i]));
      return 0;
    }
    const uint32_t code = static_cast<uint32_t>(t->codes->cells[s]);
    for (int32_t k = t->lengths->cells[s] - 1; k >= 0; --k) {
      if ((code >> k) & 1u) bytes[at] |= static_cast<unsigned char>(1u << bit);
      if (--bit < 0) {
        bytes[++at] = 0;
        bit = 7;
      }
    }
  }
  return count_byte_in_progress ? at + 1 : at;
}

}  // namespace

uint64_t compress_long_buff_hufftab(d_string *out, const int32_t *values, uint64_t count,
                                    const hufftab *t) {
  return code_into(out, values, count, t, true);
}

uint64_t compress_long_buff_hufftab_old(d_string *out, const int32_t *values, uint64_t count,
                                        const hufftab *t) {
  return code_into(out, values, count, t, false);
}

uint64_t decompress_n_buff_hufftab(dl_tab *out, const unsigned char *bytes, uint64_t byte_count,
                                   const hufftab *t, uint64_t limit) {
  if (PUP_FAILED(out != NULL) || PUP_FAILED(t != NULL)) return 0;
  if (t->nb_values >= 0 && limit > static_cast<uint64_t>(t->nb_values)) limit = t->nb_values;
  if (t->max_length <= 0 || bytes == nullptr) return 0;
  buffer_bits bits(bytes, byte_count);
  uint64_t n = 0;
  int32_t v;
  while (n < limit && huffman_next_value(t, bits, &v)) {
    if (set_at_dl_tab(out, static_cast<uint32_t>(n), v) == nullptr) break;
    ++n;
  }
  return n;
}

uint64_t decompress_long_buff_hufftab(dl_tab *out, const unsigned char *bytes,
                                      uint64_t byte_count, const hufftab *t) {
  return decompress_n_buff_hufftab(out, bytes, byte_count, t, UINT64_MAX);
}
