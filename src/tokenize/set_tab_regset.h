// The bracketed character-set syntax ("[A-Za-z0-9]", "[^\s]", …): the one
// parser of every 256-entry byte table of the engine.
#pragma once

#include <cstdint>

// Clears the table, sets each member's entry to 1 and returns the number of
// members; 0 for an empty or malformed set (never an error). A text that
// does not start with '[' denotes its first byte alone.
int32_t set_tab_regset(unsigned char *table, const char *text);
