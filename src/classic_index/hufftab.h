// Canonical Huffman codes over 32-bit integer values, built from the values
// themselves and stored beside the data they code (the classic index codes
// its per-term co-occurrence lists with one).
//
// Symbols are numbered in the order in which each value first appeared.
// Codes of one length are consecutive integers from a per-length first
// code, shorter codes numerically above the prefixes of longer ones, so a
// decoder reads bits one at a time and stops as soon as the value read is
// not below the first code of its length: decoding needs only the first
// codes, the symbols of each length in code order and the symbol-to-value
// table, which is what the table file holds.
//
// Table file form (little-endian int32, no header):
//   nb_values, nb_symbols n, n values (symbol order), max_length L,
//   L + 1 first codes (lengths 0 to L), L + 1 code counts,
//   for each length l with a non-zero count: its symbols in code order.
//
// Buffer form of a coded list: codes most significant bit first, packed
// into bytes from bit 7 down; the byte count includes the byte in
// progress, so a list always ends with 1 to 8 zero fill bits.
//
// A single distinct value gets the one-bit code 0; an empty input no code
// (max_length 0). Codes are at most 32 bits: counts whose Huffman code
// would be longer are halved (a non-zero count stays non-zero) until it
// fits.
#pragma once

#include <cstdint>
#include <cstdio>

struct hash_long;
struct dl_tab;
struct d_string;

constexpr int32_t HUFFTAB_MAX_LENGTH = 32;

struct hufftab {
  int32_t nb_values;   // values the table was built from; the most one decode call gives
  int32_t nb_symbols;  // distinct values
  hash_long *map;      // value to symbol
  dl_tab *values;      // symbol to value
  dl_tab *codes;       // symbol to its code, right-aligned
  dl_tab *lengths;     // symbol to its code length in bits
  int32_t max_length;
  dl_tab *first_code;  // per length 1 .. max_length (50 cells at creation)
  dl_tab *nb_codes;    // per length (50 cells)
  int32_t **symbols;   // max_length + 1 arrays: symbols of each length in code order
};

// Zeroed counts; a value map of the given size; values, codes and lengths
// of `size` cells; first_code and nb_codes of 50 cells. Null when memory
// could not be had.
hufftab *init_hufftab(uint32_t size);
void rm_hufftab(hufftab *table);

// Reads int32 values from the stream's position to its end and builds the
// code of a table made by init_hufftab (which must be empty). The stream's
// end-of-file state is cleared afterwards, so the caller can seek back and
// read the values again. 1, or 0 when memory could not be had.
int build_hufftab(FILE *stream, hufftab *table);
// The same from values in memory.
int build_from_values_hufftab(const int32_t *values, uint64_t count, hufftab *table);

// The table file form, then a flush. 1, or 0 on a write error.
int write_hufftab(FILE *stream, const hufftab *table);
// Reads the table file form into a table made by init_hufftab, replacing
// what it held, and rebuilds its value map and codes so that it can code
// as well as decode. 1; 0 after "Bad Huffman table in file.\n" (level 0)
// for a short or damaged table: a count beyond the bytes left, max_length
// above 32, code counts not summing to nb_symbols, codes that do not fit
// their length or symbols that are not each listed once.
int read_hufftab(FILE *stream, hufftab *table);

// Codes the values into the string's buffer from its start (growing it);
// the bytes written, the byte in progress included. Every value must have
// a symbol: a value without one is reported ("%d has no Huffman code.\n",
// level 0) and the answer is 0.
uint64_t compress_long_buff_hufftab(d_string *out, const int32_t *values, uint64_t count,
                                    const hufftab *table);
// The same, but the count leaves out the byte in progress.
uint64_t compress_long_buff_hufftab_old(d_string *out, const int32_t *values, uint64_t count,
                                        const hufftab *table);
// Decodes into cells 0, 1, ... of out (grown as needed) at most nb_values
// values; stops without storing as soon as reading a bit reaches the last
// bit of the bytes, at a length beyond max_length or at a code the table
// does not hold. Reads only the given bytes. The number of values decoded.
uint64_t decompress_long_buff_hufftab(dl_tab *out, const unsigned char *bytes,
                                      uint64_t byte_count, const hufftab *table);
// The same, decoding at most `limit` values.
uint64_t decompress_n_buff_hufftab(dl_tab *out, const unsigned char *bytes, uint64_t byte_count,
                                   const hufftab *table, uint64_t limit);

// ---- Stand-alone file coders over streams of int32 values ----------------------------

// Table (map and tables sized 1000000) from the input, the table file form,
// the input read again from where it started, then per run of up to 100000
// values an int32 byte count and that many bytes of the buffer form. 1, or
// 0 when the input cannot be read again or memory could not be had.
int compress_long_file_hufftab(FILE *out, FILE *in);
// The table, then each block decoded (the values of a block: 100000, the
// last one the rest of nb_values), written as int32. 1, or 0 for a bad table.
int decompress_long_file_hufftab(FILE *out, FILE *in);
// The table file form, then every code as one stream packed into 32-bit
// words from bit 31 down; each full word an int32, then the partial word
// (its bits at the top) when one is open. 1, or 0 as above.
int compress_long_file_hufftab_old(FILE *out, FILE *in);
// "preparing data...\n" on the error stream, the table, "decompressing
// data...\n", then decompress_hufftab. 1, or 0 for a bad table.
int decompress_long_file_hufftab_old(FILE *out, FILE *in);
// The word stream of compress_long_file_hufftab_old without the table.
int compress_hufftab(FILE *out, FILE *in, const hufftab *table);
// The same words, each bit shifted in at bit 0; the last partial word is
// aligned at the top, as the decoders read it.
int huffman_ulong_file_compress(FILE *out, FILE *in, const hufftab *table);
// Decode the word streams from bit 31 down of each int32 word, writing each
// value as int32, until nb_values values or no further word can be read.
// Each call keeps its own bit state.
int decompress_hufftab(FILE *out, FILE *in, const hufftab *table);
int huffman_ulong_file_decompress(FILE *out, FILE *in, const hufftab *table);
