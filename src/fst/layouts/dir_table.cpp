// Placement, tables and table file parts of the direct-access layouts.
#include "fst/layouts/dir_table.h"

#include <algorithm>
#include <cstring>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/prune_fso.h"
#include "fst/stream_words.h"

bool dir_pick_marks(const bool used[256], uint8_t *empty_mark, uint8_t *final_mark) {
  int found = 0;
  for (uint32_t c = 0; c < 256 && found < 2; ++c) {
    if (used[c]) continue;
    (found == 0 ? *empty_mark : *final_mark) = static_cast<uint8_t>(c);
    ++found;
  }
  return found == 2;
}

namespace {

// The cells of the table being packed. Each taken base and each occupied
// cell links to the one after it (two disjoint-set forests with path
// halving), so the first free cell or free base at or after any position is
// found without walking the occupied runs one cell at a time.
struct packing {
  std::vector<uint32_t> next_cell, next_base;

  // Room for a base at k, its 256 cells and the link past the last of them.
  void room(uint64_t k) {
    if (next_cell.size() >= k + 257) return;
    size_t old = next_cell.size();
    size_t grown = std::max<size_t>(old * 2, k + 257);
    next_cell.resize(grown);
    next_base.resize(grown);
    for (size_t i = old; i < grown; ++i) next_cell[i] = next_base[i] = static_cast<uint32_t>(i);
  }
  static uint32_t first(std::vector<uint32_t> &next, uint32_t j) {
    while (next[j] != j) {
      next[j] = next[next[j]];
      j = next[j];
    }
    return j;
  }
  // The smallest base from k on that is not taken and whose cells at the
  // given offsets are all free. Every jump passes only bases that fail one
  // condition, so this is the base a scan one by one from k would find.
  uint32_t fit(uint32_t k, const uint8_t *offsets, size_t count) {
    for (;;) {
      room(k);
      uint32_t start = k;
      k = first(next_base, k);
      for (size_t i = 0; i < count; ++i) {
        room(k);
        k = first(next_cell, k + offsets[i]) - offsets[i];
      }
      if (k == start) return k;
    }
  }
};

// Marks of cells (or bases) as a bit array growing on demand; cells past
// the end are free. Wide labels spread a state's cells far apart, so the
// search tests 64 candidate bases at once, one word per offset.
struct cell_bits {
  std::vector<uint64_t> words;
  bool get(uint64_t i) const {
    uint64_t w = i >> 6;
    return w < words.size() && ((words[w] >> (i & 63)) & 1) != 0;
  }
  void set(uint64_t i) {
    uint64_t w = i >> 6;
    if (w >= words.size()) words.resize(std::max<uint64_t>(w + 1, words.size() * 2), 0);
    words[w] |= uint64_t{1} << (i & 63);
  }
  // Bit j of the answer is the mark of cell i + j.
  uint64_t get64(uint64_t i) const {
    uint64_t w = i >> 6, shift = i & 63;
    uint64_t low = w < words.size() ? words[w] : 0;
    if (shift == 0) return low;
    uint64_t high = w + 1 < words.size() ? words[w + 1] : 0;
    return (low >> shift) | (high << (64 - shift));
  }
};

}  // namespace

std::vector<uint32_t> dir_place(const std::vector<dir_source_state> &states, uint8_t final_mark,
                                bool occupy_final_always, bool trace, uint32_t *largest_base) {
  const uint32_t n = static_cast<uint32_t>(states.size());
  std::vector<uint32_t> bases(n, 0);
  packing p;
  std::vector<uint8_t> offsets;
  uint32_t lower = 0, threshold = 2000, largest = 0;
  if (trace) fprintf(stderr, "Compressing %u states: ", n);
  for (uint32_t s = 0; s < n; ++s) {
    const dir_source_state &st = states[s];
    offsets.assign(st.letters.begin(), st.letters.end());
    if (st.final) offsets.push_back(final_mark);
    uint32_t k = p.fit(lower, offsets.data(), offsets.size());
    bases[s] = k;
    p.next_base[k] = k + 1;
    if (!st.final && occupy_final_always) offsets.push_back(final_mark);
    for (uint8_t c : offsets) p.next_cell[k + c] = k + c + 1;
    if (k > largest) largest = k;
    if (k > threshold) {
      lower += 300;
      threshold = lower + 2000;
    }
    if (trace && s % 65536 == 0) fprintf(stderr, "%u...", s);
  }
  if (trace) fprintf(stderr, "%u.\n", n);
  *largest_base = largest;
  return bases;
}

