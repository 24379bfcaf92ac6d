#include "fst/layouts/mul_hf_walk.h"

#include <algorithm>

#include "fst/layouts/codes/alpha0.h"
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
  // The offset code when it is ALPHA0: its words are skipped by their
  // first bit alone (1 bit, else width + 1), so a search for a label never
  // decodes the offsets of the transitions it passes.
  const alpha0 *offset_alpha0 = nullptr;
  // Label index of the states with many transitions, band 0: for each such
  // state (sorted) its run in `entries`, which holds (label, position of the
  // first transition with that label) sorted by label. A search there is a
  // binary search instead of a decode of half the state's transitions.
  std::vector<uint32_t> indexed_states;
  std::vector<uint64_t> indexed_marks;  // one bit a state: whether it is indexed
  std::vector<uint32_t> runs;  // indexed_states.size() + 1 starts
  std::vector<std::pair<uint32_t, uint32_t>> entries;
};

namespace {
// States with at least this many transitions get a label index: few states
// (the first letters' states of a word list), most of the search time.
constexpr uint32_t kIndexedFanOut = 12;
void build_label_index(MUL_HF *mul);
}  // namespace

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
  if (mul->offset_code != nullptr && mul->offset_code->type_code == CODE_O_ALPHA0)
    fast->offset_alpha0 = static_cast<const alpha0 *>(mul->offset_code->inner);
  mul->fast = fast;
}

uint64_t mul_hf_index_bytes(const MUL_HF *mul) {
  if (mul->fast == nullptr) return 0;
  const mul_hf_fast &f = *mul->fast;
  return 4 * (f.indexed_states.size() + f.runs.size()) + 8 * (f.entries.size() + f.indexed_marks.size());
}

