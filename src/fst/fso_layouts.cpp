#include "fst/fso_layouts.h"

#include "fst/table_rows.h"

namespace {
using rows = table_rows<fso_layout_row, uint32_t, &fso_layout_row::type>;
}  // namespace

const fso_layout_row *find_fso_layout(uint32_t type) {
  return rows::find(fso_layout_table, fso_layout_table_size, type);
}

const fso_layout_row *find_fso_layout_for_shape(uint32_t shape) {
  if (shape == FSO_SHAPE_NONE) return nullptr;
  return rows::find_if(fso_layout_table, fso_layout_table_size, [shape](const fso_layout_row &row) {
    return (row.shapes & shape) != 0 && row.init_shape != nullptr;
  });
}

int add_fso_layout(const fso_layout_row *row) { return rows::add(row); }
void remove_fso_layout(uint32_t type) { rows::remove(type); }
