// All outputs of a string through a TR_L143 with byte outputs.
#include "foundation/d_string.h"
#include "foundation/slp.h"
#include "foundation/tables.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_copy.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/layouts/at_l13_path.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_inter.h"

namespace {

trans_string_tr_l143_eng *process_engine = nullptr;  // one user at a time

}  // namespace

trans_string_tr_l143_eng *init_trans_string_tr_l143_eng() {
  auto *eng = new trans_string_tr_l143_eng{init_slp(1000),     init_at_l13(1000),
                                           init_at_l13(1000),  init_path_at_l13(200),
                                           init_dl_tab(1000),  init_d_string(200)};
  if (!eng->pairs || !eng->input || !eng->result || !eng->walker || !eng->map ||
      !eng->path_text) {
    free_trans_string_tr_l143_eng(eng);
    return nullptr;
  }
  return eng;
}

void free_trans_string_tr_l143_eng(trans_string_tr_l143_eng *eng) {
  if (eng == nullptr) return;
  if (eng->pairs) free_slp(eng->pairs);
  if (eng->input) free_at_l13(eng->input);
  if (eng->result) free_at_l13(eng->result);
  if (eng->walker) free_path_at_l13(eng->walker);
  if (eng->map) free_dl_tab(eng->map);
  free_d_string(eng->path_text);
  delete eng;
}

uint32_t transduce_string_tr_l143_buff(d_string *result, const TR_L143 *tr, uint32_t band,
                                       const char *text, trans_string_tr_l143_eng *eng) {
  clear_d_string(result);
  string_to_at_l13_buff(eng->input, text);
  uint32_t other = band == 0 ? 1 : 0;
  if (inter_tr_l143_at_l13_buff(eng->result, tr, eng->input, band, other, eng->pairs) ==
      FSO_ABSENT)
    return 0;
  reduc_coacc_at_l13_buff(nullptr, eng->result, eng->map);
  uint32_t n = 0;
  for (uint32_t t = first_path_at_l13(eng->walker, eng->result, 0); t != FSO_ABSENT;
       t = next_path_at_l13(eng->walker, eng->result)) {
    dsprint_path_at_l13(eng->path_text, eng->walker, eng->result);
    strcat_d_string(result, eng->path_text->buffer);
    strcat_d_string(result, "\n");
    ++n;
  }
  return n;
}

uint32_t transduce_string_tr_l143(d_string *result, const TR_L143 *tr, uint32_t band,
                                  const char *text, int32_t mode) {
  if (mode == 2) {
    free_trans_string_tr_l143_eng(process_engine);
    process_engine = nullptr;
    return 0;
  }
  if (tr->output_type != TR_L143_OUT_CHAR) {
    clear_d_string(result);
    return 0;
  }
  if (process_engine == nullptr) process_engine = init_trans_string_tr_l143_eng();
  if (process_engine == nullptr) return 0;
  uint32_t n = transduce_string_tr_l143_buff(result, tr, band, text, process_engine);
  if (mode == 0) {
    free_trans_string_tr_l143_eng(process_engine);
    process_engine = nullptr;
  }
  return n;
}
