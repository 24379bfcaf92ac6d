#include "foundation/two_dim_tables.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/file_cookies.h"
#include "foundation/frozen_io_internal.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/vio_handle.h"

static_assert(sizeof(static_dl2_tab) == 80 && offsetof(static_dl2_tab, row_sizes) == 16 &&
              offsetof(static_dl2_tab, nb_values) == 32 && offsetof(static_dl2_tab, values) == 40 &&
              offsetof(static_dl2_tab, building_values) == 72);

using namespace fz_internal;

namespace {

constexpr uint32_t kAbsent = 100000000u;
constexpr uint32_t kEnd = 100000001u;
// Initial row-table capacity of a reader whose stream cannot tell its size.
constexpr uint64_t kBlindRows = 1024;

// Capacity for a row table of rows stored rows of at least `per_row` bytes
// each; false when the stream cannot hold them.
bool row_capacity(FILE *stream, uint64_t rows, uint64_t per_row, uint32_t *capacity) {
  int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && rows * per_row > static_cast<uint64_t>(left)) return false;
  uint64_t c = left >= 0 ? rows : (rows < kBlindRows ? rows : kBlindRows);
  *capacity = static_cast<uint32_t>(c > UINT32_MAX ? UINT32_MAX : c);
  return true;
}

dl_tab *row_of(const dl2_tab *t, uint32_t row) {
  return static_cast<dl_tab *>(get_at_dp_tab(t->rows, row));
}

d_strings *row_of(const d2_strings *t, uint32_t row) {
  return static_cast<d_strings *>(get_at_dp_tab(t->rows, row));
}

// The row of a d2_strings, made (capacity 100) when missing; null when it
// could not be made.
d_strings *make_row(d2_strings *t, uint32_t row) {
  if (PUP_FAILED(t != NULL)) return nullptr;
  d_strings *r = row_of(t, row);
  if (r == nullptr) {
    r = init_d_strings(100);
    if (r == nullptr) return nullptr;
    if (set_at_dp_tab(t->rows, row, r) == nullptr) {
      rm_d_strings(r, 0);
      return nullptr;
    }
  }
  if (t->nb_rows <= row) t->nb_rows = row + 1;
  return r;
}

}  // namespace

// ===========================================================================
// dl2_tab

dl2_tab *init_dl2_tab(uint32_t n) {
  auto *t = static_cast<dl2_tab *>(kx_alloc0(sizeof(dl2_tab)));
  if (t == nullptr) return nullptr;
  t->rows = init_dp_tab(n);
  if (t->rows == nullptr) {
    kx_free(t);
    return nullptr;
  }
  return t;
}

int32_t *set_at_dl2_tab(dl2_tab *t, uint32_t row, uint32_t column, int32_t value) {
  if (PUP_FAILED(t != NULL)) return nullptr;
  dl_tab *r = row_of(t, row);
  if (r == nullptr) {
    r = init_dl_tab(100);
    if (r == nullptr) return nullptr;
    if (set_at_dp_tab(t->rows, row, r) == nullptr) {
      free_dl_tab(r);
      return nullptr;
    }
  }
  if (row > t->highest) t->highest = row;
  return set_at_dl_tab(r, column, value);
}

int32_t get_at_dl2_tab(const dl2_tab *t, uint32_t row, uint32_t column) {
  if (t == nullptr) return KX_ABSENT;
  const dl_tab *r = row_of(t, row);
  return r == nullptr ? KX_ABSENT : get_at_dl_tab(r, column);
}

int32_t *get_line_dl2_tab(const dl2_tab *t, uint32_t row) {
  if (t == nullptr) return nullptr;
  const dl_tab *r = row_of(t, row);
  return r == nullptr ? nullptr : r->cells;
}

void clear_dl2_tab(dl2_tab *t) {
  if (t == nullptr) return;
  for (uint64_t i = 0; i <= t->highest && i < t->rows->size; ++i)
    if (dl_tab *r = row_of(t, static_cast<uint32_t>(i)); r != nullptr && r->cells != nullptr)
      memset(r->cells, 0, 4ull * r->size);
}

void free_dl2_tab(dl2_tab *t) {
  if (t == nullptr) return;
  // Rows lie within the row table, however high the recorded index.
  for (uint64_t i = 0; i <= t->highest && i < t->rows->size; ++i)
    if (dl_tab *r = row_of(t, static_cast<uint32_t>(i))) free_dl_tab(r);
  free_dp_tab(t->rows);
  kx_free(t);
}

