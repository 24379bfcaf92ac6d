#include "foundation/vio_handle.h"

#include <climits>
#include <cstring>

#include "foundation/file_cookies.h"
#include "foundation/hooks.h"

namespace {

constexpr uint64_t kFirstCapacity = 1024;
constexpr uint64_t kDoublingLimit = 65536;
constexpr uint64_t kLinearStep = 65536;

stdio_vio_handle *as_stdio(void *object) { return static_cast<stdio_vio_handle *>(object); }
mem_vio_handle *as_mem(void *object) { return static_cast<mem_vio_handle *>(object); }

// One byte through the write operation; false when it was not accepted.
bool put_byte(vio_handle *handle, unsigned char byte) {
  return handle->write != nullptr && handle->write(handle->object, &byte, 1) == 1;
}

// One byte through the read operation; false when none came.
bool get_byte(vio_handle *handle, unsigned char *byte) {
  return handle->read != nullptr && handle->read(handle->object, byte, 1) == 1;
}

// Writes the low `width` bytes of value, low first, one at a time.
void put_le(vio_handle *handle, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) put_byte(handle, static_cast<unsigned char>(value >> (8 * i)));
}

// Reads `width` bytes, low first. A byte that cannot be read counts as 255
// and sets every higher bit as well, so reading at the end gives all ones.
uint64_t get_le(vio_handle *handle, int width) {
  uint64_t value = 0;
  for (int i = 0; i < width; ++i) {
    unsigned char byte;
    if (!get_byte(handle, &byte)) return value | (~uint64_t{0} << (8 * i));
    value |= uint64_t{byte} << (8 * i);
  }
  return value;
}

// Number of bytes of the 8 of a double that could be read, into bits.
int get_double_bits(vio_handle *handle, uint64_t *bits) {
  *bits = 0;
  for (int i = 0; i < 8; ++i) {
    unsigned char byte;
    if (!get_byte(handle, &byte)) return i;
    *bits |= uint64_t{byte} << (8 * i);
  }
  return 8;
}

double bits_to_double(uint64_t bits) {
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

vio_handle *new_mem_handle(unsigned char *data, uint64_t capacity, int32_t size, int32_t owned) {
  auto *mem = static_cast<mem_vio_handle *>(kx_alloc(sizeof(mem_vio_handle)));
  if (mem == nullptr) return nullptr;
  mem->data = data;
  mem->capacity = capacity;
  mem->size = size;
  mem->position = 0;
  mem->owned = owned;
  vio_handle *handle =
      construct_vio_handle(mem, T_MEM_VIO_HANDLE, mem_vio_handle_close, mem_vio_handle_eof,
                           mem_vio_handle_tell, mem_vio_handle_seek, mem_vio_handle_read,
                           mem_vio_handle_write, nullptr);
  if (handle == nullptr) kx_free(mem);
  return handle;
}

}  // namespace

// --- Construction -----------------------------------------------------------

vio_handle *construct_vio_handle(void *object, int32_t type, vio_close_fn close, vio_eof_fn eof,
                                 vio_tell_fn tell, vio_seek_fn seek, vio_read_fn read,
                                 vio_write_fn write, vio_flush_fn flush) {
  auto *handle = static_cast<vio_handle *>(kx_alloc(sizeof(vio_handle)));
  if (handle == nullptr) return nullptr;
  handle->object = object;
  handle->object_type = type;
  handle->close = close;
  handle->tell = tell;
  handle->seek = seek;
  handle->eof = eof;
  handle->read = read;
  handle->write = write;
  handle->flush = flush;
  return handle;
}

vio_handle *impl_create_stdio_vio_handle(FILE *fp, int32_t close_stream) {
  if (PUP_FAILED(fp != NULL)) return nullptr;
  auto *stdio = static_cast<stdio_vio_handle *>(kx_alloc(sizeof(stdio_vio_handle)));
  if (stdio == nullptr) return nullptr;
  stdio->fp = fp;
  stdio->close_stream = close_stream;
  vio_handle *handle =
      construct_vio_handle(stdio, T_STDIO_VIO_HANDLE, stdio_vio_handle_close, stdio_vio_handle_eof,
                           stdio_vio_handle_tell, stdio_vio_handle_seek, stdio_vio_handle_read,
                           stdio_vio_handle_write, stdio_vio_handle_flush);
  if (handle == nullptr) kx_free(stdio);
  return handle;
}

vio_handle *init_stdio_vio_handle(const char *path, const char *mode) {
  FILE *fp = (path != nullptr && mode != nullptr) ? fopen(path, mode) : nullptr;
  if (PUP_FAILED(fp != NULL)) return nullptr;
  vio_handle *handle = impl_create_stdio_vio_handle(fp, 1);
  if (handle == nullptr) p_fclose(fp);
  return handle;
}

