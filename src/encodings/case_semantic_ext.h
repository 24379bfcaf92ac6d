// Extended case semantics: a case semantic (whose accent table works on the
// bytes of one encoding) paired with a character map, so that text in
// another encoding can be lowercased through it. Tagger dictionaries keep
// one in their files.
#pragma once

#include <cstdint>
#include <cstdio>

#include "encodings/chmap.h"
#include "encodings/kx_encoding.h"

struct case_semantic;
struct d_string;

constexpr int32_t CASE_SEMANTIC_EXT_TYPE = 29347923;
constexpr int32_t CASE_SEMANTIC_EXT_VERSION = 1;

struct case_semantic_ext {
  int32_t ref_count;
  int32_t owner;
  case_semantic *cs;
  int32_t cs_encoding;    // encoding of the case semantic's accent table
  int32_t text_encoding;  // encoding of the texts to lowercase
  chmap *map;
};

// All fields zero.
case_semantic_ext *init_case_semantic_ext();
// Takes a reference on the case semantic and on the map (which may be null
// when the two encodings are the same).
case_semantic_ext *build_case_semantic_ext(case_semantic *cs, chmap *map, int32_t cs_encoding,
                                           int32_t text_encoding);
// int32 29347923, int32 1, the stored case semantic, the two encoding ids,
// the stored character map. Null after "Incorrect file type", "Unknown
// version", "Bad case semantic ext in file." (cut between the parts) or the
// message of a part's reader.
case_semantic_ext *read_case_semantic_ext(FILE *stream);
// Null, silently, when the file cannot be opened.
case_semantic_ext *load_case_semantic_ext(const char *path);
// A record without a map writes an empty one.
void write_case_semantic_ext(FILE *stream, const case_semantic_ext *ext);
// Acts only for the owner: decrements from 2 up; below, releases the case
// semantic and the map with the same tag and frees the record.
void rm_case_semantic_ext(case_semantic_ext *ext, int32_t owner);

// Lowercases a 0-terminated text of the record's text encoding into out, in
// that encoding: through the character map into the case semantic's
// encoding, the accent table, and back. A character the case semantic's
// encoding cannot hold, or whose lowercase the text encoding cannot hold, is
// kept as it is. When the text does not convert faithfully (a byte its
// encoding does not map, an id without a table), or the result cannot be
// converted back ("unable to map back", level 0), out holds the text.
// scratch is working space. Returns 1 when out holds the lowercased text.
int tolower_case_semantic_ext(d_string *out, const char *text, const case_semantic_ext *ext,
                              d_string *scratch);
// The same for a text of the given encoding.
int tolower_enc_case_semantic_ext(d_string *out, const char *text, int32_t text_encoding,
                                  const case_semantic_ext *ext, d_string *scratch);

constexpr const char *KX_BAD_CASE_SEMANTIC_EXT = "Bad case semantic ext in file.";
