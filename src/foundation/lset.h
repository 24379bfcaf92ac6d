// Sequence set `lset` (file type 9002): numbers distinct finite sequences of
// 32-bit integers 0, 1, 2, ... in order of first addition. A sequence is an
// array of int32 ended by 100000001 (the terminator is not part of it); the
// empty sequence is a valid member.
//
// An open-addressing table (c = capacity × 1.4 slots, probing s <- (s + 1)
// mod c, empty slot 100000000) behind a two-bit filter; the sequences are
// stored back to back, each with its terminator, in one growable block of
// cells. The set doubles its capacity when the number of sequences reaches
// capacity - 1 (ids never change); the storage grows to max(2 × cells,
// needed + 1) when a sequence does not fit. Clearing touches only the slots
// and filter words used since the last clear.
//
// Stream form: header (int32 106, int32 9002), int32 capacity, int32 cell
// capacity, int32 number of sequences n, then per id: int32 length k and the
// k elements. No version field.
//
// Memory image: the 72-byte record, the sequence pointers (capacity × 8
// bytes) with the storage (cell capacity × 4), the 24-byte probe record with
// its slots and filter, the used-slot list (capacity × 4) and the
// filter-word list ((2 × capacity + 1) × 4), each piece at a multiple of 8.
#pragma once

#include <cstdint>
#include <cstdio>

struct plmr;    // plmr.h
struct dl_tab;  // tables.h

constexpr int32_t KX_LSET_TYPE = 9002;
// Reported (level 0) by read_hash_lset for a wrong header, and for a short or
// damaged body.
constexpr const char *KX_LSET_WRONG_TYPE = "The file is of incorrect type.";
constexpr const char *KX_BAD_LSET = "Bad lset in file.";

// Probe table: c slots (an id or 100000000) and c/8 + 1 filter words of
// which the low 16 bits are used.
struct hash2 {
  uint32_t c;
  uint32_t *slots;
  uint32_t *filter;
};

// The record. Field order is fixed; it is also the 72-byte image record.
struct lset {
  uint32_t ref_count;
  int32_t owner;                 // -1 for a set relocated from an image
  uint32_t capacity;
  uint32_t nb_seqs;              // also the next id
  uint32_t cell_capacity;
  uint32_t cells_used;           // terminators included
  int32_t **seqs;                // capacity entries; entry 0 is also the storage block
  hash2 *probe;
  uint32_t *used_slots_start;    // slots filled since the last clear, ended by 100000001
  uint32_t *used_slots_end;
  uint32_t *filter_words_start;  // filter words set since the last clear, ended by 100000001
  uint32_t *filter_words_end;
};
using hash_lset = lset;

// Hashes of a sequence (up to its terminator) modulo m, in wrapping unsigned
// 32-bit arithmetic: home slot (start 5, h = x + 62342347h), filter bit 1
// (start 27, h = x + 3h), filter bit 2 (start 53, h = x + 5h).
uint32_t hd1(const int32_t *sequence, uint32_t m);
uint32_t hd2(const int32_t *sequence, uint32_t m);
uint32_t hd3(const int32_t *sequence, uint32_t m);

// New empty set; null when either argument is 0, the slot count does not fit
// in 32 bits, or the memory could not be had.
lset *init_lset(uint32_t capacity, uint32_t cell_capacity);
// The id of the sequence, adding a copy when absent; 100000000 when the
// sequence is new and the set could not grow to take it.
uint32_t in_add_lset(lset *set, const int32_t *sequence);
// The sequence's id, or 100000000.
uint32_t in_lset(const lset *set, const int32_t *sequence);
// The stored sequence (valid until the set grows or is cleared); an id not
// below the number of sequences fails the check "id < set->nb_seqs" (null).
int32_t *elt_lset(const lset *set, uint32_t id);
// Copies sequence id with its terminator into table from cell 0 and returns
// the table's cells; null when the id is not below the number of sequences
// or the table could not grow.
int32_t *elt_dl_lset(dl_tab *table, const lset *set, uint32_t id);
// Empties the set, keeping its capacities.
void clear_lset(lset *set);
// Rebuilds the set for the given capacity (ids kept). 1, or 0 when the
// rebuilt set could not be had (the set is then unchanged).
int adjust_larger_size_lset(lset *set, uint32_t capacity);
// Replaces the storage by a block of exactly `cells` cells (never fewer than
// the cells used). 1, or 0 when the block could not be had.
int adjust_hash_f_size(lset *set, uint32_t cells);
// Process-wide switch of the growth traces on stderr.
void set_trace_hash_lset(int flag);

// 1, or 0 on a null argument or a write error.
int write_hash_lset(FILE *stream, const lset *set);
// The set as write_hash_lset stored it, every sequence under its id.
// KX_LSET_WRONG_TYPE for a header other than type 9002; KX_BAD_LSET for a
// short or damaged body (a zero capacity, counts beyond the stream's bytes,
// an element equal to 100000001, a repeated sequence). Null in each case.
// Capacities far beyond what the stored sequences need are reduced.
lset *read_hash_lset(FILE *stream);

// At a reference count of 0 or 1 frees the set whatever the tag; above it,
// decrements the count when tag equals the owner tag.
void rm_lset(lset *set, int32_t tag);
// Frees without looking at count or tag.
// Both leave a relocated set (owner tag -1) alone.
void free_lset(lset *set);

// ---------------------------------------------------------------------------
// Memory image

uint64_t mem_hash_lset(const lset *set);
// Bytes used (mem_hash_lset).
uint64_t serialize_hash_lset(void *destination, const lset *set);
// The image at the stream position with file positions in the pointer
// fields; bytes written, 0 on failure.
uint64_t serialize_to_file_hash_lset(FILE *stream, const lset *set);
// Relocated read-only copy (owner tag -1) answering in_lset, elt_lset and
// elt_dl_lset; the storage stays in the image. Null when a moved pointer
// leaves the relocation window in force or the record is inconsistent. The
// record, the probe record and the new sequence-pointer array come from the
// region; without one they are a single heap block: release it with kx_free.
lset *offset_pointers_hash_lset(const lset *image, uint64_t delta, int sign);
lset *offset_pointers_hash_lset_with_plmr(const lset *image, uint64_t delta, int sign,
                                          plmr *region);

// The probe table alone: 24-byte record, slots, filter.
uint64_t mem_hash2(const hash2 *probe);
uint64_t serialize_hash2(void *destination, const hash2 *probe);
uint64_t serialize_to_file_hash2(FILE *stream, const hash2 *probe);
hash2 *offset_pointers_hash2(const hash2 *image, uint64_t delta, int sign);
hash2 *offset_pointers_hash2_with_plmr(const hash2 *image, uint64_t delta, int sign,
                                       plmr *region);

// The sequence pointers followed by the storage.
uint64_t mem_f_helper_hash_lset(const lset *set);
uint64_t serialize_f_helper_hash_lset(void *destination, const lset *set);
uint64_t serialize_to_file_f_helper_hash_lset(FILE *stream, const lset *set);
// A new pointer array of capacity entries (from the region, or kx_alloc)
// relocated from the image's array: entries below nb_seqs (and entry 0) are
// moved, the others null. Null when a pointer leaves the relocation window.
int32_t **offset_pointers_f_helper_hash_lset(int32_t *const *image, uint32_t capacity,
                                             uint32_t nb_seqs, uint64_t delta, int sign,
                                             plmr *region);
