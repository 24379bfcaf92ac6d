// The word tagger's weighted tag automaton from text: weighted rule
// contexts over the labels of the word lattices.
#pragma once

#include <cstdio>

struct ALPH_O;
struct FSOBJECT;

// One context a line: an integer weight, then the labels the context reads
// along a lattice path, blank-separated; "?" reads any label a context has
// no transition for. Blank lines and lines starting with "#" are skipped.
// The contexts form a tree from state 0 (band 0 the labels over `labels`,
// or a new alphabet when null; band 1 the weights, a context's weight on
// its last step); every context's end is final, and a context that ends
// where another goes on adds its weight there. Null after "line %u: %s\n"
// (level 0) for a line without labels or whose weight is not an integer.
FSOBJECT *build_tag_automaton_wtagger(FILE *contexts, ALPH_O *labels);
