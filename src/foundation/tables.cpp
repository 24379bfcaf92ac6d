// The five growable tables. dl_tab, dp_tab and df_tab zero every cell they
// add; d_tab clears nothing; do_tab zeroes the records growth adds.
#include "foundation/tables.h"

#include <algorithm>
#include <cinttypes>

#include "foundation/binio.h"
#include "foundation/hooks.h"

namespace {

uint64_t floor_13(uint32_t size) {
  return static_cast<uint64_t>(1.3 * static_cast<double>(size));
}

uint64_t doubled_or(uint32_t size, uint64_t needed) {
  return std::max<uint64_t>(2ull * size, needed);
}

void *alloc_cells(uint64_t bytes, plmr *region, bool zero) {
  void *p;
  if (region != nullptr) {
    if (bytes > UINT32_MAX) {
      char text[64];
      snprintf(text, sizeof text, "Unable to allocate %" PRIu64 " bytes", bytes);
      internal_mem_exception(KX_LEVEL_MEMORY, text);
      return nullptr;
    }
    p = plmr_alloc(region, static_cast<uint32_t>(bytes));
    if (p != nullptr && zero) memset(p, 0, bytes);
  } else {
    // Never ask for 0 bytes: an outside allocator may answer null for it.
    uint64_t n = bytes == 0 ? 1 : bytes;
    p = zero ? kx_alloc0(n) : kx_alloc(n);
  }
  return p;
}

bool reallocate(void **cells, uint32_t old_count, uint64_t new_count, uint64_t width,
                plmr *region, bool zero) {
  if (new_count > UINT32_MAX) return false;
  void *p = alloc_cells(new_count * width, region, zero);
  if (p == nullptr) return false;
  if (old_count > 0 && *cells != nullptr) memcpy(p, *cells, old_count * width);
  if (region == nullptr) kx_free(*cells);
  *cells = p;
  return true;
}




plmr *region_of(const dl_tab *t) { return t->region; }
plmr *region_of(const dp_tab *t) { return t->region; }
plmr *region_of(const df_tab *) { return nullptr; }

// Grows t to `wanted` cells (zeroed) when it is smaller. 1 when large enough
// afterwards, 0 when it could not grow.
template <class Tab>
int grow_to(Tab *t, uint64_t wanted) {
  if (t == nullptr) return 0;
  if (wanted <= t->size) return 1;
  if (!t->growable) return 0;
  void *cells = t->cells;
  if (!reallocate(&cells, t->size, wanted, sizeof *t->cells, region_of(t), true)) return 0;
  t->cells = static_cast<decltype(t->cells)>(cells);
  t->size = static_cast<uint32_t>(wanted);
  return 1;
}

template <class Tab>
int inc_by(Tab *t, uint32_t n, bool thirty_percent) {
  if (t == nullptr) return 0;
  if (n == 0) return 1;
  uint64_t wanted = static_cast<uint64_t>(t->size) + n;
  if (wanted > UINT32_MAX) return 0;
  if (!t->growable) return 0;
  if (thirty_percent) wanted = std::max(wanted, floor_13(t->size));
  return grow_to(t, wanted);
}

template <class Tab>
Tab *new_table(uint32_t n, plmr *region) {
  Tab *t = static_cast<Tab *>(region != nullptr ? plmr_alloc(region, sizeof(Tab))
                                                 : kx_alloc(sizeof(Tab)));
  if (t == nullptr) return nullptr;
  memset(t, 0, sizeof *t);
  t->growable = 1;
  if (n > 0) {
    void *cells = alloc_cells(static_cast<uint64_t>(n) * sizeof *t->cells, region, true);
    if (cells == nullptr) {
      if (region == nullptr) kx_free(t);
      return nullptr;
    }
    t->cells = static_cast<decltype(t->cells)>(cells);
  }
  t->size = n;
  return t;
}

template <class Tab>
void set_region(Tab *t, plmr *region) {
  t->region = region;
}
void set_region(df_tab *, plmr *) {}

template <class Tab>
Tab *make_table(uint32_t n, plmr *region) {
  Tab *t = new_table<Tab>(n, region);
  if (t != nullptr) set_region(t, region);
  return t;
}

template <class Tab>
void free_table(Tab *t) {
  // Region tables go with their region.
  if (t == nullptr || region_of(t) != nullptr) return;
  kx_free(t->cells);
  kx_free(t);
}

template <class Tab>
void clear_table(Tab *t) {
  if (t != nullptr && t->size > 0) memset(t->cells, 0, t->size * sizeof *t->cells);
}

// Opens a gap of d zero cells at i (d > 0) or closes d cells before i.
template <class Tab>
int shift_table(Tab *t, uint32_t i, int32_t d, bool thirty_percent) {
  if (t == nullptr) return 0;
  if (d == 0) return 1;
  uint32_t old = t->size;
  const size_t w = sizeof *t->cells;
  if (d > 0) {
    uint64_t wanted = static_cast<uint64_t>(old) + static_cast<uint32_t>(d);
    if (wanted > UINT32_MAX || !t->growable) return 0;
    if (thirty_percent) wanted = std::max(wanted, floor_13(old));
    // The table grows on every call, even with spare cells.
    void *cells = t->cells;
    if (!reallocate(&cells, old, wanted, w, region_of(t), true)) return 0;
    t->cells = static_cast<decltype(t->cells)>(cells);
    t->size = static_cast<uint32_t>(wanted);
    if (i < old) {
      memmove(t->cells + i + d, t->cells + i, (old - i) * w);
      memset(t->cells + i, 0, static_cast<size_t>(d) * w);
    }
    return 1;
  }
  uint32_t back = static_cast<uint32_t>(-static_cast<int64_t>(d));
  // Cells may only move within the table: before cell 0 there is nothing.
  if (back > i || i > old) return 0;
  memmove(t->cells + (i - back), t->cells + i, (old - i) * w);
  memset(t->cells + (old - back), 0, back * w);
  return 1;
}

template <class Tab, class V>
uint32_t remove_value(Tab *t, V value, uint32_t limit) {
  if (t == nullptr) return 0;
  uint32_t dropped = 0, w = 0;
  for (uint32_t r = 0; r < t->size; r++) {
    if (t->cells[r] == value && (limit == 0 || dropped < limit))
      dropped++;
    else
      t->cells[w++] = t->cells[r];
  }
  for (; w < t->size; w++) t->cells[w] = {};
  return dropped;
}

template <class Tab, class V, class N>
uint32_t replace_value(Tab *t, V old_value, N new_value, uint32_t limit) {
  if (t == nullptr) return 0;
  uint32_t replaced = 0;
  for (uint32_t r = 0; r < t->size && (limit == 0 || replaced < limit); r++) {
    if (t->cells[r] == old_value) {
      t->cells[r] = new_value;
      replaced++;
    }
  }
  return replaced;
}

template <class Tab>
Tab *clone_table(const Tab *t) {
  if (t == nullptr) return nullptr;
  Tab *c = make_table<Tab>(t->size, nullptr);
  if (c != nullptr && t->size > 0) memcpy(c->cells, t->cells, t->size * sizeof *t->cells);
  return c;
}

// lcpy forms: `wanted` is already the table's rule applied to i + n.
template <class Tab, class V>
int copy_in(Tab *t, uint32_t i, uint32_t n, const V *values, uint64_t wanted) {
  if (t == nullptr) return 0;
  if (n > 0 && values == nullptr) return 0;
  uint64_t needed = static_cast<uint64_t>(i) + n;
  if (needed > UINT32_MAX) return 0;
  if (needed > t->size && !grow_to(t, wanted)) return 0;
  if (n > 0) memcpy(t->cells + i, values, n * sizeof *t->cells);
  return 1;
}

uint64_t dl_rule_13(const dl_tab *t, uint64_t needed) {
  return std::max(needed, floor_13(t->size));
}

// A stored size the rest of the stream cannot hold (a damaged file) must not
// size a table. Streams that cannot seek are read as they come.
bool check_readable(FILE *stream, uint64_t bytes) {
  int64_t left = kx_stream_bytes_left(stream);
  if (left < 0) return true;
  uint64_t bytes_left = static_cast<uint64_t>(left);
  return !PUP_FAILED(bytes <= bytes_left);
}

}  // namespace