int write_dl2_tab(FILE *stream, const dl2_tab *t) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(t != NULL)) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(t->highest));
  for (uint64_t i = 0; i <= t->highest; ++i) {
    const dl_tab *r = row_of(t, static_cast<uint32_t>(i));
    if (r == nullptr) {
      kx_write_int32_t(stream, KX_ABSENT);
      continue;
    }
    kx_write_int32_t(stream, 1);
    if (!write_dl_tab(stream, r)) return 0;
  }
  return ferror(stream) ? 0 : 1;
}

dl2_tab *read_dl2_tab(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t highest, capacity;
  // Every row takes at least its 4-byte marker.
  if (!read_u32(stream, &highest) ||
      !row_capacity(stream, static_cast<uint64_t>(highest) + 1, 4, &capacity)) {
    kx_exception(KX_LEVEL_ERROR, KX_BAD_DL2_TAB);
    return nullptr;
  }
  dl2_tab *t = init_dl2_tab(highest > capacity ? capacity : highest);
  if (t == nullptr) return nullptr;
  t->highest = highest;
  for (uint64_t i = 0; i <= highest; ++i) {
    uint32_t marker, n;
    uint32_t *cells = nullptr;
    if (!read_u32(stream, &marker)) goto bad;
    if (marker == kAbsent) continue;
    if (!read_u32(stream, &n) || !read_u32_array(stream, n, &cells)) goto bad;
    {
      dl_tab *r = init_dl_tab(n);
      if (r == nullptr || set_at_dp_tab(t->rows, static_cast<uint32_t>(i), r) == nullptr) {
        free_dl_tab(r);
        kx_free(cells);
        free_dl2_tab(t);
        return nullptr;
      }
      if (n > 0) memcpy(r->cells, cells, 4ull * n);
      kx_free(cells);
    }
  }
  return t;
bad:
  free_dl2_tab(t);
  kx_exception(KX_LEVEL_ERROR, KX_BAD_DL2_TAB);
  return nullptr;
}

// ===========================================================================
// d2_strings

d2_strings *init_d2_strings(uint32_t n) {
  auto *t = static_cast<d2_strings *>(kx_alloc0(sizeof(d2_strings)));
  if (t == nullptr) return nullptr;
  t->rows = init_dp_tab(n);
  if (t->rows == nullptr) {
    kx_free(t);
    return nullptr;
  }
  return t;
}

int set_at_d2_strings(d2_strings *t, uint32_t row, uint32_t column, const char *text) {
  d_strings *r = make_row(t, row);
  return r ? set_at_d_strings(r, column, text) : 0;
}

int compact_set_at_d2_strings(d2_strings *t, uint32_t row, uint32_t column, const char *text) {
  d_strings *r = make_row(t, row);
  return r ? compact_set_at_d_strings(r, column, text) : 0;
}

int set_at_d2_strings_fixed(d2_strings *t, uint32_t row, uint32_t column, const void *bytes,
                            uint32_t length) {
  d_strings *r = make_row(t, row);
  return r ? set_at_d_strings_fixed(r, column, bytes, length) : 0;
}

char *get_at_d2_strings(const d2_strings *t, uint32_t row, uint32_t column) {
  if (t == nullptr) return nullptr;
  const d_strings *r = row_of(t, row);
  return r ? get_at_d_strings(nullptr, r, column) : nullptr;
}

int get_line_d2_strings(d_strings *out, const d2_strings *t, uint32_t row, uint32_t count) {
  if (PUP_FAILED(out != NULL) || PUP_FAILED(t != NULL)) return 0;
  const d_strings *r = row_of(t, row);
  for (uint32_t c = 0; c < count; ++c) {
    const char *s = r ? get_at_d_strings(nullptr, r, c) : nullptr;
    set_at_d_strings(out, c, s ? s : "");
  }
  return 1;
}

void clear_d2_strings(d2_strings *t) {
  if (t == nullptr) return;
  for (uint32_t i = 0; i < t->nb_rows; ++i)
    if (d_strings *r = row_of(t, i)) clear_d_strings(r);
}

void free_d2_strings(d2_strings *t) {
  if (t == nullptr) return;
  uint32_t size = t->rows ? t->rows->size : 0;
  for (uint32_t i = 0; i < size; ++i)
    if (d_strings *r = row_of(t, i)) rm_d_strings(r, 0);
  free_dp_tab(t->rows);
  kx_free(t);
}

