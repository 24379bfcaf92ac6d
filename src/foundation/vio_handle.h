// Virtual I/O handle: one reader or writer serves both C streams and growable
// memory buffers. A handle is a back-end object, a type code and a table of
// operations; on top of them sit character, string and formatted output and
// typed little-endian reads and writes with the layout of the stream forms.
//
// A handle is used by one thread at a time; nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Back-end type codes.
constexpr int32_t T_STDIO_VIO_HANDLE = 5867290;
constexpr int32_t T_MEM_VIO_HANDLE = 5867291;

// Seek origins.
enum : int32_t {
  VIO_SEEK_START = 0,
  VIO_SEEK_END = 1,
  VIO_SEEK_CURRENT = 2,
};

using vio_close_fn = int32_t (*)(void *object);
using vio_tell_fn = int32_t (*)(void *object);
using vio_seek_fn = int32_t (*)(void *object, int32_t offset, int32_t origin);
using vio_eof_fn = int32_t (*)(void *object);
using vio_read_fn = size_t (*)(void *object, void *buffer, size_t count);
using vio_write_fn = size_t (*)(void *object, const void *bytes, size_t count);
using vio_flush_fn = int32_t (*)(void *object);

// The handle. A missing operation is a null slot.
struct vio_handle {
  void *object;         // the back end's own record
  int32_t object_type;  // T_STDIO_VIO_HANDLE or T_MEM_VIO_HANDLE
  vio_close_fn close;
  vio_tell_fn tell;
  vio_seek_fn seek;
  vio_eof_fn eof;
  vio_read_fn read;
  vio_write_fn write;
  vio_flush_fn flush;
};

// Stream back end: the stream and whether closing the handle closes it.
struct stdio_vio_handle {
  FILE *fp;
  int32_t close_stream;
};

// Memory back end. `owned` is 1 when the buffer belongs to the handle (it may
// grow, it is written to and it is freed on close), 0 when the handle only
// reads caller-owned bytes. Sizes and positions are 32-bit: a buffer never
// holds more than INT32_MAX valid bytes.
struct mem_vio_handle {
  unsigned char *data;
  uint64_t capacity;
  int32_t size;
  int32_t position;
  int32_t owned;
};

// --- Construction -----------------------------------------------------------

// A handle with the given slots. Note the argument order: eof comes before
// tell and seek (the record's order is close, tell, seek, eof, ...).
vio_handle *construct_vio_handle(void *object, int32_t type, vio_close_fn close, vio_eof_fn eof,
                                 vio_tell_fn tell, vio_seek_fn seek, vio_read_fn read,
                                 vio_write_fn write, vio_flush_fn flush);

// Opens path with fopen; null (after the warning "fp != NULL") when that
// fails. The handle closes the stream when it is closed.
vio_handle *init_stdio_vio_handle(const char *path, const char *mode);
// A handle over an open stream, left open when the handle closes.
vio_handle *init_with_file_stdio_vio_handle(FILE *fp);
// A handle over an open stream; close_stream says whether closing the handle
// closes the stream.
vio_handle *impl_create_stdio_vio_handle(FILE *fp, int32_t close_stream);

// A read-only handle over the caller's bytes (not copied; they must outlive
// the handle). Null bytes or a count of 0 give an empty owned handle instead.
// More than INT32_MAX bytes cannot be addressed and give null.
vio_handle *init_mem_vio_handle(const void *bytes, size_t nbytes);
// An owned handle over a copy of the bytes; null when bytes is null, nbytes
// is 0 or the copy cannot be made.
vio_handle *init_clone_mem_vio_handle(const void *bytes, size_t nbytes);
// An empty owned handle (no buffer yet, capacity 0).
vio_handle *init_empty_mem_vio_handle();
// The memory handle's bytes and their count (the size). The buffer stays
// the handle's. Null and a count of 0 for a handle of another type.
unsigned char *get_bytes_mem_vio_handle(vio_handle *wrapper_handle, size_t *nbytes);

// --- Generic operations -----------------------------------------------------
// Each checks "handle != NULL" first and answers a neutral value when it fails.

