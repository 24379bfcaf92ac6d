// txtool build CONFIG OUT: pattern data built from a configuration text and
// saved. The file is written beside OUT and renamed over it only when the
// build and the write succeeded, so a failed build leaves an earlier OUT as
// it was.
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
  const std::string part = out + ".part";
  const bool saved = save_tx_data(part.c_str(), data) == 1;
  rm_tx_data(data, 0);
  if (!saved || std::rename(part.c_str(), out.c_str()) != 0) {
    std::remove(part.c_str());
    return txtool_fail("cannot write " + out);
  }
  return 0;
}
