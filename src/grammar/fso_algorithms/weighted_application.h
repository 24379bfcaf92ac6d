// Weighted rules applied to a lattice of readings: the input automaton
// (band 0 symbols, band 1 when present a weight per transition) read
// through a weighted automaton of rule contexts (band 0 symbols, band 1 the
// weight of each step), into an output automaton with the input's band-0
// labels and, on band 1, the input weight plus the weights of the rule
// steps taken. Rules compete: each rule step that could be taken may be
// taken or declined; a declined rule is followed on, and the path dies
// where it would complete. The weighted automaton's band-0 default label
// (its props; 100000000 = none) stands for any symbol a state has no
// transition for.
//
// Weights are 32-bit integers, or floats (their bits as labels) when the
// input's band-1 alphabet is the FLOAT alphabet; a float output label is
// the float sum of the input weight and the step's rule weights.
//
// Output state n is configuration n of the long set: (input state, rules
// under way, declined rules), configuration 0 being (0, none, none). A
// state is final when its input state is final and every rule under way
// has completed.
#pragma once

#include <cstdint>

struct FSOBJECT;
struct dl_tab;
struct lset;

// At most this many rule steps may compete at one step (every subset of
// them is tried); more stop the application with "Too many competing rules
// (%d) at one step.\n" (level 0) and an empty output.
constexpr uint32_t MAX_COMPETING_RULES = 24;

// With a private long set.
void apply_weighted_aut_to_aut(FSOBJECT *out, FSOBJECT *in, FSOBJECT *weights);
// On the caller's long set, cleared first. The output is cleared and
// refilled; its props are the weighted automaton's, without defaults when
// either operand has no default band, acyclic when either operand is.
void apply_weighted_aut_to_aut_buff(FSOBJECT *out, FSOBJECT *in, FSOBJECT *weights, lset *set);
// The earlier form: the weighted automaton is also read as a failure
// automaton (its failure table given, det_failure_fso) over the input so
// far, and rule starts are looked for from the state it reaches, down the
// failure chain, instead of from state 0; w's band 1 is first brought onto
// the input's band-1 alphabet. No operation of the engine calls it.
void apply_weighted_aut_to_aut_buff_OLD(FSOBJECT *out, FSOBJECT *in, FSOBJECT *weights,
                                        const dl_tab *failure, lset *set);
