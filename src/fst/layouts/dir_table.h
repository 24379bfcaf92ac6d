// The row-displacement table behind the direct-access layouts (AT_DIR_13,
// TR_D143): every state is a base position in one shared table of cells; its
// transition on byte c lives in cell base + c, whose check byte is c, and its
// final cell is base + final mark. Two byte values no transition uses mark
// the empty cells and the final cells. Internal to the layouts.
//
// The table always ends 256 cells past the largest base, so a walk from any
// base indexes inside it. A table read from outside is accepted only when
// every cell that is not empty or final leads to such a base
// (dir_cells_sound), so lookups over it stay inside.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "fst/fsobject.h"
#include "fst/labels.h"

struct dl_tab;  // foundation/tables.h

// What placement needs of a source state: whether it is final, and the
// bytes of its transitions.
struct dir_source_state {
  bool final = false;
  std::vector<uint8_t> letters;
};

// The two smallest byte values marked false in `used` (the empty mark the
// smaller); false when fewer than two exist.
bool dir_pick_marks(const bool used[256], uint8_t *empty_mark, uint8_t *final_mark);

// First-fit placement over a moving window, states in numbering order.
// A base is taken when no earlier state has it, its final cell is free (for
// a final state) and every cell base + letter is free. After placing, the
// final cell is marked occupied for every state when `occupy_final_always`,
// else only for final states. The window's lower bound starts at 0 with
// threshold 2000; a base above the threshold moves the lower bound up by
// 300 and the threshold to lower bound + 2000. `trace` prints the progress
// of the acceptor compression on the standard error stream.
std::vector<uint32_t> dir_place(const std::vector<dir_source_state> &states, uint8_t final_mark,
                                bool occupy_final_always, bool trace, uint32_t *largest_base);

// The states of the multi-band layout (MUL_DIR_4): state q's letters are
// letters[start[q]] to letters[start[q + 1] - 1], labels of any width.
struct dir_wide_states {
  std::vector<uint32_t> start{0};
  std::vector<uint32_t> letters;
  std::vector<uint8_t> terminal;
};

// First-fit placement of the multi-band layout, states in numbering order,
// from a cursor that moves past taken bases and occupied cells, to 300 at
// every thousandth state while below it, and 100 further after 120 states
// in which it did not move. A terminal state also needs its cell at
// `terminal_label`. `trace` prints the progress on the standard error
// stream.
std::vector<uint32_t> dir_place_wide(const dir_wide_states &states, uint32_t terminal_label,
                                     bool trace, uint32_t *largest_base);

// The tables of a built or read layout; the caller's record takes them over.
struct dir_cells {
  uint32_t length = 0;
  uint8_t *check = nullptr;    // length bytes
  int32_t *wide = nullptr;     // length values, or null
  uint16_t *narrow = nullptr;  // length values, or null
};

// Zeroed value table and check bytes all at the empty mark for the length;
// wide when asked or when the length is 65536 or more. False when memory
// could not be had (the memory hook was told; nothing kept).
bool dir_alloc_cells(dir_cells *cells, uint32_t length, uint8_t empty_mark, bool wide);
void dir_free_cells(dir_cells *cells);
// Stores v in cell i of whichever value table exists (low 16 bits when narrow).
inline void dir_set_value(dir_cells *cells, uint32_t i, uint32_t v) {
  if (cells->wide != nullptr)
    cells->wide[i] = static_cast<int32_t>(v);
  else
    cells->narrow[i] = static_cast<uint16_t>(v);
}

// The bases into the state map, grown to the state count, when one is given.
// With `renumber` (a source state's number in the compressed pruned copy,
// or 100000000 for a state pruning removed) the map is indexed by the
// source's own numbers, and a removed state gets 100000000.
void dir_fill_state_map(dl_tab *map, const std::vector<uint32_t> &bases,
                        const std::vector<uint32_t> *renumber = nullptr);

// A pruned copy of a wrapped editable source, made on its model
// (init_fso_from_fso_model, prune_fso_buff mode 0), with each source state's
// number in the copy. Null when memory could not be had.
struct FSOBJECT;
FSOBJECT *dir_pruned_copy(FSOBJECT *source, std::vector<uint32_t> *renumber);

