// Lattices of bare words: word lists laid one after the other behind word
// separators, and the development engines that turn a word label into its
// lattice for the bottom-up word grammar, kept in a pool per caller.
#pragma once

#include <cstdint>

struct AT_L44;
struct AT_LT44;
struct FSOBJECT;
struct WDIC;
struct d_string;
struct dl_tab;
struct dp_tab;

// The chain of `count` NUL-terminated words laid end to end in `words`:
// from the start state, per word a separator transition then the word's
// lattice (plain word lookup); the last state the only final one (type 5).
// A given automaton is cleared (else one is made); its alphabet becomes the
// code table's. Scratch string and lattice, when not given, are made and
// freed.
AT_L44 *word_list_to_at_l44_wdic(AT_L44 *out, const char *words, uint32_t count, WDIC *dic,
                                 d_string *scratch, AT_LT44 *lattice);
// One link of every chain: the separator from the last state b to a new
// state, then the lattice with its state j as that state + j; the new last
// state.
uint32_t chain_lattice_at_l44_wdic(AT_L44 *out, uint32_t b, uint32_t separator,
                                   const AT_LT44 *lattice);
// A new automaton for one word: the list of that word.
AT_L44 *word_to_at_l44_wdic(const char *word, WDIC *dic);

// A development engine: the dictionary (held unless its owner tag is set),
// a scratch lattice over the code table's alphabet and a scratch string.
struct get_fso_engine_dev_tfw {
  WDIC *dic;
  AT_LT44 *lattice;
  d_string *text;
};

get_fso_engine_dev_tfw *init_get_fso_engine_dev_tfw(WDIC *dic);
void rm_get_fso_engine_dev_tfw(get_fso_engine_dev_tfw *engine);
// Every label is developed: 1.
int32_t is_rec_dev_tfw(const char *label);
// The automaton cleared and filled with 0 -separator-> 1, then the label's
// word lattice with its state j as state j + 1, the last state final (5).
// Bands after the first carry their alphabet's epsilon.
FSOBJECT *get_fso_dev_tfw(FSOBJECT *aut, const char *label, void *ignored,
                          get_fso_engine_dev_tfw *engine);

// The pool of development engines of one caller.
struct wdic_tfw_engine {
  int32_t ref_count;
  int32_t owner_tag;
  uint32_t nb_engines;
  dp_tab *engines;   // room 20
  d_string *in_use;  // a byte per engine
};

wdic_tfw_engine *init_wdic_tfw_engine();
// The first engine of that dictionary not in use, else a new one appended;
// marked in use.
get_fso_engine_dev_tfw *get_tfwe_wdic_tfw_engine(wdic_tfw_engine *pool, WDIC *dic);
// Clears the engine's in-use mark: its index, or the number of engines when
// it is not in the pool or not in use.
uint32_t release_tfwe_wdic_tfw_engine(wdic_tfw_engine *pool, get_fso_engine_dev_tfw *engine);
// With more than one reference the owner's tag drops one; otherwise every
// engine is released and the pool freed.
void rm_wdic_tfw_engine(wdic_tfw_engine *pool, int32_t tag);

struct ALPH_O;
struct sent_info;
struct tokenizer_o;

// One link of a generic (one- or two-band) chain: last -separator-> a new
// state (weight 0), then the lattice shifted to follow, transition k
// weighing weights[k] when weights are given; the new last state.
uint32_t chain_fso(FSOBJECT *out, uint32_t last, uint32_t separator, const AT_LT44 *lattice,
                   const dl_tab *weights);
// The weighted chain of the words into the cleared two-band automaton
// (label, weight): separators weigh 0, the lattices' transitions the
// weights of the weighted word lookup; the last state type 5.
void word_list_to_fso_weight_wdic(FSOBJECT *out, const char *words, uint32_t count, WDIC *dic);
void word_to_fso_weight_wdic(FSOBJECT *out, const char *word, WDIC *dic);
// The weighted form for a weighted code table (a two-band automaton over
// the label alphabet and a new INT alphabet when none is given), else the
// AT_L44 form (wrapped when none is given, else the given automaton's
// AT_L44 layout filled).
FSOBJECT *word_list_to_fso_wdic(FSOBJECT *out, const char *words, uint32_t count, WDIC *dic);

// Prints one word's lattice (weighted when the code table is).
void display_word_wdic_std(const char *word, WDIC *dic);
// Prints the lattice of the text cut by the tokenizer.
void display_sequence_to_fso_wdic_std(const char *text, tokenizer_o *tokenizer, WDIC *dic);

// The automaton with every transition replaced by the lattice of its
// label's text (states kept, the lattices' states appended), into the
// result; the automaton's band 0 is brought onto the code table's labels.
FSOBJECT *dev_transitions_fso_wdic_buff(FSOBJECT *result, FSOBJECT *aut, WDIC *dic,
                                        get_fso_engine_dev_tfw *engine, FSOBJECT *scratch);
// The same into a new automaton shaped like the given one, with its own
// engine and scratch.
FSOBJECT *dev_transitions_fso_wdic(FSOBJECT *aut, WDIC *dic);

// Per token j of the sentence, starts[j] = the labels' length so far, then
// the first labels of its code (the labels leaving the code's state 0, in
// table order), or 100000000 for an unknown token, and 100000001.
void sent_info_to_pps_set_wdic(dl_tab *starts, dl_tab *labels, sent_info *si, WDIC *dic);

// The entry automaton with every transition into a state that is neither
// final nor followed by "##" made an epsilon move ("<E>" when band 0 has no
// epsilon), the epsilon moves then removed; in place with the flag, else
// on a copy into the result (a new one shaped like it when none).
FSOBJECT *reduce_morph_entry(FSOBJECT *result, FSOBJECT *aut, int32_t in_place);
