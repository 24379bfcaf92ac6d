// The table of the tokenizer kinds this folder knows: what reading a stored
// tokenizer, relocating an image and the length-bounded walks dispatch on.
#pragma once

#include <cstdint>

struct plmr;
struct token;
struct tokenizer_o;

struct tkz_kind_entry {
  int32_t kind;
  tokenizer_o *(*init_empty)();  // an empty object for reading
  // Null when the kind has no memory image.
  tokenizer_o *(*offset_pointers)(const void *image, uint64_t delta, int sign, plmr *region);
  token *(*first_length)(tokenizer_o *tk, token *t, const char *text, int32_t limit);
  token *(*next_length)(tokenizer_o *tk, token *t, const char *text, int32_t limit);
};

// The entry of a kind, or null.
const tkz_kind_entry *tkz_find_kind(int32_t kind);
