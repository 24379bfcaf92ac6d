// Concordance: the record, its part of P.idx, coding and reading entries.
#include "kix/kix_concordance.h"

#include <pthread.h>
#include <sys/mman.h>

#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "kix/kix_engine.h"
#include "kix/kix_error_log.h"
#include "kix/kix_stream.h"

namespace {

pthread_once_t lock_once = PTHREAD_ONCE_INIT;
pthread_mutex_t lock;
bool lock_ready = false;

bool take_lock() {
  if (pthread_once(&lock_once, init_kix_concordance_lock) != 0) {
    end_process_kix("can't init the lock for concordance\n");
    return false;
  }
  if (!lock_ready) return false;
  pthread_mutex_lock(&lock);
  return true;
}

kix_concordance *refuse(kix_concordance *c) {
  write_to_error_log_kix("corrupted concordance\n");
  rm_kix_concordance(c, 0);
  return nullptr;
}

}  // namespace

void init_kix_concordance_lock() {
  if (pthread_mutex_init(&lock, nullptr) != 0) {
    kx_end_process("can't init the lock for concordance\n");
    return;
  }
  lock_ready = true;
}

kix_concordance *init_kix_concordance() {
  return static_cast<kix_concordance *>(kx_alloc0(sizeof(kix_concordance)));
}

void rm_kix_concordance(kix_concordance *c, int32_t) {
  if (c == nullptr) return;
  if (c->mapped != nullptr && c->mapped_length != 0)
    munmap(const_cast<unsigned char *>(c->mapped), c->mapped_length);
  if (c->stream != nullptr) fclose(c->stream);
  if (c->relocated) return;  // the offsets and coder live in an image
  kx_free(c->offsets);
  if (c->coder != nullptr) free_hf_ascii(c->coder);
  kx_free(c);
}

int32_t write_kix_concordance(FILE *stream, const kix_concordance *c) {
  if (stream == nullptr || c == nullptr || c->coder == nullptr) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(c->nb_entries));
  if (!kix_write_u64s(stream, c->offsets, c->nb_entries)) return 0;
  kx_write_size_t(stream, c->total_length);
  write_hf_ascii(stream, c->coder);
  return ferror(stream) ? 0 : 1;
}

kix_concordance *read_kix_concordance(FILE *stream) {
  if (stream == nullptr) return nullptr;
  kix_concordance *c = init_kix_concordance();
  if (c == nullptr) return nullptr;
  kix_in in(stream);
  uint32_t n = 0;
  if (!in.count(&n, 8)) return refuse(c);
  c->nb_entries = n;
  c->offsets = static_cast<uint64_t *>(kx_alloc0(n == 0 ? 8 : uint64_t{n} * 8));
  if (c->offsets == nullptr || !in.u64s(c->offsets, n)) return refuse(c);
  c->total_length = static_cast<uint64_t>(in.i64());
  if (in.bad) return refuse(c);
  for (uint32_t i = 0; i < n; ++i)
    if (c->offsets[i] > c->total_length || (i > 0 && c->offsets[i] < c->offsets[i - 1])) return refuse(c);
  c->coder = read_hf_ascii(stream);
  if (c->coder == nullptr) return refuse(c);
  return c;
}

hf_ascii *make_coder_kix_concordance(const char *first_text) {
  int32_t counts[256];
  for (int32_t &n : counts) n = 1;
  if (first_text != nullptr)
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(first_text); *p; ++p)
      if (counts[*p] < INT32_MAX) ++counts[*p];
  return make_hf_code_hf_ascii(counts);
}

uint64_t hf_ascii_encode_concordance_kix(bit_vector *out, const char *text, const hf_ascii *coder) {
  if (out == nullptr || text == nullptr || coder == nullptr) return 0;
  // Only the bytes the last entry used need clearing.
  uint64_t used = out->nb_bits / 8 + 1;
  if (out->bytes != nullptr) memset(out->bytes, 0, used < out->byte_size ? used : out->byte_size);
  out->nb_bits = 0;
  uint64_t bits = 0;
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  for (;; ++p) {
    if (bits > UINT32_MAX - 64) return 0;
    bits += static_cast<uint32_t>(encode_bv_hf_ascii(out, static_cast<uint32_t>(bits), *p, coder));
    if (*p == 0) break;
  }
  return (bits + 7) / 8;
}

uint64_t hf_ascii_decode_concordance_kix(d_string *out, const unsigned char *bytes,
                                         uint64_t byte_count, const hf_ascii *coder) {
  if (out == nullptr) return 0;
  clear_d_string(out);
  if (bytes == nullptr || coder == nullptr || byte_count == 0 || byte_count > UINT32_MAX / 8) return 0;
  bit_vector view{};
  view.bytes = const_cast<unsigned char *>(bytes);
  view.byte_size = static_cast<uint32_t>(byte_count);
  view.nb_bits = static_cast<uint32_t>(byte_count * 8);
  const uint64_t limit = byte_count * 8;
  uint64_t at = 0;
  while (at < limit) {
    int32_t length = 0;
    int32_t byte = decode_bv_hf_ascii(coder, &view, static_cast<uint32_t>(at), &length);
    if (length <= 0) break;
    at += static_cast<uint64_t>(length);
    if (at > limit || byte == 0) break;
    d_string_add_char(out, static_cast<char>(byte));
  }
  return out->length;
}

int64_t get_entry_kix_concordance(d_string *out, const kix_concordance *c, uint32_t i,
                                  kix_engine *engine) {
  if (out == nullptr || c == nullptr || i >= c->nb_entries || c->offsets == nullptr) return -1;
  const uint64_t from = c->offsets[i];
  const uint64_t to = i + 1 < c->nb_entries ? c->offsets[i + 1] : c->total_length;
  if (to < from || to > c->total_length) return -1;
  if (c->mapped != nullptr) {
    if (to > c->mapped_length) return -1;
    return static_cast<int64_t>(hf_ascii_decode_concordance_kix(out, c->mapped + from, to - from, c->coder));
  }
  if (c->stream == nullptr) return -1;
  d_string *buffer = engine != nullptr && engine->ccd_read != nullptr ? engine->ccd_read : nullptr;
  d_string *own = buffer == nullptr ? init_d_string(to - from + 1) : nullptr;
  if (buffer == nullptr) buffer = own;
  if (buffer == nullptr || !d_string_adjust_size(buffer, to - from + 1)) {
    free_d_string(own);
    return -1;
  }
  bool read = false;
  if (take_lock()) {
    read = fseeko(c->stream, static_cast<off_t>(from), SEEK_SET) == 0 &&
           fread(buffer->buffer, 1, to - from, c->stream) == to - from;
    pthread_mutex_unlock(&lock);
  }
  int64_t n = read ? static_cast<int64_t>(hf_ascii_decode_concordance_kix(
                         out, reinterpret_cast<unsigned char *>(buffer->buffer), to - from, c->coder))
                   : -1;
  free_d_string(own);
  return n;
}
