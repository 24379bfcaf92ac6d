// HF_ASCII: the canonical Huffman code over the 256 byte values.
//
// Built from byte frequencies; kept as the tables of the canonical decoding
// scheme (first code and count per length, symbols grouped by length).
// Lengths are limited to 32 bits: a frequency table whose Huffman code would
// be longer is rebuilt with halved counts (a nonzero count stays nonzero)
// until it fits; tables that fit keep the plain Huffman code words.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

struct bit_vector;
struct plmr;

constexpr int32_t HF_ASCII_MAGIC = 181818;
constexpr uint32_t HF_ASCII_MAX_LENGTH = 32;

struct hf_ascii {
  uint32_t n;               // symbols, 2 to 256
  uint32_t *index;          // 256 entries: symbol index of each byte, or 100000000
  unsigned char *symbols;   // n bytes: the byte of each symbol index
  uint32_t L;               // longest code length, 1 to 32
  uint32_t *first;          // L + 1: first code word of each length; [0] = 100000000
  uint32_t *counts;         // L + 1: symbols of each length; [0] = 0
  unsigned char **lists;    // L + 1: symbol indices of each length, in code order
  uint32_t *codes;          // n code words, or null in a decode-only code
  uint32_t *lengths;        // n code lengths, or null in a decode-only code
  unsigned char *list_block;  // the n bytes the lists lie in (owned), null when relocated
  int32_t relocated;        // 1: tables live in an image; only the record and lists are ours
  plmr *region;             // where a relocated record was allocated, or null
};

hf_ascii *make_hf_code_hf_ascii(const int32_t *freq);
// Null after "I can't open the file %s." (level 0).
hf_ascii *hf_ascii_of_file(const char *path, int32_t *count);
hf_ascii *cpy_for_decode_hf_ascii(const hf_ascii *hf);
// Frees what the code owns; a relocated code keeps the image's tables.
void free_hf_ascii(hf_ascii *hf);

// Writes the byte's code word; a byte outside the code is reported
// ("Invalid character specified (%oo / %ud / %Xh)\n") and writes nothing.
int32_t encode_bv_hf_ascii(bit_vector *bv, uint32_t position, int32_t byte, const hf_ascii *hf);
// The decoded byte; the length through *length. Bits beyond the storage
// read as 0, so a short vector decodes without leaving it.
int32_t decode_bv_hf_ascii(const hf_ascii *hf, const bit_vector *bv, uint32_t position,
                           int32_t *length);
// Decodes count bytes from position on into out, exactly as count calls of
// decode_bv_hf_ascii would; answers the bits read. Codes of up to 11 bits
// are looked up in a table made for the call, so the form for long runs.
uint64_t decode_run_bv_hf_ascii(const hf_ascii *hf, const bit_vector *bv, uint32_t position,
                                uint32_t count, unsigned char *out);
// A table over the first T bits of a code word (T = min(L, 11); T is
// answered): entry = length << 8 | byte, 0 where the word is longer. The
// table decoder reads one word through it, the first-code walk otherwise.
uint32_t prefix_table_hf_ascii(const hf_ascii *hf, std::vector<uint16_t> *table);
int32_t decode_bv_hf_ascii_table(const hf_ascii *hf, const std::vector<uint16_t> &table,
                                 uint32_t T, const bit_vector *bv, uint32_t position,
                                 int32_t *length);
uint32_t encode_hf_ascii(int32_t *length, int32_t byte, const hf_ascii *hf);
int32_t encode_length_hf_ascii(int32_t byte, const hf_ascii *hf);

uint64_t cost_encode_nb_hf_ascii(const int32_t *freq, const hf_ascii *hf);
uint64_t bitcost_encode_hf_ascii(uint32_t count, const unsigned char *bytes, const hf_ascii *hf);
uint32_t bitcost_model_for_decode_hf_ascii(const hf_ascii *hf);
uint32_t bytecost_model_for_decode_hf_ascii(const hf_ascii *hf);
uint32_t byte_model_cost_hf_ascii(const hf_ascii *hf);
uint32_t bit_model_cost_hf_ascii(const hf_ascii *hf);
uint32_t file_size_hf_ascii(const hf_ascii *hf);

// Files: version 1 (full) and version 2 (decode form).
void write_hf_ascii(FILE *file, const hf_ascii *hf);
void write_for_decode_hf_ascii(FILE *file, const hf_ascii *hf);
// Either version. Null after "The input file is of incorrect type." for a
// wrong magic, or "Bad HF_ASCII code in file." for a body that is short or
// is not a complete canonical code (n 2 to 256, L at most 32, counts
// summing to n, consistent tables).
hf_ascii *read_hf_ascii(FILE *file);
void mem_write_hf_ascii(unsigned char **cursor, const hf_ascii *hf);
// The same bytes from a trusted buffer, and from one of `available` bytes.
hf_ascii *mem_read_hf_ascii(const unsigned char **cursor);
hf_ascii *mem_read_n_hf_ascii(const unsigned char **cursor, uint64_t available);
// True when the tables form a complete canonical code.
bool hf_ascii_tables_valid(const hf_ascii *hf);

void display_hf_ascii(FILE *file, const hf_ascii *hf);
void display_hf_ascii_std(const hf_ascii *hf);

// Whole files. f_encode writes "<path>.hf"; f_decode writes the path
// without its ".hf". Both report their failures at level 0; f_decode also
// refuses ("The input file %s is damaged.\n") a coded file whose byte count
// its bits cannot hold or whose bits end early.
void f_encode_hf_ascii(const char *path);
void f_decode_hf_ascii(const char *path);
int32_t getc_decode_hf_ascii(FILE *file, unsigned char *byte, uint32_t *fill, const hf_ascii *hf);
// Prints a Huffman-coded line log; prints nothing for a wrong header or
// marker, and stops at the end of the stored bits.
void decode_hf_file(FILE *out, FILE *file);

// The construction's heap.
void build_indirect_min_heap(uint64_t *words, uint32_t h);
void sift_min_heap(uint64_t *words, uint32_t position, uint32_t h);
int check_min_heap(const uint64_t *words, uint32_t first, uint32_t last);
void display_heap(const uint64_t *words, uint32_t first, uint32_t last);

// Memory image.
uint64_t mem_hf_ascii(const hf_ascii *hf);
uint64_t serialize_hf_ascii(void *buffer, const hf_ascii *hf);
uint64_t serialize_to_file_hf_ascii(FILE *file, const hf_ascii *hf);
hf_ascii *offset_pointers_hf_ascii(const void *image, uint64_t delta, int sign);
hf_ascii *offset_pointers_hf_ascii_with_plmr(const void *image, uint64_t delta, int sign,
                                             plmr *region);