// ---------------------------------------------------------------- dl_tab

dl_tab *init_dl_tab(uint32_t n) { return make_table<dl_tab>(n, nullptr); }
dl_tab *init_dl_tab_with_plmr(uint32_t n, plmr *region) { return make_table<dl_tab>(n, region); }
dl_tab *plmr_init_dl_tab(uint32_t n, plmr *region) { return make_table<dl_tab>(n, region); }
void free_dl_tab(dl_tab *t) { free_table(t); }
void clear_dl_tab(dl_tab *t) { clear_table(t); }

int32_t *grow_set_at_dl_tab(dl_tab *t, uint32_t i, int32_t value) {
  if (t == nullptr) return nullptr;
  if (i >= t->size && !grow_to(t, doubled_or(t->size, static_cast<uint64_t>(i) + 1)))
    return nullptr;
  t->cells[i] = value;
  return t->cells + i;
}

int32_t *add_at_dl_tab(dl_tab *t, uint32_t i, int32_t value) {
  if (t == nullptr || i >= t->size) return nullptr;
  // Wrap like the unsigned sum instead of overflowing the signed one.
  t->cells[i] = static_cast<int32_t>(static_cast<uint32_t>(t->cells[i]) +
                                     static_cast<uint32_t>(value));
  return t->cells + i;
}

