// Case mappings (lower and upper case of every code point of the Basic
// Multilingual Plane) and punctuation mappings (a replacement value for
// selected code points): flat tables indexed by code point, built offline
// from text files, stored as small binary files and as memory images.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct dl_tab;
struct plmr;

constexpr int32_t CASE_MAPPING_TYPE = 442112;
constexpr int32_t UNI_PUNC_MAPPING_TYPE = 5136678;
constexpr uint32_t CASE_MAPPING_SLOTS = 70000;

// The owner tag comes first, unlike most shared records.
struct case_mapping {
  int32_t owner;
  int32_t ref_count;
  dl_tab *lower;  // slot c: lower-case code point of c, 0 = none
  dl_tab *upper;  // slot c: upper-case code point of c, 0 = none
};

struct uni_punc_mapping {
  int32_t owner;
  int32_t count;   // text lines the builder read
  dl_tab *table;   // code point -> value, 0 = none
};

// --- Case mappings --------------------------------------------------------

case_mapping *init_case_mapping();
// A case-mapping file: 8-byte header (type 442112), then the body. Null after
// "Unable to open %s.", "Incorrect file type in %s." or the body's error.
case_mapping *load_case_mapping(const char *path);
// Body: int32 442112, then the lower and upper tables (int32 slot count,
// then the slots). Null after "Incorrect file type." or, for a cut or
// oversized table, "Bad case mapping in file." A table shorter than 65,536
// slots is padded with zeros.
case_mapping *read_case_mapping(FILE *stream);
void write_case_mapping(FILE *stream, const case_mapping *mapping);
// Acts only for the owner: decrements from 2 up, frees below.
void rm_case_mapping(case_mapping *mapping, int32_t owner);
// From a UnicodeData.txt-style file: field 13 gives the lower slot, field 12
// the upper slot of the code point in field 0 (lines whose field 0 is not
// four characters are skipped). Null after "Unable to open %s."
case_mapping *build_case_mapping(const char *path);
// Field 13 (lower) or 12 (upper) of one such line into out: 1, or 0 when the
// field is empty or missing.
int get_lower_case(d_string *out, const d_string *line);
int get_upper_case(d_string *out, const d_string *line);
// Case conversion of UTF-8 text into out (written from position 0). Every
// character of the Basic Multilingual Plane with a mapping is re-encoded;
// any other character, four-byte sequences included, is copied unchanged.
// A stray byte counts as the Latin-1 character of its value. Returns 1.
int tolower_all_utf8_char_case_mapping(d_string *out, const char *text,
                                       const case_mapping *mapping);
int toupper_all_utf8_char_case_mapping(d_string *out, const char *text,
                                       const case_mapping *mapping);

// --- Punctuation mappings -------------------------------------------------

uni_punc_mapping *init_uni_punc_mapping();
uni_punc_mapping *load_uni_punc_mapping(const char *path);
// Body: int32 5136678, int32 entry count, the table. Null after "Incorrect
// file type." or "Bad punctuation mapping in file."
uni_punc_mapping *read_uni_punc_mapping(FILE *stream);
void write_uni_punc_mapping(FILE *stream, const uni_punc_mapping *mapping);
void rm_uni_punc_mapping(uni_punc_mapping *mapping, int32_t owner);
// Lines "KKKK=>VVVV" of four hexadecimal digits each.
uni_punc_mapping *build_uni_punc_mapping(const char *path);
// The value of a code point, 0 when none or beyond the table.
int32_t get_uni_punc_mapping_value(const uni_punc_mapping *mapping, uint32_t code);

// --- Memory images --------------------------------------------------------
// Case mapping: 24-byte header (owner, count, lower, upper), then the images
// of the lower and upper tables. Punctuation mapping: 16-byte header (owner,
// count, table), then the table's image. A relocated copy has owner tag -1.

uint64_t mem_case_mapping(const case_mapping *mapping);
uint64_t serialize_case_mapping(void *buffer, const case_mapping *mapping);
// Needs a stream open for reading and writing; bytes written, 0 on failure.
uint64_t serialize_to_file_case_mapping(FILE *stream, const case_mapping *mapping);
case_mapping *offset_pointers_case_mapping(const void *image, uint64_t delta, int sign);
case_mapping *offset_pointers_case_mapping_with_plmr(const void *image, uint64_t delta, int sign,
                                                     plmr *region);

uint64_t mem_uni_punc_mapping(const uni_punc_mapping *mapping);
uint64_t serialize_uni_punc_mapping(void *buffer, const uni_punc_mapping *mapping);
uint64_t serialize_to_file_uni_punc_mapping(FILE *stream, const uni_punc_mapping *mapping);
uni_punc_mapping *offset_pointers_uni_punc_mapping(const void *image, uint64_t delta, int sign);
uni_punc_mapping *offset_pointers_uni_punc_mapping_with_plmr(const void *image, uint64_t delta,
                                                             int sign, plmr *region);
