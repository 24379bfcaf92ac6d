// Sorting through callbacks, and a weighted edit distance between byte
// strings computed in a reusable scratch matrix.
#pragma once

#include <cstdint>

// compare(i, j, context): negative, zero or positive as the element at i is
// smaller than, equal to or greater than the element at j.
using jeepsort_compare = int32_t (*)(uint32_t i, uint32_t j, void *context);
// exchange(i, j, context): swaps the elements at i and j; must leave the
// sequence unchanged when i = j.
using jeepsort_exchange = void (*)(uint32_t i, uint32_t j, void *context);

// Sorts positions 0 .. n-1 ascending (quicksort, not stable; the pivot is
// the first position of each range, elements equal to it go left).
void jeepsort(uint32_t n, jeepsort_compare compare, jeepsort_exchange exchange, void *context);
void quicksort_jeepsort(uint32_t n, jeepsort_compare compare, jeepsort_exchange exchange,
                        void *context);
void _quicksort_jeepsort(uint32_t low, uint32_t high, jeepsort_compare compare,
                         jeepsort_exchange exchange, void *context);
void heapsort_jeepsort(uint32_t n, jeepsort_compare compare, jeepsort_exchange exchange,
                       void *context);

// Operation codes of a matrix cell.
enum : int32_t {
  EDITD_INSERTION = 0,     // a byte of the first string taken alone
  EDITD_DELETION = 1,      // a byte of the second string taken alone
  EDITD_SUBSTITUTION = 2,
  EDITD_MATCH = 3,
};

// Cost of a step that the recurrence cannot take; distances of this size or
// more carry no meaning.
constexpr float EDITD_IMPOSSIBLE = 10000.0f;

struct editd_float_cell {
  int32_t operation;
  float cost;
};

// Row j, column i: the cheapest alignment of the first j bytes of the first
// string with the first i bytes of the second.
struct editd_float_engine {
  uint32_t rows;
  uint32_t columns;
  editd_float_cell **row_table;
};

editd_float_engine *init_editd_float_engine(uint32_t rows, uint32_t columns);
void free_editd_float_engine(editd_float_engine *engine);
void assert_struct_editd_float_engine();
// At least length1 + 1 rows and length2 + 1 columns; cell contents are not
// kept. 1, or 0 when the matrix could not grow.
int adjust_engine_to_size(editd_float_engine *engine, uint32_t length1, uint32_t length2);
// The cost of turning s2 into s1; the engine then holds the whole matrix.
float edit_distance_float_buff(const char *s1, const char *s2, editd_float_engine *engine,
                               float insertion, float deletion, float substitution);
float edit_distance_float(const char *s1, const char *s2, float insertion, float deletion,
                          float substitution);
// Unit costs; the distance truncated to an integer.
int32_t edit_distance(const char *s1, const char *s2);
// After a computation on s1 and s2: prints the operations of the chosen
// alignment, from the end of both strings back to their start.
void display_op_float(void *ignored, const char *s1, const char *s2,
                      const editd_float_engine *engine);
