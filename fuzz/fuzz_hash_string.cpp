// Outside bytes into the string hash table's readers: the stream form (over
// a stream and over a bounded memory cursor) and the memory-image loader
// (through a temporary file). Reports go to a hook that records and
// returns, so every rejection path runs to its end.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/system.h"

namespace {

int g_reports = 0;

void recording_hook(int32_t, const char *) { ++g_reports; }

// Every lookup path over a table that came from outside bytes.
void exercise(hash_string *t) {
  if (t == nullptr) return;
  d_string *out = init_d_string(16);
  uint32_t walked = 0;
  for (uint32_t b = 0; b < t->nb_buckets && walked < 4096; ++b)
    for (const hs_list *n = t->buckets[b]; n != nullptr && walked < 4096; n = n->next, ++walked) {
      get_info_ws_hash_string(n->key, n->key_length, t);
      get_info_hash_string(n->key, t);
    }
  for (uint32_t i = 0; i < t->nb_keys && i < 64; ++i) {
    if (get_elt_hash_string(out, i, t) == 1) get_key_number_hash_string(out->buffer, t);
  }
  get_string_hash_string(out, "a", t);
  FILE *sink = fopen("/dev/null", "wb");
  if (sink != nullptr) {
    write_hash_string(sink, t);
    fclose(sink);
  }
  free_d_string(out);
}

struct Setup {
  Setup() {
    set_pcatch(recording_hook);
    set_pmemcatch(recording_hook);
    path = init_d_string(256);
    if (kx_tempfile(path, nullptr, nullptr) != 0) abort();
  }
  ~Setup() {
    remove(path->buffer);
    free_d_string(path);
  }
  d_string *path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup;

  // Stream form over a stream.
  FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (f != nullptr) {
    hash_string *t = size > 0 ? read_hash_string(f) : nullptr;
    fclose(f);
    exercise(t);
    free_hash_string(t);
  }

  // The same bytes through a cursor that knows its bound.
  const unsigned char *cursor = data;
  hash_string *t = mem_read_hash_string(&cursor, size);
  exercise(t);
  free_hash_string(t);

  // The bytes as an image file.
  FILE *image = fopen(setup.path->buffer, "wb");
  if (image == nullptr) return 0;
  fwrite(data, 1, size, image);
  fclose(image);
  void *mapping = nullptr;
  uint64_t length = 0;
  hash_string *mapped = map_image_file_hash_string(setup.path->buffer, nullptr, &mapping, &length);
  if (mapped != nullptr) {
    exercise(mapped);
    free_hash_string(mapped);  // whatever count the image recorded
    munmap(mapping, length);
  }
  return 0;
}