int dl_tab_adapt_size(dl_tab *t, uint32_t n) {
  if (t == nullptr) return 0;
  return n > t->size ? grow_to(t, doubled_or(t->size, n)) : 1;
}

int adjust_size_dl_tab(dl_tab *t, uint32_t n) {
  if (t == nullptr) return 0;
  return n > t->size ? grow_to(t, dl_rule_13(t, n)) : 1;
}

int dl_tab_adjust_size(dl_tab *t, uint32_t n) { return adjust_size_dl_tab(t, n); }
int dl_tab_inc_size(dl_tab *t, uint32_t n) { return inc_by(t, n, true); }

int lcpy_from_to_dl_tab(dl_tab *t, uint32_t i, uint32_t n, const int32_t *values) {
  if (t == nullptr) return 0;
  return copy_in(t, i, n, values, dl_rule_13(t, static_cast<uint64_t>(i) + n));
}

int shift_dl_tab(dl_tab *t, uint32_t i, int32_t d) { return shift_table(t, i, d, true); }

uint32_t remove_elt_dl_tab(dl_tab *t, int32_t value, uint32_t limit) {
  return remove_value(t, value, limit);
}

uint32_t replace_elt_dl_tab(dl_tab *t, int32_t old_value, int32_t new_value, uint32_t limit) {
  return replace_value(t, old_value, new_value, limit);
}

namespace {
uint32_t list_length(const int32_t *values) {
  uint32_t n = 0;
  while (values[n] != KX_END_OF_LIST) n++;
  return n;
}
}  // namespace

uint32_t strcpy_from_dl_tab(dl_tab *t, uint32_t i, const int32_t *values) {
  if (t == nullptr || values == nullptr) return 0;
  uint32_t count = list_length(values);
  if (!lcpy_from_to_dl_tab(t, i, count + 1, values)) return 0;
  return count;
}

uint32_t strcpy_dl_tab(dl_tab *t, const int32_t *values) { return strcpy_from_dl_tab(t, 0, values); }

uint32_t rm_num_dl_tab(dl_tab *t, int32_t value) {
  if (t == nullptr) return 0;
  uint32_t kept = 0, r = 0;
  // A list without its sentinel ends with the table.
  for (; r < t->size && t->cells[r] != KX_END_OF_LIST; r++)
    if (t->cells[r] != value) t->cells[kept++] = t->cells[r];
  if (kept < t->size) t->cells[kept] = KX_END_OF_LIST;
  return kept;
}

