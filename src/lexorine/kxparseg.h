// The LEXORINE grammar table set for the host's statement parser.
#pragma once

#include "host/grammar_tables.h"

extern const quv_grammar_image lexorine_grammar_image;

// Returns a 336-byte header in the step's host pool with the addresses of
// the fifteen tables filled in. When the pool is exhausted the step ends
// through the host exit with code 1016 (the call does not return).
extern "C" void *kxparseg();

// Builds the same header from any compiled grammar into `header` (336
// bytes). Shared by every procedure module.
void quv_fill_grammar_header(const quv_grammar_image &image, unsigned char *header);
