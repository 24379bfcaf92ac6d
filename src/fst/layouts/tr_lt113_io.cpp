// The file form of TR_LT113: header (106, 29), props, number of states,
// size in bytes, the array.
#include <cstdio>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "fst/layouts/dir_table.h"
#include "fst/layouts/tr_lt113.h"
#include "fst/props.h"
#include "fst/stream_words.h"

namespace {

TR_LT113 *bad_body(TR_LT113 *tr) {
  rm_tr_lt113(tr, tr->owner_tag);
  pup_exeption(KX_LEVEL_ERROR, "Bad TR_LT113 in file.");
  return nullptr;
}

}  // namespace

int32_t write_tr_lt113(FILE *stream, const TR_LT113 *tr) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(tr != NULL)) return 0;
  write_file_type(stream, 106, FSO_TYPE_TR_LT113);
  if (!write_props(stream, tr->prop)) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(tr->nb_states));
  kx_write_int32_t(stream, static_cast<int32_t>(tr->size));
  if (tr->size > 0 && fwrite(tr->array, 1, tr->size, stream) != tr->size) return 0;
  return ferror(stream) ? 0 : 1;
}

TR_LT113 *read_tr_lt113(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t family = 0, type = 0;
  if (!fst_get_u32(stream, &family) || !fst_get_u32(stream, &type) || type != FSO_TYPE_TR_LT113) {
    pup_exeption(KX_LEVEL_ERROR, "Incorrect object type\n");
    return nullptr;
  }
  TR_LT113 *tr = init_tr_lt113(0);
  if (tr == nullptr) return nullptr;
  props *p = read_props(stream);
  if (p == nullptr) return bad_body(tr);
  free_props(tr->prop);
  tr->prop = p;
  uint32_t size = 0;
  if (p->dim != 2 || !fst_get_u32(stream, &tr->nb_states) || !fst_get_u32(stream, &size))
    return bad_body(tr);
  if (!dir_read_check(stream, size, &tr->array)) return bad_body(tr);
  tr->size = size;
  if (!tr_lt113_array_check(tr->array, tr->size, tr->nb_states, &tr->nb_trans, &tr->inputs_sorted))
    return bad_body(tr);
  return tr;
}