int32_t *get_buff_dl_tab(dl_tab *t) {
  if (t == nullptr) return nullptr;
  t->growable = 0;
  return t->cells;
}

void release_buff_dl_tab(dl_tab *t) {
  if (t != nullptr) t->growable = 1;
}

int32_t *get_pointer_dl_tab(const dl_tab *t) { return t != nullptr ? t->cells : nullptr; }
dl_tab *clone_dl_tab(const dl_tab *t) { return clone_table(t); }

int write_dl_tab(FILE *stream, const dl_tab *t) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(t != NULL)) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(t->size));
  if (t->size > 0 && kx_write_int32_array(stream, t->cells, t->size) != t->size) return 0;
  return 1;
}

dl_tab *read_dl_tab(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t n = static_cast<uint32_t>(kx_read_int32_t(stream));
  if (!check_readable(stream, 4ull * n)) return nullptr;
  dl_tab *t = init_dl_tab(n);
  // Missing bytes stay 0.
  if (t != nullptr && n > 0) kx_read_int32_array(stream, t->cells, n);
  return t;
}

int assert_struct_dl_tab(const dl_tab *t) {
  if (t != nullptr && t->region != nullptr) assert_struct_plmr(t->region);
  return 1;
}

// ---------------------------------------------------------------- dp_tab

dp_tab *init_dp_tab(uint32_t n) { return make_table<dp_tab>(n, nullptr); }

dp_tab *init_dp_tab_with_plmr(uint32_t n, plmr *region) {
  if (PUP_FAILED(region != NULL)) return nullptr;
  return make_table<dp_tab>(n, region);
}

void free_dp_tab(dp_tab *t) { free_table(t); }
void clear_dp_tab(dp_tab *t) { clear_table(t); }

void *call_set_at_dp_tab(dp_tab *t, uint32_t i, void *pointer) {
  if (t == nullptr || !t->growable) return nullptr;
  if (i >= t->size && !grow_to(t, doubled_or(t->size, static_cast<uint64_t>(i) + 1)))
    return nullptr;
  t->cells[i] = pointer;
  return pointer;
}

int dp_tab_adapt_size(dp_tab *t, uint32_t n) {
  if (t == nullptr) return 0;
  return n > t->size ? grow_to(t, static_cast<uint64_t>(n) + 1000) : 1;
}

int adjust_size_dp_tab(dp_tab *t, uint32_t n) { return grow_to(t, n); }
int dp_tab_adjust_size(dp_tab *t, uint32_t n) { return grow_to(t, n); }
int dp_tab_inc_size(dp_tab *t, uint32_t n) { return inc_by(t, n, false); }

int lcpy_from_to_dp_tab(dp_tab *t, uint32_t i, uint32_t n, void *const *pointers) {
  return copy_in(t, i, n, pointers, static_cast<uint64_t>(i) + n);
}

int shift_dp_tab(dp_tab *t, uint32_t i, int32_t d) { return shift_table(t, i, d, false); }

uint32_t remove_elt_dp_tab(dp_tab *t, const void *pointer, uint32_t limit) {
  return remove_value(t, pointer, limit);
}

uint32_t remove_elt_dp_tab_old(dp_tab *t, const void *pointer, uint32_t limit) {
  return remove_value(t, pointer, limit);
}

uint32_t replace_elt_dp_tab(dp_tab *t, const void *old_pointer, void *new_pointer,
                            uint32_t limit) {
  return replace_value(t, old_pointer, new_pointer, limit);
}

void **get_buff_dp_tab(dp_tab *t) {
  if (t == nullptr) return nullptr;
  t->growable = 0;
  return t->cells;
}

void release_buff_dp_tab(dp_tab *t) {
  if (t != nullptr) t->growable = 1;
}

