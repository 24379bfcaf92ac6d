#include "fst/fso_layouts.h"

#include <vector>

namespace {

// Rows added at run time (tests); looked at before the compiled-in ones.
std::vector<const fso_layout_row *> &added_rows() {
  static std::vector<const fso_layout_row *> rows;
  return rows;
}

}  // namespace

const fso_layout_row *find_fso_layout(uint32_t type) {
  for (const fso_layout_row *row : added_rows())
    if (row->type == type) return row;
  for (size_t i = 0; i < fso_layout_table_size; ++i)
    if (fso_layout_table[i].type == type) return &fso_layout_table[i];
  return nullptr;
}

const fso_layout_row *find_fso_layout_for_shape(int32_t shape) {
  if (shape == FSO_SHAPE_NONE) return nullptr;
  for (const fso_layout_row *row : added_rows())
    if (row->shape == shape && row->init_shape != nullptr) return row;
  for (size_t i = 0; i < fso_layout_table_size; ++i)
    if (fso_layout_table[i].shape == shape && fso_layout_table[i].init_shape != nullptr)
      return &fso_layout_table[i];
  return nullptr;
}

int add_fso_layout(const fso_layout_row *row) {
  if (row == nullptr) return 0;
  remove_fso_layout(row->type);
  added_rows().push_back(row);
  return 1;
}

void remove_fso_layout(uint32_t type) {
  auto &rows = added_rows();
  for (auto it = rows.begin(); it != rows.end(); ++it)
    if ((*it)->type == type) {
      rows.erase(it);
      return;
    }
}
