// The words of an AT_L13 one at a time, in word order: a state's own word
// (when final) before every longer word through it, cells taken in list
// order. With sorted lists this is byte order. The walker keeps the cell
// index chosen at every position, so moving on costs one list walk per
// position backtracked.
#pragma once

#include <cstdint>
#include <cstdio>

struct AT_L13;
struct d_string;

struct path_at_l13 {
  uint32_t *states;        // max: the state the k-th letter is read from
  uint32_t *choices;       // max: index of the cell taken at position k
  char *word;              // max + 1: the current word, NUL-terminated
  char *second_word;       // max: filled only by the transducer's listing
  uint32_t length;         // letters of the current word
  uint32_t max;
  uint32_t start;          // the state the walk began at (kept for the empty word)
};

// A walker for words of at most max letters; null when no memory could be had.
path_at_l13 *init_path_at_l13(uint32_t max);
void free_path_at_l13(path_at_l13 *path);
// 10 × max + 40.
uint64_t mem_path_at_l13(const path_at_l13 *path);
int32_t assert_struct_path_at_l13();

// The first word readable from the state, descending by first cells to the
// first final state (or to max letters): its type, or 100000000 when the
// descent ends on a state that is not final. A final start state gives the
// empty word.
uint32_t first_path_at_l13(path_at_l13 *path, const AT_L13 *aut, uint32_t state);
// The next word: longer words through the current end first, then the next
// cell of the deepest position that has one. Its type, or 100000000 when no
// word is left (length 0, empty word) or the descent ends on a state that
// is not final. Never climbs above the start state.
uint32_t next_path_at_l13(path_at_l13 *path, const AT_L13 *aut);

// The current word. Without a band-0 epsilon letter: "%s\n" (sprint too).
// With one, the epsilon bytes are left out: print ends with "\n", sprint
// writes no newline. dsprint copies the word (without epsilon bytes when
// there is an epsilon letter), NUL-terminated, into the d_string.
void print_path_at_l13(FILE *stream, const path_at_l13 *path, const AT_L13 *aut);
void sprint_path_at_l13(char *buffer, const path_at_l13 *path, const AT_L13 *aut);
void dsprint_path_at_l13(d_string *out, const path_at_l13 *path, const AT_L13 *aut);
