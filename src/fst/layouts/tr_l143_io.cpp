// The file form of a TR_L143.
#include <vector>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/llist.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/labels.h"
#include "fst/layouts/tr_l143.h"
#include "fst/props.h"
#include "fst/stream_words.h"

namespace {

constexpr int32_t kType = 154;

TR_L143 *bad_block(TR_L143 *tr, props *prop = nullptr) {
  if (prop) free_props(prop);
  free_tr_l143(tr);
  pup_exeption(KX_LEVEL_ERROR, "Bad TR_L143 in file.");
  return nullptr;
}

bool put(FILE *stream, uint32_t w) {
  kx_write_int32_t(stream, static_cast<int32_t>(w));
  return true;
}

bool write_rho(FILE *stream, const llist *list) {
  uint32_t count = 0;
  for (const llist *m = list; m; m = m->next) ++count;
  bool ok = put(stream, count);
  for (const llist *m = list; m && ok; m = m->next) ok = put(stream, static_cast<uint32_t>(m->value));
  return ok;
}

// A rho list as written, its nodes from the transducer's region.
bool read_rho(FILE *stream, TR_L143 *tr, llist **head) {
  uint32_t count;
  if (!fst_get_u32(stream, &count)) return false;
  int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && uint64_t{count} * 4 > static_cast<uint64_t>(left)) return false;
  std::vector<uint32_t> values(count);
  for (uint32_t &v : values)
    if (!fst_get_u32(stream, &v)) return false;
  for (uint32_t i = count; i-- > 0;)
    if (!add_elt_l_list(head, static_cast<int32_t>(values[i]), tr->pool)) return false;
  return true;
}

}  // namespace

int32_t write_tr_l143(FILE *stream, const TR_L143 *tr) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(tr != NULL)) return 0;
  if (tr->output_type == TR_L143_OUT_STRING) {
    pup_exeption(KX_LEVEL_ERROR, "TR_L143 with dictionary outputs cannot be written yet.\n");
    return 0;
  }
  write_file_type(stream, KX_FAMILY_ENGINE, kType);
  if (!write_props(stream, tr->prop)) return 0;
  bool ok = put(stream, tr->nb_states) && put(stream, tr->nb_trans) && put(stream, tr->size);
  for (uint32_t s = 0; s < tr->nb_states && ok; ++s) {
    ok = put(stream, static_cast<uint32_t>(tr->state[s].type));
    for (const cell_tr_l143 *c = tr->state[s].first; c && ok; c = c->next)
      ok = put(stream, c->value) && put(stream, c->output);
    ok = ok && put(stream, FSO_END) && write_rho(stream, tr->rho[0][s]) && write_rho(stream, tr->rho[1][s]);
  }
  ok = ok && put(stream, static_cast<uint32_t>(tr->output_type));
  if (ok && tr->output_type == TR_L143_OUT_ALPH) ok = write_alph_o(stream, tr->out_alph) != 0;
  return ok && !ferror(stream) ? 1 : 0;
}

TR_L143 *read_tr_l143(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t family = 0, type = 0;
  if (!fst_get_u32(stream, &family) || !fst_get_u32(stream, &type) ||
      type != static_cast<uint32_t>(kType)) {
    kx_end_process("Incorrect object type\n");
    return nullptr;
  }
  props *prop = read_props(stream);
  if (prop == nullptr) return nullptr;
  uint32_t n, nb_trans, capacity;
  if (prop->dim != 2 || !fst_get_u32(stream, &n) || !fst_get_u32(stream, &nb_trans) ||
      !fst_get_u32(stream, &capacity))
    return bad_block(nullptr, prop);
  // A state takes at least its type, its end word and two rho counts; a cell
  // two words.
  int64_t left = kx_stream_bytes_left(stream);
  if (n > TR_L143_MAX_STATES || capacity > TR_L143_MAX_STATES + 1 ||
      (left >= 0 && static_cast<uint64_t>(left) < 16ull * n + 8ull * nb_trans))
    return bad_block(nullptr, prop);
  if (capacity <= n) capacity = n + 1;
  TR_L143 *tr = init_tr_l143(capacity);
  if (tr == nullptr) {
    free_props(prop);
    return nullptr;
  }
  free_props(tr->prop);
  tr->prop = prop;
  tr->nb_states = n;
  uint64_t cells = 0;
  for (uint32_t s = 0; s < n; ++s) {
    uint32_t t;
    if (!fst_get_u32(stream, &t)) return bad_block(tr);
    tr->state[s].type = static_cast<int32_t>(t);
    cell_tr_l143 **tail = &tr->state[s].first;
    for (;;) {
      uint32_t value, output;
      if (!fst_get_u32(stream, &value)) return bad_block(tr);
      if (value == FSO_END) break;
      if (!fst_get_u32(stream, &output) || (value & 0xFFFFFF) >= n || ++cells > nb_trans)
        return bad_block(tr);
      cell_tr_l143 *c = add_elt_cell_tr_l143(tail, value >> 24, output, value & 0xFFFFFF, tr->pool);
      if (c == nullptr) return bad_block(tr);
      tail = &c->next;
    }
    if (!read_rho(stream, tr, &tr->rho[0][s]) || !read_rho(stream, tr, &tr->rho[1][s]))
      return bad_block(tr);
  }
  uint32_t output_type;
  if (cells != nb_trans || !fst_get_u32(stream, &output_type)) return bad_block(tr);
  tr->nb_trans = nb_trans;
  tr->output_type = static_cast<int32_t>(output_type);
  if (tr->output_type == TR_L143_OUT_ALPH) {
    tr->out_alph = read_alph_o(stream);
    if (tr->out_alph == nullptr) return bad_block(tr);
    add_count_alph_o(tr->out_alph);
  } else if (tr->output_type != TR_L143_OUT_CHAR && tr->output_type != TR_L143_OUT_INT) {
    return bad_block(tr);
  }
  return tr;
}