int write_d2_strings(FILE *stream, const d2_strings *t) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(t != NULL)) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(t->nb_rows));
  for (uint32_t i = 0; i < t->nb_rows; ++i) {
    const d_strings *r = row_of(t, i);
    if (r == nullptr) {
      kx_write_int32_t(stream, KX_ABSENT);
      continue;
    }
    kx_write_int32_t(stream, 1);
    if (!write_d_strings(stream, r)) return 0;
  }
  return ferror(stream) ? 0 : 1;
}

d2_strings *read_d2_strings(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t n, capacity;
  if (!read_u32(stream, &n) || !row_capacity(stream, n, 4, &capacity)) {
    kx_exception(KX_LEVEL_ERROR, KX_BAD_D2_STRINGS);
    return nullptr;
  }
  d2_strings *t = init_d2_strings(capacity);
  if (t == nullptr) return nullptr;
  t->nb_rows = n;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t marker;
    if (!read_u32(stream, &marker)) {
      free_d2_strings(t);
      kx_exception(KX_LEVEL_ERROR, KX_BAD_D2_STRINGS);
      return nullptr;
    }
    if (marker != 1) continue;
    // The row reader reports its own damage.
    d_strings *r = read_d_strings(nullptr, stream);
    if (r == nullptr || set_at_dp_tab(t->rows, i, r) == nullptr) {
      if (r != nullptr) rm_d_strings(r, 0);
      free_d2_strings(t);
      kx_exception(KX_LEVEL_ERROR, KX_BAD_D2_STRINGS);
      return nullptr;
    }
  }
  return t;
}

int vio_write_d2_strings(vio_handle *handle, const d2_strings *t) {
  if (PUP_FAILED(handle != NULL) || PUP_FAILED(t != NULL)) return 0;
  write_le_int32_vio_handle(handle, static_cast<int32_t>(t->nb_rows));
  // This form has no markers: a row never set goes out as an empty table,
  // so the reader still finds N rows.
  d_strings *empty = nullptr;
  int ok = 1;
  for (uint32_t i = 0; i < t->nb_rows && ok; ++i) {
    const d_strings *r = row_of(t, i);
    if (r == nullptr) {
      if (empty == nullptr) empty = init_d_strings(1);
      if (empty == nullptr) {
        ok = 0;
        break;
      }
      r = empty;
    }
    ok = vio_write_d_strings(r, handle);
  }
  if (empty != nullptr) rm_d_strings(empty, 0);
  return ok;
}

d2_strings *vio_read_d2_strings(vio_handle *handle) {
  if (PUP_FAILED(handle != NULL)) return nullptr;
  unsigned char b[4];
  if (read_vio_handle(handle, b, 4) != 4) {
    kx_exception(KX_LEVEL_ERROR, KX_BAD_D2_STRINGS);
    return nullptr;
  }
  uint32_t n = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  d2_strings *t = init_d2_strings(n < kBlindRows ? n : kBlindRows);
  if (t == nullptr) return nullptr;
  t->nb_rows = n;
  for (uint32_t i = 0; i < n; ++i) {
    d_strings *r = vio_read_d_strings(handle, nullptr);
    if (r == nullptr || set_at_dp_tab(t->rows, i, r) == nullptr) {
      if (r != nullptr) rm_d_strings(r, 0);
      free_d2_strings(t);
      kx_exception(KX_LEVEL_ERROR, KX_BAD_D2_STRINGS);
      return nullptr;
    }
  }
  return t;
}

// ===========================================================================
// static_dl2_tab

namespace {

uint32_t *cells_copy(const uint32_t *cells, uint64_t n) {
  if (n == 0) return nullptr;
  auto *out = static_cast<uint32_t *>(kx_alloc(4 * n));
  if (out != nullptr && cells != nullptr) memcpy(out, cells, 4 * n);
  return out;
}

void free_frozen(static_dl2_tab *t) {
  kx_free(t->row_sizes);
  kx_free(t->row_starts);
  kx_free(t->values);
  t->row_sizes = t->row_starts = t->values = nullptr;
}

void free_building(static_dl2_tab *t) {
  free_dl_tab(t->building_sizes);
  free_dl_tab(t->building_starts);
  free_dl_tab(t->building_values);
  t->building_sizes = t->building_starts = t->building_values = nullptr;
}

// Every row inside the value array.
bool rows_inside(const static_dl2_tab *t) {
  if (t->nb_rows > 0 && (t->row_sizes == nullptr || t->row_starts == nullptr)) return false;
  if (t->nb_values > 0 && t->values == nullptr) return false;
  for (uint32_t i = 0; i < t->nb_rows; ++i)
    if (static_cast<uint64_t>(t->row_starts[i]) + t->row_sizes[i] > t->nb_values) return false;
  return true;
}

}  // namespace

