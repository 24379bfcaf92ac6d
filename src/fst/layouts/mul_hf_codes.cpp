// Choosing the codes of a packed automaton: Huffman codes over byte data,
// the cheapest integer code for any other sequence.
#include <vector>

#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_wrap.h"
#include "fst/layouts/codes/alpha0.h"
#include "fst/layouts/codes/code_o.h"
#include "fst/layouts/codes/code_selection.h"
#include "fst/layouts/codes/codes_report.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "fst/layouts/mul_hf.h"

namespace {

// Calls f(state, cursor) on every transition, states in increasing order.
template <class F>
void each_transition(FSOBJECT *fso, F f) {
  if (!fso_has_extended(fso)) return;
  fso_cursor cursor(fso);
  for (uint32_t s = 0; s < fso->nb_states; ++s)
    cursor.each(s, [&](void *c) {
      f(s, c);
      return false;
    });
}

std::vector<int32_t> offsets_of(FSOBJECT *fso) {
  std::vector<int32_t> out;
  out.reserve(fso->nb_transitions);
  each_transition(fso, [&](uint32_t s, void *c) {
    out.push_back(static_cast<int32_t>(fso->arrStateX(fso, c) - s));
  });
  return out;
}

std::vector<int32_t> types_of(FSOBJECT *fso) {
  std::vector<int32_t> out(fso->nb_states);
  for (uint32_t s = 0; s < fso->nb_states; ++s) out[s] = fso->stateType(fso, s);
  return out;
}

template <class F>
auto on_wrapper(AT_L13 *aut, F f) -> decltype(f(static_cast<FSOBJECT *>(nullptr))) {
  at_l13_wrapper wrapper(aut);
  return f(wrapper.get());
}

}  // namespace

hf_ascii *make_hf_ascii_from_at_l13(const AT_L13 *aut) {
  int32_t freq[256] = {};
  for (uint32_t s = 0; s < aut->nb_states; ++s)
    for (uint32_t c = aut->state[s].first; c != 0; c = cell_at_l13_of(aut, c)->next)
      ++freq[cell_at_l13_of(aut, c)->value >> 24];
  return make_hf_code_hf_ascii(freq);
}

hf_ascii *make_hf_ascii_withend_from_at_l13(const AT_L13 *aut, unsigned char *end) {
  int32_t freq[256] = {};
  for (uint32_t s = 0; s < aut->nb_states; ++s)
    for (uint32_t c = aut->state[s].first; c != 0; c = cell_at_l13_of(aut, c)->next)
      ++freq[cell_at_l13_of(aut, c)->value >> 24];
  *end = 0;
  for (int b = 1; b <= 254; ++b)
    if (freq[b] == 0) {
      freq[b] = static_cast<int32_t>(aut->nb_states);
      *end = static_cast<unsigned char>(b);
      break;
    }
  return make_hf_code_hf_ascii(freq);
}

code_o *build_best_offset_code_o_at_l13(AT_L13 *aut) {
  return on_wrapper(aut, [](FSOBJECT *f) { return build_best_offset_code_o_fso(f); });
}
code_o *build_best_stype_code_o_at_l13(AT_L13 *aut) {
  return on_wrapper(aut, [](FSOBJECT *f) { return build_best_stype_code_o_fso(f); });
}
void display_offset_at_l13(FILE *stream, AT_L13 *aut) {
  on_wrapper(aut, [&](FSOBJECT *f) {
    display_offset_fso(stream, f);
    return 0;
  });
}

code_o *build_best_offset_code_o_fso(FSOBJECT *fso) {
  std::vector<int32_t> offsets = offsets_of(fso);
  return build_best_code_nb_code_o_level(offsets.data(), static_cast<uint32_t>(offsets.size()), 0);
}

