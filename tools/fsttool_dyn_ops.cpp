// fsttool dyn union|inter A B OUT.
#include "fsttool_dyn_ops.h"
#include "fsttool_input.h"
#include "fsttool_output.h"

#include <cstring>
#include <vector>

#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/lazy/dyn_inter.h"
#include "fst/lazy/dyn_union.h"

int fsttool_dyn_ops(const char *op, const char *a_path, const char *b_path, const char *out) {
  const bool is_union = std::strcmp(op, "union") == 0;
  if (!is_union && std::strcmp(op, "inter") != 0) return -1;
  FSOBJECT *a = fsttool_load(a_path);
  FSOBJECT *b = fsttool_load(b_path);
  FSOBJECT *lazy = nullptr;
  if (is_union) {
    lazy = dyn_union_fso(a, b, 1);
  } else {
    // Matched on band 0 of each: every band of A, then B's other bands.
    std::vector<int32_t> bands;
    for (uint32_t k = 0; k < a->spaceDim(a); ++k) bands.insert(bands.end(), {0, static_cast<int32_t>(k)});
    for (uint32_t k = 1; k < b->spaceDim(b); ++k) bands.insert(bands.end(), {1, static_cast<int32_t>(k)});
    bands.push_back(static_cast<int32_t>(FSO_END));
    lazy = dyn_inter_match_1(a, b, 1, 0, 0, bands.data());
  }
  if (lazy == nullptr) return 1;  // reported; the operands go with the process
  const int status = fsttool_save_fso(out, lazy) ? 0 : 1;
  rm_fsobject(lazy);  // the operands with it
  return status;
}
