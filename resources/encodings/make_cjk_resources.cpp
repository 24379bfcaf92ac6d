// Compiles the CJK tables and the character map:
//   make_cjk_resources pairs big5|gb|ksc  MAPPING.txt  TABLE.bin
//   make_cjk_resources euctable  jpconv_jis2.tab  euc_table.bin
//   make_cjk_resources langmap   DIRECTORY        cjk_langmap.bin
//   make_cjk_resources chmap     CONFIGURATION    chmap.bin   (checksum header)
#include <cstdio>
#include <cstring>

#include "encodings/chmap.h"
#include "encodings/cjk/cjk_code_tab.h"
#include "encodings/cjk/cjk_langmap.h"
#include "encodings/cjk/euc_table.h"
#include "foundation/binio.h"
#include "foundation/checksum.h"
#include "foundation/file_cookies.h"
#include "resource_output.h"

namespace {

int usage() {
  fprintf(stderr, "usage: make_cjk_resources pairs big5|gb|ksc|euctable|langmap|chmap SOURCE TARGET\n");
  return 2;
}

int pairs(const char *kind, const char *source, const char *target) {
  FILE *text = fopen(source, "r");
  if (text == nullptr) return fprintf(stderr, "%s: cannot open\n", source), 1;
  cjk_code_tab *tab = strcmp(kind, "big5") == 0  ? build_big5_tab(text)
                      : strcmp(kind, "gb") == 0  ? build_gb_tab(text)
                      : strcmp(kind, "ksc") == 0 ? build_ksc_tab(text)
                                                 : nullptr;
  fclose(text);
  if (tab == nullptr) return usage();
  FILE *fp = open_target(target);
  if (fp == nullptr) return rm_big5_tab(tab), 1;
  write_big5_tab(fp, tab);
  rm_big5_tab(tab);
  return finish(fp, target);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 5 && strcmp(argv[1], "pairs") == 0) return pairs(argv[2], argv[3], argv[4]);
  if (argc != 4) return usage();
  const char *kind = argv[1], *source = argv[2], *target = argv[3];
  if (strcmp(kind, "euctable") == 0) {
    FILE *text = fopen(source, "r");
    if (text == nullptr) return fprintf(stderr, "%s: cannot open\n", source), 1;
    euc_table *table = build_euc_table(text);
    fclose(text);
    if (table == nullptr) return 1;
    FILE *fp = open_target(target);
    if (fp == nullptr) return rm_euc_table(table), 1;
    write_euc_table(fp, table);
    rm_euc_table(table);
    return finish(fp, target);
  }
  if (strcmp(kind, "langmap") == 0) {
    cjk_langmaptab *tables = load_cjk_langmaptab(source);
    if (tables == nullptr) return 1;
    FILE *fp = open_target(target);
    if (fp == nullptr) return rm_cjk_langmaptab(tables), 1;
    write_cjk_langmap_tab(fp, tables);
    rm_cjk_langmaptab(tables);
    return finish(fp, target);
  }
  if (strcmp(kind, "chmap") == 0) {
    chmap *map = build_chmap(source);
    if (map == nullptr) return 1;
    FILE *fp = open_target(target);
    if (fp == nullptr) return rm_chmap(map, 0), 1;
    write_file_type(fp, KX_FAMILY_ENGINE, CHMAP_TYPE);
    write_chmap(fp, map);
    rm_chmap(map, 0);
    if (finish(fp, target) != 0) return 1;
    return kx_make_checksum(target) == 1 ? 0 : 1;
  }
  return usage();
}
