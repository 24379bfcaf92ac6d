// Union of finite-state objects of one dimension, through the slots: one
// state per pair (state of A or 100000001, state of B or 100000001), pair
// (0,0) first, pairs numbered in order of discovery; the transition lists
// of a pair merged by label tuple (equal tuples once, to both targets).
// Deterministic sorted operands give a deterministic union. Also: bringing
// a band onto another object's alphabet, the start-state join, the tree
// merge and the unions of the objects of a file.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct ALPH_O;
struct slp;

// Label tuples compared band by band from band 0, unsigned: 1, -1 or 0.
int32_t cell_fso_cmp(const uint32_t *a, const uint32_t *b, uint32_t bands);
// 1 when every state lists its transitions in non-decreasing tuple order;
// else 0 with the first offending state written out.
int32_t are_trans_ordered_for_union_fso(FSOBJECT *fso, uint32_t *state);

// The union in a new object shaped like A (init_fso_from_fso_model, A's
// band alphabets shared; A's bands are first brought onto B's alphabets).
// Incompatible alphabets: "The alphabets of the objects to be unified are
// incompatible" (level 0) and null. The pair set has room for twice the
// states of both, or grows from small when one is lazy (no state count).
FSOBJECT *union_fso(FSOBJECT *a, FSOBJECT *b);
// The type of a state final in both operands, from A's type and B's type
// (both nonzero); 0 leaves the state non-final.
using union_type_merge = int32_t (*)(int32_t type_a, int32_t type_b, void *data);
// union_fso where a state final in both operands takes merge(A's type, B's
// type, data), so that a union of automata whose types name what each
// accepts can name, at a word of both, the two together. Operands with a
// default band, or a null merge, are refused: null, nothing reported.
FSOBJECT *union_fso_merging_types(FSOBJECT *a, FSOBJECT *b, union_type_merge merge, void *data);
// The union written into the buffer (emptied first); operands with a
// default band go to union_fso_default_buff. Both forms first add the
// anchor loops (label 2) to an operand whose anchor mark is 0 when the
// other has a start or end anchor; a read-only operand that needs them is
// refused (check_editable_fso, operation "union_fso"): the result stays
// empty, and union_fso answers null. A word of both keeps A's type. The pair
// set is emptied at the end.
void union_fso_buff(FSOBJECT *result, FSOBJECT *a, FSOBJECT *b, slp *pairs);
// The same walk where a default transition of one side also meets each
// label of the other side that it stands for; B's type wins when both are
// final. Deterministic flag unknown.
void union_fso_default_buff(FSOBJECT *result, FSOBJECT *a, FSOBJECT *b, slp *pairs);

// Brings the object's band onto the alphabet: 1 when done or nothing was
// needed, 0 when incompatible, when a relabelling is needed but the object
// cannot change a label (neither chgLabelX nor chgLabel) or lies in a
// mapped image (owner tag -1); nothing is changed then.
int32_t unify_alph_o_for_fso(FSOBJECT *fso, ALPH_O *alph, uint32_t band);
// Every band of the object onto the other's: 0 at the first failure.
int32_t make_alph_agree_for_union_fso(FSOBJECT *fso, FSOBJECT *other);
// 1 when the band's alphabet is the alphabet, one is the extendable copy of
// the other, or neither is STRING.
int32_t is_unified_with_alph_fso(FSOBJECT *fso, ALPH_O *alph, uint32_t band);
int32_t are_alph_unified_fso(FSOBJECT *a, FSOBJECT *b);

// A's states unchanged, then B's start joined to A's state 0 and B's other
// states appended (state i becomes n - 1 + i). The caller empties the buffer.
void join_start_fso_buff(FSOBJECT *result, FSOBJECT *a, FSOBJECT *b);
// Merges the paths of an acyclic tree into the destination, sharing the
// prefixes the destination has. A cycle in the tree is refused: the walk
// stops after as many pairs as the tree has paths through distinct states.
// A read-only destination is refused (check_editable_fso).
void union_tree_fso(FSOBJECT *destination, FSOBJECT *tree);

// Unites the object with every object of the stream (each after its file
// type 543) and answers the last result (the object itself when the stream
// holds none; else a new object, the given one untouched but for its
// anchor loops). An object whose alphabets cannot be brought onto the given
// one's is reported ("The alphabets of the objects to be unified are
// incompatible", level 0) and skipped; the first object the reader refuses
// ends the reading, the result so far kept.
FSOBJECT *union_infile_fso(FSOBJECT *fso, FILE *stream);
// The same with the start-state join.
FSOBJECT *join_start_infile_fso(FSOBJECT *fso, FILE *stream);
// Loads A and B, unites them and writes header (106, 543) and the union to
// the output path. Nothing is written on failure. 1 on success.
int32_t union_fso_file(const char *output, const char *path_a, const char *path_b);
