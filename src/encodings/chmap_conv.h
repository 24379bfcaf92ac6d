// Conversions through character maps: any encoding id of the registry to
// and from UCS-2, between two encoding ids, and whole files.
//
// Every conversion returns 1 when it converted and 0 when it did not; on 0
// the output is left as it was. Ids without a table, or whose table the map
// lacks, are not converted. Position maps (dl_tab) are filled only from
// UTF-8 sources and into byte-map or UTF-8 targets:
//   source position map: unit i -> source byte offset of its first byte
//   target position map: output byte j -> index of the unit that produced it
//   combined position map: output byte j -> source offset of its character
//   unit-end map: unit u -> source offset of the last byte of its
//                 character (a surrogate pair is one four-byte character)
#pragma once

#include <cstdint>
#include <cstdio>

#include "encodings/chmap.h"
#include "encodings/kx_encoding.h"
#include "foundation/d_ustring.h"

struct d_string;
struct dl_tab;

// Length 0 means up to the 0 byte.
int touni_map_chmap(d_ustring *out, dl_tab *source_positions, const char *text, uint64_t length,
                    kx_encoding id, const chmap *map);
int touni_chmap(d_ustring *out, const char *text, uint64_t length, kx_encoding id,
                const chmap *map);
// Count 0 means up to the first 0 unit.
int fromuni_map_chmap_with_len(d_string *out, dl_tab *target_positions, const uint16_t *units,
                               uint64_t count, kx_encoding id, const chmap *map);
int fromuni_map_chmap(d_string *out, dl_tab *target_positions, const uint16_t *units,
                      kx_encoding id, const chmap *map);
int fromuni_chmap(d_string *out, const uint16_t *units, kx_encoding id, const chmap *map);

// Between two encodings; the source and target position maps are the
// scratch maps the combined map is made from and must be given with it.
int map_map_chmap_with_len(d_string *out, dl_tab *combined, dl_tab *unit_ends, const char *text,
                           uint64_t length, kx_encoding target, kx_encoding source,
                           const chmap *map, dl_tab *source_positions, dl_tab *target_positions);
int map_map_chmap(d_string *out, dl_tab *combined, dl_tab *unit_ends, const char *text,
                  kx_encoding target, kx_encoding source, const chmap *map,
                  dl_tab *source_positions, dl_tab *target_positions);
int map_chmap(d_string *out, const char *text, kx_encoding target, kx_encoding source,
              const chmap *map);
int map_chmap_with_len(d_string *out, const char *text, uint64_t length, kx_encoding target,
                       kx_encoding source, const chmap *map);

// Files. Each returns the result of its last conversion (0 when the input
// held nothing) and stops at the first line that fails, keeping what it
// wrote before.
// A text file to UCS-2, line by line (line ends kept), high byte first.
int touni_file_chmap(FILE *out, FILE *in, kx_encoding id, const chmap *map);
// Writes `count` units, each high byte first.
void touni_file_chmap_cb(const uint16_t *units, uint64_t count, FILE *out);
// A text file of the given encoding to UTF-8 (through a temporary UCS-2
// file, removed on every path).
int toutf_file_chmap(FILE *out, FILE *in, kx_encoding id, const chmap *map);
// A UCS-2 file (byte order from a mark, else high byte first) to the
// given encoding, line by line.
int fromuni_file_chmap(FILE *out, FILE *in, kx_encoding id, const chmap *map);
// A UTF-8 file to the given encoding, through a temporary UCS-2 file.
int fromutf_file_chmap(FILE *out, FILE *in, kx_encoding id, const chmap *map);
// A whole file between two encodings.
int map_file_chmap(FILE *out, FILE *in, kx_encoding target, kx_encoding source,
                   const chmap *map);