void **get_pointer_dp_tab(const dp_tab *t) { return t != nullptr ? t->cells : nullptr; }
uint32_t get_size_buff_dp_tab(const dp_tab *t) { return t != nullptr ? t->size : 0; }

int write_dp_tab(FILE *stream, const dp_tab *t) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(t != NULL)) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(t->size));
  for (uint32_t i = 0; i < t->size; i++)
    kx_write_int64_t(stream, static_cast<int64_t>(reinterpret_cast<uintptr_t>(t->cells[i])));
  return ferror(stream) ? 0 : 1;
}

dp_tab *read_dp_tab(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t n = static_cast<uint32_t>(kx_read_int32_t(stream));
  if (!check_readable(stream, 8ull * n)) return nullptr;
  dp_tab *t = init_dp_tab(n);
  if (t == nullptr) return nullptr;
  for (uint32_t i = 0; i < n && !feof(stream); i++)
    t->cells[i] = reinterpret_cast<void *>(static_cast<uintptr_t>(kx_read_int64_t(stream)));
  return t;
}

int assert_struct_dp_tab(const dp_tab *) { return 1; }

// ---------------------------------------------------------------- df_tab

df_tab *init_df_tab(uint32_t n) { return make_table<df_tab>(n, nullptr); }
void free_df_tab(df_tab *t) { free_table(t); }
void clear_df_tab(df_tab *t) { clear_table(t); }

float *get_at_df_tab(const df_tab *t, uint32_t i) {
  return t != nullptr && i < t->size ? t->cells + i : nullptr;
}

int get_df_tab(const df_tab *t, uint32_t i, float *out) {
  float *cell = get_at_df_tab(t, i);
  if (out != nullptr) *out = cell != nullptr ? *cell : 0.0f;
  return cell != nullptr ? 1 : 0;
}

float *set_at_df_tab(df_tab *t, uint32_t i, float value) {
  if (t == nullptr || !t->growable) return nullptr;
  if (i >= t->size && !grow_to(t, doubled_or(t->size, static_cast<uint64_t>(i) + 1)))
    return nullptr;
  t->cells[i] = value;
  return t->cells + i;
}

int df_tab_adapt_size(df_tab *t, uint32_t n) {
  if (t == nullptr) return 0;
  return n > t->size ? grow_to(t, static_cast<uint64_t>(n) + 1000) : 1;
}

int adjust_size_df_tab(df_tab *t, uint32_t n) { return grow_to(t, n); }
int df_tab_adjust_size(df_tab *t, uint32_t n) { return grow_to(t, n); }
int df_tab_inc_size(df_tab *t, uint32_t n) { return inc_by(t, n, false); }

int lcpy_from_to_df_tab(df_tab *t, uint32_t i, uint32_t n, const float *values) {
  return copy_in(t, i, n, values, static_cast<uint64_t>(i) + n);
}

float *get_buff_df_tab(df_tab *t) {
  if (t == nullptr) return nullptr;
  t->growable = 0;
  return t->cells;
}

void release_buff_df_tab(df_tab *t) {
  if (t != nullptr) t->growable = 1;
}

float *get_pointer_df_tab(const df_tab *t) { return t != nullptr ? t->cells : nullptr; }
df_tab *clone_df_tab(const df_tab *t) { return clone_table(t); }

int write_df_tab(FILE *stream, const df_tab *t) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(t != NULL)) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(t->size));
  for (uint32_t i = 0; i < t->size; i++) kx_write_float(stream, t->cells[i]);
  return ferror(stream) ? 0 : 1;
}

df_tab *read_df_tab(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t n = static_cast<uint32_t>(kx_read_int32_t(stream));
  if (!check_readable(stream, 4ull * n)) return nullptr;
  df_tab *t = init_df_tab(n);
  if (t == nullptr) return nullptr;
  for (uint32_t i = 0; i < n && !feof(stream); i++) t->cells[i] = kx_read_float(stream);
  return t;
}

int assert_struct_df_tab(const df_tab *) { return 1; }

