// Outside bytes into the index patch and type-change readers: the first
// byte picks the patch file reader (then the patch is applied to a small
// index, unless its types are out of range), the patch source and type
// source texts, or a type-change file applied to an index with packed type
// fields, or the main-index patch file reader (then the patch is applied).
// Reports go to a hook that records and returns, so the paths that
// end the process run to their end.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "classic_index/builder.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/kx_index_patch.h"
#include "classic_index/upkeep_mip.h"
#include "classic_index/upkeep_patch.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

#include "classic_fuzz_support.h"
#include "quiet_reports.h"

namespace {

struct Setup {
  std::string dir, prefix;
  Setup() {
    fuzz_reports::quiet();
    const auto d = classic_fuzz::process_dir("fuzz_classic_patches_");
    dir = d.string();
    prefix = classic_fuzz::save_small_index(d, {{"a", "one two two"}, {"b", "two three"}});
  }
};

void give_type_fields(kx_index *x) {
  kx_index_docs *d = x->docs;
  d->nb_type_fields = 2;
  kx_free(d->type_widths);
  d->type_widths = static_cast<int32_t *>(kx_alloc0(2 * sizeof(int32_t)));
  d->type_widths[0] = 3;
  d->type_widths[1] = 6;
  d->type_stride = 2;
  free_d_string(d->type_bits);
  d->type_bits = init_d_string(d->n * 2 + 1);
  std::memset(d->type_bits->buffer, 0, d->type_bits->capacity);
  d->type_length = d->n * 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup;
  if (size < 1) return 0;
  const int pick = data[0] % 5;
  const std::string file = setup.dir + "/input";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(data + 1), static_cast<long>(size - 1));
  kx_index *index = load_kx_index(setup.prefix.c_str());
  FILE *f = std::fopen(file.c_str(), "rb");
  if (index != nullptr && f != nullptr) {
    kx_index_patch *p = init_kx_index_patch();
    if (pick == 0) {
      if (read_kx_index_patch(p, f) == 1) apply_patch_kx_index(index, p);
    } else if (pick == 1) {
      if (build_kx_index_patch(p, f, index) == 1) apply_patch_kx_index(index, p);
    } else if (pick == 2) {
      if (apply_type_to_kx_index_patch(p, f, index) == 1) apply_patch_kx_index(index, p);
    } else if (pick == 4) {
      kx_index_main_index_patch *m = init_kx_index_main_index_patch();
      if (m != nullptr && read_kx_index_main_index_patch(m, f) == 1) apply_patch_kx_index_main_index_patch(index, nullptr, m);
      rm_kx_index_main_index_patch(m);
    } else {
      give_type_fields(index);
      read_type_change_kx_index_type(index, f);
    }
    rm_kx_index_patch(p);
  }
  if (f != nullptr) std::fclose(f);
  if (index != nullptr) rm_kx_index(index, 0);
  std::remove(file.c_str());
  return 0;
}
