// Flattening a network into one automaton that reads the same terminal
// sequences: the Earley closure run without input, one state per closed
// item set, one transition per terminal an item reads.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct FSOBJECT;
struct p_engine;
struct rtn;

// A new automaton of the network's layout (sharing its alphabet). A root
// without an entry, or a language without words, gives no states. With the
// end-marker flag the "$" transitions go and the states before them become
// final. A network the root reaches that calls itself, directly or through
// others, after reading a word has no finite flat form: it is found on the
// network's tables before any flat state is made, and reported "The network
// %s does not flatten to a finite automaton.\n" (level 0, the root's name)
// with no states; so is a flattening that keeps making states beyond the
// bound. The pool may be null.
FSOBJECT *flatten_rtn(rtn *net, int32_t end_marker, p_engine *pool);
// The bound on flat states, 1,000,000 at start; the items of the states
// walked are bounded by 16 times as many.
void set_flatten_limit_rtn(uint32_t states);
uint32_t get_flatten_limit_rtn();
// Item listings while the trace flag is set: "[%s,%d, SELF] " or
// "[%s,%d,%d] " per item of a packed set (three values per item here), an
// origin equal to `self` printed as SELF.
void aff_earley_flatten_state(FILE *stream, const int32_t *packed, ALPH_O *alph, int32_t self);
void set_trace_flatten_rtn(int32_t flag);
