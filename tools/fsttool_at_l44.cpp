// fsttool incmin LIST OUT: the minimal acceptor of a sorted "WORD,VALUE"
// list, built without the tree. fsttool dicnc [--block N] LIST OUT: the
// dictionary acceptor of a word list over a string alphabet ('/' between
// the labels of a line), built block by block.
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
#include "fst/layouts/at_l44_dic.h"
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

int dicnc(const char *list, const char *out, uint32_t block) {
  FILE *in = fopen(list, "rb");
  if (in == nullptr) {
    fprintf(stderr, "ERROR: %s: cannot open file\n", list);
    return 1;
  }
  ALPH_O *alph = init_default_alph_o(10000);
  if (alph == nullptr) {
    fclose(in);
    return 1;
  }
  add_count_alph_o(alph);  // kept alive across the build's spares
  AT_L44 *aut = dicnc_at_l44(in, block, '/', ',', 0, alph);
  fclose(in);
  rm_alph_o(alph, alph->owner_tag);
  if (aut == nullptr) return 1;
  FSOBJECT *fso = at_l44_to_fsobject(aut);
  return save_and_release(out, fso);
}

bool block_size(const char *text, uint32_t *block) {
  char *end = nullptr;
  unsigned long v = strtoul(text, &end, 10);
  if (*text == 0 || *end != 0 || v == 0 || v > 100000000) return false;
  *block = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

int fsttool_at_l44(int argc, char **argv) {
  std::string op = argv[0];
  if (op == "incmin") {
    if (argc != 3) return -1;
    return incmin(argv[1], argv[2]);
  }
  if (op == "dicnc") {
    uint32_t block = 65536;
    if (argc == 5 && std::strcmp(argv[1], "--block") == 0 && block_size(argv[2], &block))
      return dicnc(argv[3], argv[4], block);
    if (argc == 3) return dicnc(argv[1], argv[2], block);
    return -1;
  }
  return -1;
}
