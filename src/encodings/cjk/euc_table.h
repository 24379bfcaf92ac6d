// The EUC table: EUC-JP codes of JIS X 0208 to UCS-2 and back through two
// sorted tables of code pairs searched by bisection. Codes the table does
// not hold convert to themselves.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int32_t EUC_TABLE_TYPE = 435435096;
constexpr int32_t EUC_TABLE_VERSION = 1;
constexpr uint32_t EUC_TABLE_ROWS = 6900;
constexpr const char *KX_EUC_TABLE_WRONG_TYPE = "Incorrect type (not an EUC_TABLE)\n";
// A cut or damaged file.
constexpr const char *KX_BAD_EUC_TABLE = "Bad euc_table in file.";

// Code-pair table: keys sorted ascending, row i = (keys[i], values[i]);
// rows no text line filled hold (0, 0) and sort first.
struct euc_code_pairs {
  int32_t zero;
  uint16_t keys[EUC_TABLE_ROWS];
  uint16_t values[EUC_TABLE_ROWS];
};

struct euc_table {
  int32_t ref_count;  // extra holders: 0 for a table with one holder
  euc_code_pairs *euc_to_uni;
  euc_code_pairs *uni_to_euc;
};

// A record with ref_count 0 and no tables.
euc_table *init_euc_table();
// From the three-column mapping text ("0xSSSS<tab>0xJJJJ<tab>0xUUUU", JIS
// digits at characters 10-13, UCS-2 digits at 17-20, either case): up to
// 6900 rows, until the end or a line "EOF". Lines too short or with other
// characters at the digit positions are skipped.
euc_table *build_euc_table(FILE *text);
// int32 435435096, int32 1, then per row 4 int32: euc_to_uni key, value,
// uni_to_euc key, value (110,408 bytes).
void write_euc_table(FILE *stream, const euc_table *table);
// Null after "Incorrect type (not an EUC_TABLE)\n", for a version other
// than 1 (silently), or after "Bad euc_table in file." when the file is
// cut, holds values beyond 16 bits or keys out of order.
euc_table *read_euc_table(FILE *stream);
// Lowers ref_count while it is above 0, else frees the table.
void rm_euc_table(euc_table *table);

uint32_t euc2uni(uint32_t code, const euc_table *table);
uint32_t uni2euc(uint32_t unit, const euc_table *table);

// Bytes to units: a byte below 0x80 is a code, a byte from 0x80 with the
// next one forms a code (first x 256 + second, swapped when order is not
// 0; a lead byte right before the closing 0 is a code alone). Each code,
// the closing 0 included, is stored; one more 0 follows. Returns the units
// stored up to and including the converted closing 0.
uint32_t euc2uni_str(uint16_t *out, const char *text, int32_t order, const euc_table *table);
// Units before the first 0 to bytes (values below 256 as one byte, others
// two, high first unless order is not 0), closed by 0. The buffer holds at
// least 2 x units + 1 bytes.
void uni2euc_str(char *out, const uint16_t *units, int32_t order, const euc_table *table);
// Whole streams; both return 0xFFFF at the end.
uint32_t euc2uni_file(FILE *out, FILE *in, const euc_table *table);
uint32_t uni2euc_file(FILE *out, FILE *in, const euc_table *table);
// One code from a stream (0xFFFF at the end; a lead byte at the end is a
// code alone) and to a stream (the code, or 0xFFFF when a write fails).
uint32_t geteucc(FILE *stream, int32_t order);
uint32_t puteucc(uint32_t code, FILE *stream, int32_t order);
