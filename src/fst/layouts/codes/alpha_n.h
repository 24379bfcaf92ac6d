// ALPHA_N: the (at most) n most frequent values of a list are coded by a
// canonical Huffman code over their table indices; every other value by
// the escape symbol k, a sign bit when the list has negatives, and a fixed
// width of magnitude bits.
#pragma once

#include <cstdint>
#include <cstdio>

struct bit_vector;
struct hf_ascii;
struct plmr;

constexpr uint32_t ALPHA_N_MAX_TABLE = 255;  // the escape k must be a byte

struct alpha_n {
  int32_t owner;      // -1 in a record relocated from an image
  int32_t state;      // 0 new, 1 built, 2 read from a file
  uint32_t k;         // table size
  int32_t *table;     // the frequent values; table[i] is Huffman symbol i
  hf_ascii *hf;       // over the symbols 0..k (k is the escape)
  int32_t positive;   // 1: escaped values carry no sign bit
  int32_t width;      // magnitude bits of an escaped value
  plmr *region;       // where a relocated record was allocated, or null
};

// A record over a copy of the table (k at most 255): no code, positive 1,
// width 0, state 0.
alpha_n *init_alpha_n(uint32_t k, const int32_t *table);
// Fills table (room for n) with the frequent values in increasing order of
// their running counts; answers how many it placed.
uint32_t m_most_frequent_l(int32_t *table, uint32_t count, const int32_t *values, uint32_t n);
alpha_n *build_given_S1_alpha_n(const int32_t *values, uint32_t count, uint32_t k,
                                const int32_t *table);
alpha_n *build_given_n_alpha_n(uint32_t count, const int32_t *values, uint32_t n);
// The cheapest of n = 2, 5, 10, 100; a later n only when strictly cheaper.
alpha_n *build_alpha_n(uint32_t count, const int32_t *values);

// A value neither in the table nor within the width loses its high bits.
int32_t encode_long_bv_alpha_n(bit_vector *bv, const alpha_n *a, uint32_t position, int32_t value);
// Symbols a damaged code holds beyond the escape decode as 0.
int32_t l_decode_bv_alpha_n(const alpha_n *a, const bit_vector *bv, uint32_t position,
                            int32_t *bits);

// Costs in bits.
uint32_t bitcost_model_alpha_n(const alpha_n *a);
int32_t bitcost_encode_num_alpha_n(const alpha_n *a, int32_t value);
uint64_t bitcost_given_S1_alpha_n(const int32_t *values, uint32_t count, uint32_t k,
                                  const int32_t *table);
uint64_t bitcost_given_n_alpha_n(uint32_t count, const int32_t *values, uint32_t n);
uint64_t bitcost_alpha_n(const int32_t *values, uint32_t count);

// Text files, one number a line.
alpha_n *build_file_given_S1_alpha_n(FILE *file, uint32_t k, const int32_t *table);
alpha_n *build_file_alpha_n(FILE *file);
alpha_n *build_file_given_n_alpha_n(FILE *file, uint32_t n);
uint64_t bitcost_file_given_n_alpha_n(FILE *file, uint32_t n, uint32_t *count);
uint64_t bitcost_file_alpha_n(FILE *file, uint32_t *count);

int is_exact_on_array_alpha_n(const int32_t *values, uint32_t count, const alpha_n *a,
                              uint32_t *index);
// A relocated record leaves the image's tables alone.
void free_alpha_n(alpha_n *a);
int assert_struct_alpha_n(const alpha_n *a);

// Body: int32 1 (version), k, the table, positive, width, then the Huffman
// code's decode form.
void write_for_decode_alpha_n(FILE *file, const alpha_n *a);
// State 2. Null after "Unknown version number." for a version other than 1,
// or "Bad ALPHA_N code in file." (or the Huffman reader's message) for a
// short body or fields no built record has (k above 255, positive not 0 or
// 1, width above 32).
alpha_n *read_alpha_n(FILE *file);

// Memory image: the 40-byte record, the table, then the Huffman image.
uint64_t mem_alpha_n(const alpha_n *a);
uint64_t serialize_alpha_n(void *buffer, const alpha_n *a);
uint64_t serialize_to_file_alpha_n(FILE *file, const alpha_n *a);
// Owner tag -1; null when the image leaves the relocation window in force
// or, inside one, holds fields no built record has.
alpha_n *offset_pointers_alpha_n(const void *image, uint64_t delta, int sign);
alpha_n *offset_pointers_alpha_n_with_plmr(const void *image, uint64_t delta, int sign,
                                           plmr *region);