// ---------------------------------------------------------------- d_tab

namespace {

d_tab *new_d_tab(uint32_t elt_size, uint32_t n, plmr *region) {
  uint64_t bytes = static_cast<uint64_t>(elt_size) * n;
  if (bytes > UINT32_MAX) return nullptr;
  d_tab *t = static_cast<d_tab *>(region != nullptr ? plmr_alloc(region, sizeof(d_tab))
                                                   : kx_alloc(sizeof(d_tab)));
  if (t == nullptr) return nullptr;
  memset(t, 0, sizeof *t);
  t->growable = 1;
  t->elt_size = elt_size;
  t->region = region;
  if (bytes > 0) {
    t->bytes = static_cast<unsigned char *>(alloc_cells(bytes, region, false));
    if (t->bytes == nullptr) {
      if (region == nullptr) kx_free(t);
      return nullptr;
    }
  }
  t->count = n;
  t->byte_size = static_cast<uint32_t>(bytes);
  return t;
}

int grow_d_tab(d_tab *t, uint64_t wanted) {
  if (t == nullptr) return 0;
  if (wanted <= t->count) return 1;
  if (!t->growable) return 0;
  uint64_t bytes = wanted * t->elt_size;
  if (wanted > UINT32_MAX || bytes > UINT32_MAX) return 0;
  void *cells = t->bytes;
  if (!reallocate(&cells, t->count, wanted, t->elt_size, t->region, false)) return 0;
  t->bytes = static_cast<unsigned char *>(cells);
  t->count = static_cast<uint32_t>(wanted);
  t->byte_size = static_cast<uint32_t>(bytes);
  return 1;
}

}  // namespace

d_tab *init_d_tab(uint32_t elt_size, uint32_t n) { return new_d_tab(elt_size, n, nullptr); }

d_tab *init_d_tab_with_plmr(uint32_t elt_size, uint32_t n, plmr *region) {
  if (PUP_FAILED(region != NULL)) return nullptr;
  return new_d_tab(elt_size, n, region);
}

void free_d_tab(d_tab *t) {
  if (t == nullptr || t->region != nullptr) return;
  kx_free(t->bytes);
  kx_free(t);
}

void *get_at_d_tab(const d_tab *t, uint32_t i) {
  if (t == nullptr || i >= t->count) return nullptr;
  return t->bytes + static_cast<uint64_t>(i) * t->elt_size;
}

void *call_set_at_d_tab(d_tab *t, uint32_t i, const void *element) {
  if (t == nullptr || !t->growable) return nullptr;
  if (i >= t->count && !grow_d_tab(t, doubled_or(t->count, static_cast<uint64_t>(i) + 1)))
    return nullptr;
  unsigned char *at = t->bytes + static_cast<uint64_t>(i) * t->elt_size;
  if (element != nullptr && t->elt_size > 0) memcpy(at, element, t->elt_size);
  return at;
}

int d_tab_adapt_size(d_tab *t, uint32_t n) {
  if (t == nullptr) return 0;
  return n > t->count ? grow_d_tab(t, static_cast<uint64_t>(n) + 1000) : 1;
}

int adjust_size_d_tab(d_tab *t, uint32_t n) { return grow_d_tab(t, n); }
int d_tab_adjust_size(d_tab *t, uint32_t n) { return grow_d_tab(t, n); }

int d_tab_inc_size(d_tab *t, uint32_t n) {
  if (t == nullptr) return 0;
  if (n == 0) return 1;
  uint64_t wanted = static_cast<uint64_t>(t->count) + n;
  if (wanted > UINT32_MAX) return 0;
  return grow_d_tab(t, wanted);
}

uint32_t lcpy_from_to_d_tab(d_tab *t, uint32_t i, uint32_t n, const void *elements) {
  if (t == nullptr || (n > 0 && elements == nullptr)) return 0;
  uint64_t needed = static_cast<uint64_t>(i) + n;
  if (needed > t->count && !grow_d_tab(t, needed)) return 0;
  if (n > 0 && t->elt_size > 0)
    memcpy(t->bytes + static_cast<uint64_t>(i) * t->elt_size, elements,
           static_cast<uint64_t>(n) * t->elt_size);
  return t->elt_size;
}

