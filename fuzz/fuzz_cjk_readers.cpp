// The binary readers of the CJK tables and character maps over arbitrary
// bytes: Japanese map tables and their blocks, Big5, GB and KSC pair files
// and typed files, the EUC table, the language-guessing tables and whole
// character maps (from a stream and from a path, checksum header
// included). The first byte chooses the reader; a cut or damaged file must
// be refused with null, never crash or read past its end.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cjk_fuzz_support.h"
#include "encodings/chmap.h"
#include "encodings/cjk/cjk_code_tab.h"
#include "encodings/cjk/cjk_langmap.h"
#include "encodings/cjk/euc_table.h"
#include "encodings/cjk/jp_maptb.h"
#include "foundation/checksum.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/system.h"

namespace {

const std::string &scratch_path() {
  static const std::string path = [] {
    d_string *name = init_d_string(64);
    std::string made = kx_tempfile(name, nullptr, nullptr) == 0 ? name->buffer : "";
    free_d_string(name);
    if (!made.empty()) unlink(made.c_str());  // only the unique name is kept
    return made;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  cjk_fuzz::quiet_hooks();
  if (size == 0) return 0;
  const uint8_t kind = data[0] % 11;
  ++data, --size;
  if (kind == 10) {
    // load_chmap from a path, with the checksum switch on or off.
    if (scratch_path().empty()) return 0;
    cjk_fuzz::write_file(scratch_path(), data, size);
    set_checksum(size % 2);
    rm_chmap(load_chmap(scratch_path().c_str()), 0);
    set_checksum(1);
    unlink(scratch_path().c_str());
    return 0;
  }
  FILE *fp = cjk_fuzz::stream_over(data, size);
  if (fp == nullptr) return 0;
  switch (kind) {
    case 0: rm_jp_maptb(read_bin_jp_maptb(fp)); break;
    case 1: free_jp_map_table(read_bin_maptable(fp)); break;
    case 2: rm_big5_tab(read_big5_tab(fp)); break;
    case 3: rm_big5_tab(read_bin_c_big5_maptb(fp)); break;
    case 4: rm_gb_tab(read_bin_c_gb_maptb(fp)); break;
    case 5: kx_free(read_bin_c_uni2big5(fp, 65536)); break;
    case 6: kx_free(read_bin_c_gb2uni(fp, 65536)); break;
    case 7: rm_euc_table(read_euc_table(fp)); break;
    case 8: rm_cjk_langmaptab(read_cjk_langmap_tab(fp)); break;
    case 9: rm_chmap(read_chmap(fp), 0); break;
  }
  fclose(fp);
  return 0;
}
