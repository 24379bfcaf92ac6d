// Frozen hash tables: the read-only, compact twins of `hash_string` and
// `hash_long`. Freezing replaces the chains and region nodes of a dynamic
// table by three flat arrays (bucket table, chain table, byte pool), so a
// frozen table moves to and from a file in a handful of block transfers and
// can live inside a relocatable memory image. Lookups hash exactly as the
// dynamic tables do.
//
// Chain table: for each non-empty bucket in bucket order, one pair of cells
// per entry (key, value) in the source chain's order, then one cell
// 100000001 ending the bucket's run. Empty buckets take no cells and hold
// 100000000 in the bucket table. In a string table the key cell is the
// key's position in the key pool; in an integer table it is the key itself.
//
// Escape: a key cell equal to 100000001 would end its run early, so such a
// key is written as the three cells 100000001, 100000001, value. Values
// never reach 100000001 (they stay at or below 100000000) and a run never
// begins with 100000001 followed by anything but 100000001, which keeps the
// escape unambiguous; every other key keeps the plain two-cell form.
//
// Key pool: the keys back to back in chain order, each followed by a NUL.
// Keys are kept whole: a key may hold NUL bytes of its own (set keys and
// length-given keys of hash_string), so a key runs up to the byte before
// the next key's position (the last one up to the byte before the pool's
// end). A stored key whose own length counts a final NUL (string and set
// keys) is kept without it.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;  // d_string.h
struct hash_string;  // hash_string.h
struct hash_long;    // hash_long.h
struct plmr;         // plmr.h

constexpr int32_t STATIC_HASH_STRING_TYPE = 2987832;
constexpr int32_t STATIC_HASH_STRING_VERSION = 2;
constexpr int32_t STATIC_HASH_LONG_TYPE = 37937;
constexpr int32_t STATIC_HASH_LONG_VERSION = 1;

// Messages (level 0).
constexpr const char *KX_SH_UNKNOWN_TYPE = "Unknown file type.";
constexpr const char *KX_SH_UNKNOWN_VERSION = "Unknown version.";
constexpr const char *KX_SH_VERSION_3 = "STATIC_HASH_STRING version 3 not yet implemented\n";
constexpr const char *KX_SH_OPEN_FORMAT = "Unable to open %s.";
constexpr const char *KX_SH_HEADER_FORMAT = "Unknown version in %s.";
// A short or damaged body.
constexpr const char *KX_BAD_STATIC_HASH_STRING = "Bad static_hash_string in file.";
constexpr const char *KX_BAD_STATIC_HASH_LONG = "Bad static_hash_long in file.";

// The record (80 bytes; also the image record).
struct static_hash_string {
  uint32_t ref_count;
  int32_t owner;               // -1 for a record relocated from an image
  uint32_t nb_keys;
  uint32_t *buckets;           // first chain cell of each bucket, or 100000000
  uint32_t nb_buckets;         // the hash modulus
  uint32_t *chain;
  uint32_t chain_length;       // cells
  char *key_pool;
  uint32_t key_pool_length;    // bytes
  uint32_t value_pool_length;  // bytes; 0 without a value pool
  char *value_pool;            // value strings of a string-to-string table, or null
  uint32_t *key_numbers;       // key number -> key position; only on tables frozen here
};

// The record (40 bytes; also the image record).
struct static_hash_long {
  uint32_t ref_count;
  int32_t owner;               // -1 for a record relocated from an image
  uint32_t nb_keys;
  uint32_t nb_buckets;
  uint32_t *buckets;
  uint32_t chain_length;
  uint32_t *chain;
};

// ---------------------------------------------------------------------------
// static_hash_string

// New frozen table (count 0, owner 0) built from the source, which stays
// untouched. Keys are numbered by the source's key-number mapping when it
// has one, else in bucket-walk order. Null when the memory could not be had.
static_hash_string *hash_string_to_static_hash_string(const hash_string *table);
// Empty zeroed record (no buckets).
static_hash_string *init_static_hash_string();
// The value of a NUL-terminated key, or 100000000.
uint32_t get_info_static_hash_string(const char *key, const static_hash_string *table);
// Lookups of the other two key families of hash_string.
uint32_t get_info_set_static_hash_string(uint32_t set_number, const char *string,
                                         const static_hash_string *table);
