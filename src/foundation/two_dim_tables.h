// Tables indexed by (row, column): `dl2_tab` (32-bit integers, rows are
// `dl_tab` tables made on first use), `d2_strings` (rows are `d_strings`)
// and `static_dl2_tab`, the frozen integer form whose rows lie back to back
// in one array, built by converting a dl2_tab or by appending rows.
#pragma once

#include <cstdint>
#include <cstdio>

struct dl_tab;      // tables.h
struct dp_tab;      // tables.h
struct d_strings;   // d_strings.h
struct vio_handle;  // vio_handle.h

constexpr int32_t STATIC_DL2_TAB_TYPE = 9238746;
constexpr int32_t STATIC_DL2_TAB_VERSION = 1;
// Reported (level 0) by the readers for a short or damaged body. A wrong
// type or version of a static_dl2_tab gives null without a message.
constexpr const char *KX_BAD_DL2_TAB = "Bad dl2_tab in file.";
constexpr const char *KX_BAD_D2_STRINGS = "Bad d2_strings in file.";
constexpr const char *KX_BAD_STATIC_DL2_TAB = "Bad static_dl2_tab in file.";

// ---------------------------------------------------------------------------
// dl2_tab

struct dl2_tab {
  uint32_t highest;  // highest row index; starts at 0 and only grows
  dp_tab *rows;      // dl_tab * per row, null for a row never set
};

dl2_tab *init_dl2_tab(uint32_t n);
// Makes the row (a dl_tab of capacity 100) when missing; the cell's address,
// or null when nothing could be stored.
int32_t *set_at_dl2_tab(dl2_tab *t, uint32_t row, uint32_t column, int32_t value);
// 100000000 for a missing row; else the row's cell (0 beyond its capacity).
int32_t get_at_dl2_tab(const dl2_tab *t, uint32_t row, uint32_t column);
int32_t *get_line_dl2_tab(const dl2_tab *t, uint32_t row);
void clear_dl2_tab(dl2_tab *t);
void free_dl2_tab(dl2_tab *t);
// int32 highest row index M; per row 0..M: int32 1 and the row as
// write_dl_tab writes it, or int32 100000000 for a missing row.
int write_dl2_tab(FILE *stream, const dl2_tab *t);
dl2_tab *read_dl2_tab(FILE *stream);

// ---------------------------------------------------------------------------
// d2_strings

struct d2_strings {
  uint32_t nb_rows;  // highest set row + 1
  dp_tab *rows;      // d_strings * per row, null for a row never set
};

d2_strings *init_d2_strings(uint32_t n);
int set_at_d2_strings(d2_strings *t, uint32_t row, uint32_t column, const char *text);
int compact_set_at_d2_strings(d2_strings *t, uint32_t row, uint32_t column, const char *text);
int set_at_d2_strings_fixed(d2_strings *t, uint32_t row, uint32_t column, const void *bytes,
                            uint32_t length);
// Null for a missing row; else the string's address in the row's buffer.
char *get_at_d2_strings(const d2_strings *t, uint32_t row, uint32_t column);
// Columns 0..count-1 of the row into out (null strings for a missing row); 1.
int get_line_d2_strings(d_strings *out, const d2_strings *t, uint32_t row, uint32_t count);
void clear_d2_strings(d2_strings *t);
void free_d2_strings(d2_strings *t);
// int32 N; per row 0..N-1: int32 1 and the row as write_d_strings writes
// it, or int32 100000000.
int write_d2_strings(FILE *stream, const d2_strings *t);
d2_strings *read_d2_strings(FILE *stream);
// int32 N, then N rows as vio_write_d_strings writes them, no markers; a row
// never set is written as an empty d_strings.
int vio_write_d2_strings(vio_handle *handle, const d2_strings *t);
d2_strings *vio_read_d2_strings(vio_handle *handle);

// ---------------------------------------------------------------------------
// static_dl2_tab

// The record (80 bytes).
struct static_dl2_tab {
  uint32_t ref_count;
  int32_t owner;
  uint32_t nb_rows;         // R
  uint32_t *row_sizes;      // R values per row
  uint32_t *row_starts;     // R first-value indices
  uint32_t nb_values;       // V
  uint32_t *values;         // V cells
  dl_tab *building_sizes;   // while rows are appended; null once frozen
  uint32_t appended;        // values appended so far
  dl_tab *building_starts;
  dl_tab *building_values;
};

// Rows 0..R-1 must exist in the source, each ended by a cell 100000001
// (kept in the value array after each row). Null when a row is missing or
// has no end cell, or when the memory could not be had.
static_dl2_tab *dl2_tab_to_static_dl2_tab(const dl2_tab *source, uint32_t nb_rows);
// A table to which rows are appended (building tables of n, n and 3n cells).
static_dl2_tab *init_semi_static_dl2_tab(uint32_t n);
// Appends a row of count values; its index.
uint32_t add_row_static_dl2_tab(static_dl2_tab *t, const int32_t *values, uint32_t count);
// Moves the building tables into exact-size arrays and frees them.
void freeze_static_dl2_tab(static_dl2_tab *t);
// 100000000 when the row is not below R or the column not below its size.
uint32_t get_at_static_dl2_tab(const static_dl2_tab *t, uint32_t row, uint32_t column);
uint32_t get_row_size_static_dl2_tab(const static_dl2_tab *t, uint32_t row);
uint32_t *get_line_static_dl2_tab(const static_dl2_tab *t, uint32_t row);
static_dl2_tab *init_static_dl2_tab();
// int32 9238746, int32 1, int32 R, int32 V, R sizes, R starts, V values.
// A table still being built is frozen first.
int write_static_dl2_tab(FILE *stream, static_dl2_tab *t);
static_dl2_tab *read_static_dl2_tab(FILE *stream);
static_dl2_tab *load_static_dl2_tab(const char *path);
// Acts only for the owner tag: decrements a count of 2 or more, else frees
// the arrays, any building tables and the record.
void rm_static_dl2_tab(static_dl2_tab *t, int32_t owner);
