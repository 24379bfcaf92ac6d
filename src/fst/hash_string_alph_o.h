// The string hash table `hash_string` presented as an alphabet `ALPH_O`
// (kind 8389273).
#pragma once

#include <cstdint>
#include <cstdio>

#include "fst/alph_o.h"

struct hash_string;  // foundation/hash_string.h

// Numbers are given in order of first addition; texts of numbers need the
// table's key-number mapping. The wrapper takes one reference on a table whose owner tag is 0.

ALPH_O *hash_string_to_alph_o(hash_string *table);

// The slots it fills.
uint32_t nbStrings_hash_string(ALPH_O *alph);
uint32_t inAddString_hash_string(ALPH_O *alph, const char *text);
uint32_t inString_hash_string(ALPH_O *alph, const char *text, dt_engine *engine);
uint32_t getDString_hash_string(ALPH_O *alph, d_string *out, uint32_t number);
// Header (106, 8389273), then the stream form. 1 on success.
int32_t writeO_hash_string(ALPH_O *alph, FILE *stream);
// Below two references: releases the table (tag 0) and frees the wrapper;
// otherwise, for the wrapper's owner tag, drops one reference.
void rmO_hash_string(ALPH_O *alph, int32_t tag);
// Sets the wrapper's owner tag; 1.
int32_t setO_threadid_hash_string(ALPH_O *alph, int32_t tag);
// Frees the table and the wrapper whatever the counts.
void freeFSO_hash_string(ALPH_O *alph);
void clearO_hash_string(ALPH_O *alph);
