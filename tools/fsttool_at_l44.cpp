// fsttool incmin LIST OUT: the minimal acceptor of a sorted "WORD,VALUE"
// list, built without the tree.
#include "fsttool_at_l44.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/file_cookies.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "fst/layouts/incmin_at_l44.h"

namespace {

int save_and_release(const char *out, FSOBJECT *fso) {
  int ok = save_fso(out, fso);
  rm_fsobject(fso);
  return ok ? 0 : 1;
}

int incmin(const char *list, const char *out) {
  FSOBJECT *fso = txt_incmin_at_l44(list, 0);
  if (fso == nullptr) return 1;
  return save_and_release(out, fso);
}

}  // namespace

int fsttool_at_l44(int argc, char **argv) {
  std::string op = argv[0];
  if (op == "incmin") {
    if (argc != 3) return -1;
    return incmin(argv[1], argv[2]);
  }
  return -1;
}
