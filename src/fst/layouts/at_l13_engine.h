// Reusable scratch AT_L13: a pool that hands automata out and takes them
// back emptied, and an older process-wide list in which an automaton is
// free while its reference count is 0. Neither is locked: one thread each.
#pragma once

#include <cstdint>

struct AT_L13;
struct dp_tab;
struct d_string;

struct at_l13_engine {
  int32_t ref_count;
  int32_t owner_tag;
  uint32_t nb_automata;
  dp_tab *automata;
  d_string *in_use;  // one byte per automaton, 1 = handed out
};

// An empty pool; null when the memory could not be had.
at_l13_engine *init_at_l13_engine();
// The first automaton not handed out, or a new one (room 1000) appended;
// now handed out. Null when none could be made.
AT_L13 *get_aut_at_l13_engine(at_l13_engine *pool);
// Empties the automaton and takes it back: its index, or the number of
// automata when it is not the pool's.
uint32_t release_aut_at_l13_engine(at_l13_engine *pool, AT_L13 *aut);
// Below 2 references frees the pool and its automata whatever the tag;
// otherwise the owner's tag drops one reference.
void rm_at_l13_engine(at_l13_engine *pool, int32_t tag);

// The process-wide list: the first automaton with reference count 0
// (a new one of room 10000 in an empty slot, the list doubling when full).
// The caller marks it in use by raising its count.
AT_L13 *get_at_l13();
// Empties it and sets its count to 0: free again.
void release_at_l13(AT_L13 *aut);
void init_list_of_at_l13();
void double_list_of_at_l13();
