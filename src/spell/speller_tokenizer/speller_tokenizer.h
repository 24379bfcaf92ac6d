// The spellers' word tokenizers over Latin-1 bytes: `speller_tokenizer`
// (kind 234338) for ordinary text and `speller_tex_tokenizer` (kind
// 2343389) for TeX text, where control words and words with digits or TeX
// signs are not words to check. Both keep English contractions and names
// like O'Brien together, keep periods inside abbreviations, and skip every
// candidate word holding an invalid byte.
//
// The records hold no state: the behaviour lives in process-wide byte
// tables, so one tokenizer serves several threads with separate tokens.
// Character classes are fixed tables, never the C library's (no locale).
#pragma once

#include <cstdint>

struct token;
struct tokenizer_o;

constexpr int32_t TKZ_KIND_SPELLER = 234338;
constexpr int32_t TKZ_KIND_SPELLER_TEX = 2343389;

struct speller_tokenizer {
  uint32_t ref_count;
  int32_t owner_tag;
};

struct speller_tex_tokenizer {
  uint32_t ref_count;
  int32_t owner_tag;
};

speller_tokenizer *init_speller_tokenizer();
speller_tex_tokenizer *init_speller_tex_tokenizer();
// Free at the last reference, else one reference less for the owner.
void rm_speller_tokenizer(speller_tokenizer *record, int32_t owner);
void rm_speller_tex_tokenizer(speller_tex_tokenizer *record, int32_t owner);

// A new tokenizer object around the record (held when its owner tag is 0).
tokenizer_o *speller_tokenizer_to_tokenizer_o(speller_tokenizer *record);
tokenizer_o *speller_tex_tokenizer_to_tokenizer_o(speller_tex_tokenizer *record);
// The objects with their operations and no record.
tokenizer_o *init_tokenizer_o_speller_tokenizer();
tokenizer_o *init_tokenizer_o_speller_tex_tokenizer();

// The first word of the text, or the next after the token's end offset;
// null when there is none. The token gets the word, its first and last
// offsets (inclusive).
token *first_token_speller_tokenizer(token *t, speller_tokenizer *record, const char *text);
token *next_token_speller_tokenizer(token *t, speller_tokenizer *record, const char *text);
token *first_token_speller_tex_tokenizer(token *t, speller_tex_tokenizer *record, const char *text);
token *next_token_speller_tex_tokenizer(token *t, speller_tex_tokenizer *record, const char *text);
token *first_tokenO_speller_tokenizer(tokenizer_o *tk, token *t, const char *text);
token *next_tokenO_speller_tokenizer(tokenizer_o *tk, token *t, const char *text);
token *first_tokenO_speller_tex_tokenizer(tokenizer_o *tk, token *t, const char *text);
token *next_tokenO_speller_tex_tokenizer(tokenizer_o *tk, token *t, const char *text);

// The word search from place (= text + offset).
token *find_token_from_pos(token *t, int32_t offset, const char *place, const char *text);
token *tex_find_token_from_pos(token *t, int32_t offset, const char *place, const char *text);

// Character classes.
int32_t is_part_of_word(const char *text, const char *place);
int32_t is_white_space(unsigned char byte);
int32_t is_valid_char(unsigned char byte);
int32_t tex_is_part_of_word(const char *text, const char *place);
int32_t tex_is_white_space(unsigned char byte);
int32_t tex_is_valid_char(unsigned char byte);

// From now on a hyphen is part of words for every plain speller tokenizer
// of the process; there is no way back. Run it before tokenizing starts.
void set_keep_hyphens();

// Releases: nothing for an object over an image (owner -1). The plain kind
// frees at the last reference whoever asks; the TeX kind acts only for its
// owner.
void rmO_speller_tokenizer(tokenizer_o *tk, int32_t owner);
void rmO_speller_tex_tokenizer(tokenizer_o *tk, int32_t owner);

int32_t assert_struct_speller_tokenizer(const speller_tokenizer *record);
int32_t assert_struct_speller_tex_tokenizer(const speller_tex_tokenizer *record);
int32_t assert_speller_tex_tokenizer(tokenizer_o *tk);

// Memory images: the object's part, then the record right after it.
uint64_t mem_speller_tokenizer(tokenizer_o *tk);
uint64_t mem_speller_tex_tokenizer(tokenizer_o *tk);
uint64_t serialize_speller_tokenizer(tokenizer_o *tk, void *buffer);
uint64_t serialize_speller_tex_tokenizer(tokenizer_o *tk, void *buffer);
// A new object of the kind around the relocated record; null when the image
// is not of the kind or lies outside the relocation window.
tokenizer_o *offset_pointers_speller_tokenizer(const void *image, uint64_t delta, int sign);
tokenizer_o *offset_pointers_speller_tex_tokenizer(const void *image, uint64_t delta, int sign);

// Relocates a tokenizer image of a kind the spellers use: a composition
// (32983), the HTML tokenizer (41691), the two word tokenizers and the
// character-set tokenizer (3837483); the result's owner tag is -1. Another
// kind is "Unknown type of object in offset_pointers_tokenizer_o." (level
// 0) and null; a composition whose second tokenizer is of such a kind comes
// back without it.
tokenizer_o *offset_pointers_tokenizer_speller_o(const void *image, uint64_t delta, int sign);
