// Phonetic rewriting of a word's hypotheses: the word is transcribed with
// the core's character mapping, one code byte per letter, and every
// transition of the hypothesis automaton that leaves letter position v gets
// the code of letter v in band 1, whatever case variant its band 0 carries.
// The dictionary carries the same codes in its band 1, so the search can
// tell a same-sounding letter from another; '-' is a silent letter.
#pragma once

#include <cstdint>

struct d_string;
struct speller_core;
struct speller_word_state;

// Lowers the state's word (ASCII), transcribes it into the word engine's
// `ds3` with the core's mapping and labels the hypotheses with it. The new
// band-1 epsilon label of the hypotheses (the main automaton's), or
// 100000000 when the state has no hypotheses, word engine or mapping.
uint32_t apply_phonetic_core(speller_word_state *state, const speller_core *core);

// Labels band 1 of the state's hypotheses with the transcription by letter
// depth (depth table in the word engine's `dl`); positions past the
// transcription's end keep their label. The band-1 epsilon label of the
// core's main automaton is installed in the hypotheses and returned.
uint32_t apply_basic_phonetic_core(speller_word_state *state, const char *transcription,
                                   const speller_core *core);

// Deletes every '-' byte in place, keeping the order of the others; 0.
int32_t remove_epsilon_string(d_string *text);