vio_handle *init_with_file_stdio_vio_handle(FILE *fp) { return impl_create_stdio_vio_handle(fp, 0); }

vio_handle *init_mem_vio_handle(const void *bytes, size_t nbytes) {
  if (bytes == nullptr || nbytes == 0) return init_empty_mem_vio_handle();
  if (PUP_FAILED(nbytes <= INT32_MAX)) return nullptr;
  // The bytes stay the caller's: the handle is not owner, so it never writes
  // through this pointer nor frees it.
  return new_mem_handle(static_cast<unsigned char *>(const_cast<void *>(bytes)), nbytes,
                        static_cast<int32_t>(nbytes), 0);
}

vio_handle *init_clone_mem_vio_handle(const void *bytes, size_t nbytes) {
  if (PUP_FAILED(bytes != NULL) || PUP_FAILED(nbytes != 0)) return nullptr;
  if (PUP_FAILED(nbytes <= INT32_MAX)) return nullptr;
  auto *data = static_cast<unsigned char *>(kx_alloc(nbytes));
  if (data == nullptr) return nullptr;
  memcpy(data, bytes, nbytes);
  vio_handle *handle = new_mem_handle(data, nbytes, static_cast<int32_t>(nbytes), 1);
  if (handle == nullptr) kx_free(data);
  return handle;
}

vio_handle *init_empty_mem_vio_handle() { return new_mem_handle(nullptr, 0, 0, 1); }

unsigned char *get_bytes_mem_vio_handle(vio_handle *wrapper_handle, size_t *nbytes) {
  if (nbytes) *nbytes = 0;
  if (PUP_FAILED(wrapper_handle != NULL)) return nullptr;
  if (PUP_FAILED(wrapper_handle->object_type == T_MEM_VIO_HANDLE)) return nullptr;
  mem_vio_handle *mem = as_mem(wrapper_handle->object);
  if (nbytes) *nbytes = static_cast<size_t>(mem->size);
  return mem->data;
}

// --- Generic operations -----------------------------------------------------

int32_t close_vio_handle(vio_handle *handle) {
  if (PUP_FAILED(handle != NULL)) return -1;
  int32_t result = handle->close ? handle->close(handle->object) : 0;
  kx_free(handle);
  return result;
}

int32_t tell_vio_handle(vio_handle *handle) {
  if (PUP_FAILED(handle != NULL)) return -1;
  return handle->tell ? handle->tell(handle->object) : -1;
}

int32_t eof_vio_handle(vio_handle *handle) {
  if (PUP_FAILED(handle != NULL)) return -1;
  return handle->eof ? handle->eof(handle->object) : -1;
}

int32_t seek_vio_handle(vio_handle *handle, int32_t offset, int32_t origin) {
  if (PUP_FAILED(handle != NULL)) return -1;
  return handle->seek ? handle->seek(handle->object, offset, origin) : -1;
}

size_t read_vio_handle(vio_handle *handle, void *buffer, size_t count) {
  if (PUP_FAILED(handle != NULL) || PUP_FAILED(buffer != NULL)) return 0;
  if (count == 0 || handle->read == nullptr) return 0;
  return handle->read(handle->object, buffer, count);
}

size_t write_vio_handle(vio_handle *handle, const void *bytes, size_t count) {
  if (PUP_FAILED(handle != NULL)) return 0;
  if (bytes == nullptr) return 0;
  if (count == static_cast<size_t>(-1)) count = strlen(static_cast<const char *>(bytes));
  if (count == 0 || handle->write == nullptr) return 0;
  return handle->write(handle->object, bytes, count);
}

int32_t puts_vio_handle(vio_handle *handle, const char *buffer) {
  if (PUP_FAILED(handle != NULL) || PUP_FAILED(buffer != NULL)) return 0;
  size_t length = strlen(buffer);
  size_t written = length != 0 ? write_vio_handle(handle, buffer, length) : 0;
  if (written != length) return 0;
  return putc_vio_handle(handle, '\n');
}

int32_t putc_vio_handle(vio_handle *handle, int32_t byte) {
  if (PUP_FAILED(handle != NULL)) return 0;
  return put_byte(handle, static_cast<unsigned char>(byte)) ? 1 : 0;
}

int32_t getc_vio_handle(vio_handle *handle) {
  if (PUP_FAILED(handle != NULL)) return -1;
  unsigned char byte;
  return get_byte(handle, &byte) ? byte : -1;
}

int32_t flush_vio_handle(vio_handle *handle) {
  if (PUP_FAILED(handle != NULL)) return 1;
  return handle->flush ? handle->flush(handle->object) : 0;
}

// --- Typed little-endian operations -----------------------------------------

