// The greedy Japanese segmenter over whole strings (longest dictionary word
// unless a katakana or Latin run is longer), its word table and accessors,
// the file tool built on it, and small UCS-2 helpers.
//
// Word table: four int32 per word (length, code, first and last position).
#pragma once

#include <cstdint>
#include <cstdio>

struct d_ustring;
struct dl_tab;
struct j_mdic;

uint32_t j_segment_ustring(dl_tab *table, const d_ustring *text, const j_mdic *dic);
int32_t get_wdlen_j_segment_ustring(const dl_tab *table, uint32_t k);
int32_t get_wdspos_j_segment_ustring(const dl_tab *table, uint32_t k);
int32_t get_wdepos_j_segment_ustring(const dl_tab *table, uint32_t k);
// Append word k's units (or its information text, entries joined by
// blanks; "UNKN" for code 0), then a zero unit.
void get_wdstr_j_segment_ustring(d_ustring *out, const d_ustring *text, const dl_tab *table, uint32_t k);
void get_wddicinfo_j_segment_ustring(d_ustring *out, const d_ustring *text, const dl_tab *table, uint32_t k,
                                     const j_mdic *dic);
// Where the file tool finds its dictionary: <QUVROOT>/misc/zxine/jm.jmd.
void jp_segment_dictionary_path(char *out, size_t size);
// Every word of every non-empty line of the UCS-2 file, then its
// information text, each on a line of its own, then a zero unit. 0 when
// the dictionary cannot be loaded (reported; nothing written), else 1.
int jp_segment_uni_file(d_ustring *out, FILE *file);
// One line of a UCS-2 byte buffer from *position (a byte offset) up to and
// including the delimiter; line feeds are never stored. 1 when a line was
// read, 0 at the end or at a delimiter right at the start. Never reads
// past `size` bytes.
int j_d_ustring_gets(d_ustring *out, const unsigned char *buffer, uint64_t size, uint64_t *position,
                     uint16_t delimiter, int32_t order);
// 1 when every unit up to a zero or U+FFFF is a tab, LF, CR, blank or U+3000.
int if_j_uni_whitespace(const uint16_t *text);
void printf_jp_ustring(const uint16_t *text, int32_t order);
void fprintf_jp_ustring(FILE *file, const uint16_t *text, int32_t order);
int is_jp_full_width_numeral(uint16_t c);
