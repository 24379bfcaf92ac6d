// Japanese map tables: one table per conversion kind among Shift-JIS (with
// its CP932 extension), EUC-JP, JIS and UCS-2, mapping a 16-bit source code
// to a 16-bit target code. Built from the three-column mapping texts or read
// back from the binary form.
#pragma once

#include <cstdint>
#include <cstdio>

struct plmr;

// Conversion kinds (`contype`). 9 names no table; 13 asks for a guess.
enum : int32_t {
  SJS_TO_EUC = 0,
  SJS_TO_JIS = 1,
  SJS_TO_UNI = 2,
  EUC_TO_SJS = 3,
  EUC_TO_JIS = 4,
  EUC_TO_UNI = 5,
  JIS_TO_EUC = 6,
  JIS_TO_SJS = 7,
  JIS_TO_UNI = 8,
  UNI_TO_SJS = 10,
  UNI_TO_EUC = 11,
  UNI_TO_JIS = 12,
  JP_GUESS_ENCODING = 13,
};

constexpr int32_t JP_MAPTB_FILE_TYPE = 2398378;
constexpr int32_t JP_MAPTB_VERSION = 1;
constexpr int32_t JP_MAPTABLE_BLOCK_TYPE = 77723743;
constexpr int32_t JP_MAPTABLE_BLOCK_VERSION = 1;
constexpr uint32_t JP_MAPTABLE_CELLS = 65536;
// A short or damaged binary form.
constexpr const char *KX_BAD_JP_MAPTB = "Bad jp_maptb in file.";

// A map table: 256 row pointers into one block of 65536 cells, row r at
// cell r x 256, so that table[c >> 8][c & 255] is the cell of code c and
// table[0] is the whole block. A cell of 0 means "no mapping".
using jp_map_table = uint16_t **;

struct jp_maptb {
  void *image_base;          // set only inside memory images
  void *map_address;         // mapping of an image file
  uint64_t map_length;
  plmr *region;              // region of a mapped table's record, or null
  jp_map_table table;        // the table of the kind
  jp_map_table cp932_table;  // kind 2 only: CP932 codes to UCS-2; else null
};

// The cell of a code (any value; the low 16 bits index the table).
inline uint16_t jp_map_cell(const jp_map_table table, uint32_t code) {
  return table[(code >> 8) & 0xFF][code & 0xFF];
}

// A new record with a zeroed table (kind 2 also a zeroed CP932 table); null
// when memory could not be had.
jp_maptb *init_jp_maptb(int32_t kind);
// Fills a new record from the kind's mapping text(s). Lines: "#" comments,
// data lines of tab-separated fields "0x" + two or four hexadecimal digits
// (either case). The files are left open. Kind 2 needs the CP932 text as
// the second file: without it "Can't open mapping table.\n" is printed and
// the result is null; so is it for kinds 9 and above 12.
jp_maptb *read_jp_maptb(int32_t kind, FILE *text, FILE *second);
// Opens the kind's text(s) in the directory ("jpconv_sjs.tab" and
// "cp932.tab" for kinds 2 and 10, "jpconv_jis2.tab" otherwise). Null after
// "%s: cannot open file\n" (level 0) or "Unknown contype.\n" (stderr).
jp_maptb *load_jp_maptb(const char *directory, int32_t kind);
void rm_jp_maptb(jp_maptb *tb);

// Binary form: int32 2398378, int32 1, the table block, int32 1 when the
// CP932 block follows (else 0), [the CP932 block]. A null record writes the
// all-zero table of the form (no CP932 block), which read_chmap takes for
// an absent table.
void write_bin_jp_maptb(FILE *stream, const jp_maptb *tb);
// Null after "unknown file type (%u)\n", "unknown version (%u)\n",
// "incorrect file type (%u)\n" (a block) or "Bad jp_maptb in file." (cut or
// damaged), all at level 0.
jp_maptb *read_bin_jp_maptb(FILE *stream);
// One block: int32 77723743, int32 1, 65536 little-endian uint16 cells. A
// null table writes zero cells.
void write_bin_maptable(FILE *stream, const jp_map_table table);
jp_map_table read_bin_maptable(FILE *stream);
void free_jp_map_table(jp_map_table table);
// True when every cell of the table (and of the CP932 table) is 0.
bool is_empty_jp_maptb(const jp_maptb *tb);

// Field conversions of the mapping texts: "0xHH" (4 characters) or
// "0xHHHH" (6 characters); any other length gives 0. Cal_jis_euc takes only
// a four-digit JIS code and adds 0x8080 (its EUC-JP code).
uint16_t Cal_hex_general(int32_t length, const char *field);
uint16_t Cal_jis_euc(int32_t length, const char *field);
// A single-byte character of Shift-JIS and EUC-JP: below 0x80 (DEL included).
bool One_byte_char(uint32_t byte);
// Half-width katakana of Shift-JIS: 0xA1 to 0xDF.
bool HalfWidthKatakana(uint32_t byte);
