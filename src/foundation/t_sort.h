// External sort of the lines of a text file, `t_sort`.
//
// Lines are read without their line end; empty lines are dropped. Lines
// that fit in the byte budget are sorted in memory; otherwise sorted runs
// go to temporary files (kx_tempfile, removed afterwards) and are merged.
//
// Orders: 0 string order (byte-wise, as strcmp); 3 classifier-entry order
// ("entry,information" lines; reverse is not consulted); any other value
// numeric order (value of the leading decimal digits, 0 without any, as an
// unsigned 32-bit number with wrap-around; the rest is ignored). Reverse
// non-zero sorts descending. Unique non-zero writes no line equal byte for
// byte to the line before it. The path "-" names the standard input or
// output stream (left open afterwards).
#pragma once

#include <cstdint>

constexpr int32_t T_SORT_STRING = 0;
constexpr int32_t T_SORT_NUMERICAL = 1;
constexpr int32_t T_SORT_CLASSIFIER_ENTRY = 3;

// 1 on success; 0 after a report through the error hook: "Unable to open
// %s." (level 0) when the input cannot be opened, "%s: cannot open file for
// writing\n" (level 0) when the output or a run file cannot be, "Unable to
// write %s." when writing the output fails. A line longer than the budget
// is sorted all the same (the store grows to hold it).
int t_sort(const char *input, const char *output, int32_t order, int32_t reverse,
           int32_t unique, uint32_t budget);

// Comparators on the addresses of two line pointers (char *const *), as the
// in-memory pointer sort calls them.
int comp_string(const void *a, const void *b);
int comp_string_reverse(const void *a, const void *b);
int comp_numerical(const void *a, const void *b);
int comp_numerical_reverse(const void *a, const void *b);
int comp_classifier_entry(const void *a, const void *b);

// The same rules on merge-heap elements: an int32 run number followed by
// the line's bytes and NUL; only the line is compared.
int comp_heap_string(const void *a, const void *b);
int comp_heap_string_reverse(const void *a, const void *b);
int comp_heap_numerical(const void *a, const void *b);
int comp_heap_numerical_reverse(const void *a, const void *b);
int comp_heap_classifier_entry(const void *a, const void *b);
