// Feeds arbitrary bytes through a temporary file to the readers of the
// frozen tables; a hook that records and returns stands in for the default
// one, so every refusal must leave the reader cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/static_d_strings.h"
#include "foundation/static_hash.h"
#include "foundation/system.h"
#include "foundation/two_dim_tables.h"

namespace {

int g_reports = 0;
void recording_hook(int32_t, const char *) { ++g_reports; }

// Touches every answer a reader's table gives, so that inconsistent tables
// show up under the sanitizers.
void exercise(static_hash_string *t) {
  if (t == nullptr) return;
  d_string *out = init_d_string(16);
  get_info_static_hash_string("a", t);
  get_info_ws_static_hash_string("a\0b", 3, t);
  get_string_static_hash_string(out, "key", t);
  enumerate_static_hash_string(
      t, [](const char *key, uint32_t length, uint32_t, void *) -> int32_t {
        volatile char sink = length ? key[length - 1] : 0;
        (void)sink;
        return 1;
      }, nullptr);
  rm_static_hash_string(t, 0);
  free_d_string(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  set_pcatch(recording_hook);
  set_pmemcatch(recording_hook);
  d_string *path = init_d_string(200);
  FILE *f = nullptr;
  if (kx_tempfile(path, nullptr, nullptr) == 0) f = fopen(path->buffer, "w+b");
  if (f != nullptr) {
    remove(path->buffer);
    fwrite(data, 1, size, f);
    fflush(f);
    for (int reader = 0; reader < 4; ++reader) {
      rewind(f);
      switch (reader) {
        case 0:
          exercise(read_static_hash_string(f));
          break;
        case 1:
          if (static_hash_long *t = read_static_hash_long(f)) {
            get_info_static_hash_long(100000001u, t);
            get_info_static_hash_long(7, t);
            rm_static_hash_long(t, 0);
          }
          break;
        case 2:
          if (static_dl2_tab *t = read_static_dl2_tab(f)) {
            for (uint32_t r = 0; r < t->nb_rows && r < 64; ++r)
              for (uint32_t c = 0; c < get_row_size_static_dl2_tab(t, r) && c < 64; ++c)
                get_at_static_dl2_tab(t, r, c);
            rm_static_dl2_tab(t, 0);
          }
          break;
        case 3:
          if (static_d_strings *t = read_static_d_strings(f)) {
            for (uint32_t i = 0; i < t->nb_strings && i < 256; ++i) {
              const char *s = get_at_static_d_strings(i, t);
              if (s != nullptr) (void)strlen(s);
            }
            rm_static_d_strings(t, 0);
          }
          break;
      }
    }
    fclose(f);
  }
  free_d_string(path);
  unset_pcatch();
  unset_pmemcatch();
  return 0;
}
