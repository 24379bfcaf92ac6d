// Pieces of one matching that both matching paths use.
#pragma once

#include <cstdint>

struct ALPH_O;
struct d_string;
struct dl_tab;
struct sent_info;
struct tx_data;

// The words of a sentence record joined by "/" (a "/" inside a word as
// " s"), with the text's byte-to-word map and the flat string's
// byte-to-word map when they are given.
void flat_from_sentence_tx(d_string *flat, dl_tab *raw_map, dl_tab *flat_map, const sent_info *si,
                           const char *text);
// The label that opens each word of the lattice: the word tagger's own
// separator (by its text in the call's labels), else "##".
uint32_t word_separator_tx(ALPH_O *labels, const tx_data *data);
