// Four stacks sharing one set of operations: `lstack` (32-bit integers),
// `pstack` (pointers), `stack` (fixed-size elements handed back by address)
// and `pcstack` (fixed-size elements copied in and out).
//
// Each keeps its cells in a growable table or a d_string plus a depth, so
// emptying a stack only resets the depth. Popping lowers the depth before
// reading: a popped element stays in the storage until the next push
// overwrites it (pop_stack hands out its address there).
//
// Counting from the top, the top itself is 0. Reading an empty or too
// shallow stack gives the empty answer and reports nothing: 100000000 for
// `lstack`, null for the others.
#pragma once

#include <cstdint>

struct plmr;      // plmr.h
struct dl_tab;    // tables.h
struct dp_tab;    // tables.h
struct d_tab;     // tables.h
struct d_string;  // d_string.h

constexpr int32_t LSTACK_EMPTY = 100000000;

struct lstack {
  dl_tab *values;  // cell i: the i-th value from the bottom
  uint32_t depth;
};

struct pstack {
  dp_tab *values;
  uint32_t depth;
};

struct stack {
  d_tab *elements;
  uint32_t elt_size;
  uint32_t depth;
};

struct pcstack {
  uint32_t elt_size;
  d_string *bytes;  // elements back to back; the top is the last elt_size bytes in use
  uint32_t depth;
  uint32_t used;    // bytes in use
};

// ---------------------------------------------------------------- lstack

lstack *init_lstack(uint32_t n);
// Record and cells in the region; a null region gives the heap form.
lstack *init_lstack_with_plmr(uint32_t n, plmr *region);
void free_lstack(lstack *s);
void clear_lstack(lstack *s);
// The index of the pushed value (the depth before the push); 100000000 when
// the storage could not grow (nothing pushed).
uint32_t push_lstack(lstack *s, int32_t value);
int32_t pop_lstack(lstack *s);
int32_t top_lstack(const lstack *s);
void set_top_lstack(lstack *s, int32_t value);
int eolstack(const lstack *s);
uint32_t depth_lstack(const lstack *s);
int32_t n_from_top_lstack(const lstack *s, uint32_t n);

// ---------------------------------------------------------------- pstack

pstack *init_pstack(uint32_t n);
pstack *init_pstack_with_plmr(uint32_t n, plmr *region);
void free_pstack(pstack *s);
void clear_pstack(pstack *s);
uint32_t push_pstack(pstack *s, void *pointer);
void *pop_pstack(pstack *s);
void *top_pstack(const pstack *s);
void set_top_pstack(pstack *s, void *pointer);
int eopstack(const pstack *s);
uint32_t depth_pstack(const pstack *s);
void *n_from_top_pstack(const pstack *s, uint32_t n);

// ---------------------------------------------------------------- stack

// Element size first, as for init_d_tab.
stack *init_stack(uint32_t elt_size, uint32_t n);
stack *init_stack_with_plmr(uint32_t elt_size, uint32_t n, plmr *region);
void free_stack(stack *s);
void clear_stack(stack *s);
// Copies elt_size bytes from element to the slot at the depth; the index of
// the pushed element, or 100000000 when the storage could not grow.
uint32_t push_stack(stack *s, const void *element);
// The popped element's address inside the storage, valid until the next push.
void *pop_stack(stack *s);
void *top_stack(const stack *s);
int eostack(const stack *s);
uint32_t depth_stack(const stack *s);
void *n_from_top_stack(const stack *s, uint32_t n);

// ---------------------------------------------------------------- pcstack

pcstack *init_pcstack(uint32_t initial_bytes, uint32_t elt_size);
pcstack *init_pcstack_with_plmr(uint32_t initial_bytes, uint32_t elt_size, plmr *region);
void free_pcstack(pcstack *s);
void clear_pcstack(pcstack *s);
// The bytes used after the push; 0 when the storage could not grow.
uint32_t push_pcstack(pcstack *s, const void *element);
// These copy an element into out and answer out; null (out untouched) when
// there is no such element.
void *pop_pcstack(void *out, pcstack *s);
void *top_pcstack(void *out, const pcstack *s);
void *n_from_top_pcstack(void *out, const pcstack *s, uint32_t n);
void set_top_pcstack(pcstack *s, const void *element);
int eopcstack(const pcstack *s);
uint32_t depth_pcstack(const pcstack *s);
