// The file form and the display of an AT_L44.
#include <algorithm>
#include <memory>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/labels.h"
#include "fst/layouts/at_l44.h"
#include "fst/props.h"
#include "fst/stream_words.h"

namespace {

constexpr int32_t kType = 649345;

AT_L44 *bad_file(AT_L44 *aut) {
  // The alphabet may be shared with other objects of the stream: released,
  // never freed outright.
  if (aut != nullptr) rm_at_l44(aut, aut->owner_tag);
  pup_exeption(KX_LEVEL_ERROR, "Bad AT_L44 in file.");
  return nullptr;
}

}  // namespace

int32_t write_at_l44(FILE *stream, const AT_L44 *aut) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(aut != NULL)) return 0;
  write_file_type(stream, KX_FAMILY_ENGINE, kType);
  if (aut->alph != nullptr) {
    kx_write_int32_t(stream, ALPH_O_FILE_TYPE);
    if (!write_alph_o(stream, aut->alph)) return 0;
  } else {
    kx_write_int32_t(stream, 0);
  }
  if (!write_props(stream, aut->prop)) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(aut->nb_states));
  kx_write_int32_t(stream, static_cast<int32_t>(aut->nb_trans));
  kx_write_int32_t(stream, static_cast<int32_t>(std::max(aut->size, aut->nb_states)));
  for (uint32_t s = 0; s < aut->nb_states; ++s) {
    kx_write_int32_t(stream, aut->state[s].type);
    for (uint32_t n = aut->state[s].first; n != 0;) {
      const node_at_l44 *node = node_at_l44_of(aut, n);
      kx_write_int32_t(stream, static_cast<int32_t>(node->label));
      kx_write_int32_t(stream, static_cast<int32_t>(node->arrival));
      n = node->next;
    }
    kx_write_int32_t(stream, static_cast<int32_t>(FSO_END));
  }
  return ferror(stream) ? 0 : 1;
}

AT_L44 *read_at_l44(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t family = 0, type = 0;
  if (!fst_get_u32(stream, &family) || !fst_get_u32(stream, &type) ||
      type != static_cast<uint32_t>(kType)) {
    kx_end_process("Incorrect object type\n");
    return nullptr;
  }
  uint32_t flag;
  if (!fst_get_u32(stream, &flag)) return bad_file(nullptr);
  ALPH_O *alph = nullptr;
  if (flag == static_cast<uint32_t>(ALPH_O_FILE_TYPE)) {
    alph = read_alph_o(stream);
    if (alph == nullptr) return bad_file(nullptr);
  }
  props *prop = read_props(stream);
  uint32_t nb_states = 0, nb_trans = 0, capacity = 0;
  bool ok = prop != nullptr && prop->dim == 1 && fst_get_u32(stream, &nb_states) &&
            fst_get_u32(stream, &nb_trans) && fst_get_u32(stream, &capacity);
  // Each state takes at least its type and its end word.
  int64_t left = ok ? kx_stream_bytes_left(stream) : 0;
  if (!ok || (left >= 0 && static_cast<uint64_t>(left) < 8ull * nb_states)) {
    if (prop != nullptr) free_props(prop);
    // An alphabet read from the stream may be shared through its cookie:
    // give back only what this reader took.
    if (alph != nullptr && alph->ref_count == 0) rm_alph_o(alph, alph->owner_tag);
    return bad_file(nullptr);
  }
  // A capacity the file does not pay for is not believed beyond a bound.
  capacity = std::max(std::min(capacity, AT_L44_READ_CAPACITY_LIMIT),
                      nb_states == UINT32_MAX ? nb_states : nb_states + 1);
  AT_L44 *aut = init_at_l44(capacity);
  if (aut == nullptr) {
    free_props(prop);
    return nullptr;
  }
  free_props(aut->prop);
  aut->prop = prop;
  set_alph_o_at_l44(aut, alph);
  aut->nb_states = nb_states;
  for (uint32_t s = 0; s < nb_states; ++s) {
    uint32_t t;
    if (!fst_get_u32(stream, &t)) return bad_file(aut);
    aut->state[s].type = static_cast<int32_t>(t);
    for (;;) {
      uint32_t label, arrival;
      if (!fst_get_u32(stream, &label)) return bad_file(aut);
      if (label == FSO_END) break;
      if (!fst_get_u32(stream, &arrival) || arrival >= nb_states) return bad_file(aut);
      if (add_tr_at_l44_ordered(aut, s, label, arrival) == 0) return bad_file(aut);
    }
  }
  return aut;
}

void display_at_l44(FILE *stream, const AT_L44 *aut, int32_t level) {
  fputs("AUTOMATON OF TYPE AT_L44.\n\n", stream);
  if (level == 0 || level == 3) {
    fputs("--- PROPERTIES-----------.\n", stream);
    display_props(stream, aut->prop);
  }
  if (level > 2 || level < 0) return;
  fprintf(stream, "\nNUMBER OF STATES  : %d.\n", static_cast<int32_t>(aut->nb_states));
  fprintf(stream, "SIZE OF STATE TAB : %d.\n", static_cast<int32_t>(aut->size));
  fprintf(stream, "NUMBER OF TRANSITIONS : %d.\n", static_cast<int32_t>(aut->nb_trans));
  if (level == 2) return;
  fputs("---  STATES  -----------.\n", stream);
  std::unique_ptr<char[]> text(new char[1001]);
  d_string *dtext = init_d_string(100);
  for (uint32_t s = 0; s < aut->nb_states; ++s) {
    fprintf(stream, "[%d,%d]:", static_cast<int32_t>(s), aut->state[s].type);
    for (uint32_t n = aut->state[s].first; n != 0;) {
      const node_at_l44 *node = node_at_l44_of(aut, n);
      ALPH_O *alph = aut->alph;
      if (alph != nullptr && alph->getString != nullptr) {
        text[0] = 0;
        alph->getString(alph, text.get(), 1000, node->label);
        text[1000] = 0;
        fprintf(stream, "-%s->%d,", text.get(), static_cast<int32_t>(node->arrival));
      } else if (alph != nullptr && alph->getDString != nullptr) {
        // Kinds without a character-buffer form give their text this way.
        clear_d_string(dtext);
        alph->getDString(alph, dtext, node->label);
        fprintf(stream, "-%s->%d,", dtext->buffer != nullptr ? dtext->buffer : "",
                static_cast<int32_t>(node->arrival));
      } else {
        fprintf(stream, "-%d->%d,", static_cast<int32_t>(node->label),
                static_cast<int32_t>(node->arrival));
      }
      n = node->next;
    }
    fputs("\n", stream);
  }
  free_d_string(dtext);
}

void display_at_l44_std(const AT_L44 *aut, int32_t level) { display_at_l44(stdout, aut, level); }
