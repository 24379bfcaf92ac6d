// Huffman-coded text: a byte string coded with a canonical byte Huffman code
// (HF_ASCII), the code words one after another in a bit vector. A reader
// asks for n characters from a bit position.
//
// `hf_text` holds the bits in memory; `hf_text_file` holds the code table
// and leaves the bits in the file (`bit_vector_file`), loading only the
// bytes a request needs. Both read the same body:
//   int32 30293, int32 1, the code in its decoding form (type 181818), the
//   bit vector (int32 bit count, int32 byte count, the bytes).
#pragma once

#include <cstdint>
#include <cstdio>

struct hf_ascii;
struct bit_vector;
struct d_string;
struct text_o;

// The decoding table of a code: the first T bits of a code word (T =
// min(longest length, 11)) give the byte and the length, 0 where the word
// is longer. Made when the text is built or read; memory only.
struct hf_text_decoder {
  uint16_t *entries;
  uint32_t bits;
};

struct hf_text {
  uint32_t ref_count;
  hf_ascii *code;
  bit_vector *bits;
  hf_text_decoder decoder;  // memory only
};

// The bits of a stored bit vector left in their file. The stream is the
// record's own (a second opening of the file read from), so the caller may
// close the one it read with; it is closed with the record.
struct bit_vector_file {
  int32_t first_word;  // the stored bit count
  FILE *stream;
  int64_t data_position;
  int64_t end_position;
  uint32_t byte_count;
};

struct hf_text_file {
  uint32_t ref_count;
  hf_ascii *code;
  bit_vector_file *bits;
  hf_text_decoder decoder;  // memory only
};

hf_text *init_hf_text();
hf_text_file *init_hf_text_file();

// Codes the bytes into a new text with the code of their byte counts. The
// bit position at which byte offsets[i] starts goes to positions[i] (the
// offsets rising). None, after "The text is too long for 32-bit bit
// positions.", when its bits do not fit 32-bit positions.
hf_text *build_hf_text(const unsigned char *bytes, uint64_t count, const uint64_t *offsets,
                       uint32_t nb_offsets, uint32_t *positions);

void write_hf_text(FILE *stream, const hf_text *text);
// None after "Incorrect file type." (type word), "Unknown version.", or the
// code table's or bit vector's own report for a damaged body.
hf_text *read_hf_text(FILE *stream);
// The same checks, then the code table and the bits left in the file. None
// also when the stream is not a seekable file ("The on-file Huffman text
// needs a seekable file.").
hf_text_file *read_hf_text_file_from_hf_text(FILE *stream);
// Writes the body of an on-file text as write_hf_text would write it.
void write_hf_text_file(FILE *stream, const hf_text_file *text);

// Up to n characters from the bit position into out (NUL-terminated): fewer
// only where the bits end. Answers the count.
int32_t get_d_string_hf_text(hf_text *text, d_string *out, uint32_t position, int32_t n);
int32_t get_d_string_hf_text_file(hf_text_file *text, d_string *out, uint32_t position,
                                  int32_t n);
// The same, ending after the first character equal to stop (0 to 255; -1
// for none): a line is read without the text after it.
int32_t get_line_hf_text(hf_text *text, d_string *out, uint32_t position, int32_t n, int32_t stop);
int32_t get_line_hf_text_file(hf_text_file *text, d_string *out, uint32_t position, int32_t n,
                              int32_t stop);

void rm_hf_text(hf_text *text);
void rm_hf_text_file(hf_text_file *text);

// Header words, data and end positions; the bytes are skipped. None after
// "Bad bit_vector in file." when the counts do not fit the file, or the
// seekable-file report.
bit_vector_file *read_bit_vector_file(FILE *stream);
// A new bit vector of room (size + 1) bytes holding min(size, byte count -
// offset) bytes from byte offset on; that number into *loaded (0 at or past
// the end).
bit_vector *load_bv_from_bvf(bit_vector_file *file, uint32_t offset, uint32_t size,
                             uint32_t *loaded);
// The same into a given vector, grown to size bytes when smaller.
void load_bv_from_bvf_buff(bit_vector *bv, bit_vector_file *file, uint32_t offset, uint32_t size,
                           uint32_t *loaded);
void rm_bit_vector_file(bit_vector_file *file);

// Text-object adapters.
// The wrappers take a reference on the text; the init forms have none (the
// readers fill them).
text_o *hf_text_to_text_o(hf_text *text);
text_o *init_text_o_hf_text();
int32_t getDsAt_hf_text(text_o *object, d_string *out, uint32_t position, int32_t length);
void writeO_hf_text(text_o *object, FILE *stream);
int32_t readO_hf_text(text_o *object, FILE *stream);
void rmO_hf_text(text_o *object);
int32_t getLineAt_hf_text(text_o *object, d_string *out, uint32_t position, int32_t length,
                          int32_t stop);
text_o *hf_text_file_to_text_o(hf_text_file *text);
text_o *init_text_o_hf_text_file();
int32_t getDsAt_hf_text_file(text_o *object, d_string *out, uint32_t position, int32_t length);
int32_t readO_hf_text_file(text_o *object, FILE *stream);
void rmO_hf_text_file(text_o *object);
int32_t getLineAt_hf_text_file(text_o *object, d_string *out, uint32_t position, int32_t length,
                               int32_t stop);
