#include "fst/layouts/codes/codes_report.h"

#include <cstdarg>

#include "foundation/binio.h"
#include "foundation/d_string.h"

int codes_error(const char *format, ...) {
  va_list args;
  va_start(args, format);
  d_string *message = init_vsprintf_d_string(format, args);
  va_end(args);
  return PUP_THROW_EXCEPTION(0, message);
}

bool codes_source::bytes(void *into, uint64_t n) {
  if (!ok) return false;
  if (n == 0) return true;
  if (stream != nullptr) {
    if (fread(into, 1, n, stream) != n) ok = false;
    return ok;
  }
  if (cursor == nullptr || available < n) {
    ok = false;
    return false;
  }
  memcpy(into, *cursor, n);
  *cursor += n;
  available -= n;
  return true;
}

int32_t codes_source::i32() {
  unsigned char b[4] = {};
  if (!bytes(b, 4)) return 0;
  return static_cast<int32_t>(kx_get_le32(b));
}

uint8_t codes_source::u8() {
  unsigned char b = 0;
  bytes(&b, 1);
  return b;
}

bool codes_source::may_hold(uint64_t n) const {
  if (!ok) return false;
  if (stream == nullptr) return n <= available;
  int64_t left = kx_stream_bytes_left(stream);
  return left < 0 || static_cast<uint64_t>(left) >= n;
}
