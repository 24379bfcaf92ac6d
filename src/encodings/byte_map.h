// Byte maps: the table of one single-byte encoding (ISO 8859 parts, Windows,
// DOS, EBCDIC and Macintosh code pages, KOI8-R) in both directions: a
// 256-entry forward table byte -> UCS-2 and a dense reverse table over the
// range of codes the forward table produces.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/d_ustring.h"

struct d_string;
struct plmr;

constexpr int32_t BYTE_MAP_TYPE = 82793431;
constexpr int32_t BYTE_MAP_VERSION = 1;

struct byte_map {
  int32_t ref_count;
  int32_t owner;           // -1 for a header built over a memory image
  void *image_base;        // set only inside memory images
  void *map_address;       // mapping of an image file, set by the mapping readers
  uint64_t map_length;     // size of that mapping
  plmr *region;            // region the header came from, owned by the header
  uint16_t *forward;       // 256 entries: UCS-2 code of each byte, 0 = unmapped
  uint32_t first_code;     // lowest mapped code; 100000000 when nothing is mapped
  uint32_t last_code;      // highest mapped code; 0 when nothing is mapped
  uint32_t reverse_length; // last_code - first_code + 1, or 0
  unsigned char *reverse;  // entry c - first_code: the byte of code c, 0 = none
};

// Reads a text table ("0xBB<anything>0xCCCC", one a line; lines not starting
// with the digit 0 are skipped, a byte without a code stays unmapped).
// Null after "%s: cannot open file\n" when the path cannot be opened.
byte_map *load_txt_byte_map(const char *path);
// Stored form: int32 82793431, int32 1, 256 x uint16 forward table, int32
// first code, int32 last code, int32 reverse length n, n bytes. Null after
// "Incorrect file type.", "Unknown version" or "Bad byte map in file."
byte_map *read_byte_map(FILE *stream);
void write_byte_map(FILE *stream, const byte_map *map);
// Acts only for the owner: decrements from 2 up, frees below.
void rm_byte_map(byte_map *map, int32_t owner);

// Bytes to UCS-2 (a count of 0: up to the 0 byte); returns 1.
int touni_d_ustring_byte_map(d_ustring *out, const char *text, const byte_map *map);
int touni_d_ustring_byte_map_with_len(d_ustring *out, const char *text, uint64_t length,
                                      const byte_map *map);
// UCS-2 to bytes; a code no byte maps to gives a blank. Returns 1.
int fromuni_dstring_byte_map(d_string *out, const uint16_t *units, const byte_map *map);
int fromuni_dstring_byte_map_with_len(d_string *out, const uint16_t *units, uint64_t count,
                                      const byte_map *map);
