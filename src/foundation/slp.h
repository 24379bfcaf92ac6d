// Pair set `slp`: numbers distinct pairs (a, b) of 32-bit unsigned integers
// 0, 1, 2, ... in order of first addition; a pair is found again by value or
// read back by its id.
//
// An open-addressing table with linear probing behind a two-bit filter that
// answers most absent pairs without touching the slots. The probe table has
// c = capacity × 1.4 (double precision, truncated) slots; probing steps
// s <- (s + 1) mod (c - 1), so the last slot is reached only as a home slot.
// The set doubles its capacity when the number of pairs reaches capacity - 1;
// ids never change. Clearing touches only the slots and filter words used
// since the last clear.
//
// Memory image (named `set_long_pairs`): the 64-byte record, the 16-byte
// pair-arrays record, the two component arrays, the 24-byte probe record
// with its slots and filter, the used-slot list and the filter-word list,
// each piece at a multiple of 8.
#pragma once

#include <cstdint>
#include <cstdio>

struct plmr;  // plmr.h

// Empty slot of the probe table.
constexpr uint32_t KX_SLP_EMPTY = 4294967295u;

// First and second components, each an array of capacity entries by id.
struct slp_arrays {
  uint32_t *first;
  uint32_t *second;
};

// Probe table: c slots (an id or KX_SLP_EMPTY) and c/16 + 1 filter words of
// which the low 16 bits are used.
struct hash2_l {
  uint32_t c;
  uint32_t *slots;
  uint32_t *filter;
};

// The record. Field order is fixed; it is also the 64-byte image record.
struct slp {
  uint32_t ref_count;
  int32_t owner;                 // -1 for a set relocated from an image
  uint32_t capacity;
  uint32_t nb_pairs;             // also the next id
  slp_arrays *pairs;
  hash2_l *probe;
  uint32_t *used_slots_start;    // slots filled since the last clear, ended by 100000001
  uint32_t *used_slots_end;      // the terminator
  uint32_t *filter_words_start;  // filter words set since the last clear, ended by 100000001
  uint32_t *filter_words_end;
};

// Hashes of a pair modulo c (unsigned 32-bit arithmetic): home slot, filter
// bit 1 and filter bit 2.
uint32_t hd_c1(uint32_t a, uint32_t b, uint32_t c);  // (67a + 1289b) mod c
uint32_t hd_c2(uint32_t a, uint32_t b, uint32_t c);  // (3a + 433b) mod c
uint32_t hd_c3(uint32_t a, uint32_t b, uint32_t c);  // (20011a + 5713b) mod c

// New empty set; null for a capacity of 0, a capacity whose slot count does
// not fit in 32 bits, or when the memory could not be had.
slp *init_slp(uint32_t capacity);
// The id of (a, b), adding the pair when absent; 100000000 when the pair is
// new and the set could not grow to take it.
uint32_t in_add_slp(slp *set, uint32_t a, uint32_t b);
// The pair's id, or 100000000.
uint32_t if_exists_slp(const slp *set, uint32_t a, uint32_t b);
// Stores the pair of id in *first and *second and returns the second
// component; an id not below the number of pairs fails the check "id <
// set->nb_pairs" and gives 100000000 (nothing stored).
uint32_t get_pair_slp(uint32_t *first, uint32_t *second, uint32_t id, const slp *set);
// Empties the set, keeping its capacity; the next pair gets id 0.
void clear_slp(slp *set);
// Rebuilds the set with the given capacity when it is not below the current
// one (ids kept). 1, or 0 when the rebuilt set could not be had (the set is
// then unchanged).
int adjust_larger_size_slp(slp *set, uint32_t capacity);
// Process-wide switch of the growth trace on stderr.
void set_trace_hash_slp(int flag);
// Frees everything whatever the count and tag.
void free_slp(slp *set);
// Above a count of 1: decrements it when tag equals the owner tag, and
// returns the count; at 0 or 1 frees the set whatever the tag and returns 0.
// Both leave a relocated set (owner tag -1) alone: it goes with its image or
// region.
uint32_t rm_slp(slp *set, int32_t tag);
// Checks nothing; 1.
int assert_struct_slp(const slp *set);

// ---------------------------------------------------------------------------
// Memory image

uint64_t mem_set_long_pairs(const slp *set);
// Bytes used (mem_set_long_pairs).
uint64_t serialize_set_long_pairs(void *destination, const slp *set);
// The image at the stream position with file positions in the pointer
// fields; bytes written, 0 on failure.
uint64_t serialize_to_file_set_long_pairs(FILE *stream, const slp *set);
// Relocated read-only copy (owner tag -1) answering if_exists_slp and
// get_pair_slp; arrays stay in the image. Null when a moved pointer leaves
// the relocation window in force or the record is inconsistent. The copy made
// without a region is one heap block: release it with kx_free.
slp *offset_pointers_set_long_pairs(const slp *image, uint64_t delta, int sign);
slp *offset_pointers_set_long_pairs_with_plmr(const slp *image, uint64_t delta, int sign,
                                              plmr *region);

// The probe table alone: 24-byte record, slots, filter.
uint64_t mem_hash2_l(const hash2_l *probe);
uint64_t serialize_hash2_l(void *destination, const hash2_l *probe);
uint64_t serialize_to_file_hash2_l(FILE *stream, const hash2_l *probe);
hash2_l *offset_pointers_hash2_l(const hash2_l *image, uint64_t delta, int sign);
hash2_l *offset_pointers_hash2_l_with_plmr(const hash2_l *image, uint64_t delta, int sign,
                                           plmr *region);
