#include "fst/layouts/mul_hf_walk.h"

#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/code_o.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "fst/layouts/codes/reg_mapping.h"

struct mul_hf_fast {
  // Per band, then the state type code: the code's prefix table (empty when
  // it is not a Huffman code), its width, and the code.
  std::vector<std::vector<uint16_t>> tables;
  std::vector<uint32_t> width;
  std::vector<const hf_ascii *> codes;
};

void mul_hf_prepare(MUL_HF *mul) {
  mul_hf_release_fast(mul);
  auto *fast = new mul_hf_fast;
  const uint32_t n = mul->nb_bands;
  fast->tables.resize(n + 1);
  fast->width.assign(n + 1, 0);
  fast->codes.assign(n + 1, nullptr);
  for (uint32_t b = 0; b <= n; ++b) {
    const code_o *code = b < n ? mul->label_codes[b] : mul->stype_code;
    if (code == nullptr || code->type_code != CODE_O_HF_ASCII || code->inner == nullptr) continue;
    fast->codes[b] = static_cast<const hf_ascii *>(code->inner);
    fast->width[b] = prefix_table_hf_ascii(fast->codes[b], &fast->tables[b]);
  }
  mul->fast = fast;
}

void mul_hf_release_fast(MUL_HF *mul) {
  delete mul->fast;
  mul->fast = nullptr;
}

namespace {
constexpr uint32_t FSO_NO_CODE = 0xFFFFFFFFu;

// One code word at *at, inside [*at, end); false when it would leave it.
// `which` names the code: a band, nb_bands for the state types, and any
// other value for the offsets.
bool decode(const code_o *code, const MUL_HF *mul, uint32_t which, uint32_t *at, uint32_t end,
            bool is_signed, int32_t *value) {
  if (*at >= end) return false;
  int32_t bits = 0;
  if (mul->fast != nullptr && which <= mul->nb_bands && mul->fast->codes[which] != nullptr)
    *value = decode_bv_hf_ascii_table(mul->fast->codes[which], mul->fast->tables[which],
                                      mul->fast->width[which], mul->bits, *at, &bits);
  else
    *value = is_signed ? code->l_decode_bvO(code, mul->bits, *at, &bits)
                       : code->ul_decode_bvO(code, mul->bits, *at, &bits);
  if (bits <= 0 || static_cast<uint64_t>(*at) + static_cast<uint32_t>(bits) > end) return false;
  *at += static_cast<uint32_t>(bits);
  return true;
}

// Decodes the transition at the cursor's next position.
bool decode_trans(const MUL_HF *mul, uint32_t *cursor) {
  uint32_t at = cursor[MUL_HF_CUR_NEXT];
  const uint32_t end = cursor[MUL_HF_CUR_END];
  if (at >= end) return false;
  int32_t v = 0;
  for (uint32_t b = 0; b < mul->nb_bands; ++b) {
    if (!decode(mul->label_codes[b], mul, b, &at, end, false, &v)) return false;
    cursor[MUL_HF_CUR_LABELS + b] = static_cast<uint32_t>(v);
  }
  if (!decode(mul->offset_code, mul, FSO_NO_CODE, &at, end, true, &v)) return false;
  const uint32_t dest = cursor[MUL_HF_CUR_SOURCE] + static_cast<uint32_t>(v);
  if (dest >= mul->nb_states) return false;
  cursor[MUL_HF_CUR_DEST] = dest;
  cursor[MUL_HF_CUR_NEXT] = at;
  return true;
}
}  // namespace

uint32_t mul_hf_position(const MUL_HF *mul, uint32_t q) {
  return static_cast<uint32_t>(maps_reg_mapping(q, mul->positions));
}

int32_t mul_hf_state_type(const MUL_HF *mul, uint32_t q, uint32_t *after) {
  uint32_t at = mul_hf_position(mul, q);
  int32_t type = 0;
  if (!decode(mul->stype_code, mul, mul->nb_bands, &at, mul_hf_position(mul, q + 1), false, &type))
    type = 0;
  *after = at;
  return type;
}

bool mul_hf_first_trans(const MUL_HF *mul, uint32_t *cursor, uint32_t q) {
  if (q >= mul->nb_states) return false;
  uint32_t after = 0;
  mul_hf_state_type(mul, q, &after);
  cursor[MUL_HF_CUR_SOURCE] = q;
  cursor[MUL_HF_CUR_NEXT] = after;
  cursor[MUL_HF_CUR_END] = mul_hf_position(mul, q + 1);
  return decode_trans(mul, cursor);
}

bool mul_hf_next_trans(const MUL_HF *mul, uint32_t *cursor) { return decode_trans(mul, cursor); }

bool mul_hf_walk::check(MUL_HF *mul) {
  const reg_mapping *map = mul->positions;
  if (map == nullptr || mul->bits == nullptr || map->n < 0 ||
      static_cast<uint64_t>(map->n) < uint64_t{mul->nb_states} + 1)
    return false;
  const uint64_t limit = uint64_t{mul->bits->byte_size} * 8;
  int64_t last = -1;
  for (uint32_t q = 0; q <= mul->nb_states; ++q) {
    int64_t p = static_cast<uint32_t>(maps_reg_mapping(q, map));
    if (p < last || static_cast<uint64_t>(p) > limit) return false;
    last = p;
  }
  mul_hf_walk walk(mul);
  uint64_t transitions = 0;
  for (uint32_t q = 0; q < mul->nb_states; ++q) {
    uint32_t at = mul_hf_position(mul, q), end = mul_hf_position(mul, q + 1);
    int32_t type = 0;
    if (!decode(mul->stype_code, mul, mul->nb_bands, &at, end, false, &type)) return false;
    std::vector<uint32_t> &c = walk.cursor_;
    c[MUL_HF_CUR_SOURCE] = q;
    c[MUL_HF_CUR_NEXT] = at;
    c[MUL_HF_CUR_END] = end;
    while (c[MUL_HF_CUR_NEXT] < end) {
      if (!decode_trans(mul, c.data())) return false;
      ++transitions;
    }
  }
  return transitions == mul->nb_trans;
}
