// The classic index's term alphabet with reserved pair codes (kind 2349837),
// and the index's reader of alphabets of every kind.
//
// Word-pair pseudo-terms ("__c" and a decimal number) keep their number as
// their term id: the ids below the offset are theirs, and every other term
// takes its base alphabet's id shifted by the offset. A string is a pair
// code only when "__c" is followed by 1 to 6 decimal digits (no leading
// zero but for "__c0") naming an id below the offset, so that each pair
// id has exactly one spelling; every other string, "__cxyz" and
// "__c1000005" included, is an ordinary term of the base.
//
// File form of the body (little-endian int32): 2349837, version 1, the
// offset, then the base alphabet's generic block (write_alph_o). The
// alphabet's own writer puts the header (106, 2349837) before the body.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct d_string;
struct dt_engine;

constexpr int32_t ALPH_I_TYPE = 2349837;
constexpr int32_t ALPH_I_VERSION = 1;
constexpr int32_t ALPH_I_OFFSET = 1000000;

struct alph_i {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t offset;  // 1000000 at creation; between 0 and 1000000 in a file
  ALPH_O *base;    // one counted reference
};

// A new record over a new string hash table of `size` buckets, numbering
// its keys so that ids give back their texts (the table
// grows by itself; `growth` is not consulted), offset 1000000. Null when
// memory could not be had.
alph_i *init_alph_i(uint32_t size, int32_t growth);
// An alphabet of kind 2349837 over the record; the record's count is raised
// when its owner tag is 0.
ALPH_O *alph_i_to_alph_o(alph_i *record);

// The pair id of a text, or -1 when the text is not a pair code under the
// offset.
int32_t pair_code_alph_i(const char *text, int32_t offset);

uint32_t nbStrings_alph_i(ALPH_O *alph);
uint32_t inAddString_alph_i(ALPH_O *alph, const char *text);
uint32_t inString_alph_i(ALPH_O *alph, const char *text, dt_engine *engine);
uint32_t getDString_alph_i(ALPH_O *alph, d_string *out, uint32_t number);
int32_t writeO_alph_i(ALPH_O *alph, FILE *stream);
// With an alphabet count of at most 1, releases the record (as rm_alph_i)
// and frees the alphabet; otherwise the owner's tag lowers the count.
void rmO_alph_i(ALPH_O *alph, int32_t tag);

// The body. 1, or 0 on a write error.
int32_t write_alph_i(FILE *stream, const alph_i *record);
// A body, or null after "Unknown file type\n" (first value not 2349837),
// "Unknown version\n" (version not 1) or "Bad pair-code alphabet in
// file.\n" (an offset outside 0 to 1000000, a damaged base), level 0.
alph_i *read_alph_i(FILE *stream);
// int32 2349837, then a body, as an alphabet; null as above.
ALPH_O *read_protocol_alph_i(FILE *stream);
// For the owner: above one reference lowers the count, else releases the
// base and frees the record.
void rm_alph_i(alph_i *record, int32_t tag);

// The classic index's alphabet reader: a generic alphabet block (int32 not
// checked, version 1, file cookie, header, body) of the dictionary,
// four-level, ASCII, integer, float, string hash table or pair-code kind.
// A cookie naming an alphabet read before from the stream answers it with
// one more reference. Null after "[<file>,373,read_alph_o] error 0.\n
// Unknown version.\n" or "error read_alph_o :Unknwon alphabet type."
// (level 0), or after the kind's own message.
ALPH_O *read_i_alph_o(FILE *stream);
