// UCS-2 dynamic string `d_ustring`: a growable string of 16-bit units ended
// by a 0 unit, and routines that read and write UCS-2 text files in either
// byte order, honouring byte order marks.
//
// As with d_string, an index write at i sets the length to max(length, i),
// and every reallocation zero-fills the new capacity.
#pragma once

#include <cstdint>
#include <cstdio>

// The record. Field order is fixed.
struct d_ustring {
  uint32_t growable;  // 1 from the constructors; index writes act only while non-zero
  uint16_t *units;    // capacity units
  uint32_t length;    // units before the terminator
  uint32_t capacity;  // units
};

// The value getunic_local gives at the end of the stream.
constexpr uint32_t KX_UNIC_EOF = 0xFFFF;

// Capacity n units (at least 1), all 0; null when the memory could not be had.
d_ustring *init_d_ustring(uint32_t n);
void free_d_ustring(d_ustring *u);
void clear_d_ustring(d_ustring *u);
uint16_t *get_buff_d_ustring(d_ustring *u);
uint32_t last_c_d_ustring(const d_ustring *u);
int assert_struct_d_ustring(const d_ustring *u);
// Size of the record alone.
uint64_t mem_d_ustring(const d_ustring *u);

// The unit at i below the capacity, else 0.
uint16_t get_at_d_ustring(const d_ustring *u, uint32_t i);
// Null (nothing written) while the flag is 0 or when growth failed; grows
// to max(2C, i + 1) when i >= C; length = max(length, i).
uint16_t *set_at_d_ustring(d_ustring *u, uint32_t i, uint16_t unit);
// Appends a unit and the terminator (doubling when length >= C - 1). 1, or
// 0 when growth failed.
int d_ustring_add_char(d_ustring *u, uint16_t unit);
// 0-terminated UCS-2 texts. Grow to exactly strlen + 1 when smaller; 0.
int strcpy_d_ustring(d_ustring *u, const uint16_t *text);
// Grows to length + n + 1002 when C < length + n + 2; 0 (-1 when growth failed).
int strcat_d_ustring(d_ustring *u, const uint16_t *text);
// Bytes zero-extended to units, by index from 0, terminator by index.
void strcpy_ascii_d_ustring(d_ustring *u, const char *text);
int strcat_ascii_d_ustring(d_ustring *u, const char *text);
void reverse_d_ustring(d_ustring *u, const uint16_t *text);

// Sizing: 1 when large enough or grown, 0 when the allocation failed.
int d_ustring_adjust_size(d_ustring *u, uint32_t n);       // n > C: n
int d_ustring_adapt_size(d_ustring *u, uint32_t n);        // n > C: n + 1000
int d_ustring_additional_space(d_ustring *u, uint32_t n);  // L + n > C: L + n + 1000
int d_ustring_inc_size(d_ustring *u, uint32_t n);          // n > 0: C + n

uint32_t uni_strlen_loc(const uint16_t *text);
int uni_strcpy_loc(uint16_t *destination, const uint16_t *text);
// Decimal digits at the start of the text; 0 when there are none.
int32_t unicode_atol(const uint16_t *text);

// Binary form: int32 capacity, int32 length, capacity units of 2 bytes.
int write_d_ustring(FILE *stream, const d_ustring *u);
// Null after "Bad d_ustring in file." (level 0) for a short or damaged form.
d_ustring *read_d_ustring(FILE *stream);
constexpr const char *KX_BAD_D_USTRING = "Bad d_ustring in file.";

// UCS-2 text files. *order non-zero: little-endian (low byte first);
// 0: big-endian. A byte order mark is skipped; one read in the other order
// flips *order.
uint32_t getunic_local(FILE *stream, int32_t *order);
uint32_t putunic_local(uint32_t unit, FILE *stream, const int32_t *order);
int d_ustring_fputs(const d_ustring *u, FILE *stream, const int32_t *order);
// One line; the length counts the appended 0 unit (1 for an empty line).
// 1, or 0 when the end-of-file indicator was set on entry.
int d_ustring_fgets_strip(d_ustring *u, FILE *stream, int32_t *order, int strip);
int d_ustring_fgets(d_ustring *u, FILE *stream, int32_t *order);