code_o *build_best_stype_code_o_fso(FSOBJECT *fso) {
  std::vector<int32_t> types = types_of(fso);
  for (int32_t t : types)
    if (static_cast<uint32_t>(t) > 255)
      return build_best_code_nb_code_o_level(types.data(), static_cast<uint32_t>(types.size()), 1);
  int32_t freq[256] = {};
  for (int32_t t : types) ++freq[t];
  hf_ascii *hf = make_hf_code_hf_ascii(freq);
  return hf != nullptr ? hf_ascii_to_code_o(hf) : nullptr;
}

hf_ascii *build_hf_ascii_stype_fso(FSOBJECT *fso) {
  int32_t freq[256] = {};
  for (uint32_t s = 0; s < fso->nb_states; ++s) {
    int32_t t = fso->stateType(fso, s);
    if (static_cast<uint32_t>(t) > 255) {
      codes_error(
                   "The type %d of the state %d is bigger than 255 and cannot be encoded with a "
                   "HF_ASCII code",
                   t, static_cast<int32_t>(s));
      continue;
    }
    ++freq[t];
  }
  return make_hf_code_hf_ascii(freq);
}

hf_ascii *make_hf_ascii_from_band_fso(FSOBJECT *fso, uint32_t band) {
  int32_t freq[256] = {};
  each_transition(fso, [&](uint32_t, void *c) { ++freq[fso->labelX(fso, c, band) & 0xFF]; });
  return make_hf_code_hf_ascii(freq);
}

uint32_t build_label_array_fso(dl_tab *table, FSOBJECT *fso, uint32_t band) {
  uint32_t n = 0;
  each_transition(fso, [&](uint32_t, void *c) {
    set_at_dl_tab(table, n++, static_cast<int32_t>(fso->labelX(fso, c, band)));
  });
  return n;
}

uint32_t build_type_array_fso(dl_tab *table, FSOBJECT *fso) {
  for (uint32_t s = 0; s < fso->nb_states; ++s) set_at_dl_tab(table, s, fso->stateType(fso, s));
  return fso->nb_states;
}

hf_ascii *hf_ascii_of_fso(FSOBJECT *fso, const uint32_t *bands) {
  const uint32_t dim = fso->spaceDim(fso);
  for (const uint32_t *b = bands; *b != FSO_END; ++b) {
    if (*b >= dim) {
      codes_error("The band %d is too large for the dimension : %d",
                   static_cast<int32_t>(*b), static_cast<int32_t>(dim));
      return nullptr;
    }
    ALPH_O *alph = fso->getAlph != nullptr ? fso->getAlph(fso, *b) : nullptr;
    if (alph == nullptr || alph->kind != ALPH_KIND_CHAR)
      codes_error("The band %d has not an alphabet of type T_ALP_ASCIId",
                   static_cast<int32_t>(*b));
  }
  int32_t freq[256] = {};
  std::vector<uint32_t> labels(dim);
  each_transition(fso, [&](uint32_t, void *c) {
    fso->labelsX(fso, labels.data(), c);
    for (const uint32_t *b = bands; *b != FSO_END; ++b) ++freq[labels[*b] & 0xFF];
  });
  return make_hf_code_hf_ascii(freq);
}

alpha0 *build_code_fso_alpha0(FSOBJECT *fso) {
  std::vector<int32_t> offsets = offsets_of(fso);
  return build_code_nb_alpha0(offsets.data(), static_cast<uint32_t>(offsets.size()));
}

uint32_t cost_state_offset_fso_alpha0(FSOBJECT *fso, alpha0 *code) {
  if (fso->nb_states == 0) return 0;
  alpha0 *own = code == nullptr ? build_code_fso_alpha0(fso) : nullptr;
  const alpha0 *use = code != nullptr ? code : own;
  uint32_t bits = 0;
  if (use != nullptr)
    for (int32_t v : offsets_of(fso)) bits += static_cast<uint32_t>(num_cost_alpha0(use, v));
  if (own != nullptr) free_alpha0(own);
  return bits;
}

void display_offset_fso(FILE *stream, FSOBJECT *fso) {
  for (int32_t v : offsets_of(fso)) fprintf(stream, "%d\n", v);
}
