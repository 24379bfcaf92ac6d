// Hash table `hash_long` (display name HASH_LONG, file type 982738): 32-bit
// unsigned keys to values 0 to 99999999; 100000000 answers "absent".
//
// The number of buckets B is the first spaced prime above the creation hint
// and never changes. Each bucket holds a chain of list cells (llist.h) taken
// from the table's region, key and value cells alternating, newest pair at
// the head. A used-bucket list, ended by 100000001, records every bucket that
// ever received a pair, so clearing touches only those.
//
// Bucket of a key: (key × 62342347 mod 2^32) mod B.
//
// Stream form (little-endian int32, no 8-byte header):
//   982738, 1 (version), number of keys, B,
//   per non-empty bucket in increasing bucket number: the bucket number, the
//   chain's cells from the head (key, value, key, value, ...), 100000000;
//   then 100000000.
// A key of 100000000 would read as the end of its bucket, so that one key is
// escaped: the pair (100000000, v) is stored as the three cells 100000001,
// 100000001, v. A value cell can never hold 100000001 (values stay at or
// below 99999999), which makes the escape unambiguous, and every other key,
// 100000001 included, keeps the plain two-cell form.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/llist.h"

struct plmr;  // plmr.h

constexpr int32_t KX_HASH_LONG_TYPE = 982738;
constexpr int32_t KX_HASH_LONG_VERSION = 1;
// Reported (level 0) by the readers for a short or damaged body.
constexpr const char *KX_BAD_HASH_LONG = "Bad hash_long in file.";

// The record. Field order is fixed.
struct hash_long {
  uint32_t ref_count;
  int32_t owner;
  uint32_t nb_keys;
  llist **buckets;         // B chain heads, null for an empty bucket
  uint32_t nb_buckets;     // B
  uint32_t *used_start;    // used-bucket list
  uint32_t *used_end;      // the entry holding the terminator 100000001
  uint32_t used_capacity;  // entries the list can hold
  plmr *region;            // chain cells
};

// (key × 62342347 mod 2^32) mod nb_buckets.
uint32_t h_hash_long(uint32_t key, uint32_t nb_buckets);

// B = the first spaced prime above hint; the region's first block holds B
// bytes. Null when the memory could not be had.
hash_long *init_hash_long(uint32_t hint);

// Sets the value of key, adding the pair when absent: the number of keys
// (unchanged when the key was present). A value above 99999999 is refused:
// "number is too big" is reported at level 0, nothing is stored and the
// result is 100000000; so is a pair whose cells could not be had.
uint32_t add_elt_hash_long(hash_long *table, uint32_t key, uint32_t value);
// The value of key, or 100000000.
uint32_t get_info_hash_long(uint32_t key, const hash_long *table);
// Sets the value of every pair with that key; adds nothing. 1, or 0 (after
// "number is too big") for a value above 99999999.
int chg_info_hash_long(hash_long *table, uint32_t key, uint32_t value);
// Unlinks every pair with that key (cells stay in the region); the number of
// keys left.
uint32_t rm_key_hash_long(hash_long *table, uint32_t key);
// Empties the used buckets and the list, resets the region (blocks kept).
void clear_hash_long(hash_long *table);
uint32_t nb_elt_hash_long(const hash_long *table);
// B, or 0 for a null table.
uint32_t get_size_tab_hash_long(const hash_long *table);
// New table sized for the source's number of keys, filled with its pairs
// bucket by bucket, each chain from its head. Null when it could not be made.
hash_long *copy_hash_long(const hash_long *table);

// "HASH_LONG\n", "%d elements.\n", then "%d :%d\n" per pair (buckets in
// order, each chain from its head).
void display_hash_long(FILE *stream, const hash_long *table);
void display_hash_long_std(const hash_long *table);

// Writes the stream form; 1, or 0 on a null argument or a write error.
int write_hash_long(FILE *stream, const hash_long *table);
// Reads the stream form. "Incorrect file type (%u)\n" or "Unknown version
// (%u)\n" (level 0) for a wrong header; KX_BAD_HASH_LONG for a short or
// damaged body (B not in 1..13845163, a bucket number out of order or not
// below B, a key outside its bucket, a value above 99999999, a chain that is
// empty or ends after a key, a key count that differs from the pairs). Null
// in each case.
hash_long *read_hash_long(FILE *stream);
// The same bytes through a memory cursor that is advanced past them.
// mem_write returns the number of bytes written (file_size_hash_long).
uint64_t mem_write_hash_long(unsigned char **cursor, const hash_long *table);
// Trusts the buffer to hold a whole table (it cannot see the buffer's end);
// outside bytes go through mem_read_n_hash_long.
hash_long *mem_read_hash_long(const unsigned char **cursor);
// As mem_read_hash_long, reading at most `available` bytes: a table that
// runs past them is a short body.
hash_long *mem_read_n_hash_long(const unsigned char **cursor, uint64_t available);
// Bytes the stream form takes: 16 + per non-empty bucket 8 + 4 × cells
// (+ 4 for an escaped key) + 4.
uint64_t file_size_hash_long(const hash_long *table);

// Frees the table whatever its count and tag.
void free_hash_long(hash_long *table);
// Nothing unless tag equals the owner tag; then frees at a count of 0 or 1,
// else decrements the count.
void rm_hash_long(hash_long *table, int32_t tag);
// Checks nothing; 1.
int assert_struct_hash_long();
