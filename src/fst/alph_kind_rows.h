// The columns of the rows of the kinds that live beside the generic
// alphabet code (string dictionary, four-byte alphabet, alphabet set),
// gathered for the compiled-in table of alphabet kinds.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct FSOBJECT;

// STRING
ALPH_O *read_string_alph(FILE *stream);
ALPH_O *fsz_read_string_alph(FILE *stream);
ALPH_O *create_string_alph();
ALPH_O *create_default_string_alph(uint32_t capacity);
ALPH_O *from_numbering_fso_string_alph(FSOBJECT *fso);
ALPH_O *star_string_alph(uint32_t epsilon_letter);
ALPH_O *image_form_string_alph(ALPH_O *alph);
uint32_t next_number_string_alph(ALPH_O *alph);
void set_point_string_alph(ALPH_O *alph);
int32_t reset_string_alph(ALPH_O *alph);
ALPH_O *compress_string_alph(ALPH_O *alph);
void display_string_alph(FILE *stream, ALPH_O *alph, int32_t mode);
void list_string_alph(FILE *stream, ALPH_O *alph);

// ALP4
ALPH_O *read_alp4_alph(FILE *stream);
ALPH_O *create_alp4_alph();

// ALPH_SET: the partial block, no primary.
ALPH_O *read_alph_set_alph(FILE *stream);
