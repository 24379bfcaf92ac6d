#include "classic_index/classic_read.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"

namespace {

constexpr uint64_t kUnseekableBound = uint64_t{1} << 30;

}  // namespace

classic_source::classic_source(FILE *stream) : stream_(stream) {
  int64_t n = stream != nullptr ? kx_stream_bytes_left(stream) : 0;
  left_ = n < 0 ? kUnseekableBound : static_cast<uint64_t>(n);
  if (stream == nullptr) bad_ = true;
}

void classic_source::resync() {
  if (stream_ == nullptr) return;
  int64_t n = kx_stream_bytes_left(stream_);
  if (n >= 0) left_ = static_cast<uint64_t>(n);
}

bool classic_source::room(uint64_t n, uint64_t width) {
  if (bad_) return false;
  if (width != 0 && n > left_ / width) {
    bad_ = true;
    return false;
  }
  return true;
}

bool classic_source::bytes(void *out, uint64_t n) {
  if (!room(n, 1)) return false;
  if (n == 0) return true;
  if (std::fread(out, 1, n, stream_) != n) {
    bad_ = true;
    left_ = 0;
    return false;
  }
  left_ -= n;
  return true;
}

bool classic_source::skip(uint64_t n) {
  unsigned char buffer[4096];
  while (n > 0) {
    uint64_t step = n < sizeof buffer ? n : sizeof buffer;
    if (!bytes(buffer, step)) return false;
    n -= step;
  }
  return true;
}

int32_t classic_source::i32() {
  unsigned char b[4];
  if (!bytes(b, 4)) return 0;
  return static_cast<int32_t>(kx_get_le32(b));
}

float classic_source::f32() {
  uint32_t v = u32();
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

bool classic_source::i32s(int32_t *out, uint64_t n) {
  if (!room(n, 4)) return false;
  unsigned char buffer[4096];
  uint64_t done = 0;
  while (done < n) {
    uint64_t step = n - done < sizeof buffer / 4 ? n - done : sizeof buffer / 4;
    if (!bytes(buffer, step * 4)) return false;
    for (uint64_t k = 0; k < step; ++k)
      out[done + k] = static_cast<int32_t>(kx_get_le32(buffer + 4 * k));
    done += step;
  }
  return true;
}

dl_tab *classic_source::table(uint64_t n, uint32_t minimum) {
  if (!room(n, 4) || n > UINT32_MAX - 1) {
    bad_ = true;
    return nullptr;
  }
  dl_tab *t = init_dl_tab(static_cast<uint32_t>(n > minimum ? n : minimum));
  if (t == nullptr) {
    bad_ = true;
    return nullptr;
  }
  if (!i32s(t->cells, n)) {
    free_dl_tab(t);
    return nullptr;
  }
  return t;
}

d_string *classic_source::dstring() {
  uint64_t capacity = u32();
  uint64_t length = u32();
  if (capacity == static_cast<uint64_t>(KX_ABSENT)) {
    unsigned char b[16];
    if (!bytes(b, 16)) return nullptr;
    capacity = kx_get_le64(b);
    length = kx_get_le64(b + 8);
  }
  if (bad_ || length > capacity || !room(capacity, 1)) {
    bad_ = true;
    return nullptr;
  }
  d_string *s = init_d_string(capacity);
  if (s == nullptr) {
    bad_ = true;
    return nullptr;
  }
  if (!bytes(s->buffer, capacity)) {
    free_d_string(s);
    return nullptr;
  }
  s->buffer[capacity] = 0;
  s->length = length;
  return s;
}

bool classic_source::cstring(std::vector<char> *out, uint64_t limit) {
  out->clear();
  for (;;) {
    char c;
    if (out->size() >= limit || !bytes(&c, 1)) {
      bad_ = true;
      return false;
    }
    out->push_back(c);
    if (c == 0) return true;
  }
}
