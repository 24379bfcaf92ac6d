// Sequential transducers: the test of whether a transducer is deterministic
// on one band, and sequentialisation, which builds from a transducer an
// equivalent one that is deterministic on a chosen input band. Outputs are
// emitted as soon as the longest common prefix of the pending outputs
// allows; what is still pending at the end of a word goes to the final
// state's final outputs (its rho set on each output band). A state may hold
// several final outputs; the largest number on a band is that band's P.
//
// A result state stands for a subset of tuples (source state, one pending
// output, its residue, per output band), sorted and without repeats. A
// source whose residues keep growing (paths with one input whose outputs
// drift apart for ever, as a* -> x* beside a* -> y*) has no sequential
// form: the build stops with an error instead of running without end.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct lset;
struct dl_tab;
struct plmr;
struct long_heap;

// 1 when some state has two transitions with one label on the band, else
// 100000000. With a stream the verdict is printed: "Transducer is NOT
// sequential on band %u;\n" and "state %u has two transitions with \"%s\"
// as input.\n", or "Transducer is sequential on band %u.\n".
uint32_t check_sequ_fso(FILE *stream, FSOBJECT *fso, uint32_t band);

// A new transducer deterministic on the band: the band keeps the source's
// alphabet; every other band gets the string alphabet over the source's
// (given the source's epsilon of that band first), so that one output
// label may be a string of source labels. Null when no result can be made
// or sequ_fso_buff answers 0.
FSOBJECT *sequ_fso(FSOBJECT *fso, uint32_t band);
// The sequentialisation of the source written into the result (emptied
// first); the result's alphabets are used as they are (output bands must
// offer concatStrLet, lcpO and invAB: string alphabets made by getStar, or
// INT alphabets). The scratch objects are optional (made and freed here
// when null): the subset set, a table for one subset, a region and a heap
// whose width must be the band count ("The buffer <lh> should be of
// dimension %u (not %u)\n", level 0, answer 0). A source with a default
// label on its default band goes to sequ_fso_default_buff. A residue that
// outgrows every sequential form: "Sequentialisation does not end: the
// pending output of state %u keeps growing on band %u.\n" (level 0), the
// result emptied, answer 0. Else 1, the result's props: band subsequential,
// deterministic, not minimal, P per band.
int32_t sequ_fso_buff(FSOBJECT *result, FSOBJECT *fso, uint32_t band, lset *subsets,
                      dl_tab *subset, plmr *region, long_heap *heap);
// The same where a default transition of a state stands for every input
// label on which the state has no transition of its own; the result keeps
// its default transitions (props: not deterministic).
int32_t sequ_fso_default_buff(FSOBJECT *result, FSOBJECT *fso, uint32_t band, lset *subsets,
                              dl_tab *subset, plmr *region, long_heap *heap);
