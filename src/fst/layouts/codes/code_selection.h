// Choosing the cheapest integer code for a list of numbers, the display of
// the estimates, and text-file tools that study lists of numbers.
#pragma once

#include <cstdint>
#include <cstdio>

struct code_o;
struct dl_tab;

// A new code (count 0) of the kind with the lowest average bits per value:
// ALPHA0, GAMMA, DELTA; from level 1 ALPHA_N with n = 2 and 5; from level 2
// with n = 10 and 100. Ties keep the kind tested first; an empty list gives
// an ALPHA0 code.
code_o *build_best_code_nb_code_o_level(const int32_t *values, uint32_t count, int32_t level);
code_o *build_best_code_nb_code_o(const int32_t *values, uint32_t count);
// "ALPHA : %f", "ALPHA0 : %f", "DELTA : %f", "GAMMA : %f", then
// "ALPHA_N (N=%d) : %f" for N = 2, 5, 10, 100: average bits per value.
void display_cost_num(FILE *file, const int32_t *values, uint32_t count);

// Sets the table to 34 counters and counts floor(log2 |v|) (0 for 0 and 1)
// of each line's number; answers the greatest class.
int32_t histo_log2_file(dl_tab *table, FILE *file);
// Least value / index over lines "index value" with both nonzero;
// 100000000 when there is none.
double find_approx_sub_linear_map_file(FILE *file);
// Prints "%d\t%d\t%f\n": i, value - (int)(i * slope), value / i.
void linear_deviation_file(FILE *out, FILE *file);
// Least values[i] / i over i >= 1 with values[i] != 0; 100000000 when none.
double find_approx_sub_linear_map(const uint32_t *values, uint32_t count);
// Running slope over the same ratios, each moving it halfway; 0 when none.
double find_approx_average_linear_map(const uint32_t *values, uint32_t count);
