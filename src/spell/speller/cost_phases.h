// Cost phases (`speller_phase`): one pass of the suggestion search, with the
// edit operations it may use, what each costs, how far from the best
// solution a candidate may stray, how many search states it may create, a
// rescoring of the suggestions by pronunciation and a filter of
// suggestions split by a blank. Written by hand as lines of
// "value integer key", stored in the speller file as an 84-byte block.
#pragma once

#include <cstdint>
#include <cstdio>

struct editd_float_engine;
struct speller_phase;

// Rescoring of one suggestion: (phase, word, suggestion, word's phonetic
// form, suggestion's phonetic form, edit-distance engine or null, old cost)
// → new cost.
using speller_phase_scale_fn = float (*)(const speller_phase *, const char *, const char *,
                                         const char *, const char *, editd_float_engine *, float);
// Filter of one suggestion: (phase, word, suggestion) → 1 keep, 0 drop.
using speller_phase_filter_fn = int32_t (*)(const speller_phase *, const char *, const char *);

struct speller_phase {
  int32_t mark;  // -1 inside a memory image: never freed
  int32_t mandatory;
  float insert_cost;
  float delete_cost;
  float identity_cost;
  float identity_spell_cost;
  float identity_phon_cost;
  float whitespace_cost;
  float transpose_cost;
  float replace_cost;
  float first_letter_to_upper_weight;
  float upper_to_lower_cost;
  float accent_variant_cost;  // never stored: 0.03 in every new or read phase
  int32_t do_insertion;
  int32_t do_deletion;
  int32_t do_identity;
  int32_t do_whitespaceinsertion;
  int32_t do_transposition;
  int32_t do_replacement;
  int32_t do_phonetics;
  float threshold;
  int32_t maxstates;  // 0 no bound; 1 disables the phase
  int32_t phase_scale;
  speller_phase_scale_fn scale_fn;
  speller_phase_filter_fn filter_fn;
};

// `mandatory` 1, `accent_variant_cost` 0.03, everything else 0 or null.
speller_phase *init_speller_phase();

// The text form from the stream's position to its end. A line that does
// not give a value, an integer and a key is "The line \"%s\" has not the
// correct syntax."; an unknown key "unknown parameter: \"%s\""; both at
// level 0, and reading goes on with the next line. Keys and lines may be of
// any length. Integer fields take the value truncated toward zero (clamped
// to the int32 range). Null only when memory runs out.
speller_phase *read_ascii_speller_phase(FILE *stream);

// The 84-byte block: version 1, `mandatory`, ten floats, seven flags,
// `threshold`, `maxstates`. The reader installs the whitespace filter with
// `do_whitespaceinsertion` and the rescoring with `do_phonetics`. Another
// version is "Unknown version (%u)\n" and is read as version 1 when the
// hook returns; a block cut short is "Bad speller phase in file." and null.
speller_phase *read_speller_phase(FILE *stream);
void write_speller_phase(FILE *stream, const speller_phase *phase);

void display_speller_phase(FILE *stream, const speller_phase *phase);
// Free the phase, except one whose mark is -1 (it lies in an image).
void free_speller_phase(speller_phase *phase);
void rm_speller_phase(speller_phase *phase, int32_t owner);
int32_t assert_struct_speller_phase(const speller_phase *phase);

// 1 when each of the first `count` cells holds a phase; otherwise reports
// "Phase %d is missing." (the first empty index) at level 0 and gives 0, so
// that a table stored with a gap is refused instead of run.
int32_t check_phase_table_speller_phase(speller_phase *const *phases, uint32_t count);

// The rescoring by pronunciation (see cost_phases.cpp for the figures).
float phonetic_scale(const speller_phase *phase, const char *word, const char *suggestion,
                     const char *word_phonetic, const char *suggestion_phonetic,
                     editd_float_engine *engine, float old_cost);
