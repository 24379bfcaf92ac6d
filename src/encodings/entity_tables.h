// Entity decoding tables: for one single-byte code page, the byte that
// carries each of 65 Latin-1 letters and signs named by their HTML entity
// names; two tables give a byte translation from one code page to the other.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int32_t ASCII_DEC_ENTITIES = 65;  // also the number of "no entity"

struct ascii_dec {
  unsigned char *entity_to_byte;  // 256 cells; cell i: byte of entity i, 0 when not given
  int32_t *byte_to_entity;        // 256 cells; cell b: entity last given byte b, 65 for none
};

// The entity number of a name (0 to 64), or 65 when the name is not one.
int32_t entity_number_ascii_dec(const char *name);

// Reads "<decimal byte> <entity name>" lines ("#" lines and empty lines are
// skipped; a line without a leading number has the value 0). Lines with a
// value above 255 are ignored. An empty stream gives the empty tables.
ascii_dec *load_ascii_dec(FILE *stream);
void rm_ascii_dec(ascii_dec *table);
// Fills the 256-byte translation: the byte of each entity in `from` becomes
// its byte in `to`.
void build_tr_from_absolute_ascii(unsigned char *translation, const ascii_dec *from,
                                  const ascii_dec *to);
// Translates in place up to the first 0 byte (a 0 cell keeps its byte); 0.
int apply_tr_ascii(char *text, const unsigned char *translation);
// Translates exactly count bytes, 0 bytes included.
void apply_n_tr_ascii(char *bytes, uint64_t count, const unsigned char *translation);
