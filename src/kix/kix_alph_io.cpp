// Term alphabet: the P.alph file.
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "kix/kix_alph.h"
#include "kix/kix_error_log.h"
#include "kix/kix_stream.h"

namespace {

struct key_check {
  uint32_t limit;
  bool ok;
};

int32_t check_value(const char *, uint32_t, uint32_t value, void *user) {
  auto *c = static_cast<key_check *>(user);
  if (value >= c->limit) c->ok = false;
  return c->ok ? 1 : 0;
}

kix_alph *refuse(kix_alph *a) {
  write_to_error_log_kix("corrupted alph file\n");
  rm_kix_alph(a, 0);
  return nullptr;
}

}  // namespace

int32_t write_kix_alph(const kix_alph *a, FILE *stream) {
  if (a == nullptr || stream == nullptr || a->frozen || a->terms == nullptr) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(a->nb_ids));
  if (!write_hash_string(stream, a->terms)) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(a->nb_offsets));
  // Cells past the table's size read as 0: an id without a string.
  for (uint32_t i = 0; i < a->nb_offsets; ++i) kx_write_int32_t(stream, get_at_dl_tab(a->offsets, i));
  kx_write_int32_t(stream, static_cast<int32_t>(a->buffer_length));
  if (a->buffer_length != 0 && fwrite(a->strings->buffer, 1, a->buffer_length, stream) != a->buffer_length)
    return 0;
  for (uint32_t i = 0; i < a->nb_ids; ++i) fputc(get_at_d_string(a->word_types, i), stream);
  return ferror(stream) ? 0 : 1;
}

kix_alph *read_kix_alph(FILE *stream) {
  if (stream == nullptr) return nullptr;
  kix_in in(stream);
  uint32_t c = 0;
  if (!in.count(&c, 1)) return refuse(nullptr);
  auto *a = static_cast<kix_alph *>(kx_alloc0(sizeof(kix_alph)));
  if (a == nullptr) return nullptr;
  a->ref_count = 1;
  a->nb_ids = c;
  a->terms = read_hash_string(stream);
  if (a->terms == nullptr) return refuse(a);
  // Every term names one of the c local ids.
  key_check check{c, nb_elt_hash_string(a->terms) <= c};
  if (check.ok) enumerate_hash_string(a->terms, check_value, &check);
  if (!check.ok) return refuse(a);
  in.resync();
  uint32_t o = 0;
  if (!in.count(&o, 4) || o > c) return refuse(a);
  a->nb_offsets = o;
  a->offsets = init_dl_tab(o + 1);
  if (a->offsets == nullptr || !in.i32s(a->offsets->cells, o)) return refuse(a);
  uint32_t length = 0;
  if (!in.count(&length, 1) || length < 1) return refuse(a);
  a->buffer_length = length;
  a->strings = init_d_string(length);  // capacity length + 1, the last byte 0
  if (a->strings == nullptr || !in.bytes(a->strings->buffer, length)) return refuse(a);
  a->strings->length = length;
  a->strings->buffer[length] = 0;
  // An offset names a string that starts inside the buffer; the byte after
  // the buffer ends the last one.
  for (uint32_t i = 0; i < o; ++i)
    if (a->offsets->cells[i] < 0 || static_cast<uint32_t>(a->offsets->cells[i]) >= length)
      return refuse(a);
  a->word_types = init_d_string(c);
  if (a->word_types == nullptr || !in.bytes(a->word_types->buffer, c)) return refuse(a);
  a->word_types->length = c;
  return a;
}

int32_t save_kix_alph(const kix_alph *a, const char *path) {
  int32_t ok = path != nullptr && a != nullptr
                   ? kix_write_file(path, [a](FILE *stream) { return write_kix_alph(a, stream) != 0; })
                   : 0;
  if (!ok) kx_exception(KX_LEVEL_ERROR, "can't write alph file\n");
  return ok;
}

kix_alph *load_kix_alph(const char *path) {
  if (path == nullptr) return nullptr;
  FILE *stream = fopen(path, "rb");
  if (stream == nullptr) return nullptr;
  kix_alph *a = read_kix_alph(stream);
  p_fclose(stream);
  return a;
}

uint64_t file_size_kix_alph(const kix_alph *a) {
  if (a == nullptr || a->terms == nullptr) return 0;
  return file_size_hash_string(a->terms) + 4ull * a->nb_offsets + a->buffer_length + a->nb_ids + 12;
}
