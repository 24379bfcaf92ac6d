// The file form of an alphabet: the generic block that wraps every kind,
// with a file cookie so that an alphabet shared by several objects of one
// stream is written once and read back as one object.
//
// Block: int32 8533 (marker), int32 1 (version), the cookie (int32 flag,
// int32 index; flag 0 refers to an alphabet already in the stream and ends
// the block), then the kind's own writeO output (its 8-byte header and body).
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;

constexpr int32_t ALPH_O_FILE_TYPE = 8533;
constexpr int32_t ALPH_O_FILE_VERSION = 1;

// Writes the generic block. An alphabet written before on this stream takes
// 16 bytes. 1, or 0 after an error when the kind cannot be written (nothing
// is written then).
int32_t write_alph_o(FILE *stream, ALPH_O *alph);
// A file: header (106, 8533), then the block; the stream is closed with
// p_fclose. "I can't open %s for writing.\n" (level 0) when the path cannot
// be opened, and nothing is written. 1 on success.
int32_t save_alph_o(const char *path, ALPH_O *alph);

// Reads a generic block. A version other than 1 reports "Unknown version."
// (after a location prefix) and answers null, having read nothing further.
// A cookie reference answers the alphabet recorded under its index for this
// stream. Otherwise the kind's header selects its reader; an unknown kind
// reports "error read_alph_o :Unknwon alphabet type." and answers null. The
// answer (null included) is recorded under the cookie index.
ALPH_O *read_alph_o(FILE *stream);
// The same with the readers of compressed STRING dictionaries; no alphabet
// sets; messages "Unknown version." and "Unknown alphabet type.".
ALPH_O *fsz_read_alph_o(FILE *stream);
// The reader of the lower library level: only the HASH_STRING kind.
ALPH_O *dt_read_alph_o(FILE *stream);
