// The command record every per-thread index workspace holds for the command
// being executed: an option map, two string lists and an integer list.
#pragma once

#include <cstdint>

struct at_val;
struct d_strings;
struct dl_tab;

struct kix_simple_command {
  at_val *options;
  d_strings *strings;   // capacity 100
  dl_tab *numbers;      // 100 cells
  d_strings *strings2;  // capacity 100
};

// All four members empty; null when a member cannot be made.
kix_simple_command *init_kix_simple_command();
// Releases the members (each under the tag it was made with: the record
// holds the only reference) and the record; the owner tag is not needed.
void rm_kix_simple_command(kix_simple_command *command, int32_t owner);
