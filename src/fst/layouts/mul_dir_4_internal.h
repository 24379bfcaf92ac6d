// Shared by the MUL_DIR_4 files. Internal to the layouts.
#pragma once

#include <cstdint>

struct MUL_DIR_4;

// The tables of an object read or relocated from outside: band r below the
// band count, widths 1, 2 or 4 (2 or 4 for the destinations), E and T
// distinct and within band r's largest label, that label below the table
// size, and every cell a walk could take as a transition leading to a base
// whose cells all lie in the tables.
bool mul_dir_4_sound(const MUL_DIR_4 *mul);
// Frees the tables and arrays of a heap object (not its props or record).
void free_tables_mul_dir_4(MUL_DIR_4 *mul);
