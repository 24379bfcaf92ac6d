// Filling the tables of a TR_D143 cell by cell, shared by its two
// constructions. Internal to the layouts.
#pragma once

#include <cstdint>

#include "fst/layouts/dir_table.h"
#include "fst/layouts/tr_d143.h"

struct props;

struct tr_d143_fill {
  dir_cells cells;
  int32_t *outputs = nullptr;
  uint8_t empty_mark = 0, final_mark = 0;

  // Tables of the length: check bytes at the empty mark, outputs and values
  // zeroed. False when memory could not be had (nothing kept).
  bool start(uint32_t length, uint8_t empty, uint8_t final, bool wide);
  void final(uint32_t base, uint32_t value) {
    cells.check[base + final_mark] = final_mark;
    dir_set_value(&cells, base + final_mark, value);
  }
  void transition(uint32_t base, uint8_t letter, uint32_t destination, uint32_t output) {
    cells.check[base + letter] = letter;
    dir_set_value(&cells, base + letter, destination);
    outputs[base + letter] = static_cast<int32_t>(output);
  }
  // The object over the tables and the props (taken over); null when the
  // record could not be had (everything freed).
  TR_D143 *finish(props *prop, uint32_t nb_states, uint32_t nb_trans);
  ~tr_d143_fill();
};
