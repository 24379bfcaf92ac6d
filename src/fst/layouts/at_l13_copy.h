// Whole-automaton operations on AT_L13: a deep copy, the linear automaton
// of a string, the reversal, a copy from any byte-labelled object,
// topological checks and renumbering, and the intersection.
#pragma once

#include <cstdint>

struct AT_L13;
struct FSOBJECT;

// A deep copy (capacity = the source's state count, props copied, cells in
// the same order from the copy's own pool); null when none could be made.
AT_L13 *duplicate_at_l13(const AT_L13 *aut);
// Empties the automaton and builds the linear acceptor of the string:
// states 0 .. L, type 5 on the last. The _len form reads `length` bytes.
void string_to_at_l13_buff(AT_L13 *aut, const char *string);
void string_to_at_l13_len_buff(AT_L13 *aut, const char *string, uint32_t length);
// The reversed language in a new automaton: a new start state 0 with
// epsilon cells to the old final states (shifted by one), old state 0
// (now 1) final. The epsilon letter: the source's band-0 epsilon, else the
// argument when not 100000000, else the smallest byte 1..255 no cell
// bears; with none free "I can't find an epsilson label in reverse_at_l13"
// (level 0) and 0. The letter becomes the result's band-0 epsilon.
AT_L13 *reverse_at_l13(const AT_L13 *aut, uint32_t epsilon);
void reverse_at_l13_buff(AT_L13 *buffer, const AT_L13 *aut, uint32_t letter);
// A new AT_L13 from any object whose band-0 labels are byte codes: states
// in order with their types, cells sorted, letter = the label's low byte.
// Tree flag unknown. Null when the object has no extended cursor.
AT_L13 *fso_char_to_at_l13(FSOBJECT *fso);
// 1 when every cell leads to a higher-numbered state; else 0 with the
// first offending cell's states written out.
int32_t is_topo_order_at_l13(const AT_L13 *aut, uint32_t *from, uint32_t *to);
// The source renumbered in topological order (reachable states only) into
// the buffer (emptied) or a new automaton; the acyclic flag written out.
AT_L13 *reorder_topo_sort_at_l13(AT_L13 *buffer, AT_L13 *aut, uint8_t *acyclic);
int32_t is_acyclic_at_l13(AT_L13 *aut);
// The intersection in a new automaton (capacity 1000); null when none
// could be made.
AT_L13 *inter_at_l13(AT_L13 *a, AT_L13 *b);
