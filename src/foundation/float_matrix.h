// `df2_tab`: a sparse two-dimensional table of floats whose rows are df_tab
// tables made on first use. `dsz_tab`: a growable table of unsigned 64-bit
// values (sizes and file offsets).
#pragma once

#include <cstdint>
#include <cstdio>

struct dp_tab;

struct df2_tab {
  int32_t rows;     // one more than the highest row set since creation or the last clear
  dp_tab *row_table;  // row index -> df_tab, null for a row never set
};

// Reported (level 0) by the reader for a short or damaged table.
constexpr const char *KX_BAD_DF2_TAB = "Bad df2_tab in file.";

df2_tab *init_df2_tab(uint32_t n);
// Creates the row (100 cells) when missing; the row grows as df_tab does.
// 1, or 0 when nothing could be stored.
int set_at_df2_tab(df2_tab *table, uint32_t row, uint32_t column, float value);
// 0.0 for a missing row or a column beyond the row.
float get_at_df2_tab(const df2_tab *table, uint32_t row, uint32_t column);
// The row's cells, or null when the row is missing.
float *get_line_df2_tab(const df2_tab *table, uint32_t row);
// Zeroes every existing row (kept for reuse); rows = 0.
void clear_df2_tab(df2_tab *table);
void free_df2_tab(df2_tab *table);
// int32 rows R; per row 0 .. R-1: int32 1 and the row (int32 count, count
// floats), or int32 0 for a row never set.
int write_df2_tab(FILE *stream, const df2_tab *table);
df2_tab *read_df2_tab(FILE *stream);

struct dsz_tab {
  uint64_t *cells;  // zero unless set
  uint64_t size;
};

dsz_tab *init_dsz_tab(uint64_t n);
// Grows to n cells (old values kept, the rest zero) when smaller. 1, or 0
// when the cells could not be allocated (the table is unchanged).
int dsz_tab_adjust_size(dsz_tab *table, uint64_t n);
// Grows to max(2 × size, index + 1) when index >= size; the cell's address,
// or null when it could not grow.
uint64_t *set_at_dsz_tab(dsz_tab *table, uint64_t index, uint64_t value);
uint64_t get_at_dsz_tab(const dsz_tab *table, uint64_t index);
void clear_dsz_tab(dsz_tab *table);
void free_dsz_tab(dsz_tab *table);
