// fsttool dicnum: a word list compiled block by block into its minimal
// numbered AT_L13 (the builder object), saved in the typed file form.
#include "fsttool_dicnum.h"
#include "fsttool_files.h"
#include "fsttool_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/dicnum.h"

namespace {

int usage() {
  fputs("usage: fsttool dicnum [--format N] [--block N] [--sep C] [--save-ram] LIST OUT\n", stderr);
  return 1;
}

bool whole(const char *text, int32_t *value) {
  char *end = nullptr;
  long v = strtol(text, &end, 10);
  if (*text == 0 || *end != 0 || v < 0 || v > 0x7fffffff) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

int fsttool_dicnum(int argc, char **argv) {
  int32_t format = DICNUM_DEFAULT_FORMAT, block = DICNUM_DEFAULT_BLOCK, save_ram = 0;
  char sep = ',';
  int i = 0;
  for (; i < argc && strncmp(argv[i], "--", 2) == 0; ++i) {
    std::string option = argv[i];
    if (option == "--save-ram") {
      save_ram = 1;
      continue;
    }
    if (i + 1 >= argc) return usage();
    const char *value = argv[++i];
    if (option == "--format") {
      if (!whole(value, &format)) return usage();
    } else if (option == "--block") {
      if (!whole(value, &block) || block == 0) return usage();
    } else if (option == "--sep") {
      if (strlen(value) != 1) return usage();
      sep = value[0];
    } else {
      return usage();
    }
  }
  if (argc - i != 2) return usage();
  dicnum_builder *builder = init_dicnum_builder();
  if (builder == nullptr) return 1;
  set_fixed_type_dicnum_builder(builder, format);
  set_block_size_dicnum_builder(builder, block);
  set_sep_dicnum_builder(builder, sep);
  set_save_ram_dicnum_builder(builder, save_ram);
  AT_L13 *aut = fsttool_list_readable(argv[i]) && set_file_dicnum_builder(builder, argv[i])
                    ? dicnum_aut_new(builder)
                    : nullptr;
  rm_dicnum_builder(builder, 0);
  if (aut == nullptr) return 1;  // reported
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  int ok = fsttool_save_fso(argv[i + 1], fso);
  rm_fsobject(fso);
  return ok ? 0 : 1;
}
