// LR tables from rules files ("head:sym sym ..." per line): the loader, the
// state construction and the compile step on any bytes. The grammar listing
// the loader prints goes to /dev/null.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "fst_fuzz_support.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_lri_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool quiet = [] {
    fst_fuzz::quiet_hooks();
    return freopen("/dev/null", "w", stdout) != nullptr;
  }();
  (void)quiet;
  // Canonical LR(1) collections grow fast with the grammar: small files only.
  if (size > 512) return 0;
  char path[] = "/tmp/fuzz_lr_rulesXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    unlink(path);
    return 0;
  }
  close(fd);
  ty_lri *tables = build_basic_ty_lri(path);
  rm_ty_lri(tables, 0);
  unlink(path);
  return 0;
}
