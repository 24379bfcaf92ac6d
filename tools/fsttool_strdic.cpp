// String dictionaries: built from the lines of a list and compressed, and
// looked up in either direction.
#include "fsttool_strdic.h"
#include "fsttool_files.h"
#include "fsttool_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/labels.h"

namespace {

int strdic_usage() {
  fputs("usage: fsttool strdic LIST OUT | strdic-lookup [-r] DIC\n", stderr);
  return 1;
}

// Every line of the list added, then the whole moved into the compressed
// static part.
int build(const char *list, const char *out) {
  FILE *in = fsttool_open_list(list);
  if (in == nullptr) return 1;
  ALPH_O *dic = init_default_alph_o(100000);
  d_string *line = init_d_string(256);
  while (d_string_fgets(line, in)) {
    if (dic->inAddString(dic, line->buffer) == FSO_ABSENT) return 1;
  }
  fclose(in);
  free_d_string(line);
  ALPH_O *packed = compress_alph_o(dic);
  int32_t ok = fsttool_save_alph_o(out, packed != nullptr ? packed : dic);
  if (packed != nullptr) rm_alph_o(packed, 0);
  rm_alph_o(dic, 0);
  return ok ? 0 : 1;
}

ALPH_O *load(const char *path) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    fprintf(stderr, "ERROR: %s: cannot open\n", path);
    exit(1);
  }
  int32_t family = 0;
  if (read_file_type(in, &family) != ALPH_O_FILE_TYPE) {
    fprintf(stderr, "ERROR: %s: not a saved alphabet\n", path);
    exit(1);
  }
  ALPH_O *alph = fsz_read_alph_o(in);
  p_fclose(in);
  if (alph == nullptr) exit(1);
  return alph;
}

// Per line of the standard input: the number of the text, or with -r the
// text of the number; 100000000 when there is none.
int lookup(const char *path, bool reverse) {
  ALPH_O *alph = load(path);
  d_string *line = init_d_string(256);
  d_string *text = init_d_string(256);
  while (d_string_fgets(line, stdin)) {
    if (!reverse) {
      printf("%u\n", alph->inString(alph, line->buffer, nullptr));
      continue;
    }
    char *end = nullptr;
    unsigned long n = strtoul(line->buffer, &end, 10);
    clear_d_string(text);
    if (end == line->buffer || *end != 0 || n >= FSO_ABSENT ||
        alph->getDString(alph, text, static_cast<uint32_t>(n)) == FSO_ABSENT)
      printf("%u\n", FSO_ABSENT);
    else
      printf("%s\n", text->buffer);
  }
  free_d_string(line);
  free_d_string(text);
  rm_alph_o(alph, 0);
  return 0;
}

}  // namespace

int fsttool_strdic(const std::string &op, int argc, char **argv) {
  if (op == "strdic" && argc == 2) return build(argv[0], argv[1]);
  if (op == "strdic-lookup" && argc == 1) return lookup(argv[0], false);
  if (op == "strdic-lookup" && argc == 2 && strcmp(argv[0], "-r") == 0)
    return lookup(argv[1], true);
  return strdic_usage();
}
