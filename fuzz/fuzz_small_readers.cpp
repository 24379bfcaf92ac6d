// Outside bytes into the stream readers of the small containers: strings,
// tables, bit sets, the path tree, the cell list set and the float matrix.
// Reports go to a hook that records and returns, so every rejection path
// runs to its end; whatever a reader accepts is released again.
#include <cstdint>
#include <cstdio>

#include "foundation/d_bits.h"
#include "foundation/d_string.h"
#include "foundation/float_matrix.h"
#include "foundation/hooks.h"
#include "foundation/list_set.h"
#include "foundation/stree.h"
#include "foundation/tables.h"

namespace {

void ignore_report(int32_t, const char *) {}

struct Setup {
  Setup() {
    set_pcatch(ignore_report);
    set_pmemcatch(ignore_report);
  }
};

// The bytes as a seekable stream, so that readers can check stored counts
// against what the file holds.
FILE *stream_of(const uint8_t *data, size_t size) {
  FILE *f = tmpfile();
  if (f == nullptr) return nullptr;
  if (size > 0 && fwrite(data, 1, size, f) != size) {
    fclose(f);
    return nullptr;
  }
  rewind(f);
  return f;
}

template <class T, class Read, class Release>
void run(const uint8_t *data, size_t size, Read read, Release release) {
  FILE *f = stream_of(data, size);
  if (f == nullptr) return;
  if (T *object = read(f)) release(object);
  fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup;
  if (size == 0) return 0;
  // The first byte picks the reader; the rest is the file.
  const uint8_t pick = data[0] % 9;
  ++data;
  --size;
  switch (pick) {
    case 0: run<d_string>(data, size, read_d_string, free_d_string); break;
    case 1: run<dl_tab>(data, size, read_dl_tab, free_dl_tab); break;
    case 2: run<dp_tab>(data, size, read_dp_tab, free_dp_tab); break;
    case 3: run<df_tab>(data, size, read_df_tab, free_df_tab); break;
    case 4: run<d_tab>(data, size, read_d_tab, free_d_tab); break;
    case 5: run<d_bits>(data, size, read_d_bits, free_d_bits); break;
    case 6: run<stree>(data, size, read_stree, [](stree *t) { rm_stree(t, 0); }); break;
    case 7:
      run<long_list_set>(data, size, read_long_list_set,
                         [](long_list_set *s) { rm_long_list_set(s, 0); });
      break;
    default: run<df2_tab>(data, size, read_df2_tab, free_df2_tab); break;
  }
  return 0;
}
