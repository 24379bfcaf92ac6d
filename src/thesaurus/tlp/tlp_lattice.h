// Word lattices made usable for matching and rewriting: the word position
// of every state, the simple-word paths ("#w", "#cap", "#alpha", then the
// word's own text) beside the dictionary paths, the sub-lattice between two
// states, and the cleaned text of a parse's first path.
//
// A lattice here is the automaton a word dictionary builds for a sentence:
// every word opens with one transition carrying the separator label, then
// the labels of its analyses; the last state is final.
#pragma once

#include <cstdint>

struct ALPH_O;
struct AT_L44;
struct FSOBJECT;
struct d_string;
struct dl_tab;
struct dt_engine;
struct lstack;
struct sent_info;
struct tag_engine;

// The registry key under which an engine keeps its lattice cursor.
constexpr uint32_t STWPFB_ENGINE_KEY = 12439;

// positions receives one entry per state: the largest number of separator
// transitions on a path from the start (the index of the word the state
// belongs to). boundaries receives, in the order states are taken, the
// states with a separator exit and the final states, then 100000000. The
// lattice must be acyclic. With an engine, the cursor kept in its registry
// serves the call when it was made for this lattice; a cursor that a
// layout allocates plainly is remade for a new lattice, any other cursor is
// made for the call alone, so a cursor never walks a lattice it was not
// made for.
void state_to_word_pos_fso_buff(dl_tab *positions, dl_tab *boundaries, FSOBJECT *lattice,
                                uint32_t separator, dl_tab *scratch, lstack *stack,
                                dt_engine *engine);
void state_to_word_pos_fso(dl_tab *positions, dl_tab *boundaries, FSOBJECT *lattice,
                           uint32_t separator);
// The release of the registry record (its cursor, then the record).
void free_stwpfb_lengine(void *record, int32_t position);

// For each boundary but the last whose position k is a word of the
// sentence: a new state m (position k), b -> m by "#w", by "#cap" for an
// upper-case or capitalised word, by "#alpha" when the word holds only
// letters, digits and '/', each label only when band 0's alphabet has it;
// then m -> every boundary of position k + 1 by the word's text (added to
// the alphabet when new). Nothing with fewer than two boundaries.
void add_simple_words(FSOBJECT *lattice, const int32_t *boundaries, dl_tab *positions,
                      const sent_info *sentence);

// The part of the lattice reachable from start, stopping at end (made
// final, its transitions not copied), into out (cleared): states numbered
// in the order they are taken (start is 0), band-0 labels, transitions in
// label order. new_to_old, when given, receives each new state's lattice
// state; with a non-zero flag it serves instead as the working map from
// lattice states to new states. The alphabet of out is left to the caller.
void extracts_sub_at_l44_fso(AT_L44 *out, FSOBJECT *lattice, uint32_t start, uint32_t end,
                             tag_engine *engine, dl_tab *new_to_old, int32_t flag);

// The labels kept on the parse's first path (a word's last analysis label
// after each "##" or "#w" marker, and bracket labels as they come), each
// followed by a blank; the first and the last label of the path, and the
// one before the last, are never written.
void write_cleaned_first_path(d_string *out, AT_L44 *parse, ALPH_O *alph, tag_engine *engine);