// 1 when every cell whose check byte is neither mark holds a value that is
// a base with 256 cells after it, and the table has at least 256 cells.
// The arrays lie on their element boundary: read into the heap, or moved by
// offset_pointer_checked, which refuses an image's pointer off it.
bool dir_cells_sound(const uint8_t *check, const int32_t *wide, const uint16_t *narrow,
                     uint32_t length, uint8_t empty_mark, uint8_t final_mark);

// The last check of a reader over the parts it read: an empty object (no
// cells) keeps no tables and has no states; any other holds a base per state,
// a cell per transition and sound cells. False when the counts or cells
// disagree (the caller refuses the body and frees what it read).
bool dir_accept_read_cells(uint32_t length, uint32_t nb_states, uint32_t nb_trans, uint8_t **check,
                           int32_t **outputs, int32_t **wide, uint16_t **narrow,
                           uint8_t empty_mark, uint8_t final_mark);

// Compression of an editable source through `compress(source, renumber)`:
// directly when its props say pruned and accessible, else of a pruned copy
// made through its FSOBJECT wrapper (`wrap`), released afterwards, so that
// useless states never reach the table.
template <class Source, class Wrap, class Compress>
auto dir_compress_useful(Source *source, Wrap wrap, Compress compress)
    -> decltype(compress(source, nullptr)) {
  if (source->prop->pruned == 1 && source->prop->accessible == 1) return compress(source, nullptr);
  FSOBJECT *wrapped = wrap(source);
  if (wrapped == nullptr) return nullptr;
  std::vector<uint32_t> renumber;
  FSOBJECT *pruned = dir_pruned_copy(wrapped, &renumber);
  free_fso_surface(&wrapped);
  if (pruned == nullptr) return nullptr;
  auto result = compress(static_cast<Source *>(pruned->fso_object), &renumber);
  rm_fsobject(pruned);
  return result;
}

// Reading the body parts with the stream's remaining length in view: the
// check bytes, then a width word and the value table. False when the stream
// ends inside them or holds fewer bytes than they need (nothing kept).
bool dir_read_check(FILE *stream, uint32_t length, uint8_t **check);
bool dir_read_values(FILE *stream, uint32_t length, int32_t **wide, uint16_t **narrow);
// length int32 words (the outputs of a transducer table).
bool dir_read_words(FILE *stream, uint32_t length, int32_t **words);
// length 16-bit values, and their writer.
bool dir_read_halves(FILE *stream, uint32_t length, uint16_t **halves);
void dir_write_halves(FILE *stream, const uint16_t *halves, uint32_t length);
// Writing them: check bytes; width word (1 wide, 2 narrow) and values.
void dir_write_check(FILE *stream, const uint8_t *check, uint32_t length);
void dir_write_values(FILE *stream, const int32_t *wide, const uint16_t *narrow, uint32_t length);
void dir_write_words(FILE *stream, const int32_t *words, uint32_t length);

// Walks shared by both layouts over any record with the fields check, wide,
// narrow, length, empty_mark and final_mark.
template <class Table>
inline uint32_t dir_value_at(const Table *t, uint32_t i) {
  return t->wide != nullptr ? static_cast<uint32_t>(t->wide[i]) : t->narrow[i];
}
// The destination base of state s on byte c, or FSO_ABSENT.
template <class Table>
inline uint32_t dir_step(const Table *t, uint32_t s, uint8_t c) {
  if (c == t->empty_mark || c == t->final_mark || t->check[s + c] != c) return FSO_ABSENT;
  return dir_value_at(t, s + c);
}
template <class Table>
inline bool dir_is_final(const Table *t, uint32_t s) {
  return t->check[s + t->final_mark] == t->final_mark;
}
template <class Table>
inline uint32_t dir_final_value(const Table *t, uint32_t s) {
  return dir_is_final(t, s) ? dir_value_at(t, s + t->final_mark) : FSO_ABSENT;
}
// The smallest byte at or above `from` leaving state s, or 256.
template <class Table>
inline uint32_t dir_next_letter(const Table *t, uint32_t s, uint32_t from) {
  for (uint32_t c = from; c < 256; ++c)
    if (c != t->empty_mark && c != t->final_mark && t->check[s + c] == c) return c;
  return 256;
}