uint32_t get_info_ws_static_hash_string(const void *bytes, uint32_t length,
                                        const static_hash_string *table);
// Copies the key's value string into out and answers its position in the
// value pool; 100000000 (out untouched) when the key is absent or there is
// no value pool.
uint32_t get_string_static_hash_string(d_string *out, const char *key,
                                       const static_hash_string *table);
// Copies the key with that number (whole, NULs included) into out: 0; or
// 100000000 without a key-number table or for a number not below the
// number of keys.
uint32_t get_nth_key_static_hash_string(d_string *out, uint32_t key_number,
                                        const static_hash_string *table);
// Calls back (key, key length in bytes, value, user) for every entry,
// buckets in order, runs in chain order; a callback answer of 0 stops at once.
using shs_enumerate_fn = int32_t (*)(const char *key, uint32_t key_length, uint32_t value,
                                     void *user);
void enumerate_static_hash_string(const static_hash_string *table, shs_enumerate_fn callback,
                                  void *user);
// New dynamic table with every entry of a, then of b (non-empty keys; b's
// value wins on a shared key). Hint: trunc(1.3 × keys(a) + 1.3 × keys(b) + 1).
hash_string *union_static_hash_string(const static_hash_string *a, const static_hash_string *b);

// File form (no header of its own): int32 2987832, int32 2, int32 number of
// keys, int32 B, B bucket cells, int32 C, C chain cells, int32 K, K pool
// bytes, int32 100000000 (no value pool) or 1, int32 V and V value bytes.
// Version 1 ends after the key pool. 1 on success, 0 on a null argument or
// a write error.
int write_static_hash_string(FILE *stream, const static_hash_string *table);
// Null after the error message for a wrong type, an unknown version or a
// short or damaged body.
static_hash_string *read_static_hash_string(FILE *stream);
// 8-byte header (family not checked, type 2987832), then the body.
static_hash_string *load_static_hash_string(const char *path);
// Acts only for the owner tag: decrements a count of 2 or more, else frees
// the arrays (never those of an image record) and the record.
void rm_static_hash_string(static_hash_string *table, int32_t owner);

// Memory image: the record, then bucket table, chain table, key pool, value
// pool and key-number table, each present one at a multiple of 8.
uint64_t mem_static_hash_string(const static_hash_string *table);
uint64_t serialize_static_hash_string(void *buffer, const static_hash_string *table);
// Bytes written from the record's position (which must be a multiple of 8
// from the start of the image), 0 on failure.
uint64_t serialize_to_file_static_hash_string(FILE *stream, const static_hash_string *table);
// New record (owner -1) with every pointer moved by delta (added for
// sign > 0, else subtracted). Null when a pointer leaves the relocation
// window in force or the record is inconsistent.
static_hash_string *offset_pointers_static_hash_string(const static_hash_string *image,
                                                       uint64_t delta, int sign);
static_hash_string *offset_pointers_static_hash_string_with_plmr(
    const static_hash_string *image, uint64_t delta, int sign, plmr *region);

// ---------------------------------------------------------------------------
// static_hash_long

static_hash_long *hash_long_to_static_hash_long(const hash_long *table);
static_hash_long *init_static_hash_long();
uint32_t get_info_static_hash_long(uint32_t key, const static_hash_long *table);
// Number of buckets; 0 for a null table.
uint32_t get_size_tab_static_hash_long(const static_hash_long *table);
// File form: int32 37937, int32 1, int32 number of keys, int32 B, B cells,
// int32 C, C cells.
int write_static_hash_long(FILE *stream, const static_hash_long *table);
static_hash_long *read_static_hash_long(FILE *stream);
static_hash_long *load_static_hash_long(const char *path);
// An image record (owner -1) is released for any tag and only its record is
// freed; any other table only for its owner tag.
void rm_static_hash_long(static_hash_long *table, int32_t owner);

uint64_t mem_static_hash_long(const static_hash_long *table);
uint64_t serialize_static_hash_long(void *buffer, const static_hash_long *table);
uint64_t serialize_to_file_static_hash_long(FILE *stream, const static_hash_long *table);
static_hash_long *offset_pointers_static_hash_long(const static_hash_long *image, uint64_t delta,
                                                   int sign);
static_hash_long *offset_pointers_static_hash_long_with_plmr(const static_hash_long *image,
                                                             uint64_t delta, int sign,
                                                             plmr *region);
