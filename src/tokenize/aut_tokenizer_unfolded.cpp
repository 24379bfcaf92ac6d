// Byte automata unfolded over classes of bytes for the tokenizers' walks.
#include "tokenize/aut_tokenizer_unfolded.h"

#include <map>
#include <unordered_map>
#include <vector>

#include "foundation/hooks.h"
#include "fst/labels.h"
#include "fst/layouts/at_dir_13.h"

namespace {

// One step and a state's type over the direct-access tables, as the walks
// read them.
template <class V>
struct dir_stepper {
  const uint8_t *check;
  const V *values;
  uint32_t length;
  uint8_t empty;
  uint8_t final_mark;
  bool absent_ends;
  bool step(uint32_t *q, unsigned char c) const {
    if (c == empty || c == final_mark) return false;
    const uint64_t cell = uint64_t{*q} + c;
    if (cell >= length || check[cell] != c) return false;
    const auto next = static_cast<uint32_t>(values[cell]);
    if (absent_ends && next == FSO_ABSENT) return false;
    *q = next;
    return true;
  }
  int32_t type(uint32_t q) const {
    const uint64_t cell = uint64_t{q} + final_mark;
    if (cell >= length || check[cell] != final_mark) return 0;
    const auto value = static_cast<uint32_t>(values[cell]);
    if (absent_ends && value == FSO_ABSENT) return 0;
    return static_cast<int32_t>(value);
  }
};

// Unfolds the automaton the walk reads: false (nothing kept) when it has
// more states, type values or cells than the cells can address. With
// `five_stops` a state is a pair of the automaton's state and whether the
// last final state passed had type 5, and a step into a second type 5 has
// no transition: the longest-match walk's rule, in the tables.
template <class W>
bool unfold(const W &w, unfolded *u, bool five_stops) {
  constexpr uint32_t kMaxStates = 1u << 15;
  std::vector<uint64_t> keys{0};  // the state's base, shifted by 1, then the flag
  std::unordered_map<uint64_t, uint32_t> index{{0u, 0u}};
  std::vector<uint32_t> next;  // 256 a state: the state's index + 1, 0 for none
  for (size_t s = 0; s < keys.size(); ++s) {
    next.resize(next.size() + 256, 0);
    const auto base = static_cast<uint32_t>(keys[s] >> 1);
    const bool after_five = (keys[s] & 1) != 0;
    // The walks stop at a NUL: it leads nowhere.
    for (unsigned c = 1; c < 256; ++c) {
      uint32_t q = base;
      if (!w.step(&q, static_cast<unsigned char>(c))) continue;
      bool flag = false;
      if (five_stops) {
        const int32_t type = w.type(q);
        if (type == 5 && after_five) continue;
        flag = type == 0 ? after_five : type == 5;
      }
      const uint64_t key = uint64_t{q} << 1 | (flag ? 1 : 0);
      auto [at, added] = index.emplace(key, static_cast<uint32_t>(keys.size()));
      if (added) {
        if (keys.size() >= kMaxStates) return false;
        keys.push_back(key);
      }
      next[s * 256 + c] = at->second + 1;
    }
  }
  std::vector<uint32_t> bases(keys.size());
  for (size_t s = 0; s < keys.size(); ++s) bases[s] = static_cast<uint32_t>(keys[s] >> 1);
  const size_t n = bases.size();
  std::vector<uint32_t> codes(n);
  std::map<int32_t, uint32_t> code_of{{0, 0}};
  std::vector<int32_t> types{0};
  for (size_t s = 0; s < n; ++s) {
    const int32_t type = w.type(bases[s]);
    auto [at, added] = code_of.emplace(type, static_cast<uint32_t>(types.size()));
    if (added) {
      if (types.size() >= 256) return false;
      types.push_back(type);
    }
    codes[s] = at->second;
  }
  // Bytes whose columns agree share a class.
  std::map<std::vector<uint32_t>, uint32_t> class_of;
  std::vector<uint32_t> column(n);
  std::vector<uint8_t> classes(256);
  std::vector<std::vector<uint32_t>> by_class;
  for (unsigned c = 0; c < 256; ++c) {
    for (size_t s = 0; s < n; ++s) column[s] = next[s * 256 + c];
    auto [at, added] = class_of.emplace(column, static_cast<uint32_t>(by_class.size()));
    if (added) by_class.push_back(column);
    classes[c] = static_cast<uint8_t>(at->second);
  }
  const uint64_t nb_classes = by_class.size();
  if (uint64_t{n} * nb_classes >= (1u << 22)) return false;
  auto *cells = static_cast<uint32_t *>(kx_alloc(sizeof(uint32_t) * n * nb_classes));
  if (cells == nullptr) return false;
  for (size_t s = 0; s < n; ++s)
    for (uint64_t k = 0; k < nb_classes; ++k) {
      const uint32_t to = by_class[k][s];
      cells[s * nb_classes + k] =
          to == 0 ? 0 : static_cast<uint32_t>(((to - 1) * nb_classes) << 9 | 0x100 | codes[to - 1]);
    }
  u->cells = cells;
  u->nb_classes = static_cast<uint32_t>(nb_classes);
  for (unsigned c = 0; c < 256; ++c) u->classes[c] = classes[c];
  for (unsigned c = 0; c < 256; ++c) u->passed[c] = c != 0 && cells[classes[c]] == 0 ? 1 : 0;
  for (size_t k = 0; k < 256; ++k) u->types[k] = k < types.size() ? types[k] : 0;
  u->start_code = codes[0];
  return true;
}

// The direct-access tables of an automaton, or null.
const AT_DIR_13 *dir_tables(const FSOBJECT *fso) {
  if (fso == nullptr || fso->type != FSO_TYPE_AT_DIR_13) return nullptr;
  const auto *d = static_cast<const AT_DIR_13 *>(fso->fso_object);
  if (d == nullptr || d->check == nullptr || (d->wide == nullptr && d->narrow == nullptr)) return nullptr;
  return d;
}

}  // namespace

bool can_unfold_automaton(const FSOBJECT *fso) { return dir_tables(fso) != nullptr; }

bool unfold_automaton(const FSOBJECT *fso, unfolded *u, bool absent_ends, bool five_stops) {
  const AT_DIR_13 *d = dir_tables(fso);
  if (d == nullptr) return false;
  u->fso = fso;
  u->object = d;
  if (d->wide != nullptr)
    return unfold(dir_stepper<int32_t>{d->check, d->wide, d->length, d->empty_mark, d->final_mark, absent_ends}, u,
                  five_stops);
  return unfold(dir_stepper<uint16_t>{d->check, d->narrow, d->length, d->empty_mark, d->final_mark, absent_ends},
                u, five_stops);
}
