#include "fst/layouts/mul_hf_walk.h"

#include <algorithm>
#include <bit>

#include "fst/layouts/codes/alpha0.h"
#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/code_o.h"
#include "fst/layouts/codes/elias_codes.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "fst/layouts/codes/reg_mapping.h"
#include "fst/layouts/codes/reg_mapping_read.h"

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
  // The offset code when it is GAMMA or DELTA: its words are measured in
  // the window (sign bit, unary prefix, binary part) without decoding.
  int32_t offset_elias = 0;      // CODE_O_GAMMA, CODE_O_DELTA or 0
  uint32_t offset_sign_bits = 0;  // 1 when each word starts with a sign bit
  uint32_t offset_zero_shift = 0;
  bool offset_all_negative = false;  // one sign, and that one negative
  // Label index of the states with many transitions, band 0, all of whose
  // labels are bytes. A bit a state says whether it is indexed, and the
  // indexed states before each 64-state word are counted, so the rank k of
  // an indexed state is a count of bits. State k has 256 label bits (the
  // labels it has, words 4k to 4k + 3) and a run in `positions`: for each
  // of its labels in increasing order, the position of the first
  // transition bearing it; runs[4k + w] is where the labels of word w
  // start. A search there is a bit test and a count of bits.
  std::vector<uint64_t> indexed_marks;
  std::vector<uint32_t> marks_before;  // indexed states before each word of marks
  std::vector<uint64_t> label_bits;    // 4 words an indexed state
  std::vector<uint32_t> runs;          // 4 starts an indexed state: one a word of its label bits
  std::vector<uint32_t> positions;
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
  if (mul->offset_code != nullptr && mul->offset_code->inner != nullptr &&
      (mul->offset_code->type_code == CODE_O_GAMMA || mul->offset_code->type_code == CODE_O_DELTA)) {
    fast->offset_elias = mul->offset_code->type_code;
    const void *inner = mul->offset_code->inner;
    unsigned char zero_shift = 0, one_sign = 0, sign = 0;
    if (fast->offset_elias == CODE_O_GAMMA) {
      const auto *g = static_cast<const gamma_code *>(inner);
      zero_shift = g->zero_shift, one_sign = g->one_sign, sign = g->sign;
    } else {
      const auto *d = static_cast<const delta_code *>(inner);
      zero_shift = d->zero_shift, one_sign = d->one_sign, sign = d->sign;
    }
    fast->offset_sign_bits = one_sign ? 0 : 1;
    fast->offset_zero_shift = zero_shift;
    fast->offset_all_negative = one_sign && sign == 0;
  }
  mul->fast = fast;
}

