// Outside bytes into every reader of the classic index's files: Huffman
// tables, the pair-code alphabet and the alphabet reader of every kind,
// document sets, the index-type block, the index record (current and
// version-1 readers, nested auxiliary records), the document table and the
// postings patch P".idxp" loaded with a small saved index. The first byte
// picks the reader. Reports go to a hook that records and returns, so every
// rejection path runs to its end; whatever is accepted is released (and a
// document table is written again, which must not fail).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "classic_index/alph_i.h"
#include "classic_index/builder.h"
#include "classic_index/fast_sets.h"
#include "classic_index/hufftab.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_io.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

#include "classic_fuzz_support.h"
#include "quiet_reports.h"

namespace {

// A saved index of two small files, for the postings patch reader.
struct Setup {
  std::string prefix;
  Setup() {
    fuzz_reports::quiet();
    prefix = classic_fuzz::save_small_index(classic_fuzz::process_dir("fuzz_classic_"),
                                            {{"a", "one two two"}, {"b", "two three"}});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup;
  if (size < 1) return 0;
  const int pick = data[0] % 10;
  ++data;
  --size;
  if (pick == 9) {
    const std::string idxp = setup.prefix + ".idxp";
    std::ofstream(idxp, std::ios::binary).write(reinterpret_cast<const char *>(data), static_cast<long>(size));
    kx_index *index = load_kx_index(setup.prefix.c_str());
    if (index != nullptr) rm_kx_index(index, 0);
    std::remove(idxp.c_str());
    return 0;
  }
  FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (f == nullptr) return 0;
  switch (pick) {
    case 0: {
      hufftab *t = init_hufftab(1000);
      if (t != nullptr) {
        read_hufftab(f, t);
        rm_hufftab(t);
      }
      break;
    }
    case 1: {
      alph_i *a = read_alph_i(f);
      if (a != nullptr) rm_alph_i(a, 0);
      break;
    }
    case 2: {
      ALPH_O *a = read_i_alph_o(f);
      if (a != nullptr && a->rmO != nullptr) a->rmO(a, 0);
      break;
    }
    case 3: {
      fast_sets *s = read_fast_sets(f);
      if (s != nullptr) free_fast_sets(s);
      break;
    }
    case 4: {
      index_type *t = read_index_type(f);
      if (t != nullptr) rm_index_type(t, 0);
      break;
    }
    case 5: {
      kx_index *index = read_idx_kx_index(f);
      if (index != nullptr) rm_kx_index(index, 0);
      break;
    }
    case 6: {
      kx_index *index = read_kx_index_old(f);
      if (index != nullptr) rm_kx_index(index, 0);
      break;
    }
    default: {
      kx_index_docs *d = read_kx_index_docs(f);
      if (d != nullptr) {
        FILE *out = std::fopen("/dev/null", "wb");
        if (out != nullptr) {
          if (write_kx_index_docs(out, d) != 1) __builtin_trap();
          std::fclose(out);
        }
        rm_kx_index_docs(d, 0);
      }
      break;
    }
  }
  p_fclose(f);
  return 0;
}
