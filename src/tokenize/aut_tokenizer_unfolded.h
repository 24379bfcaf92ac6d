// Byte automata in the direct-access layout unfolded for the tokenizers'
// walks: one row of cells per state over classes of bytes, so that a step
// is two look-ups and no test of the layout's marks or bounds.
#pragma once

#include <cstdint>

#include "fst/fsobject.h"

// A direct-access automaton unfolded into one row of cells per state over
// classes of bytes (the bytes whose transitions agree in every state): a
// step is a class look-up and a cell. A cell holds the row of the state it
// leads to, shifted by 9, then bit 8, then that state's type code; 0 is no
// transition. Code 0 is type 0 (not final), so the walk reads a state's
// type from the cell that reached it. The start is row 0.
struct unfolded {
  // What it was made from, to tell when the automaton is another.
  const FSOBJECT *fso;
  const void *object;
  uint32_t *cells;
  uint32_t nb_classes;
  uint32_t start_code;  // the start's own type code
  uint8_t classes[256];
  uint8_t passed[256];  // 1: no NUL and no transition from the start
  int32_t types[256];   // by code
};

// The walk over unfolded tables: the interface of dir_walk, the same
// answers.
struct unfolded_walk {
  const uint32_t *cells = nullptr;
  const uint8_t *classes = nullptr;
  const uint8_t *passed = nullptr;
  const int32_t *types = nullptr;
  uint32_t start_code = 0;
  unfolded_walk() = default;
  explicit unfolded_walk(const unfolded &u)
      : cells(u.cells), classes(u.classes), passed(u.passed), types(u.types), start_code(u.start_code) {}
  bool starts(unsigned char c) const { return cells[classes[c]] != 0; }
  // From i (below the limit, no NUL), the first byte that starts a token:
  // -1 when the limit or the NUL comes first.
  int32_t first_start(const unsigned char *bytes, int32_t i, int32_t limit) const {
    const uint8_t *const skip = passed;
    while (skip[bytes[i]])
      if (++i >= limit) return -1;
    return bytes[i] == 0 ? -1 : i;
  }
  void longest(const unsigned char *bytes, int32_t i, int32_t limit, int32_t *best_end,
               int32_t *best_type) const {
    const uint32_t *const c_cells = cells;
    const uint8_t *const c_classes = classes;
    int32_t end = -1;
    uint32_t last = 0, q = 0;
    // A NUL has no transition (its class has none), so it ends the walk, as
    // a second type 5 does in tables unfolded with `five_stops`. The last
    // final cell and its place are kept by selections, not branches.
    auto step = [&](int32_t j) {
      const uint32_t cell = c_cells[q + c_classes[bytes[j]]];
      if (cell == 0) return false;
      q = cell >> 9;
      const bool final = (cell & 0xFF) != 0;
      last = final ? cell : last;
      end = final ? j : end;
      return true;
    };
    // Four bytes a limit test: a step past a NUL never comes, the NUL's
    // step having ended the walk. (Offsets are int32 throughout the walks,
    // texts far below 2 GB.)
    int32_t j = i;
    for (; j + 4 <= limit; j += 4)
      if (!step(j) || !step(j + 1) || !step(j + 2) || !step(j + 3)) goto done;
    for (; j < limit; ++j)
      if (!step(j)) break;
  done:
    *best_end = end;
    *best_type = types[last & 0xFF];
  }
  template <typename More>
  [[gnu::always_inline]] int32_t walk_type(const unsigned char *bytes, More more) const {
    uint32_t q = 0, code = start_code;
    for (uint64_t k = 0; more(k); ++k) {
      const uint32_t cell = cells[q + classes[bytes[k]]];
      if (cell == 0) return 0;
      q = cell >> 9;
      code = cell & 0xFF;
    }
    return types[code];
  }
  int32_t type_of_text(const unsigned char *bytes) const {
    return walk_type(bytes, [bytes](uint64_t k) { return bytes[k] != 0; });
  }
  int32_t type_of_bytes(const unsigned char *bytes, uint64_t count) const {
    return walk_type(bytes, [count](uint64_t k) { return k < count; });
  }
};

// Whether the automaton has direct-access tables to unfold.
bool can_unfold_automaton(const FSOBJECT *fso);
// Unfolds the automaton's direct-access tables into u, whose cells the
// caller frees (kx_free): false, nothing kept, for another layout or more
// states, types or cells than the cells address. A NUL leads nowhere; with
// `absent_ends` a transition to, or a type of, FSO_ABSENT counts as none;
// with `five_stops` the tables stop a walk at a second final state of type
// 5, as the longest match does (only longest() reads such tables).
bool unfold_automaton(const FSOBJECT *fso, unfolded *u, bool absent_ends, bool five_stops);
// Whether u still stands for the automaton: the same object over the same
// tables (the tokenizers' own changes of automaton drop what they made).
inline bool unfolded_from(const unfolded &u, const FSOBJECT *fso) {
  return u.fso == fso && fso->fso_object == u.object;
}