void mul_hf_index_labels(MUL_HF *mul) {
  if (mul->fast != nullptr && mul->bits != nullptr && mul->positions != nullptr)
    build_label_index(mul);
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

// Passes over the offset word at *at without decoding it.
bool skip_offset(const MUL_HF *mul, uint32_t *at, uint32_t end) {
  const alpha0 *a = mul->fast != nullptr ? mul->fast->offset_alpha0 : nullptr;
  if (a == nullptr) {
    int32_t v = 0;
    return decode(mul->offset_code, mul, FSO_NO_CODE, at, end, true, &v);
  }
  if (*at >= end) return false;
  const uint32_t bits = bit_at_bv(mul->bits, *at) ? 1 : static_cast<uint32_t>(a->width) + 1;
  if (static_cast<uint64_t>(*at) + bits > end) return false;
  *at += bits;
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

namespace {
// The type of q read inside [P(q), end); the position after it.
int32_t type_at(const MUL_HF *mul, uint32_t q, uint32_t end, uint32_t *after) {
  uint32_t at = mul_hf_position(mul, q);
  int32_t type = 0;
  if (!decode(mul->stype_code, mul, mul->nb_bands, &at, end, false, &type)) type = 0;
  *after = at;
  return type;
}

// Sets the cursor on q before its first transition, positions read once.
bool open_state(const MUL_HF *mul, uint32_t *cursor, uint32_t q) {
  if (q >= mul->nb_states) return false;
  const uint32_t end = mul_hf_position(mul, q + 1);
  uint32_t after = 0;
  type_at(mul, q, end, &after);
  cursor[MUL_HF_CUR_SOURCE] = q;
  cursor[MUL_HF_CUR_NEXT] = after;
  cursor[MUL_HF_CUR_END] = end;
  return true;
}

// From the cursor's next position, the first transition whose label on
// the band is the label, decoded into the cursor; the offsets of the
// transitions passed over are skipped, not decoded.
bool scan_for_label(const MUL_HF *mul, uint32_t *cursor, uint32_t label, uint32_t band) {
  uint32_t at = cursor[MUL_HF_CUR_NEXT];
  const uint32_t end = cursor[MUL_HF_CUR_END];
  while (at < end) {
    const uint32_t start = at;
    int32_t v = 0;
    bool match = false;
    for (uint32_t b = 0; b < mul->nb_bands; ++b) {
      if (!decode(mul->label_codes[b], mul, b, &at, end, false, &v)) return false;
      if (b == band) match = static_cast<uint32_t>(v) == label;
    }
    if (match) {
      cursor[MUL_HF_CUR_NEXT] = start;
      return decode_trans(mul, cursor);
    }
    if (!skip_offset(mul, &at, end)) return false;
  }
  return false;
}

// The position of the first transition of q labelled `label` on band 0
// from q's index: 1 with *position set, 0 when q has none with that label,
// -1 when q has no index.
int indexed_position(const MUL_HF *mul, uint32_t q, uint32_t label, uint32_t *position) {
  const mul_hf_fast *fast = mul->fast;
  if (fast == nullptr || fast->indexed_states.empty() ||
      (fast->indexed_marks[q >> 6] >> (q & 63) & 1) == 0)
    return -1;
  const auto s = std::lower_bound(fast->indexed_states.begin(), fast->indexed_states.end(), q);
  if (s == fast->indexed_states.end() || *s != q) return -1;
  const size_t k = static_cast<size_t>(s - fast->indexed_states.begin());
  const auto first = fast->entries.begin() + fast->runs[k];
  const auto last = fast->entries.begin() + fast->runs[k + 1];
  const auto e = std::lower_bound(first, last, std::make_pair(label, uint32_t{0}));
  if (e == last || e->first != label) return 0;
  *position = e->second;
  return 1;
}

void build_label_index(MUL_HF *mul) {
  mul_hf_fast *fast = mul->fast;
  std::vector<uint32_t> cursor(MUL_HF_CUR_LABELS + mul->nb_bands);
  std::vector<std::pair<uint32_t, uint32_t>> state;
  fast->runs.assign(1, 0);
  fast->indexed_marks.assign(mul->nb_states / 64 + 1, 0);
  for (uint32_t q = 0; q < mul->nb_states; ++q) {
    if (!open_state(mul, cursor.data(), q)) return;
    state.clear();
    for (uint32_t at = cursor[MUL_HF_CUR_NEXT]; decode_trans(mul, cursor.data());
         at = cursor[MUL_HF_CUR_NEXT])
      state.emplace_back(cursor[MUL_HF_CUR_LABELS], at);
    if (state.size() < kIndexedFanOut) continue;
    // Stable: of equal labels the first in cursor order stays first.
    std::stable_sort(state.begin(), state.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 0; i < state.size(); ++i)
      if (i == 0 || state[i].first != state[i - 1].first) fast->entries.push_back(state[i]);
    fast->indexed_states.push_back(q);
    fast->indexed_marks[q >> 6] |= uint64_t{1} << (q & 63);
    fast->runs.push_back(static_cast<uint32_t>(fast->entries.size()));
  }
}
}  // namespace

int32_t mul_hf_state_type(const MUL_HF *mul, uint32_t q, uint32_t *after) {
  return type_at(mul, q, mul_hf_position(mul, q + 1), after);
}

bool mul_hf_first_trans(const MUL_HF *mul, uint32_t *cursor, uint32_t q) {
  return open_state(mul, cursor, q) && decode_trans(mul, cursor);
}

bool mul_hf_next_trans(const MUL_HF *mul, uint32_t *cursor) { return decode_trans(mul, cursor); }

bool mul_hf_first_trans_label(const MUL_HF *mul, uint32_t *cursor, uint32_t q, uint32_t label,
                              uint32_t band) {
  if (!open_state(mul, cursor, q)) return false;
  if (band == 0) {
    uint32_t position = 0;
    const int found = indexed_position(mul, q, label, &position);
    if (found == 0) return false;
    if (found == 1) {
      cursor[MUL_HF_CUR_NEXT] = position;
      return decode_trans(mul, cursor);
    }
  }
  return scan_for_label(mul, cursor, label, band);
}

bool mul_hf_next_trans_label(const MUL_HF *mul, uint32_t *cursor, uint32_t label, uint32_t band) {
  return scan_for_label(mul, cursor, label, band);
}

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
