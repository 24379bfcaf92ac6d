// Big5, GB 2312 (EUC form) and KS C 5601 (EUC form) tables and their
// conversions to and from UCS-2. The three are one family: one record, one
// set of operations, named per encoding (big5, gb, ksc).
//
// Lead bytes: Big5 0xA0 to 0xFF; GB 0x81 to 0xFF; KSC 0xA1 to 0xFF (EUC-KR
// reads the bytes below 0xA1, C1 controls included, as single bytes). A
// two-byte code is lead x 256 + trail.
//
// A table built from text maps every code its text does not name to
// itself, in both directions. Towards bytes, a unit is written only when
// its code is well formed (a single byte below the lead range, or a lead
// and a non-zero trail), is not a two-byte code equal to the unit (one the
// text never named) and converts back to the same unit; any other unit
// (and a whole surrogate pair) gives "?".
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/d_ustring.h"

struct d_string;
struct plmr;

struct cjk_code_tab {
  int32_t mark;            // 0; -1 in the header of a table inside a memory image
  int32_t reserved;        // 0
  void *image_base;        // set only inside memory images
  void *map_address;       // mapping of an image file
  uint64_t map_length;
  plmr *region;            // region holding a mapped table's header, or null
  uint32_t count;          // entries of each array: 65536 for every table built or read
  int32_t *uni_to_code;    // UCS-2 code -> Big5 (GB, KSC) code
  uint16_t *code_to_uni;   // code -> UCS-2 code
};
using big5_tab = cjk_code_tab;
using gb_tab = cjk_code_tab;
using ksc_tab = cjk_code_tab;

constexpr uint32_t CJK_CODE_TAB_COUNT = 65536;
// A cut or damaged pair file.
constexpr const char *KX_BAD_BIG5_TAB = "Bad big5_tab in file.";
constexpr const char *KX_BAD_GB_TAB = "Bad gb_tab in file.";
constexpr const char *KX_BAD_KSC_TAB = "Bad ksc_tab in file.";

// Typed-file words (Big5 and GB only).
constexpr int32_t BIG5_MAPTB_FILE_TYPE = 38920819;
constexpr int32_t BIG5_COUNT_BLOCK_TYPE = 28948909;
constexpr int32_t BIG5_UNI2CODE_BLOCK_TYPE = 18925890;
constexpr int32_t BIG5_CODE2UNI_BLOCK_TYPE = 28930593;
constexpr int32_t GB_MAPTB_FILE_TYPE = 34891098;
constexpr int32_t GB_COUNT_BLOCK_TYPE = 18948909;
constexpr int32_t GB_UNI2CODE_BLOCK_TYPE = 28957189;
constexpr int32_t GB_CODE2UNI_BLOCK_TYPE = 12789178;

// A new record with both arrays of `count` zeroed entries; null when memory
// could not be had.
big5_tab *init_big5_tab(uint32_t count);
gb_tab *init_gb_tab(uint32_t count);
ksc_tab *init_ksc_tab(uint32_t count);

// From a mapping text: lines "0xCCCC<one character>0xUUUU..." (digits at
// characters 3-6 and 10-13, either case; GB codes in their 7-bit form gain
// 0x8080). Lines too short or with other characters at the digit positions
// are skipped. A later line overwrites an earlier one.
big5_tab *build_big5_tab(FILE *text);
gb_tab *build_gb_tab(FILE *text);
ksc_tab *build_ksc_tab(FILE *text);

// Pair file: for each code i, int32 code_to_uni[i], int32 uni_to_code[i]
// (524,288 bytes). Readers: null after "Bad big5_tab in file." (gb_tab,
// ksc_tab) when the file is cut or holds values beyond 16 bits.
big5_tab *read_big5_tab(FILE *stream);
gb_tab *read_gb_tab(FILE *stream);
ksc_tab *read_ksc_tab(FILE *stream);
// A null table writes the all-zero pair file (an absent table).
void write_big5_tab(FILE *stream, const big5_tab *tab);
void write_gb_tab(FILE *stream, const gb_tab *tab);
void write_ksc_tab(FILE *stream, const ksc_tab *tab);
// True when both arrays hold only zeros (the form of an absent table).
bool is_empty_cjk_code_tab(const cjk_code_tab *tab);

void rm_big5_tab(big5_tab *tab);
void rm_gb_tab(gb_tab *tab);
void rm_ksc_tab(ksc_tab *tab);

