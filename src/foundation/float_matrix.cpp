#include "foundation/float_matrix.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

// ---------------------------------------------------------------- df2_tab

namespace {

df_tab *row_at(const df2_tab *table, uint32_t row) {
  return static_cast<df_tab *>(get_at_dp_tab(table->row_table, row));
}

int64_t stream_bytes_left(FILE *stream) {
  long at = ftell(stream);
  struct stat st {};
  if (at < 0 || fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size) - at;
}

bool read_word(FILE *stream, int32_t *value) {
  unsigned char b[4];
  if (fread(b, 1, 4, stream) != 4) return false;
  *value = read_int32_t_from_buffer(b);
  return true;
}

// One row as write_df_tab writes it; null on a short or impossible row.
df_tab *read_row(FILE *stream) {
  int32_t count;
  if (!read_word(stream, &count) || count < 0) return nullptr;
  int64_t left = stream_bytes_left(stream);
  if (left >= 0 && 4 * static_cast<int64_t>(count) > left) return nullptr;
  // The floats are gathered before the row is made, so a count that the
  // stream does not back up never turns into an allocation.
  std::vector<float> values;
  for (int32_t i = 0; i < count; ++i) {
    unsigned char b[4];
    if (fread(b, 1, 4, stream) != 4) return nullptr;
    values.push_back(read_float_from_buffer(b));
  }
  df_tab *row = init_df_tab(static_cast<uint32_t>(count));
  if (row == nullptr) return nullptr;
  if (count > 0) memcpy(row->cells, values.data(), values.size() * sizeof(float));
  return row;
}

}  // namespace

df2_tab *init_df2_tab(uint32_t n) {
  auto *table = static_cast<df2_tab *>(kx_alloc0(sizeof(df2_tab)));
  if (table == nullptr) return nullptr;
  table->row_table = init_dp_tab(n);
  if (table->row_table == nullptr) {
    kx_free(table);
    return nullptr;
  }
  return table;
}

int set_at_df2_tab(df2_tab *table, uint32_t row, uint32_t column, float value) {
  if (PUP_FAILED(table != NULL && row < INT32_MAX)) return 0;
  df_tab *line = row_at(table, row);
  if (line == nullptr) {
    line = init_df_tab(100);
    if (line == nullptr) return 0;
    if (set_at_dp_tab(table->row_table, row, line) == nullptr) {
      free_df_tab(line);
      return 0;
    }
  }
  if (static_cast<int32_t>(row) + 1 > table->rows) table->rows = static_cast<int32_t>(row) + 1;
  return set_at_df_tab(line, column, value) != nullptr ? 1 : 0;
}

float get_at_df2_tab(const df2_tab *table, uint32_t row, uint32_t column) {
  if (PUP_FAILED(table != NULL)) return 0.0f;
  df_tab *line = row_at(table, row);
  if (line == nullptr) return 0.0f;
  float value = 0.0f;
  get_df_tab(line, column, &value);
  return value;
}

float *get_line_df2_tab(const df2_tab *table, uint32_t row) {
  if (PUP_FAILED(table != NULL)) return nullptr;
  df_tab *line = row_at(table, row);
  return line != nullptr ? line->cells : nullptr;
}

void clear_df2_tab(df2_tab *table) {
  if (PUP_FAILED(table != NULL)) return;
  for (uint32_t r = 0; r < table->row_table->size; ++r) {
    df_tab *line = row_at(table, r);
    if (line != nullptr) clear_df_tab(line);
  }
  table->rows = 0;
}

void free_df2_tab(df2_tab *table) {
  if (table == nullptr) return;
  for (uint32_t r = 0; r < table->row_table->size; ++r) free_df_tab(row_at(table, r));
  free_dp_tab(table->row_table);
  kx_free(table);
}