void *get_buff_d_tab(d_tab *t) {
  if (t == nullptr) return nullptr;
  t->growable = 0;
  return t->bytes;
}

void release_buff_d_tab(d_tab *t) {
  if (t != nullptr) t->growable = 1;
}

int write_d_tab(FILE *stream, const d_tab *t) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(t != NULL)) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(t->count));
  kx_write_int32_t(stream, static_cast<int32_t>(t->elt_size));
  uint64_t bytes = static_cast<uint64_t>(t->count) * t->elt_size;
  if (bytes > 0 && fwrite(t->bytes, 1, bytes, stream) != bytes) return 0;
  return ferror(stream) ? 0 : 1;
}

d_tab *read_d_tab(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t count = static_cast<uint32_t>(kx_read_int32_t(stream));
  uint32_t elt_size = static_cast<uint32_t>(kx_read_int32_t(stream));
  uint64_t bytes = static_cast<uint64_t>(count) * elt_size;
  if (PUP_FAILED(bytes <= UINT32_MAX) || !check_readable(stream, bytes)) return nullptr;
  d_tab *t = init_d_tab(elt_size, count);
  if (t == nullptr || bytes == 0) return t;
  size_t got = fread(t->bytes, 1, bytes, stream);
  // Missing bytes read as 0; the table itself clears nothing.
  if (got < bytes) memset(t->bytes + got, 0, bytes - got);
  return t;
}

// ---------------------------------------------------------------- do_tab

do_tab *init_do_tab(uint32_t n, uint32_t elt_size) {
  uint64_t bytes = static_cast<uint64_t>(elt_size) * n;
  if (bytes > UINT32_MAX) return nullptr;
  do_tab *t = static_cast<do_tab *>(kx_alloc0(sizeof(do_tab)));
  if (t == nullptr) return nullptr;
  if (bytes > 0) {
    t->bytes = static_cast<unsigned char *>(alloc_cells(bytes, nullptr, false));
    if (t->bytes == nullptr) {
      kx_free(t);
      return nullptr;
    }
  }
  t->byte_size = static_cast<uint32_t>(bytes);
  t->count = n;
  t->elt_size = elt_size;
  return t;
}

void free_do_tab(do_tab *t) {
  if (t == nullptr) return;
  kx_free(t->bytes);
  kx_free(t);
}

void clear_do_tab(do_tab *t) {
  if (t != nullptr && t->byte_size > 0) memset(t->bytes, 0, t->byte_size);
}

void *get_at_do_tab(const do_tab *t, uint32_t i) {
  if (t == nullptr || i >= t->count) return nullptr;
  return t->bytes + static_cast<uint64_t>(i) * t->elt_size;
}

void *set_at_do_tab(do_tab *t, uint32_t i, const void *element, uint32_t elt_size) {
  if (t == nullptr) return nullptr;
  if (elt_size != t->elt_size) {
    kx_exception(KX_LEVEL_ERROR, "wrong size for do_tab");
    return nullptr;
  }
  if (i >= t->count) {
    uint64_t wanted = 2ull * i + 1;
    uint64_t bytes = wanted * t->elt_size;
    if (wanted > UINT32_MAX || bytes > UINT32_MAX) return nullptr;
    void *cells = t->bytes;
    if (!reallocate(&cells, t->count, wanted, t->elt_size, nullptr, true)) return nullptr;
    t->bytes = static_cast<unsigned char *>(cells);
    t->count = static_cast<uint32_t>(wanted);
    t->byte_size = static_cast<uint32_t>(bytes);
  }
  unsigned char *at = t->bytes + static_cast<uint64_t>(i) * t->elt_size;
  if (element != nullptr && elt_size > 0) memcpy(at, element, elt_size);
  return at;
}
