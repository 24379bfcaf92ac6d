// Reading a MUL_HF state by state. A cursor is n + 4 words: the source
// state, the destination of the current transition, the bit position after
// it, the state's end position, then the n labels. Every code word is read
// inside the state's own bits; a word that would cross the end, or a
// destination outside the object, ends the state's transitions.
#pragma once

#include <cstdint>
#include <vector>

#include "fst/layouts/mul_hf.h"

enum : uint32_t { MUL_HF_CUR_SOURCE = 0, MUL_HF_CUR_DEST, MUL_HF_CUR_NEXT, MUL_HF_CUR_END, MUL_HF_CUR_LABELS };

// Makes the prefix tables of the object's Huffman codes (label codes and
// state type code), so that a code word is mostly read by one look-up;
// every builder, reader and relocation calls it. Released by free_mul_hf.
void mul_hf_prepare(MUL_HF *mul);
// After mul_hf_prepare, on an object built here or one that passed check():
// indexes the labels of band 0 on the states with many transitions, so that
// a search for a label there is a binary search. Released with the tables.
void mul_hf_index_labels(MUL_HF *mul);
// Bytes the label index holds (0 without one).
uint64_t mul_hf_index_bytes(const MUL_HF *mul);
void mul_hf_release_fast(MUL_HF *mul);

uint32_t mul_hf_position(const MUL_HF *mul, uint32_t q);
// The type of state q; *after gets the position after it.
int32_t mul_hf_state_type(const MUL_HF *mul, uint32_t q, uint32_t *after);
// Positions the cursor on the first transition of q; false when it has none.
bool mul_hf_first_trans(const MUL_HF *mul, uint32_t *cursor, uint32_t q);
// The next transition; false past the last.
bool mul_hf_next_trans(const MUL_HF *mul, uint32_t *cursor);
// The first transition of q whose label on the band is the label (the
// first in cursor order among equal ones); false when there is none.
bool mul_hf_first_trans_label(const MUL_HF *mul, uint32_t *cursor, uint32_t q, uint32_t label,
                              uint32_t band);
// The same search from the transition after the cursor's.
bool mul_hf_next_trans_label(const MUL_HF *mul, uint32_t *cursor, uint32_t label, uint32_t band);

class mul_hf_walk {
 public:
  explicit mul_hf_walk(MUL_HF *mul) : mul_(mul), cursor_(MUL_HF_CUR_LABELS + mul->nb_bands) {}
  int32_t type(uint32_t q) {
    uint32_t after = 0;
    return mul_hf_state_type(mul_, q, &after);
  }
  bool first(uint32_t q) { return mul_hf_first_trans(mul_, cursor_.data(), q); }
  bool next() { return mul_hf_next_trans(mul_, cursor_.data()); }
  uint32_t label(uint32_t band) const { return cursor_[MUL_HF_CUR_LABELS + band]; }
  uint32_t destination() const { return cursor_[MUL_HF_CUR_DEST]; }
  // Whether a record read from outside holds together: positions rising
  // inside the bits, every code word of every state inside its state, every
  // destination a state, and the transition count as announced.
  static bool check(MUL_HF *mul);

 private:
  MUL_HF *mul_;
  std::vector<uint32_t> cursor_;
};
