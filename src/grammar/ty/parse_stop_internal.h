// The stop state of one running parse (private to the parse files).
#pragma once

#include <cstdint>

struct d_string;

struct ty_parse_stop {
  int32_t flag;        // set by a callback that stops the parse
  d_string *message;   // its message
};

// Makes the frame the thread's running parse's stop state and gives back
// the one it replaces (null: the thread's idle state); a parse puts the
// returned frame back when it ends.
ty_parse_stop *swap_parse_stop_ty(ty_parse_stop *frame);