static_dl2_tab *init_static_dl2_tab() {
  return static_cast<static_dl2_tab *>(kx_alloc0(sizeof(static_dl2_tab)));
}

static_dl2_tab *dl2_tab_to_static_dl2_tab(const dl2_tab *source, uint32_t nb_rows) {
  if (PUP_FAILED(source != NULL)) return nullptr;
  std::vector<uint32_t> sizes(nb_rows), starts(nb_rows), values;
  try {
    values.reserve(4ull * nb_rows + 400);
    for (uint32_t i = 0; i < nb_rows; ++i) {
      const dl_tab *row = row_of(source, i);
      if (PUP_FAILED(row != NULL)) return nullptr;
      starts[i] = static_cast<uint32_t>(values.size());
      uint32_t c = 0;
      // A row without its end cell would read on past its capacity.
      while (c < row->size && static_cast<uint32_t>(get_at_dl2_tab(source, i, c)) != kEnd)
        values.push_back(static_cast<uint32_t>(get_at_dl2_tab(source, i, c++)));
      if (PUP_FAILED(c < row->size)) return nullptr;
      values.push_back(kEnd);
      sizes[i] = c;
      if (PUP_FAILED(values.size() <= UINT32_MAX)) return nullptr;
    }
  } catch (const std::bad_alloc &) {
    internal_mem_exception(KX_LEVEL_MEMORY, "Unable to allocate memory for a frozen table");
    return nullptr;
  }
  static_dl2_tab *t = init_static_dl2_tab();
  if (t == nullptr) return nullptr;
  t->nb_rows = nb_rows;
  t->nb_values = static_cast<uint32_t>(values.size());
  t->row_sizes = cells_copy(sizes.data(), nb_rows);
  t->row_starts = cells_copy(starts.data(), nb_rows);
  t->values = cells_copy(values.data(), values.size());
  if ((nb_rows > 0 && (t->row_sizes == nullptr || t->row_starts == nullptr)) ||
      (!values.empty() && t->values == nullptr)) {
    free_frozen(t);
    kx_free(t);
    return nullptr;
  }
  return t;
}

static_dl2_tab *init_semi_static_dl2_tab(uint32_t n) {
  static_dl2_tab *t = init_static_dl2_tab();
  if (t == nullptr) return nullptr;
  uint64_t n3 = 3ull * n;
  t->building_sizes = init_dl_tab(n);
  t->building_starts = init_dl_tab(n);
  t->building_values = init_dl_tab(static_cast<uint32_t>(n3 > UINT32_MAX ? UINT32_MAX : n3));
  if (t->building_sizes == nullptr || t->building_starts == nullptr ||
      t->building_values == nullptr) {
    free_building(t);
    kx_free(t);
    return nullptr;
  }
  return t;
}

uint32_t add_row_static_dl2_tab(static_dl2_tab *t, const int32_t *values, uint32_t count) {
  if (PUP_FAILED(t != NULL) || PUP_FAILED(t->building_values != NULL)) return KX_ABSENT;
  if (PUP_FAILED(values != NULL || count == 0)) return KX_ABSENT;
  uint64_t start = t->appended;
  if (PUP_FAILED(start + count + 1 <= UINT32_MAX)) return KX_ABSENT;
  if (!dl_tab_adapt_size(t->building_values, static_cast<uint32_t>(start + count + 1)) ||
      set_at_dl_tab(t->building_sizes, t->nb_rows, static_cast<int32_t>(count)) == nullptr ||
      set_at_dl_tab(t->building_starts, t->nb_rows, static_cast<int32_t>(start)) == nullptr)
    return KX_ABSENT;
  if (count > 0) memcpy(t->building_values->cells + start, values, 4ull * count);
  t->appended += count;
  return t->nb_rows++;
}