std::vector<uint32_t> dir_place_wide(const dir_wide_states &states, uint32_t terminal_label,
                                     bool trace, uint32_t *largest_base) {
  const uint32_t n = static_cast<uint32_t>(states.terminal.size());
  std::vector<uint32_t> bases(n, 0);
  cell_bits taken, occupied;
  std::vector<uint32_t> offsets;
  uint64_t cursor = 0;
  uint32_t counter = 0, largest = 0;
  if (trace) fprintf(stderr, "Compressing %d states: ", static_cast<int>(n));
  for (uint32_t q = 0; q < n; ++q) {
    if (trace && q % 1024 == 0) fprintf(stderr, "%d...", static_cast<int>(q));
    ++counter;
    if (q > 0 && q % 1000 == 0 && cursor < 300) cursor = 300;
    if (counter == 120) {
      cursor += 100;
      counter = 0;
    }
    const uint64_t before = cursor;
    while (taken.get(cursor) || occupied.get(cursor)) ++cursor;
    if (cursor != before) counter = 0;
    offsets.assign(states.letters.begin() + states.start[q], states.letters.begin() + states.start[q + 1]);
    if (states.terminal[q]) offsets.push_back(terminal_label);
    // The first base from the cursor whose bit survives every offset; the
    // offset that emptied a block is tried first on the next one.
    uint64_t k = cursor;
    for (;;) {
      uint64_t free = ~taken.get64(k);
      for (size_t j = 0; free != 0 && j < offsets.size(); ++j) {
        free &= ~occupied.get64(k + offsets[j]);
        if (free == 0 && j > 0) std::swap(offsets[0], offsets[j]);
      }
      if (free != 0) {
        k += static_cast<uint64_t>(__builtin_ctzll(free));
        break;
      }
      k += 64;
    }
    bases[q] = static_cast<uint32_t>(k);
    taken.set(k);
    for (uint32_t c : offsets) occupied.set(k + c);
    largest = std::max(largest, bases[q]);
  }
  if (trace) fprintf(stderr, "%d.\n", static_cast<int>(n));
  *largest_base = largest;
  return bases;
}

bool dir_alloc_cells(dir_cells *cells, uint32_t length, uint8_t empty_mark, bool wide) {
  *cells = dir_cells{};
  cells->length = length;
  cells->check = static_cast<uint8_t *>(kx_alloc(length));
  if (wide || length >= 65536)
    cells->wide = static_cast<int32_t *>(kx_alloc0(uint64_t{length} * 4));
  else
    cells->narrow = static_cast<uint16_t *>(kx_alloc0(uint64_t{length} * 2));
  if (cells->check == nullptr || (cells->wide == nullptr && cells->narrow == nullptr)) {
    dir_free_cells(cells);
    return false;
  }
  memset(cells->check, empty_mark, length);
  return true;
}

void dir_free_cells(dir_cells *cells) {
  kx_free(cells->check);
  kx_free(cells->wide);
  kx_free(cells->narrow);
  *cells = dir_cells{};
}

void dir_fill_state_map(dl_tab *map, const std::vector<uint32_t> &bases,
                        const std::vector<uint32_t> *renumber) {
  if (map == nullptr) return;
  const uint32_t n = static_cast<uint32_t>(renumber != nullptr ? renumber->size() : bases.size());
  if (n > 0 && !dl_tab_adapt_size(map, n)) return;
  for (uint32_t s = 0; s < n; ++s) {
    uint32_t k = renumber != nullptr ? (*renumber)[s] : s;
    set_at_dl_tab(map, s, static_cast<int32_t>(k < bases.size() ? bases[k] : FSO_ABSENT));
  }
}

FSOBJECT *dir_pruned_copy(FSOBJECT *source, std::vector<uint32_t> *renumber) {
  renumber->assign(source->nb_states, FSO_ABSENT);
  FSOBJECT *copy = init_fso_from_fso_model(source, 1);
  if (copy == nullptr || source->nb_states == 0) return copy;
  dl_tab *map = init_dl_tab(source->nb_states);
  if (map == nullptr) {
    rm_fsobject(copy);
    return nullptr;
  }
  prune_fso_buff(copy, source, map, 0);
  for (uint32_t s = 0; s < source->nb_states; ++s)
    (*renumber)[s] = static_cast<uint32_t>(get_at_dl_tab(map, s));
  free_dl_tab(map);
  return copy;
}

namespace {

// Cells [from, to) hold no value past last_base outside the marked cells.
// Branch-free over a block, so that the loop vectorises; the caller stops
// at the first bad block.
template <class V>
bool block_sound(const uint8_t *check, const V *value, uint32_t from, uint32_t to,
                 uint8_t empty_mark, uint8_t final_mark, uint32_t last_base) {
  uint32_t bad = 0;
  for (uint32_t i = from; i < to; ++i) {
    const uint32_t marked = (check[i] == empty_mark) | (check[i] == final_mark);
    bad |= (static_cast<uint32_t>(value[i]) > last_base) & (marked ^ 1u);
  }
  return bad == 0;
}

template <class V>
bool cells_sound(const uint8_t *check, const V *value, uint32_t length, uint8_t empty_mark,
                 uint8_t final_mark) {
  const uint32_t last_base = length - 256;
  constexpr uint32_t kBlock = 4096;
  for (uint32_t from = 0; from < length; from += kBlock) {
    const uint32_t to = length - from < kBlock ? length : from + kBlock;
    if (!block_sound(check, value, from, to, empty_mark, final_mark, last_base)) return false;
  }
  return true;
}

}  // namespace

