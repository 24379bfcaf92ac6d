// What one relocation has already checked. An image may hold the same
// automaton more than once (a speller lays down its main automaton a second
// time as its active one); walking every copy cell by cell costs most of a
// mapping's time. While a scope is open on the thread, a layout that has
// walked a part notes it, and a later part of the same kind, shape and bytes
// (compared with memcmp, which reads far faster than the walk checks) takes
// the noted answer instead of being walked again.
//
// Only parts that lie in the open relocation window are noted and looked up:
// the window's mapping stays in place until the relocation is over, which
// outlasts the scope, so a noted part is still there to compare with.
#pragma once

#include <cstdint>

// Opens a scope (scopes nest; the notes go when the outermost closes).
struct lt_checked_scope {
  lt_checked_scope();
  ~lt_checked_scope();
  lt_checked_scope(const lt_checked_scope &) = delete;
  lt_checked_scope &operator=(const lt_checked_scope &) = delete;
};

// A part: up to two arrays of bytes, with a kind (which layout's check) and
// a shape word (counts and marks the check depends on besides the bytes).
struct lt_checked_part {
  uint32_t kind;
  uint64_t shape;
  const void *data[2];
  uint64_t bytes[2];
};

// True, with the noted answer in *answer, when an equal part was noted in
// the open scope. False when none was, or when no scope is open.
bool lt_checked_find(const lt_checked_part &part, uint64_t *answer);
// Notes a part that was walked and found sound, with its answer. Nothing is
// noted without an open scope or outside the relocation window.
void lt_checked_note(const lt_checked_part &part, uint64_t answer);

// Opens a scope in which a packed transducer relocated from an image is not
// walked (scopes nest). The caller vouches that the object will be read
// only through its FSOBJECT's slots, or through its array with each read
// bounded as the slots bound theirs: by the array, whatever its bytes say.
// A state or transition offset that names no state start then reads a
// shorter list or none, never past the array. So the walk, which proves
// that every destination is a state start and that the stored counts are
// the array's, matters for correct answers of a damaged image, not for
// memory safety; a sound image answers the same either way. What is still
// checked costs no walk: the array lies in the window, its last byte ends
// a list, and the stored counts fit its length.
struct lt_slots_only_scope {
  lt_slots_only_scope();
  ~lt_slots_only_scope();
  lt_slots_only_scope(const lt_slots_only_scope &) = delete;
  lt_slots_only_scope &operator=(const lt_slots_only_scope &) = delete;
};
// True while such a scope is open on the thread.
bool lt_slots_only();

// Kinds of parts.
constexpr uint32_t LT_CHECKED_TR_LT113 = 1;
constexpr uint32_t LT_CHECKED_DIR_CELLS = 2;
