// The FLOAT alphabet (kind 77940): a label is the bit pattern of its text's
// value as an IEEE 754 single-precision number (1.5 is 1069547520). The
// alphabet of real-valued weights.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct d_string;
struct dt_engine;

struct alp_float {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t weight_kind;  // 0 additive (every FLOAT alphabet of the system)
};

alp_float *init_alp_float(int32_t weight_kind);
// A new ALPH_O of kind FLOAT over the record; no reference is added.
ALPH_O *alp_float_to_alph_o(alp_float *record);
void rm_alp_float(alp_float *record, int32_t tag);
void free_alp_float(alp_float *record);

uint32_t nbStrings_alp_float(ALPH_O *alph);                                  // 100000000
// The text's value (decimal conversion in the "C" locale), rounded to
// single precision, as its 32-bit pattern; 0 for a text that is no number.
uint32_t inAddString_alp_float(ALPH_O *alph, const char *text);
uint32_t inString_alp_float(ALPH_O *alph, const char *text, dt_engine *e);  // 100000000
int32_t getString_alp_float(ALPH_O *alph, char *buffer, uint32_t size, uint32_t n);  // "%f"
uint32_t getDString_alp_float(ALPH_O *alph, d_string *out, uint32_t n);       // "%f"
ALPH_O *compress_alp_float(ALPH_O *alph);                                     // itself
int32_t writeO_alp_float(ALPH_O *alph, FILE *stream);                         // header only
// 0 for weight kind 0; 100000000 for the kinds never created.
uint32_t epsilon_alp_float(ALPH_O *alph);
// Only checks (weight kind 0 and a value other than 0: a warning).
uint32_t setEpsilon_alp_float(ALPH_O *alph, uint32_t value);
void rmO_alp_float(ALPH_O *alph, int32_t tag);
void freeO_alp_float(ALPH_O *alph);