// Direct lookups (codes modulo 65536).
uint32_t big52uni(uint32_t code, const big5_tab *tab);
uint32_t uni2big5(uint32_t unit, const big5_tab *tab);
uint32_t gb2uni(uint32_t code, const gb_tab *tab);
uint32_t uni2gb(uint32_t unit, const gb_tab *tab);
uint32_t ksc2uni(uint32_t code, const ksc_tab *tab);
uint32_t uni2ksc(uint32_t unit, const ksc_tab *tab);

// Stream characters: the next code (first x 256 + second, or first +
// second x 256 when *order is not 0), -1 at the end (also after a lead
// byte). put_*c writes a code below 256 as one byte, others as two bytes
// (high first unless order is not 0); the code, or -1 when a write fails.
int32_t get_big5c(FILE *stream, const int32_t *order);
int32_t put_big5c(FILE *stream, int32_t code, int32_t order);
int32_t get_gbc(FILE *stream, const int32_t *order);
int32_t put_gbc(FILE *stream, int32_t code, int32_t order);
int32_t get_kscc(FILE *stream, const int32_t *order);
int32_t put_kscc(FILE *stream, int32_t code, int32_t order);

// Bytes to UCS-2 (emptied first): `length` bytes, or up to the 0 byte when
// the length is 0; a lead byte last in the count ends the conversion.
// Returns 1.
int big52uni_string(d_ustring *out, const char *text, uint64_t length, const big5_tab *tab);
int gb2uni_string(d_ustring *out, const char *text, uint64_t length, const gb_tab *tab);
int ksc2uni_string(d_ustring *out, const char *text, uint64_t length, const ksc_tab *tab);
// UCS-2 to bytes (emptied first, closed by 0): `count` units, or up to the
// first 0 unit when the count is 0. Return 0.
int uni2big5_string_with_len(d_string *out, const uint16_t *units, uint64_t count,
                             const big5_tab *tab);
int uni2gb_string_with_len(d_string *out, const uint16_t *units, uint64_t count, const gb_tab *tab);
int uni2ksc_string_with_len(d_string *out, const uint16_t *units, uint64_t count,
                            const ksc_tab *tab);
int uni2big5_string(d_string *out, const uint16_t *units, const big5_tab *tab);
int uni2gb_string(d_string *out, const uint16_t *units, const gb_tab *tab);
int uni2ksc_string(d_string *out, const uint16_t *units, const ksc_tab *tab);

// Typed files of Big5 and GB: file type, 1, count block (type, 1, count),
// UCS-2-to-code block (type, 1, count int32), code-to-UCS-2 block (type, 1,
// count uint16). Readers: null after "Incorrect file type (%u)\n",
// "Unknown version (%u)\n", "Unknown file type (%u)\n" (count block) or
// "Bad big5_tab in file." (cut, or a count other than 65536).
void write_bin_c_big5_maptb(FILE *stream, const big5_tab *tab);
void write_bin_c_uni2big5_maptable(FILE *stream, const big5_tab *tab);
void write_bin_c_big52uni_maptable(FILE *stream, const big5_tab *tab);
big5_tab *read_bin_c_big5_maptb(FILE *stream);
int32_t *read_bin_c_uni2big5(FILE *stream, uint32_t count);
uint16_t *read_bin_c_big52uni(FILE *stream, uint32_t count);
void write_bin_c_gb_maptb(FILE *stream, const gb_tab *tab);
void write_bin_c_uni2gb_maptable(FILE *stream, const gb_tab *tab);
void write_bin_c_gb2uni_maptable(FILE *stream, const gb_tab *tab);
gb_tab *read_bin_c_gb_maptb(FILE *stream);
int32_t *read_bin_c_uni2gb(FILE *stream, uint32_t count);
uint16_t *read_bin_c_gb2uni(FILE *stream, uint32_t count);

// GB-Big5 cross table: its fifth word points at the Big5-to-GB array, its
// sixth at the GB-to-Big5 array (65536 int32 entries each).
struct gb_big5_tab {
  int32_t ref_count;
  int32_t owner;
  void *image_base;
  void *map_address;
  int32_t *big5_to_gb;
  int32_t *gb_to_big5;
};
// Through UCS-2: each Big5 code whose character GB holds maps to that GB
// code and back; every other code maps to 0. Null when memory could not be
// had.
gb_big5_tab *build_gb_big5_tab(const big5_tab *big5, const gb_tab *gb);
void rm_gb_big5_tab(gb_big5_tab *cross);
int32_t gb2big5(uint32_t code, const gb_big5_tab *cross);
int32_t big52gb(uint32_t code, const gb_big5_tab *cross);
