// Outside bytes as the memory image P".sidx" of a small saved index: mapped
// by get_mmap_kx_index and, when accepted, read through its document table
// and every term's postings, then released. A refused image must give the
// load error, never a crash or a read outside the mapping.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "classic_index/builder.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_image.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/postings.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

#include "classic_fuzz_support.h"
#include "quiet_reports.h"

namespace {

struct Setup {
  std::string prefix;
  Setup() {
    fuzz_reports::quiet();
    prefix = classic_fuzz::save_small_index(classic_fuzz::process_dir("fuzz_classic_images_"),
                                            {{"a", "one two two"}, {"b", "two three"}});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup;
  const std::string sidx = setup.prefix + ".sidx";
  std::ofstream(sidx, std::ios::binary).write(reinterpret_cast<const char *>(data), static_cast<long>(size));
  kx_index *index = load_mmap_kx_index(setup.prefix.c_str());
  if (index != nullptr) {
    d_string *s = init_d_string(16);
    dl_tab *out = init_dl_tab(16);
    for (uint32_t i = 0; i < get_nb_doc_kx_index(index) && i < 1000; ++i) {
      get_string_info_kx_index(s, index, i);
      get_internal_id_kx_index(get_external_id_kx_index(i, index), index);
      get_bt_kx_index(out, i, index);
      is_disabled_kx_index_docs(i, index);
      get_doc_type_kx_index(i, index);
    }
    for (uint32_t t = 0; t <= index->highest_term_id && t < 1000; ++t) {
      get_td_kx_index(out, t, index);
      is_a_bool_term_kx_index(t, index);
      get_boolean_term_string_kx_index_docs(index, t);
    }
    free_dl_tab(out);
    free_d_string(s);
    free_mmap_kx_index(index);
  }
  std::remove(sidx.c_str());
  return 0;
}
