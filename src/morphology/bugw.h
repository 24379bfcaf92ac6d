// The bottom-up word grammar: a pattern automaton whose final states name
// rules, the rules' "top" automata (the labels and weights a rule lays over
// the span it matched, "ID" standing for the matched material), numbered
// "sub" automata, and an optional word dictionary that develops every word
// of a sentence into its analysis lattice first. Applying it gives a
// recursive result (BUP_RTN, bugw_rtn.h): the sentence lattice with the
// rules' paths added in parallel to their spans, and the matched pieces.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct FSOBJECT;
struct WDIC;
struct fso_set;

constexpr int32_t BOTUP_GRAM_WORD_TYPE = 3930843;
constexpr int32_t BOTUP_GRAM_WORD_VERSION = 2;

enum : int32_t {
  BUGW_EMPTY = 0,
  BUGW_WITH_MAIN_FSO = 1,
  BUGW_PARTIAL = 2,
  BUGW_COMPLETE = 3,
};

struct BOTUP_GRAM_WORD {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t state;
  ALPH_O *alph;      // band 0 of the main, top and sub automata; held
  int32_t id_label;  // "ID" in that alphabet
  FSOBJECT *main;    // final state type = rule number; held
  fso_set *top;      // rule number -> (label, weight) chain
  fso_set *sub;      // number -> (label, label) chain
  WDIC *dic;         // optional; held
};

BOTUP_GRAM_WORD *init_botup_gram_word();
// Holds the automaton and its band-0 alphabet (each unless its owner tag is
// set) and enters "ID"; state 1.
BOTUP_GRAM_WORD *init_with_main_fso_botup_gram_word(FSOBJECT *main);
// "BUGW_EMPTY" ... "BUGW_COMPLETE"; any other name gives state 0.
void set_internal_state_botup_gram_word(BOTUP_GRAM_WORD *g, const char *name);
// The dictionary's label alphabet is brought onto the main automaton's
// band-0 alphabet; the previous dictionary is released, the new one held.
void set_wdic_botup_gram_word(BOTUP_GRAM_WORD *g, WDIC *dic);
// The top, sub and new main automata brought onto the alphabet; the new
// main automaton is stored compiled (MUL_DIR_4) in place of the old one
// (both released) and the alphabet becomes the grammar's.
void unify_alph_o_bugw(BOTUP_GRAM_WORD *g, FSOBJECT *main, ALPH_O *alph);

// Text forms, one rule per line: the rule name up to the first blank, then
// blank-separated items label/value. The name's number is the name
// transducer's output (a STRING band of names, an INT band of numbers); a
// name it does not map, an item without "/" or a value followed by
// anything but a blank or the end reports "Incorrect syntax:\n----\n  %s\n
// ----\n" with the line (level 0) and the line is left out. Top items carry
// a decimal weight, sub items a second label. The file is closed. 1, or 0
// when a line was refused or the set could not be made (the grammar's set
// then left as it was).
int32_t add_top_fsos_bugw(BOTUP_GRAM_WORD *g, FSOBJECT *names, FILE *text);
int32_t add_sub_fsos_bugw(BOTUP_GRAM_WORD *g, FSOBJECT *names, FILE *text);

// Only for the owner's tag: above one reference the count drops; else the
// parts are released and the record freed.
void rm_botup_gram_word(BOTUP_GRAM_WORD *g, int32_t tag);
// Type, version 2, state, then each part behind its marker (8533 the
// alphabet, 543 the main automaton, 2389343 each set, 779342 the
// dictionary) or 100000000 when absent. 1; 0 when a part cannot be written.
int32_t write_botup_gram_word(FILE *stream, BOTUP_GRAM_WORD *g);
// Version 1: "Cannot load an old version 1 BOTUP_GRAM_WORD -- it is too
// different\n"; another unknown version "Unknown version (%u)\n"; a part
// that is missing, damaged or behind a wrong marker, or a state out of
// range: "Bad BOTUP_GRAM_WORD in file.\n". All level 0 and null.
BOTUP_GRAM_WORD *read_botup_gram_word(FILE *stream);
// 1; the main automaton checked first in state 1.
int32_t assert_struct_bugw(BOTUP_GRAM_WORD *g);
void display_top_fso_bugw(FILE *stream, BOTUP_GRAM_WORD *g);
// The rule's top automaton copied into the automaton, its "ID"
// transitions relabelled with the label. 0 when the rule has none.
int32_t get_fso_from_id_bugw(FSOBJECT *out, BOTUP_GRAM_WORD *g, uint32_t rule, uint32_t label);
void set_term_top_fso(BOTUP_GRAM_WORD *g);
void set_term_sub_fso(BOTUP_GRAM_WORD *g);

// Morphological lattices reduced in place: from state 0, states reached by
// "##" or that reach a final state are kept, the target of a "#c" is kept,
// every other state visited is erased; the transitions leaving erased
// states become band 0's epsilon (the props' own, else "<E>", entered) and
// the epsilon transitions are then removed. The passes stop once a pass
// visits nothing new (at most one pass a state).
void reduce_morph_fso(FSOBJECT *fso);
