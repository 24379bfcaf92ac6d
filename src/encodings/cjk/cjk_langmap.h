// CJK language guessing: whether a text is Chinese, Japanese or Korean and
// in which encoding it is held, from its escape sequences, from the
// character sets and frequent characters its two-byte pairs belong to, or,
// for text that begins with a byte-order mark, from Unicode ranges.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/d_ustring.h"

struct hash_string;
struct static_hash_string;

// Language results.
enum : int32_t {
  CJK_LANG_CHINESE = 0,
  CJK_LANG_JAPANESE = 1,
  CJK_LANG_KOREAN = 2,
  CJK_LANG_UNDECIDED = 7,
};

// Encoding codes written through the caller's out parameter.
enum : int32_t {
  CJK_ENC_SJIS = 0,
  CJK_ENC_EUCJP = 1,
  CJK_ENC_ESC_JAPANESE = 2,
  CJK_ENC_UCS2_JAPANESE = 3,
  CJK_ENC_BIG5 = 4,
  CJK_ENC_GB = 5,
  CJK_ENC_ESC_CHINESE = 6,
  CJK_ENC_UCS2_CHINESE = 8,
  CJK_ENC_KSC = 9,
  CJK_ENC_KS_HIGH = 11,
  CJK_ENC_UCS2_KOREAN = 12,
  CJK_ENC_NO_PAIR_KNOWN = 13,
  CJK_ENC_UCS2_UNDECIDED = 17,
  CJK_ENC_NOTHING_FOUND = 18,
};

constexpr int32_t CJK_LANGMAP_TYPE = 239872983;
constexpr int32_t CJK_LANGMAP_VERSION = 1;
// A cut or damaged binary file.
constexpr const char *KX_BAD_CJK_LANGMAP = "Bad cjk_langmaptab in file.";

// Five tables of 256 rows (by lead byte) of 256 cells (by trail byte), each
// row its own block.
struct cjk_langmaptab {
  int32_t **membership;  // 0 C, 1 J, 2 K, 3 CJ, 4 CK, 5 JK, 6 CJK, 7 none
  int32_t **frequency;   // 0 C, 1 J, 2 K; 7 none or more than one
  int32_t **chinese;     // 4 Big5, 5 GB 2312; 18 neither or entered twice
  int32_t **japanese;    // 0 Shift-JIS, 1 JIS X 0208, 2 JIS without header; 18
  int32_t **korean;      // 9 KSC 5601, 10 KS X; 18
};

// The ten table files of the directory ("" = current directory):
// "big5enc.tab", "gb2312.tab", "jis0208.tab", "sjs.tab", "ksc5601.tab",
// "ksx.tab", "freq.B5", "freq.GB", "freq.KSC", "freq.KSX". A file that
// cannot be opened prints "Unable to open %s.\n" and is skipped. Null only
// when memory could not be had.
cjk_langmaptab *load_cjk_langmaptab(const char *directory);
cjk_langmaptab *init_cjk_langmaptab();
void rm_cjk_langmaptab(cjk_langmaptab *tables);

// int32 239872983, int32 1, then for each lead byte the row of each of the
// five tables (256 int32 cells each). The reader refuses a wrong type
// ("Incorrect file type"), version ("Unknown version"), a cut file or cells
// outside the tables' values ("Bad cjk_langmaptab in file.") with null.
void write_cjk_langmap_tab(FILE *stream, const cjk_langmaptab *tables);
cjk_langmaptab *read_cjk_langmap_tab(FILE *stream);

// One character-set file: "#" comments, "JIS0208" or "GB2312" headers
// (7-bit row-column codes from there on, entered at their EUC position),
// "0x" lines with two (and a tab) or four hexadecimal digits. Other line
// starts print "Bad format table\n".
void read_chartab(cjk_langmaptab *tables, FILE *stream, int32_t language, int32_t value);
// Frequency lists of one language: Chinese files hold raw two-byte
// characters; Korean files lines "lead trail " in decimal ("#" comments; a
// 0 ends the file; values above 255 are skipped); Japanese uses built-in
// katakana ranges and no file.
void read_freqchar(cjk_langmaptab *tables, int32_t language, const char *path1,
                   const char *path2);
// Adds "cjkencdct.tab" of the directory: lines "<digit> <key>", digit 0, 1
// or 2 stored as 1, 2 or 3 (Chinese, Japanese, Korean); the key is an
// escape sequence without its ESC.
void read_hash_escstr(hash_string *escapes, const char *directory);

// The full guess; returns the language and writes the encoding code.
int32_t get_lang(int32_t *encoding, const d_ustring *text, const cjk_langmaptab *tables,
                 const static_hash_string *escapes, int32_t debug);
// The escape scan alone: CJK_ENC_ESC_CHINESE, _JAPANESE, CJK_ENC_KSC or
// CJK_ENC_NOTHING_FOUND.
int32_t find_escape_sequence(const d_ustring *text, const static_hash_string *escapes);
// Byte statistics and decision over units that each hold one byte (a unit
// above 0xFF counts as a single character). Debug 1 prints the statistics.
int32_t find_lang_with_charmap(int32_t *encoding, const d_ustring *text,
                               const cjk_langmaptab *tables, int32_t debug);
// The decision over UCS-2 units.
int32_t find_lang_of_unicode(int32_t *encoding, const uint16_t *units);
// 1 for the thirty frequent Chinese code points of the UCS-2 decision.
int32_t check_freq_c_uni(uint32_t code);
