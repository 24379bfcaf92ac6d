// The layout file form of TR_D143.
#include <cstdio>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "fst/layouts/dir_table.h"
#include "fst/layouts/tr_d143.h"
#include "fst/props.h"
#include "fst/stream_words.h"

namespace {

constexpr uint32_t kVersion = 1;

TR_D143 *bad_body(TR_D143 *tr) {
  rm_tr_d143(tr, tr->owner_tag);
  pup_exeption(KX_LEVEL_ERROR, "Bad TR_D143 in file.");
  return nullptr;
}

}  // namespace

int32_t write_tr_d143(FILE *stream, const TR_D143 *tr) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(tr != NULL)) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(TR_D143_TYPE));
  kx_write_int32_t(stream, static_cast<int32_t>(kVersion));
  if (!write_props(stream, tr->prop)) return 0;
  kx_write_int32_t(stream, tr->empty_mark);
  kx_write_int32_t(stream, tr->final_mark);
  kx_write_int32_t(stream, static_cast<int32_t>(tr->nb_states));
  kx_write_int32_t(stream, static_cast<int32_t>(tr->nb_trans));
  kx_write_int32_t(stream, static_cast<int32_t>(tr->length));
  dir_write_check(stream, tr->check, tr->length);
  if (tr->outputs != nullptr) dir_write_words(stream, tr->outputs, tr->length);
  dir_write_values(stream, tr->wide, tr->narrow, tr->length);
  return ferror(stream) ? 0 : 1;
}

TR_D143 *read_tr_d143(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t type = 0, version = 0;
  if (!fst_get_u32(stream, &type) || type != TR_D143_TYPE) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown data type.");
    return nullptr;
  }
  if (!fst_get_u32(stream, &version) || version != kVersion) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown version");
    return nullptr;
  }
  TR_D143 *tr = init_tr_d143();
  if (tr == nullptr) return nullptr;
  props *p = read_props(stream);
  if (p == nullptr) return bad_body(tr);
  free_props(tr->prop);
  tr->prop = p;
  if (p->dim != 2) return bad_body(tr);
  uint32_t empty_word, final_word;
  if (!fst_get_u32(stream, &empty_word) || !fst_get_u32(stream, &final_word) ||
      !fst_get_u32(stream, &tr->nb_states) || !fst_get_u32(stream, &tr->nb_trans) ||
      !fst_get_u32(stream, &tr->length))
    return bad_body(tr);
  // The marks keep the low byte of their words.
  tr->empty_mark = static_cast<uint8_t>(empty_word);
  tr->final_mark = static_cast<uint8_t>(final_word);
  if (!dir_read_check(stream, tr->length, &tr->check) ||
      !dir_read_words(stream, tr->length, &tr->outputs) ||
      !dir_read_values(stream, tr->length, &tr->wide, &tr->narrow))
    return bad_body(tr);
  if (!dir_accept_read_cells(tr->length, tr->nb_states, tr->nb_trans, &tr->check, &tr->outputs,
                             &tr->wide, &tr->narrow, tr->empty_mark, tr->final_mark))
    return bad_body(tr);
  return tr;
}
