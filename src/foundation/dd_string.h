// Sparse table of strings `dd_string`: small integers to separately
// allocated `d_string` entries. An index that never received a string holds
// null, so an absent entry differs from an empty one, and each entry can be
// rewritten in place at any length without leaving garbage behind.
//
// The table owns its strings. It is reference-counted with an owner tag.
#pragma once

#include <cstdint>

struct d_string;  // d_string.h
struct dp_tab;    // tables.h
struct plmr;      // plmr.h

// The record. Field order is fixed.
struct dd_string {
  int32_t ref_count;   // 0 after construction
  int32_t owner;       // 0 after construction
  int32_t highest;     // highest index ever set; 0 in an empty table
  dp_tab *strings;     // d_string * per index, null where none was set
  plmr *region;        // holds the strings, or null for the heap
  int32_t own_region;  // 1 when the table made its region and frees it
};

// Heap table with a heap pointer table of n cells. Null when the memory
// could not be had.
dd_string *init_dd_string(uint32_t n);
// Strings (and the pointer table of n cells) in the region; with a null
// region the table makes its own region of 8192 bytes and frees it with
// itself.
dd_string *plmr_init_dd_string(uint32_t n, plmr *region);
// Nothing unless owner equals the owner tag; decrements a count above 1;
// else frees every string, the pointer table, an owned region and the record.
void rm_dd_string(dd_string *t, int32_t owner);
// Empties every string; entries stay present.
void clear_dd_string(dd_string *t);
// Stores text at i, creating the entry (capacity strlen + 10) when missing.
// Answers the entry's buffer, or null when nothing could be stored.
char *set_at_dd_string(dd_string *t, uint32_t i, const char *text);
// The same for n bytes (a new entry gets capacity n + 10).
char *set_at_dd_string_with_len(dd_string *t, uint32_t i, const char *bytes, uint64_t n);
// The text at i, or null when i has no string (also beyond the table).
char *get_at_dd_string(const dd_string *t, uint32_t i);
// Appends the non-empty strings of source at consecutive indices after t's
// highest index (from 0 when t holds no string).
void strcat_dd_string(dd_string *t, const dd_string *source);
