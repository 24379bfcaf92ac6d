// The file form and the display of a MUL_L4.
#include <algorithm>
#include <vector>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "fst/alp_int.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/fso_display.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/mul_l4.h"
#include "fst/props.h"
#include "fst/stream_words.h"

namespace {

MUL_L4 *bad_file(MUL_L4 *mul) {
  // Alphabets read from the stream may be shared through their cookies:
  // released, never freed outright.
  if (mul != nullptr) rm_mul_l4(mul, mul->owner_tag);
  pup_exeption(KX_LEVEL_ERROR, "Bad MUL_L4 in file.");
  return nullptr;
}

// Whether the rest of the stream can hold that many 32-bit words (an
// unknown length, as on a pipe, is believed).
bool room_for(FILE *stream, uint64_t words) {
  int64_t left = kx_stream_bytes_left(stream);
  return left < 0 || static_cast<uint64_t>(left) >= 4 * words;
}

}  // namespace

int32_t write_mul_l4(FILE *stream, MUL_L4 *mul) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(mul != NULL)) return 0;
  const uint32_t n = mul->bands;
  write_file_type(stream, KX_FAMILY_ENGINE, MUL_L4_FILE_TYPE);
  kx_write_int32_t(stream, static_cast<int32_t>(mul->nb_trans));
  kx_write_int32_t(stream, static_cast<int32_t>(n));
  kx_write_int32_t(stream, static_cast<int32_t>(mul->nb_states));
  kx_write_int32_t(stream, static_cast<int32_t>(std::max(mul->capacity, mul->nb_states)));
  for (uint32_t b = 0; b < n; ++b) {
    if (mul->alph[b] == nullptr) {
      // A band must have an alphabet on file: a plain INT one, kept.
      ALPH_O *alph = alp_int_to_alph_o(init_alp_int(1));
      if (alph == nullptr) return 0;
      set_alph_mul_l4(mul, b, alph);
    }
    if (!write_alph_o(stream, mul->alph[b])) return 0;
  }
  if (!write_props(stream, mul->prop)) return 0;
  std::vector<uint32_t> values;
  for (uint32_t s = 0; s < mul->nb_states; ++s) {
    kx_write_int32_t(stream, mul->state[s].type);
    for (uint32_t b = 0; b < n; ++b) {
      values.clear();
      uint32_t v;
      for (uint32_t c = first_rho_mul_l4(mul, &v, s, b); c != FSO_ABSENT;
           c = next_rho_mul_l4(mul, &v, c))
        values.push_back(v);
      kx_write_int32_t(stream, static_cast<int32_t>(values.size()));
      for (uint32_t x : values) kx_write_int32_t(stream, static_cast<int32_t>(x));
    }
    uint32_t count = 0;
    for (const node_mul_l4 *p = mul->state[s].first; p != nullptr; p = p->next) ++count;
    kx_write_int32_t(stream, static_cast<int32_t>(count));
    for (const node_mul_l4 *p = mul->state[s].first; p != nullptr; p = p->next)
      for (uint32_t k = 0; k <= n; ++k) kx_write_int32_t(stream, static_cast<int32_t>(p->labels[k]));
  }
  return ferror(stream) ? 0 : 1;
}

MUL_L4 *read_mul_l4(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t family = 0, type = 0;
  if (!fst_get_u32(stream, &family) || !fst_get_u32(stream, &type) ||
      type != static_cast<uint32_t>(MUL_L4_FILE_TYPE)) {
    kx_end_process("Incorrect object type\n");
    return nullptr;
  }
  uint32_t nb_trans = 0, n = 0, nb_states = 0, capacity = 0;
  if (!fst_get_u32(stream, &nb_trans) || !fst_get_u32(stream, &n) ||
      !fst_get_u32(stream, &nb_states) || !fst_get_u32(stream, &capacity))
    return bad_file(nullptr);
  // Each band takes at least an alphabet block's 16 bytes, each state at
  // least its type, n rho counts and its transition count.
  if (n > MUL_L4_MAX_BANDS || !room_for(stream, 4ull * n + (n + 2ull) * nb_states))
    return bad_file(nullptr);
  // A capacity the file does not pay for is not believed beyond a bound on
  // the state and rho tables (capacity times bands).
  capacity = std::max(std::min(capacity, MUL_L4_READ_CAPACITY_LIMIT / std::max(n, 1u)), nb_states);
  MUL_L4 *mul = init_mul_l4(capacity, n);
  if (mul == nullptr) return nullptr;
  for (uint32_t b = 0; b < n; ++b) {
    ALPH_O *alph = read_alph_o(stream);
    if (alph == nullptr) return bad_file(mul);
    set_alph_mul_l4(mul, b, alph);
  }
  props *prop = read_props(stream);
  if (prop == nullptr) return bad_file(mul);
  free_props(mul->prop);
  mul->prop = prop;
  if (prop->dim != n) return bad_file(mul);
  std::vector<uint32_t> vec(n + 1);
  for (uint32_t s = 0; s < nb_states; ++s) add_state_mul_l4(mul);
  if (mul->nb_states != nb_states) return bad_file(mul);
  for (uint32_t s = 0; s < nb_states; ++s) {
    uint32_t t;
    if (!fst_get_u32(stream, &t)) return bad_file(mul);
    mul->state[s].type = static_cast<int32_t>(t);
    for (uint32_t b = 0; b < n; ++b) {
      uint32_t k;
      if (!fst_get_u32(stream, &k) || !room_for(stream, k)) return bad_file(mul);
      // The file lists a set newest first; adding from its end keeps that order.
      std::vector<uint32_t> values(k);
      for (uint32_t &v : values)
        if (!fst_get_u32(stream, &v)) return bad_file(mul);
      for (size_t i = values.size(); i-- > 0;)
        if (!add_rho_mul_l4(mul, s, b, values[i])) return bad_file(mul);
    }
    uint32_t count;
    if (!fst_get_u32(stream, &count) || !room_for(stream, static_cast<uint64_t>(count) * (n + 1)))
      return bad_file(mul);
    for (uint32_t i = 0; i < count; ++i) {
      for (uint32_t &w : vec)
        if (!fst_get_u32(stream, &w)) return bad_file(mul);
      if (vec[n] >= nb_states) return bad_file(mul);
      if (add_tr_mul_l4_ordered(mul, s, vec.data(), vec[n]) == nullptr) return bad_file(mul);
    }
  }
  return mul;
}

void display_mul_l4(FILE *stream, MUL_L4 *mul) {
  fputs("MUL_L4\n", stream);
  FSOBJECT *fso = mul_l4_to_fsobject(mul);
  if (fso == nullptr) return;
  display_fso(stream, fso, 1);
  free_fso_surface(&fso);
}
