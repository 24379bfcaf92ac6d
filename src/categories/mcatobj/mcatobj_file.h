// The stored category object: type 34389, versions 1 and 3 to 18, nested in
// other files or standing alone behind an 8-byte file header.
#pragma once

#include <cstdint>
#include <cstdio>

struct mcatobj;

// The version a write date selects (0: no date, the newest).
int32_t mcatobj_version_for_date(int32_t date);

// The version the write date selects; the rule set in full, or without its
// concepts (every version but 7, which always writes it in full).
void write_mcatobj(FILE *stream, const mcatobj *object);
void write_mcatobj_ignore_concepts(FILE *stream, const mcatobj *object);
void write_mcatobj_real(FILE *stream, const mcatobj *object, int32_t ignore_concepts);
// Version 5 whatever the date; without custom expansions, nb_rules zero
// bytes and an empty table stand in their place.
void write_mcatobj_5(FILE *stream, const mcatobj *object);
// None for another type code, version 0, 2 or above 18, or a cut or
// damaged body (counts, offsets, category and rule numbers are checked
// against the file and each other).
mcatobj *read_mcatobj(FILE *stream);
// The 8-byte file header (family 1, type 34389), then the object.
void save_mcatobj(FILE *stream, const mcatobj *object);
// None after "Unable to open %s.\n" or "Unknown file type in %s.\n" (level
// 0) for a missing file or another header; none for a bad object.
mcatobj *load_mcatobj(const char *path);
