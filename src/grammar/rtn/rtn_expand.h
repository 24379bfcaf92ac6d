// Expansion of automata whose band-0 labels name other automata: every
// transition carrying such a label is replaced by the named automaton,
// recursively. Named automata are files (typed automata, type 543) opened
// only inside the regex compiler's resource folders (add_resource_dir_treg).
#pragma once

#include <cstdint>

struct FSOBJECT;

using rtn_test_fn = int32_t (*)(const char *text, void *user);
// Fills the buffer when one is given, else answers a new automaton; null
// after its own report.
using rtn_loader_fn = FSOBJECT *(*)(FSOBJECT *buffer, const char *text, FSOBJECT *source, void *user);

// A new automaton of the source's model in which every transition whose
// band-0 text passes the test is replaced by the loader's automaton
// (expanded first unless one_level is set): its start stands for the
// transition's source, its final states without transitions for the
// target, other final states reach the target by an empty move (the epsilon
// flag is then set). From the start, INT bands add the transition's weight,
// other bands take the transition's label unless it is the empty label.
// A sub-automaton without a final state or with a final start state adds
// nothing, with a warning naming the label. A reference back to an
// automaton being expanded: "Recursive reference to %s.\n" (level 0) and
// null.
FSOBJECT *rtn_weight_fso(FSOBJECT *source, rtn_test_fn test, rtn_loader_fn loader, int32_t one_level, void *user);

// One level into the caller's result: the loader fills the sub buffer; the
// sub-automaton must have exactly one final state (another one: "TODO:
// insertion of an automatonwith multiple terminal states." (level 0) and the
// transition dropped; none, or a final start state: a warning naming the
// label). From the start the other bands carry the transition's labels,
// elsewhere the empty label. The result.
FSOBJECT *rtn_onelevel_fso_buff(FSOBJECT *result, FSOBJECT *source, rtn_test_fn test, rtn_loader_fn loader,
                                FSOBJECT *sub, void *user);

// One level from files: a label that starts with open and holds close
// after it names the file name.fso, else name (inside the resource
// folders); its automaton must have exactly one final state (else nothing
// is inserted) and is spliced with all its labels. "cannot open the
// (recursive) file %s.fso and %s" or "object in file %s of incorrect type."
// (level 0) when it cannot be read. A new automaton of the source's model.
FSOBJECT *de_recursivize_fso(FSOBJECT *source, char open, char close);

// The parameters of the file loaders.
struct rtn_files_params {
  char open, close, open2, close2;
  const char *prefix;  // may be null
  const char *suffix;  // may be null
  FSOBJECT *source;
};

// 1 when the text's first character is the open and its last the close
// character (<NP> but not <NP or NP>).
int32_t string_is_rec(const char *text, char open, char close);
int32_t is_rec_files(const char *text, void *params);
int32_t is_rec_files_sed(const char *text, void *params);
// prefix + name + "." suffix, read as a typed automaton and brought onto the
// source's alphabets. "%s: named automaton outside the resource folders\n",
// "I can't open %s." or "Unknown file type in %s." (level 0) and null.
FSOBJECT *get_fso_files(FSOBJECT *buffer, const char *text, FSOBJECT *source, void *params);
// The second bracket pair also takes substitutions: [NP(x=y)], [NP:x=y],
// [NP(x=y)(z=w)] relabel x to y (and z to w); [NP(x=y,z=w)] only the first.
FSOBJECT *get_fso_files_sed(FSOBJECT *buffer, const char *text, FSOBJECT *source, void *params);
FSOBJECT *rtn_files_fso(FSOBJECT *source, char open, char close, const char *prefix, const char *suffix);
FSOBJECT *rtn_files_fso_sed(FSOBJECT *source, char open, char close, char open2, char close2,
                            const char *prefix, const char *suffix);
