// Turning the parse of a grammar pattern over a stretch of the match lattice
// into the analysis of the match: a small one-band acceptor whose first path
// holds the words of the stretch, grouped by the bracket labels of the
// grammar's starred labels and of the other patterns it names.
#pragma once

#include <cstdint>

struct FSOBJECT;
struct d_string;
struct dl_tab;
struct mrph_engine;
struct sent_info;
struct tx_data;
struct tx_engine;

// The message raised (level 0) when one output state would merge parse
// states of two different non-zero final types.
constexpr const char *TX_CLEAN_STATE_TYPE_MESSAGE = "Inconsisten state type\n";

// Builds into `cleaned` (emptied first, its band-0 alphabet made the DAG's)
// the cleaned form of the parse DAG of pattern `pattern`. A DAG state s lies
// at word state_to_word[stretch_to_lattice[dag_to_stretch[s]]]; each output
// state is a set of DAG states at one word position. Plain labels become the
// sentence's words (added to the DAG's alphabet when new), bracket labels
// (label-type byte 1) are kept, a reference to another pattern (non-zero
// label-pair cells) becomes its opening bracket, its words and its closing
// bracket. A DAG without states leaves `cleaned` empty. A pattern number
// outside the data, or tables too short for a state, count as no label types
// and word 0.
void parse_aut_cleaning_tx(FSOBJECT *cleaned, FSOBJECT *dag, uint32_t pattern,
                           const dl_tab *dag_to_stretch, const dl_tab *stretch_to_lattice,
                           const dl_tab *state_to_word, const sent_info *sentence,
                           const tx_data *data, tx_engine *engine);

// The analysis text of a cleaned automaton: from state 0 along the first
// transition of every state to the first final state, each label's text
// followed by one blank. Empty when the walk meets a state without
// transitions first, or the automaton has no states. The engine lends the
// scratch string (none: a private one).
void write_cleaned_first_path_tx(d_string *out, FSOBJECT *cleaned, mrph_engine *engine);
