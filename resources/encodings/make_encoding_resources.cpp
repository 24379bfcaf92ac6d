// Compiles the text sources of the character layer's resource files:
//   make_encoding_resources case    UnicodeData.txt   case_mapping.bin
//   make_encoding_resources punc    pairs.txt         uni_punc_mapping.bin
//   make_encoding_resources bytemap code-page.txt     code-page.bytemap
#include <cstdio>
#include <cstring>

#include "encodings/byte_map.h"
#include "encodings/unicode/case_mapping.h"
#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "resource_output.h"

namespace {

int usage() {
  fprintf(stderr, "usage: make_encoding_resources case|punc|bytemap SOURCE TARGET\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) return usage();
  const char *kind = argv[1], *source = argv[2], *target = argv[3];
  if (strcmp(kind, "case") == 0) {
    case_mapping *mapping = build_case_mapping(source);
    if (mapping == nullptr) return 1;
    FILE *fp = open_target(target);
    if (fp == nullptr) return rm_case_mapping(mapping, 0), 1;
    write_file_type(fp, KX_FAMILY_ENGINE, CASE_MAPPING_TYPE);
    write_case_mapping(fp, mapping);
    rm_case_mapping(mapping, 0);
    return finish(fp, target);
  }
  if (strcmp(kind, "punc") == 0) {
    uni_punc_mapping *mapping = build_uni_punc_mapping(source);
    if (mapping == nullptr) return 1;
    FILE *fp = open_target(target);
    if (fp == nullptr) return rm_uni_punc_mapping(mapping, 0), 1;
    write_file_type(fp, KX_FAMILY_ENGINE, UNI_PUNC_MAPPING_TYPE);
    write_uni_punc_mapping(fp, mapping);
    rm_uni_punc_mapping(mapping, 0);
    return finish(fp, target);
  }
  if (strcmp(kind, "bytemap") == 0) {
    byte_map *map = load_txt_byte_map(source);
    if (map == nullptr) return 1;
    FILE *fp = open_target(target);
    if (fp == nullptr) return rm_byte_map(map, 0), 1;
    write_byte_map(fp, map);
    rm_byte_map(map, 0);
    return finish(fp, target);
  }
  return usage();
}
