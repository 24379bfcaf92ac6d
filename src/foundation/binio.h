// Little-endian binary primitives over C streams and memory cursors, the
// 8-byte type header, the sentinels and the write compatibility date.
#pragma once

#include <cstdint>
#include <cstdio>

// 32-bit sentinels: "absent / no value" (also announces 64-bit fields in a
// count slot) and "end of a list".
constexpr int32_t KX_ABSENT = 100000000;
constexpr int32_t KX_END_OF_LIST = 100000001;

// Family words of the binary header.
constexpr int32_t KX_FAMILY_ENGINE = 106;
constexpr int32_t KX_FAMILY_ONE = 1;

void kx_write_int8_t(FILE *stream, int32_t value);
void kx_write_int16_t(FILE *stream, int32_t value);
void kx_write_int32_t(FILE *stream, int32_t value);
void kx_write_int64_t(FILE *stream, int64_t value);
void kx_write_size_t(FILE *stream, uint64_t value);
void kx_write_float(FILE *stream, float value);
size_t kx_write_int32_array(FILE *stream, const int32_t *values, size_t count);
size_t kx_read_int32_array(FILE *stream, int32_t *values, size_t count);

uint8_t kx_read_int8_t(FILE *stream);
int16_t kx_read_int16_t(FILE *stream);
int32_t kx_read_int32_t(FILE *stream);
int64_t kx_read_int64_t(FILE *stream);
uint64_t kx_read_size_t(FILE *stream);
float kx_read_float(FILE *stream);

void kx_mem_write_int32_t(unsigned char **cursor, int32_t value);
void kx_mem_write_int64_t(unsigned char **cursor, int64_t value);
void kx_mem_write_size_t(unsigned char **cursor, uint64_t value);
int32_t kx_mem_read_int32_t(const unsigned char **cursor);
int64_t kx_mem_read_int64_t(const unsigned char **cursor);
uint64_t kx_mem_read_size_t(const unsigned char **cursor);

// Little-endian fields of image records and fixed buffers.
inline void kx_put_le32(unsigned char *at, uint32_t v) {
  for (int k = 0; k < 4; ++k) at[k] = static_cast<unsigned char>(v >> (8 * k));
}
inline void kx_put_le64(unsigned char *at, uint64_t v) {
  for (int k = 0; k < 8; ++k) at[k] = static_cast<unsigned char>(v >> (8 * k));
}
inline uint32_t kx_get_le32(const unsigned char *at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | at[k];
  return v;
}
inline uint64_t kx_get_le64(const unsigned char *at) {
  uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = v << 8 | at[k];
  return v;
}

void write_int32_t_to_buffer(unsigned char *buffer, int32_t value);
int32_t read_int32_t_from_buffer(const unsigned char *buffer);
void write_float_to_buffer(unsigned char *buffer, float value);
float read_float_from_buffer(const unsigned char *buffer);

// Bytes between the current position and the end of a seekable stream, or
// -1 when the stream cannot seek. Readers check stored counts against it
// before allocating. The position is left where it was.
int64_t kx_stream_bytes_left(FILE *stream);

void write_file_type(FILE *stream, int32_t family, int32_t type);
int32_t read_file_type(FILE *stream, int32_t *family);
int read_and_check(FILE *stream, int32_t family, int32_t type);

void set_kx_write_time_stamp(int32_t date);
int32_t get_kx_write_time_stamp();
// True when the write date asks for the format in force before a version
// introduced on `introduced` (YYYYMMDD): a non-zero date earlier than it.
bool kx_write_older_than(uint32_t introduced);

uint32_t long_bloc_1(uint32_t value);
uint32_t long_bloc_3(uint32_t value);
void set_long_bloc_1(uint32_t *slot, uint32_t block);
void set_long_bloc_3(uint32_t *slot, uint32_t offset);

char *pup_chop(char *text);
char *double_char_buff(char **buffer, int32_t *capacity);