int32_t write_le_int8_vio_handle(vio_handle *handle, int32_t value) {
  if (PUP_FAILED(handle != NULL)) return 0;
  put_le(handle, static_cast<uint32_t>(value), 1);
  return 1;
}

int32_t write_le_int16_vio_handle(vio_handle *handle, int32_t value) {
  if (PUP_FAILED(handle != NULL)) return 0;
  put_le(handle, static_cast<uint32_t>(value), 2);
  return 1;
}

int32_t write_le_int32_vio_handle(vio_handle *handle, int32_t value) {
  if (PUP_FAILED(handle != NULL)) return 0;
  put_le(handle, static_cast<uint32_t>(value), 4);
  return 1;
}

int32_t write_le_int64_vio_handle(vio_handle *handle, int64_t value) {
  if (PUP_FAILED(handle != NULL)) return 0;
  put_le(handle, static_cast<uint64_t>(value), 8);
  return 1;
}

uint8_t read_le_int8_vio_handle(vio_handle *handle) {
  if (PUP_FAILED(handle != NULL)) return UINT8_MAX;
  return static_cast<uint8_t>(get_le(handle, 1));
}

uint16_t read_le_int16_vio_handle(vio_handle *handle) {
  if (PUP_FAILED(handle != NULL)) return UINT16_MAX;
  return static_cast<uint16_t>(get_le(handle, 2));
}

int32_t read_le_int32_vio_handle(vio_handle *handle) {
  if (PUP_FAILED(handle != NULL)) return -1;
  return static_cast<int32_t>(static_cast<uint32_t>(get_le(handle, 4)));
}

int64_t read_le_int64_vio_handle(vio_handle *handle) {
  if (PUP_FAILED(handle != NULL)) return -1;
  return static_cast<int64_t>(get_le(handle, 8));
}

int32_t write_le_double_vio_handle(vio_handle *handle, double value) {
  if (PUP_FAILED(handle != NULL)) return 0;
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i)
    if (!put_byte(handle, static_cast<unsigned char>(bits >> (8 * i)))) return 0;
  return 1;
}

double read_le_double_vio_handle(vio_handle *handle) {
  if (PUP_FAILED(handle != NULL)) return 0.0;
  uint64_t bits;
  get_double_bits(handle, &bits);
  return bits_to_double(bits);
}

int32_t write_le_int32_array_vio_handle(vio_handle *handle, const int32_t *values, size_t count) {
  if (PUP_FAILED(handle != NULL)) return 0;
  if (count != 0 && PUP_FAILED(values != NULL)) return 0;
  for (size_t i = 0; i < count; ++i) put_le(handle, static_cast<uint32_t>(values[i]), 4);
  return 1;
}

int32_t read_le_int32_array_vio_handle(vio_handle *handle, int32_t *values, size_t count) {
  if (PUP_FAILED(handle != NULL)) return 0;
  if (count != 0 && PUP_FAILED(values != NULL)) return 0;
  for (size_t i = 0; i < count; ++i)
    values[i] = static_cast<int32_t>(static_cast<uint32_t>(get_le(handle, 4)));
  return 1;
}

int32_t write_le_int16_array_vio_handle(vio_handle *handle, const int16_t *values, size_t count) {
  if (PUP_FAILED(handle != NULL)) return 0;
  if (count != 0 && PUP_FAILED(values != NULL)) return 0;
  for (size_t i = 0; i < count; ++i) put_le(handle, static_cast<uint16_t>(values[i]), 2);
  return 1;
}

int32_t read_le_int16_array_vio_handle(vio_handle *handle, int16_t *values, size_t count) {
  if (PUP_FAILED(handle != NULL)) return 0;
  if (count != 0 && PUP_FAILED(values != NULL)) return 0;
  for (size_t i = 0; i < count; ++i)
    values[i] = static_cast<int16_t>(static_cast<uint16_t>(get_le(handle, 2)));
  return 1;
}

int32_t write_le_double_array_vio_handle(vio_handle *handle, const double *values, size_t count) {
  if (PUP_FAILED(handle != NULL)) return 0;
  if (count != 0 && PUP_FAILED(values != NULL)) return 0;
  for (size_t i = 0; i < count; ++i) {
    uint64_t bits;
    memcpy(&bits, &values[i], sizeof bits);
    put_le(handle, bits, 8);
  }
  return 1;
}

int32_t read_le_double_array_vio_handle(vio_handle *handle, double *values, size_t count) {
  if (PUP_FAILED(handle != NULL)) return 0;
  if (count != 0 && PUP_FAILED(values != NULL)) return 0;
  double previous = 0.0;
  for (size_t i = 0; i < count; ++i) {
    uint64_t bits;
    if (get_double_bits(handle, &bits) == 8) previous = bits_to_double(bits);
    values[i] = previous;
  }
  return 1;
}

