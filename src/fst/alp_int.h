// The INT alphabet (kind 77927): a label is the 32-bit value of its text
// read as a decimal integer (two's complement for negative values). The
// alphabet of weight and output bands.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct d_string;
struct dt_engine;

struct alp_int {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t weight_kind;  // 0 and 1 additive, 2 multiplicative
};

// A record of that weight kind (every INT alphabet of the system has 1).
alp_int *init_alp_int(int32_t weight_kind);
// A new ALPH_O of kind INT over the record; no reference is added.
ALPH_O *alp_int_to_alph_o(alp_int *record);
// Release rules of the CHAR record (alp_ascii.h).
void rm_alp_int(alp_int *record, int32_t tag);
void free_alp_int(alp_int *record);

// The leading decimal integer of a text as the C library's long conversion
// reads it in the "C" locale (blanks skipped, optional sign, digits up to
// the first other character; out-of-range values saturate), kept modulo
// 2^32. 0 for a text without digits.
uint32_t parse_alp_int(const char *text);

uint32_t nbStrings_alp_int(ALPH_O *alph);                                   // 100000000
uint32_t inAddString_alp_int(ALPH_O *alph, const char *text);              // parse_alp_int
uint32_t inString_alp_int(ALPH_O *alph, const char *text, dt_engine *e);   // 100000000
int32_t getString_alp_int(ALPH_O *alph, char *buffer, uint32_t size, uint32_t n);  // "%d"
uint32_t getDString_alp_int(ALPH_O *alph, d_string *out, uint32_t n);       // "%d"
ALPH_O *compress_alp_int(ALPH_O *alph);                                     // null
int32_t writeO_alp_int(ALPH_O *alph, FILE *stream);                         // header only
// 0 for weight kinds 0 and 1, 1 for kind 2, 100000000 for any other.
uint32_t epsilon_alp_int(ALPH_O *alph);
// Only checks: a value other than the kind's epsilon is reported as a
// warning; the epsilon never changes. Answers the epsilon.
uint32_t setEpsilon_alp_int(ALPH_O *alph, uint32_t value);
uint32_t concatStrLet_alp_int(ALPH_O *alph, uint32_t n, uint32_t m);  // n + m
uint32_t lcpO_alp_int(ALPH_O *alph, uint32_t a, uint32_t b);           // signed min
uint32_t invAB_alp_int(ALPH_O *alph, uint32_t a, uint32_t b);          // b - a
ALPH_O *getStar_alp_int(ALPH_O *alph);                                 // itself
void rmO_alp_int(ALPH_O *alph, int32_t tag);
void freeO_alp_int(ALPH_O *alph);
