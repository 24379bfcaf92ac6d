// A frozen string table presented as an alphabet `ALPH_O` (kind 2987832):
// the table's values are the label numbers. The adapter itself lives with
// the finite-state core, which owns ALPH_O.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;              // fst/alph_o.h
struct d_string;            // d_string.h
struct dt_engine;           // scratch-object bundle
struct static_hash_string;  // static_hash.h

// New alphabet whose inner object is the table; takes one reference on a
// table whose owner tag is 0. Null for a null table or when the record
// cannot be allocated.
ALPH_O *static_hash_string_to_alph_o(static_hash_string *table);

// The seven slots it fills.
uint32_t nbStrings_static_hash_string(ALPH_O *alph);
uint32_t inString_static_hash_string(ALPH_O *alph, const char *text, dt_engine *engine);
uint32_t getDString_static_hash_string(ALPH_O *alph, d_string *out, uint32_t number);
// Header (106, 2987832), then the table's file form; 1 on success.
int32_t writeO_static_hash_string(ALPH_O *alph, FILE *stream);
// Below two references: releases the table with the tag and frees the
// alphabet; otherwise, for the alphabet's owner tag, drops one reference.
void rmO_static_hash_string(ALPH_O *alph, int32_t tag);
uint64_t memO_static_hash_string(ALPH_O *alph);
uint64_t serializeO_static_hash_string(ALPH_O *alph, void *buffer);