void freeze_static_dl2_tab(static_dl2_tab *t) {
  if (t == nullptr || t->building_values == nullptr) return;
  uint32_t *sizes = cells_copy(reinterpret_cast<uint32_t *>(t->building_sizes->cells), t->nb_rows);
  uint32_t *starts =
      cells_copy(reinterpret_cast<uint32_t *>(t->building_starts->cells), t->nb_rows);
  uint32_t *values =
      cells_copy(reinterpret_cast<uint32_t *>(t->building_values->cells), t->appended);
  if ((t->nb_rows > 0 && (sizes == nullptr || starts == nullptr)) ||
      (t->appended > 0 && values == nullptr)) {
    kx_free(sizes);
    kx_free(starts);
    kx_free(values);
    return;  // still a building table; nothing lost
  }
  free_frozen(t);
  t->row_sizes = sizes;
  t->row_starts = starts;
  t->values = values;
  t->nb_values = t->appended;
  free_building(t);
}

uint32_t get_at_static_dl2_tab(const static_dl2_tab *t, uint32_t row, uint32_t column) {
  if (t == nullptr || row >= t->nb_rows || t->row_sizes == nullptr) return kAbsent;
  if (column >= t->row_sizes[row]) return kAbsent;
  uint64_t at = static_cast<uint64_t>(t->row_starts[row]) + column;
  return at < t->nb_values ? t->values[at] : kAbsent;
}

uint32_t get_row_size_static_dl2_tab(const static_dl2_tab *t, uint32_t row) {
  if (t == nullptr || row >= t->nb_rows || t->row_sizes == nullptr) return 0;
  return t->row_sizes[row];
}

uint32_t *get_line_static_dl2_tab(const static_dl2_tab *t, uint32_t row) {
  if (t == nullptr || row >= t->nb_rows || t->row_starts == nullptr || t->values == nullptr)
    return nullptr;
  return t->row_starts[row] < t->nb_values ? t->values + t->row_starts[row] : nullptr;
}

int write_static_dl2_tab(FILE *stream, static_dl2_tab *t) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(t != NULL)) return 0;
  freeze_static_dl2_tab(t);
  if (PUP_FAILED(t->building_values == NULL)) return 0;
  kx_write_int32_t(stream, STATIC_DL2_TAB_TYPE);
  kx_write_int32_t(stream, STATIC_DL2_TAB_VERSION);
  uint32_t r = t->row_sizes && t->row_starts ? t->nb_rows : 0;
  uint32_t v = t->values ? t->nb_values : 0;
  kx_write_int32_t(stream, static_cast<int32_t>(r));
  kx_write_int32_t(stream, static_cast<int32_t>(v));
  write_u32_array(stream, t->row_sizes, r);
  write_u32_array(stream, t->row_starts, r);
  write_u32_array(stream, t->values, v);
  return ferror(stream) ? 0 : 1;
}

static_dl2_tab *read_static_dl2_tab(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t type, version;
  if (!read_u32(stream, &type) || type != static_cast<uint32_t>(STATIC_DL2_TAB_TYPE) ||
      !read_u32(stream, &version) || version != static_cast<uint32_t>(STATIC_DL2_TAB_VERSION))
    return nullptr;
  static_dl2_tab *t = init_static_dl2_tab();
  if (t == nullptr) return nullptr;
  bool ok = read_u32(stream, &t->nb_rows) && read_u32(stream, &t->nb_values) &&
            read_u32_array(stream, t->nb_rows, &t->row_sizes) &&
            read_u32_array(stream, t->nb_rows, &t->row_starts) &&
            read_u32_array(stream, t->nb_values, &t->values);
  if (!ok || !rows_inside(t)) {
    free_frozen(t);
    kx_free(t);
    kx_exception(KX_LEVEL_ERROR, KX_BAD_STATIC_DL2_TAB);
    return nullptr;
  }
  return t;
}

static_dl2_tab *load_static_dl2_tab(const char *path) {
  if (path == nullptr) return nullptr;
  FILE *stream = fopen(path, "rb");
  if (stream == nullptr) return nullptr;
  uint32_t family, type;
  static_dl2_tab *t = nullptr;
  if (read_u32(stream, &family) && read_u32(stream, &type) &&
      type == static_cast<uint32_t>(STATIC_DL2_TAB_TYPE))
    t = read_static_dl2_tab(stream);
  p_fclose(stream);
  return t;
}

void rm_static_dl2_tab(static_dl2_tab *t, int32_t owner) {
  if (t == nullptr || owner != t->owner) return;
  if (t->ref_count >= 2) {
    --t->ref_count;
    return;
  }
  free_frozen(t);
  // A table released before it was frozen takes its building tables along.
  free_building(t);
  kx_free(t);
}