int write_df2_tab(FILE *stream, const df2_tab *table) {
  if (PUP_FAILED(stream != NULL && table != NULL)) return 0;
  kx_write_int32_t(stream, table->rows);
  for (int32_t r = 0; r < table->rows; ++r) {
    df_tab *line = row_at(table, static_cast<uint32_t>(r));
    if (line == nullptr) {
      kx_write_int32_t(stream, 0);
      continue;
    }
    kx_write_int32_t(stream, 1);
    write_df_tab(stream, line);
  }
  return ferror(stream) ? 0 : 1;
}

df2_tab *read_df2_tab(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  auto bad = [](df2_tab *table) -> df2_tab * {
    free_df2_tab(table);
    pup_exeption(KX_LEVEL_ERROR, KX_BAD_DF2_TAB);
    return nullptr;
  };
  int32_t rows;
  if (!read_word(stream, &rows) || rows < 0) return bad(nullptr);
  // Every row takes at least its 4-byte marker.
  int64_t left = stream_bytes_left(stream);
  if (left >= 0 && 4 * static_cast<int64_t>(rows) > left) return bad(nullptr);
  df2_tab *table = init_df2_tab(left >= 0 ? static_cast<uint32_t>(rows) : 0);
  if (table == nullptr) return nullptr;
  table->rows = rows;
  for (int32_t r = 0; r < rows; ++r) {
    int32_t marker;
    if (!read_word(stream, &marker)) return bad(table);
    if (marker == 0) continue;
    df_tab *line = read_row(stream);
    if (line == nullptr) return bad(table);
    if (set_at_dp_tab(table->row_table, static_cast<uint32_t>(r), line) == nullptr) {
      free_df_tab(line);
      return bad(table);
    }
  }
  return table;
}

// ---------------------------------------------------------------- dsz_tab

namespace {

uint64_t *new_cells(uint64_t n) {
  if (n > UINT64_MAX / sizeof(uint64_t)) return nullptr;
  return static_cast<uint64_t *>(kx_alloc0((n > 0 ? n : 1) * sizeof(uint64_t)));
}

}  // namespace

dsz_tab *init_dsz_tab(uint64_t n) {
  auto *table = static_cast<dsz_tab *>(kx_alloc0(sizeof(dsz_tab)));
  if (table == nullptr) return nullptr;
  table->cells = new_cells(n);
  if (table->cells == nullptr) {
    kx_free(table);
    return nullptr;
  }
  table->size = n;
  return table;
}

int dsz_tab_adjust_size(dsz_tab *table, uint64_t n) {
  if (PUP_FAILED(table != NULL)) return 0;
  if (table->size >= n) return 1;
  uint64_t *cells = new_cells(n);
  if (cells == nullptr) return 0;
  memcpy(cells, table->cells, table->size * sizeof(uint64_t));
  kx_free(table->cells);
  table->cells = cells;
  table->size = n;
  return 1;
}

uint64_t *set_at_dsz_tab(dsz_tab *table, uint64_t index, uint64_t value) {
  if (PUP_FAILED(table != NULL && index < UINT64_MAX)) return nullptr;
  if (index >= table->size) {
    uint64_t wanted = table->size > UINT64_MAX / 2 ? UINT64_MAX : 2 * table->size;
    if (wanted < index + 1) wanted = index + 1;
    if (!dsz_tab_adjust_size(table, wanted)) return nullptr;
  }
  table->cells[index] = value;
  return table->cells + index;
}

uint64_t get_at_dsz_tab(const dsz_tab *table, uint64_t index) {
  if (PUP_FAILED(table != NULL)) return 0;
  return index < table->size ? table->cells[index] : 0;
}

void clear_dsz_tab(dsz_tab *table) {
  if (PUP_FAILED(table != NULL)) return;
  memset(table->cells, 0, table->size * sizeof(uint64_t));
}

void free_dsz_tab(dsz_tab *table) {
  if (table == nullptr) return;
  kx_free(table->cells);
  kx_free(table);
}