uint64_t mul_hf_index_bytes(const MUL_HF *mul) {
  if (mul->fast == nullptr) return 0;
  const mul_hf_fast &f = *mul->fast;
  return 8 * (f.indexed_marks.size() + f.label_bits.size()) +
         4 * (f.marks_before.size() + f.runs.size() + f.positions.size());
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

// The 64 bits from bit p on, p's bit highest (57 of them at least hold
// bits of the storage); false near the end of the storage.
inline bool window_at(const bit_vector *bv, uint32_t p, uint64_t *w) {
  const uint32_t byte = p >> 3;
  if (static_cast<uint64_t>(byte) + 8 > bv->byte_size) return false;
  *w = load_word_bv(bv->bytes + byte) << (p & 7);
  return true;
}

// A Huffman word through the code's prefix table alone; false when the
// word is longer than the table or lies near the end of the storage.
inline bool table_word(const mul_hf_fast *fast, uint32_t which, const bit_vector *bv, uint32_t at,
                       int32_t *value, int32_t *bits) {
  uint64_t w = 0;
  if (!window_at(bv, at, &w)) return false;
  const uint16_t entry = fast->tables[which][w >> (64 - fast->width[which])];
  if (entry < 256) return false;
  *value = entry & 0xFF;
  *bits = entry >> 8;
  return true;
}

// The value of the ALPHA0 word at the top of w (width at most 32), as the
// code's own decoder reads it bit by bit.
inline int32_t alpha0_value(const alpha0 *a, uint64_t w) {
  if (w >> 63) return a->most_frequent;
  const auto width = static_cast<uint32_t>(a->width);
  w <<= 1;
  if (width == 0) return 0;
  if (a->positive) return static_cast<int32_t>(w >> (64 - width));
  const auto m = width == 1 ? 0u : static_cast<uint32_t>((w << 1) >> (65 - width));
  return static_cast<int32_t>(w >> 63 ? 0u - m : m);
}

// An ALPHA0 offset word read in place; false near the end of the storage.
inline bool alpha0_word(const alpha0 *a, const bit_vector *bv, uint32_t at, int32_t *value,
                        int32_t *bits) {
  uint64_t w = 0;
  if (static_cast<uint32_t>(a->width) > 32 || !window_at(bv, at, &w)) return false;
  *bits = w >> 63 ? 1 : a->width + 1;
  *value = alpha0_value(a, w);
  return true;
}

// One code word at *at, inside [*at, end); false when it would leave it.
// `which` names the code: a band, nb_bands for the state types, and any
// other value for the offsets.
bool decode(const code_o *code, const MUL_HF *mul, uint32_t which, uint32_t *at, uint32_t end,
            bool is_signed, int32_t *value) {
  if (*at >= end) return false;
  int32_t bits = 0;
  const mul_hf_fast *fast = mul->fast;
  if (fast != nullptr && which <= mul->nb_bands && fast->codes[which] != nullptr) {
    if (!table_word(fast, which, mul->bits, *at, value, &bits))
      *value = decode_bv_hf_ascii_table(fast->codes[which], fast->tables[which], fast->width[which],
                                        mul->bits, *at, &bits);
  } else if (fast != nullptr && which > mul->nb_bands && fast->offset_alpha0 != nullptr &&
             alpha0_word(fast->offset_alpha0, mul->bits, *at, value, &bits)) {
  } else {
    *value = is_signed ? code->l_decode_bvO(code, mul->bits, *at, &bits)
                       : code->ul_decode_bvO(code, mul->bits, *at, &bits);
  }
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
  return static_cast<uint32_t>(maps_reg_mapping_inline(q, mul->positions));
}

namespace {
// The type of q read from `at` = P(q) inside [at, end); the position after it.
int32_t type_at(const MUL_HF *mul, uint32_t at, uint32_t end, uint32_t *after) {
  int32_t type = 0, bits = 0;
  const mul_hf_fast *fast = mul->fast;
  if (fast != nullptr && fast->codes[mul->nb_bands] != nullptr && at < end &&
      table_word(fast, mul->nb_bands, mul->bits, at, &type, &bits) &&
      static_cast<uint64_t>(at) + static_cast<uint32_t>(bits) <= end) {
    *after = at + static_cast<uint32_t>(bits);
    return type;
  }
  if (!decode(mul->stype_code, mul, mul->nb_bands, &at, end, false, &type)) type = 0;
  *after = at;
  return type;
}

// Sets the cursor on q before its first transition, positions read once.
bool open_state(const MUL_HF *mul, uint32_t *cursor, uint32_t q) {
  if (q >= mul->nb_states) return false;
  uint32_t begin = 0, end = 0;
  maps_pair_reg_mapping_inline(q, mul->positions, &begin, &end);
  uint32_t after = 0;
  type_at(mul, begin, end, &after);
  cursor[MUL_HF_CUR_SOURCE] = q;
  cursor[MUL_HF_CUR_NEXT] = after;
  cursor[MUL_HF_CUR_END] = end;
  return true;
}

// Bits of the offset word at the top of w, of which `valid` bits are
// known; 0 when the word is not measured here (the offset code is not
// ALPHA0, GAMMA or DELTA, or the word reaches past the valid bits).
inline uint32_t offset_word_bits(const mul_hf_fast *fast, uint64_t w, uint32_t valid) {
  uint32_t bits = 0;
  if (fast->offset_alpha0 != nullptr) {
    bits = w >> 63 ? 1 : static_cast<uint32_t>(fast->offset_alpha0->width) + 1;
  } else if (fast->offset_elias != 0) {
    const uint32_t s = fast->offset_sign_bits;
    const uint64_t v = w << s;
    const auto k = static_cast<uint32_t>(std::countl_one(v)) + 1;  // the unary part with its 0
    if (k > 28) return 0;
    if (fast->offset_elias == CODE_O_GAMMA) {
      bits = s + 2 * k - 1;
    } else {
      // The gamma word of the binary length f, then f - 1 bits.
      const uint32_t f = (1u << (k - 1)) + (k == 1 ? 0u : static_cast<uint32_t>((v << k) >> (65 - k)));
      if (f > 32) return 0;
      bits = s + 2 * k - 1 + f - 1;
    }
  }
  return bits <= valid ? bits : 0;
}

// The value of the offset word at the top of w, once offset_word_bits has
// measured it (the code's own decoders answer the same).
inline int32_t offset_word_value(const mul_hf_fast *fast, uint64_t w) {
  if (fast->offset_alpha0 != nullptr) return alpha0_value(fast->offset_alpha0, w);
  const uint32_t s = fast->offset_sign_bits;
  const bool negative = s != 0 ? (w >> 63) != 0 : fast->offset_all_negative;
  const uint64_t v = w << s;
  const auto k = static_cast<uint32_t>(std::countl_one(v)) + 1;
  uint32_t m = (1u << (k - 1)) + (k == 1 ? 0u : static_cast<uint32_t>((v << k) >> (65 - k)));
  if (fast->offset_elias == CODE_O_DELTA) {
    const uint64_t rest = v << (2 * k - 1);  // the f - 1 low bits of the magnitude
    const uint32_t f = m;
    m = (1u << (f - 1)) + (f == 1 ? 0u : static_cast<uint32_t>(rest >> (65 - f)));
  }
  const uint32_t magnitude = m - fast->offset_zero_shift;
  return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

// A search is most likely followed by one from the destination: its entry
// in the position map is fetched meanwhile.
inline void prefetch_state(const MUL_HF *mul, uint32_t q) {
  const reg_mapping *map = mul->positions;
  const uint64_t byte = (uint64_t{q} * static_cast<uint32_t>(map->width)) >> 3;
  if (map->entries != nullptr && byte < map->entries->byte_size)
    __builtin_prefetch(map->entries->bytes + byte);
}

// From the cursor's next position, the first transition whose label on
// the band is the label, decoded into the cursor; the offsets of the
// transitions passed over are skipped, not decoded.
bool scan_for_label(const MUL_HF *mul, uint32_t *cursor, uint32_t label, uint32_t band) {
  uint32_t at = cursor[MUL_HF_CUR_NEXT];
  const uint32_t end = cursor[MUL_HF_CUR_END];
  const mul_hf_fast *fast = mul->fast;
  if (band == 0 && mul->nb_bands == 1 && fast != nullptr && fast->codes[0] != nullptr &&
      (fast->offset_alpha0 != nullptr ? fast->offset_alpha0->width < 32 : fast->offset_elias != 0)) {
    // The common case in one 64-bit window a transition: the letter by the
    // prefix table, the offset passed over by its length alone. A long
    // letter word, an offset word past the window or the end of the
    // storage leaves the rest to the loop below.
    const std::vector<uint16_t> &table = fast->tables[0];
    const uint32_t shift = 64 - fast->width[0];
    uint64_t w = 0;
    while (at < end && window_at(mul->bits, at, &w)) {
      const uint16_t entry = table[w >> shift];
      if (entry < 256) break;
      const uint32_t length = entry >> 8;
      if (static_cast<uint64_t>(at) + length > end) return false;
      const uint32_t after = at + length;
      if (after >= end) return false;
      const uint32_t skip = offset_word_bits(fast, w << length, 57 - length);
      if (skip == 0) break;
      if (static_cast<uint64_t>(after) + skip > end) return false;
      if ((entry & 0xFFu) == label) {
        const int32_t offset = offset_word_value(fast, w << length);
        const uint32_t dest = cursor[MUL_HF_CUR_SOURCE] + static_cast<uint32_t>(offset);
        if (dest >= mul->nb_states) return false;
        prefetch_state(mul, dest);
        cursor[MUL_HF_CUR_LABELS] = label;
        cursor[MUL_HF_CUR_DEST] = dest;
        cursor[MUL_HF_CUR_NEXT] = after + skip;
        return true;
      }
      at = after + skip;
    }
  }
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

// Set bits of x, in place (a call to the run-time library where the target
// has no population count instruction).
inline size_t count_bits(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<size_t>((x * 0x0101010101010101ull) >> 56);
}

// The position of the first transition of q labelled `label` on band 0
// from q's index: 1 with *position set, 0 when q has none with that label,
// -1 when q has no index.
int indexed_position(const MUL_HF *mul, uint32_t q, uint32_t label, uint32_t *position) {
  const mul_hf_fast *fast = mul->fast;
  if (fast == nullptr || fast->runs.empty() || (q >> 6) >= fast->indexed_marks.size()) return -1;
  const uint64_t marks = fast->indexed_marks[q >> 6];
  if ((marks >> (q & 63) & 1) == 0) return -1;
  const size_t k = fast->marks_before[q >> 6] + count_bits(marks & ((uint64_t{1} << (q & 63)) - 1));
  if (label > 255) return 0;
  const size_t word = 4 * k + (label >> 6);
  const uint64_t bits = fast->label_bits[word];
  if ((bits >> (label & 63) & 1) == 0) return 0;
  *position = fast->positions[fast->runs[word] + count_bits(bits & ((uint64_t{1} << (label & 63)) - 1))];
  return 1;
}

void build_label_index(MUL_HF *mul) {
  mul_hf_fast *fast = mul->fast;
  std::vector<uint32_t> cursor(MUL_HF_CUR_LABELS + mul->nb_bands);
  std::vector<std::pair<uint32_t, uint32_t>> state;
  const size_t words = mul->nb_states / 64 + 1;
  fast->indexed_marks.assign(words, 0);
  fast->marks_before.assign(words, 0);
  fast->label_bits.clear();
  fast->runs.clear();
  fast->positions.clear();
  uint32_t indexed = 0;
  for (uint32_t q = 0; q < mul->nb_states; ++q) {
    if ((q & 63) == 0) fast->marks_before[q >> 6] = indexed;
    if (!open_state(mul, cursor.data(), q)) break;
    state.clear();
    for (uint32_t at = cursor[MUL_HF_CUR_NEXT]; decode_trans(mul, cursor.data());
         at = cursor[MUL_HF_CUR_NEXT])
      state.emplace_back(cursor[MUL_HF_CUR_LABELS], at);
    if (state.size() < kIndexedFanOut ||
        std::any_of(state.begin(), state.end(), [](const auto &t) { return t.first > 255; }))
      continue;
    // Stable: of equal labels the first in cursor order stays first.
    std::stable_sort(state.begin(), state.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    const size_t first = fast->label_bits.size();
    fast->label_bits.resize(first + 4, 0);
    const auto start = static_cast<uint32_t>(fast->positions.size());
    for (size_t i = 0; i < state.size(); ++i)
      if (i == 0 || state[i].first != state[i - 1].first) {
        fast->positions.push_back(state[i].second);
        fast->label_bits[first + (state[i].first >> 6)] |= uint64_t{1} << (state[i].first & 63);
      }
    for (uint32_t w = 0, before = start; w < 4; ++w) {
      fast->runs.push_back(before);
      before += static_cast<uint32_t>(count_bits(fast->label_bits[first + w]));
    }
    fast->indexed_marks[q >> 6] |= uint64_t{1} << (q & 63);
    ++indexed;
  }
}
}  // namespace

int32_t mul_hf_state_type(const MUL_HF *mul, uint32_t q, uint32_t *after) {
  uint32_t begin = 0, end = 0;
  maps_pair_reg_mapping_inline(q, mul->positions, &begin, &end);
  return type_at(mul, begin, end, after);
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
      if (!decode_trans(mul, cursor)) return false;
      prefetch_state(mul, cursor[MUL_HF_CUR_DEST]);
      return true;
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
