// The stand-alone tag map: tag names to role numbers through a direct-access
// acceptor, looked up by the longest known prefix of a name.
#pragma once

#include <cstdint>
#include <cstdio>

struct AT_DIR_13;

constexpr int32_t TAG_MAP_TYPE = 23987398;

struct tag_map {
  int32_t ref_count;
  int32_t owner;
  AT_DIR_13 *table;
};

// From the map text (lines tag "," name) and the code text (lines name ","
// number): each tag gets its name's number. The working list is a private
// temporary file, removed afterwards. None after "Unable to open %s." or
// "Unable to open file %s with write permissions" (level 0); an unknown
// name gives "Unknown tag code %s in file %s" (level 0) and its line is
// dropped.
tag_map *build_tag_map(const char *map_path, const char *code_path);
void write_tag_map(FILE *stream, const tag_map *map);
// "Unknown data type in read_tag_map", "Unknown version in read_tag_map"
// (level 0), or the table reader's failure: none.
tag_map *read_tag_map(FILE *stream);
// The 8-byte header (type 23987398), then the stream form. "%s: cannot open
// file\n", "%s: incorrect file type (%u)\n" (level 0): none.
tag_map *load_tag_map(const char *path);
void rm_tag_map(tag_map *map, int32_t tag);
// The value of the longest known prefix of the string into *code; the value
// minus 10000 when it is 10001 or more, else 2. No prefix: code 16, 2.
int32_t map_tag(int32_t *code, const char *string, const tag_map *map);
