// Generic freezable hash tables `g_hash_long` and `g_hash_string`.
//
// While a table is filled it wraps a dynamic table (hash_long, hash_string);
// freezing turns it into the compact read-only frozen table and drops the
// dynamic one, irreversibly. Lookups answer from whichever form is present.
// Writing freezes first, so stored tables are frozen; only the frozen form
// enters a memory image.
//
// File forms (little-endian int32 unless noted):
//   g_hash_long:   37998, 1 (version),
//                  982738 then the hash_long form | 100000000,
//                  37937 then the static_hash_long form | 100000000
//   g_hash_string: 823432141,
//                  8389273 then the hash_string form | 100000000,
//                  2987832 then the static_hash_string form | 100000000
// Each nested form starts with its own type code again.
#pragma once

#include <cstdint>
#include <cstdio>

struct hash_long;
struct hash_string;
struct static_hash_long;
struct static_hash_string;
struct plmr;

constexpr int32_t G_HASH_LONG_TYPE = 37998;
constexpr int32_t G_HASH_LONG_VERSION = 1;
constexpr int32_t G_HASH_STRING_TYPE = 823432141;
constexpr int32_t STATIC_HASH_LONG_TYPE_CODE = 37937;
constexpr int32_t STATIC_HASH_STRING_TYPE_CODE = 2987832;

// 24-byte records: count 0, tag 4, dynamic table 8, frozen table 16.
struct g_hash_long {
  uint32_t ref_count;
  int32_t owner;  // -1 for a record relocated from an image
  hash_long *dynamic;
  static_hash_long *frozen;
};

struct g_hash_string {
  uint32_t ref_count;
  int32_t owner;
  hash_string *dynamic;
  static_hash_string *frozen;
};


g_hash_long *init_g_hash_long(uint32_t hint);
g_hash_string *init_g_hash_string(uint32_t hint, int32_t keep_string_values);

// Forward to the dynamic table. On a frozen table (or one without a dynamic
// table) they report "try to use hash int32_t after freeze!!!\n" / "try to
// use hash string after freeze!!!\n" through the process-ending routine and,
// when the hook returns, answer 100000000 / HS_NOT_STORED.
uint32_t add_elt_g_hash_long(g_hash_long *table, uint32_t key, uint32_t value);
uint32_t add_elt_g_hash_string(g_hash_string *table, const char *key, uint32_t value);
uint32_t add_string_elt_g_hash_string(g_hash_string *table, const char *key,
                                      const char *value_string);

uint32_t get_info_g_hash_long(uint32_t key, const g_hash_long *table);
uint32_t get_info_g_hash_string(const char *key, const g_hash_string *table);

void freeze_g_hash_long(g_hash_long *table);
void freeze_g_hash_string(g_hash_string *table);

// Freeze, then write the file form; 1, or 0 on a null argument or write error.
int write_g_hash_long(FILE *stream, g_hash_long *table);
int write_g_hash_string(FILE *stream, g_hash_string *table);
// "Unknown file type." / "Unknown version." (level 0) and null.
g_hash_long *read_g_hash_long(FILE *stream);
// A stream that does not start with 823432141 reports "it is not the
// generic hash string\n" through the process-ending routine; null.
g_hash_string *read_g_hash_string(FILE *stream);
// 8-byte header (type 37998) then the body. "Unable to open %s." or
// "Unknown version in %s." (level 0) and null.
g_hash_long *load_g_hash_long(const char *path);

uint32_t get_size_tab_g_hash_long(const g_hash_long *table);

void rm_g_hash_long(g_hash_long *table, int32_t tag);
void rm_g_hash_string(g_hash_string *table, int32_t tag);
void free_g_hash_long(g_hash_long *table);

// New dynamic table from two dynamic ones, or from two frozen ones (b's
// value wins on a shared key); a mixed pair gives a record with neither.
g_hash_string *union_g_hash_string(const g_hash_string *a, const g_hash_string *b);

// Memory images: the record, then (at offset 24) the frozen table's image.
uint64_t mem_g_hash_long(const g_hash_long *table);
uint64_t mem_g_hash_string(const g_hash_string *table);
uint64_t serialize_g_hash_long(void *buffer, const g_hash_long *table);
uint64_t serialize_g_hash_string(void *buffer, const g_hash_string *table);
uint64_t serialize_to_file_g_hash_long(FILE *stream, const g_hash_long *table);
uint64_t serialize_to_file_g_hash_string(FILE *stream, const g_hash_string *table);
g_hash_long *offset_pointers_g_hash_long(const g_hash_long *image, uint64_t delta, int sign);
g_hash_long *offset_pointers_g_hash_long_with_plmr(const g_hash_long *image, uint64_t delta,
                                                   int sign, plmr *region);
g_hash_string *offset_pointers_g_hash_string(const g_hash_string *image, uint64_t delta,
                                             int sign);
g_hash_string *offset_pointers_g_hash_string_with_plmr(const g_hash_string *image,
                                                       uint64_t delta, int sign, plmr *region);
