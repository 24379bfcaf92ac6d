// fsttool dyn det [--reset 1|2|3] [--bound N] [--access 0|1|auto] A OUT:
// the lazy determinisation of A saved to OUT. Nothing is determinised
// here; the object computes its states when lookup or paths walk it.
#include "fsttool_dyn.h"
#include "fsttool_input.h"
#include "fsttool_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/lazy/dyn_det_fso.h"

namespace {

int dyn_usage() {
  fputs("usage: fsttool dyn det [--reset 1|2|3] [--bound N] [--access 0|1|auto] A OUT\n", stderr);
  return 1;
}

bool number(const char *text, long min, long max, long *value) {
  char *end = nullptr;
  *value = strtol(text, &end, 10);
  return *text != 0 && *end == 0 && *value >= min && *value <= max;
}

int dyn_det(int argc, char **argv) {
  long reset = DYN_RESET_FULL, bound = FSO_ABSENT, access = DYN_ACCESS_AUTO;
  int i = 0;
  for (; i + 1 < argc && strncmp(argv[i], "--", 2) == 0; i += 2) {
    const std::string option = argv[i];
    const char *value = argv[i + 1];
    bool good = false;
    if (option == "--reset") good = number(value, 1, 3, &reset);
    if (option == "--bound") good = number(value, 0, 0xffffffffL, &bound);
    if (option == "--access") {
      good = strcmp(value, "auto") == 0 || number(value, 0, 1, &access);
      if (strcmp(value, "auto") == 0) access = DYN_ACCESS_AUTO;
    }
    if (!good) return dyn_usage();
  }
  if (argc - i != 2) return dyn_usage();
  FSOBJECT *operand = fsttool_load(argv[i]);
  FSOBJECT *lazy = dyn_det_with_reset_type_fso(nullptr, operand, static_cast<int32_t>(reset),
                                               static_cast<uint32_t>(bound),
                                               static_cast<int32_t>(access), nullptr);
  if (lazy == nullptr) {
    rm_fsobject(operand);
    return 1;
  }
  const int32_t saved = fsttool_save_fso(argv[i + 1], lazy);
  rm_fsobject(lazy);  // the operand with it
  return saved != 0 ? 0 : 1;
}

}  // namespace

int fsttool_dyn(int argc, char **argv) {
  if (argc >= 1 && strcmp(argv[0], "det") == 0) return dyn_det(argc - 1, argv + 1);
  return -1;
}