// --- Stream back end --------------------------------------------------------

int32_t stdio_vio_handle_close(void *object) {
  stdio_vio_handle *stdio = as_stdio(object);
  int32_t result = 0;
  // Closed with the cookie-aware close so that no registry entry outlives it.
  if (stdio->close_stream) result = p_fclose(stdio->fp);
  kx_free(stdio);
  return result;
}

int32_t stdio_vio_handle_tell(void *object) {
  long position = ftell(as_stdio(object)->fp);
  // Positions are 32-bit; one that does not fit is reported as a failure
  // rather than folded into a wrong value.
  if (position < 0 || position > INT32_MAX) return -1;
  return static_cast<int32_t>(position);
}

int32_t stdio_vio_handle_seek(void *object, int32_t offset, int32_t origin) {
  int whence = origin == VIO_SEEK_END ? SEEK_END : origin == VIO_SEEK_CURRENT ? SEEK_CUR : SEEK_SET;
  return fseek(as_stdio(object)->fp, offset, whence);
}

int32_t stdio_vio_handle_eof(void *object) { return feof(as_stdio(object)->fp) ? 1 : 0; }

size_t stdio_vio_handle_read(void *object, void *buffer, size_t count) {
  FILE *fp = as_stdio(object)->fp;
  auto *out = static_cast<unsigned char *>(buffer);
  size_t done = 0;
  while (done < count) {
    done += fread(out + done, 1, count - done, fp);
    if (ferror(fp) || feof(fp)) break;
  }
  return done;
}

size_t stdio_vio_handle_write(void *object, const void *bytes, size_t count) {
  FILE *fp = as_stdio(object)->fp;
  auto *in = static_cast<const unsigned char *>(bytes);
  size_t done = 0;
  while (done < count) {
    size_t n = fwrite(in + done, 1, count - done, fp);
    done += n;
    // A call that makes no progress would otherwise repeat for ever.
    if (done < count && (ferror(fp) || n == 0)) return done;
  }
  return count;
}

int32_t stdio_vio_handle_flush(void *object) { return fflush(as_stdio(object)->fp); }

// --- Memory back end --------------------------------------------------------

int32_t mem_vio_handle_close(void *object) {
  mem_vio_handle *mem = as_mem(object);
  if (mem->owned) kx_free(mem->data);
  kx_free(mem);
  return 0;
}

int32_t mem_vio_handle_tell(void *object) { return as_mem(object)->position; }

int32_t mem_vio_handle_seek(void *object, int32_t offset, int32_t origin) {
  mem_vio_handle *mem = as_mem(object);
  int64_t target;
  switch (origin) {
    case VIO_SEEK_START: target = offset; break;
    case VIO_SEEK_END: target = int64_t{mem->size} + offset; break;
    case VIO_SEEK_CURRENT: target = int64_t{mem->position} + offset; break;
    default: return -1;
  }
  if (target < 0 || target > mem->size) return -1;
  mem->position = static_cast<int32_t>(target);
  return 0;
}

int32_t mem_vio_handle_eof(void *object) {
  mem_vio_handle *mem = as_mem(object);
  return mem->position == mem->size ? 1 : 0;
}

size_t mem_vio_handle_read(void *object, void *buffer, size_t count) {
  mem_vio_handle *mem = as_mem(object);
  if (mem->position >= mem->size) return 0;
  size_t left = static_cast<size_t>(mem->size - mem->position);
  size_t n = count < left ? count : left;
  memcpy(buffer, mem->data + mem->position, n);
  mem->position += static_cast<int32_t>(n);
  return n;
}

size_t mem_vio_handle_write(void *object, const void *bytes, size_t count) {
  mem_vio_handle *mem = as_mem(object);
  if (!mem->owned) return 0;
  if (count == 0) return 0;
  // Size and position are 32-bit; refuse a write that would carry them past
  // INT32_MAX instead of letting them wrap.
  if (count > static_cast<size_t>(INT32_MAX - mem->position)) return 0;
  uint64_t end = uint64_t{static_cast<uint32_t>(mem->position)} + count;
  if (end > mem->capacity) {
    uint64_t capacity = mem->capacity > kFirstCapacity ? mem->capacity : kFirstCapacity;
    while (capacity < end) capacity = capacity <= kDoublingLimit ? capacity * 2 : capacity + kLinearStep;
    void *data = kx_realloc(mem->data, capacity);
    // When the buffer cannot grow the handle stays exactly as it was.
    if (data == nullptr) return 0;
    mem->data = static_cast<unsigned char *>(data);
    mem->capacity = capacity;
  }
  memcpy(mem->data + mem->position, bytes, count);
  mem->position = static_cast<int32_t>(end);
  if (mem->position > mem->size) mem->size = mem->position;
  return count;
}