// Calls the close operation (when present) and frees the handle record.
// Returns the close operation's result (0 without one, -1 for a null handle).
int32_t close_vio_handle(vio_handle *handle);
// Position, or -1 for a null handle or an empty slot.
int32_t tell_vio_handle(vio_handle *handle);
// 1 at the end, 0 before it, -1 for a null handle or an empty slot.
int32_t eof_vio_handle(vio_handle *handle);
// 0 on success; -1 on failure, for a null handle or an empty slot.
int32_t seek_vio_handle(vio_handle *handle, int32_t offset, int32_t origin);
// Bytes delivered (0 for a null buffer, a count of 0 or an empty slot).
size_t read_vio_handle(vio_handle *handle, void *buffer, size_t count);
// Bytes accepted. A count of (size_t)-1 writes up to the terminating zero
// byte (not the zero itself). 0 for null bytes or a count of 0.
size_t write_vio_handle(vio_handle *handle, const void *bytes, size_t count);
// Writes the text and a line feed; 1 when all strlen + 1 bytes went out.
int32_t puts_vio_handle(vio_handle *handle, const char *buffer);
// 1 when the byte was written, else 0.
int32_t putc_vio_handle(vio_handle *handle, int32_t byte);
// The byte read (0 to 255) or -1.
int32_t getc_vio_handle(vio_handle *handle);
// The flush operation's result; 0 without one; 1 for a null handle.
int32_t flush_vio_handle(vio_handle *handle);
// Formats into a temporary string and writes its bytes; the write's result
// (0 on failure). Built with the formatted output of d_string.
size_t printf_vio_handle(vio_handle *handle, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// --- Typed little-endian operations -----------------------------------------
// Each byte goes through the write or read operation on its own, low first.

// Return 1 whether or not the bytes were accepted.
int32_t write_le_int8_vio_handle(vio_handle *handle, int32_t value);
int32_t write_le_int16_vio_handle(vio_handle *handle, int32_t value);
int32_t write_le_int32_vio_handle(vio_handle *handle, int32_t value);
int32_t write_le_int64_vio_handle(vio_handle *handle, int64_t value);

// A byte that cannot be read counts as 255 and sets every higher bit too, so
// a read at the end of the data yields all ones (255, 65535, -1).
uint8_t read_le_int8_vio_handle(vio_handle *handle);
uint16_t read_le_int16_vio_handle(vio_handle *handle);
int32_t read_le_int32_vio_handle(vio_handle *handle);
int64_t read_le_int64_vio_handle(vio_handle *handle);

// The 8 bytes of an IEEE double, low first; 1 when all 8 were written.
int32_t write_le_double_vio_handle(vio_handle *handle, double value);
// Reads 8 bytes into a double that starts as 0.0 (bytes that cannot be read
// keep their zero).
double read_le_double_vio_handle(vio_handle *handle);

// Arrays; each returns 1. A double element that cannot be read repeats the
// previous element's value (0.0 for the first).
int32_t write_le_int32_array_vio_handle(vio_handle *handle, const int32_t *values, size_t count);
int32_t read_le_int32_array_vio_handle(vio_handle *handle, int32_t *values, size_t count);
int32_t write_le_int16_array_vio_handle(vio_handle *handle, const int16_t *values, size_t count);
int32_t read_le_int16_array_vio_handle(vio_handle *handle, int16_t *values, size_t count);
int32_t write_le_double_array_vio_handle(vio_handle *handle, const double *values, size_t count);
int32_t read_le_double_array_vio_handle(vio_handle *handle, double *values, size_t count);

// --- Stream back end operations (object is a stdio_vio_handle) --------------
int32_t stdio_vio_handle_close(void *object);
int32_t stdio_vio_handle_tell(void *object);
int32_t stdio_vio_handle_seek(void *object, int32_t offset, int32_t origin);
int32_t stdio_vio_handle_eof(void *object);
size_t stdio_vio_handle_read(void *object, void *buffer, size_t count);
size_t stdio_vio_handle_write(void *object, const void *bytes, size_t count);
int32_t stdio_vio_handle_flush(void *object);

// --- Memory back end operations (object is a mem_vio_handle; no flush) ------
int32_t mem_vio_handle_close(void *object);
int32_t mem_vio_handle_tell(void *object);
int32_t mem_vio_handle_seek(void *object, int32_t offset, int32_t origin);
int32_t mem_vio_handle_eof(void *object);
size_t mem_vio_handle_read(void *object, void *buffer, size_t count);
// 0 when the buffer is not owned, when the size would pass INT32_MAX or when
// the buffer cannot grow (the handle is then left as it was); else count.
size_t mem_vio_handle_write(void *object, const void *bytes, size_t count);
