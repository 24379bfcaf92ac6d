// txtool build CONFIG OUT: pattern data built from a configuration text and
// saved. The file is put in place whole (txtool_write_in_place) only when
// the build and the write succeeded, so a failed build leaves an earlier
// OUT as it was.
#include <cstdio>
#include <string>

#include "concepts/tx/tx_build.h"
#include "concepts/tx/tx_data.h"
#include "txtool.h"

int txtool_build(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: txtool build CONFIG OUT\n");
    return 2;
  }
  const std::string out = argv[1];
  tx_data *data = build_txdata(argv[0]);
  if (data == nullptr || txtool_failed()) {
    if (data) rm_tx_data(data, 0);
    return txtool_fail(std::string("no pattern data built from ") + argv[0]);
  }
  const bool saved =
      txtool_write_in_place(out, [data](const char *name) { return save_tx_data(name, data) == 1; });
  rm_tx_data(data, 0);
  if (!saved) return txtool_fail("cannot write " + out);
  return 0;
}
