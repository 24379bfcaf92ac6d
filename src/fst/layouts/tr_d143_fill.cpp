#include "fst/layouts/tr_d143_fill.h"

#include "foundation/hooks.h"
#include "fst/props.h"

bool tr_d143_fill::start(uint32_t length, uint8_t empty, uint8_t final, bool wide) {
  empty_mark = empty;
  final_mark = final;
  if (!dir_alloc_cells(&cells, length, empty, wide)) return false;
  outputs = static_cast<int32_t *>(kx_alloc0(uint64_t{length} * 4));
  if (outputs == nullptr) {
    dir_free_cells(&cells);
    return false;
  }
  return true;
}

TR_D143 *tr_d143_fill::finish(props *prop, uint32_t nb_states, uint32_t nb_trans) {
  auto *tr = static_cast<TR_D143 *>(kx_alloc0(sizeof(TR_D143)));
  if (tr == nullptr || prop == nullptr) {
    kx_free(tr);
    if (prop != nullptr) free_props(prop);
    return nullptr;
  }
  tr->prop = prop;
  tr->empty_mark = empty_mark;
  tr->final_mark = final_mark;
  tr->nb_states = nb_states;
  tr->nb_trans = nb_trans;
  tr->length = cells.length;
  tr->check = cells.check;
  tr->outputs = outputs;
  tr->wide = cells.wide;
  tr->narrow = cells.narrow;
  cells = dir_cells{};
  outputs = nullptr;
  return tr;
}

tr_d143_fill::~tr_d143_fill() {
  dir_free_cells(&cells);
  kx_free(outputs);
}