bool dir_cells_sound(const uint8_t *check, const int32_t *wide, const uint16_t *narrow,
                     uint32_t length, uint8_t empty_mark, uint8_t final_mark) {
  if (length < 256 || check == nullptr || (wide == nullptr) == (narrow == nullptr)) return false;
  return wide != nullptr ? cells_sound(check, wide, length, empty_mark, final_mark)
                         : cells_sound(check, narrow, length, empty_mark, final_mark);
}

bool dir_accept_read_cells(uint32_t length, uint32_t nb_states, uint32_t nb_trans, uint8_t **check,
                           int32_t **outputs, int32_t **wide, uint16_t **narrow,
                           uint8_t empty_mark, uint8_t final_mark) {
  if (length == 0) {
    for (void **part : {reinterpret_cast<void **>(check), reinterpret_cast<void **>(outputs),
                        reinterpret_cast<void **>(wide), reinterpret_cast<void **>(narrow)})
      if (part != nullptr) {
        kx_free(*part);
        *part = nullptr;
      }
    return nb_states == 0 && nb_trans == 0;
  }
  return uint64_t{nb_states} + 255 <= length && nb_trans <= length &&
         dir_cells_sound(*check, *wide, *narrow, length, empty_mark, final_mark);
}

namespace {

// The stream holds at least `bytes` more bytes (or cannot tell).
bool stream_holds(FILE *stream, uint64_t bytes) {
  int64_t left = kx_stream_bytes_left(stream);
  return left < 0 || bytes <= static_cast<uint64_t>(left);
}

bool read_bytes(FILE *stream, void *to, uint64_t n) { return fread(to, 1, n, stream) == n; }

}  // namespace

bool dir_read_check(FILE *stream, uint32_t length, uint8_t **check) {
  *check = nullptr;
  if (!stream_holds(stream, length)) return false;
  auto *bytes = static_cast<uint8_t *>(kx_alloc(length > 0 ? length : 1));
  if (bytes == nullptr || !read_bytes(stream, bytes, length)) {
    kx_free(bytes);
    return false;
  }
  *check = bytes;
  return true;
}

bool dir_read_words(FILE *stream, uint32_t length, int32_t **words) {
  *words = nullptr;
  if (!stream_holds(stream, uint64_t{length} * 4)) return false;
  auto *w = static_cast<int32_t *>(kx_alloc(uint64_t{length > 0 ? length : 1} * 4));
  if (w == nullptr) return false;
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t v;
    if (!fst_get_u32(stream, &v)) {
      kx_free(w);
      return false;
    }
    w[i] = static_cast<int32_t>(v);
  }
  *words = w;
  return true;
}

bool dir_read_values(FILE *stream, uint32_t length, int32_t **wide, uint16_t **narrow) {
  *wide = nullptr;
  *narrow = nullptr;
  uint32_t width;
  if (!fst_get_u32(stream, &width)) return false;
  if (width == 1) return dir_read_words(stream, length, wide);
  return dir_read_halves(stream, length, narrow);
}

bool dir_read_halves(FILE *stream, uint32_t length, uint16_t **halves) {
  *halves = nullptr;
  if (!stream_holds(stream, uint64_t{length} * 2)) return false;
  auto *v = static_cast<uint16_t *>(kx_alloc(uint64_t{length > 0 ? length : 1} * 2));
  if (v == nullptr) return false;
  for (uint32_t i = 0; i < length; ++i) {
    uint8_t lo, hi;
    if (!fst_get_u8(stream, &lo) || !fst_get_u8(stream, &hi)) {
      kx_free(v);
      return false;
    }
    v[i] = static_cast<uint16_t>(lo | hi << 8);
  }
  *halves = v;
  return true;
}

void dir_write_halves(FILE *stream, const uint16_t *halves, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) kx_write_int16_t(stream, halves[i]);
}

void dir_write_check(FILE *stream, const uint8_t *check, uint32_t length) {
  if (length > 0) fwrite(check, 1, length, stream);
}

void dir_write_words(FILE *stream, const int32_t *words, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) kx_write_int32_t(stream, words[i]);
}

void dir_write_values(FILE *stream, const int32_t *wide, const uint16_t *narrow, uint32_t length) {
  kx_write_int32_t(stream, wide != nullptr ? 1 : 2);
  if (wide != nullptr) {
    dir_write_words(stream, wide, length);
  } else if (narrow != nullptr) {
    dir_write_halves(stream, narrow, length);
  }
}
