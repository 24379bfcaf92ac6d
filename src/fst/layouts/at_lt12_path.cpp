// Paths of AT_LT12: a depth-first walk over every path from a start state,
// reusing the path record's arrays.
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/layouts/at_lt12.h"
#include "fst/props.h"

path_at_lt12 *init_path_at_lt12(uint32_t capacity) {
  auto *path = static_cast<path_at_lt12 *>(kx_alloc0(sizeof(path_at_lt12)));
  if (path == nullptr) return nullptr;
  if (!adapt_size_path_at_lt12(path, capacity > 0 ? capacity : 1)) {
    free_path_at_lt12(path);
    return nullptr;
  }
  return path;
}

void clear_path_at_lt12(path_at_lt12 *path) {
  path->length = 0;
  path->letters[0] = 0;
}

void free_path_at_lt12(path_at_lt12 *path) {
  if (path == nullptr) return;
  kx_free(path->states);
  kx_free(path->cells);
  kx_free(path->letters);
  kx_free(path);
}

uint64_t mem_path_at_lt12(const path_at_lt12 *path) { return 32 + 10ull * path->capacity; }

int32_t adapt_size_path_at_lt12(path_at_lt12 *path, uint32_t size) {
  if (path->capacity >= size) return 1;
  uint64_t to = static_cast<uint64_t>(size) + size / 2;
  auto *states = static_cast<uint16_t *>(kx_realloc(path->states, 2 * to));
  if (states != nullptr) path->states = states;
  auto *cells = static_cast<uint32_t *>(kx_realloc(path->cells, 4 * to));
  if (cells != nullptr) path->cells = cells;
  auto *letters = static_cast<uint8_t *>(kx_realloc(path->letters, to + 1));
  if (letters != nullptr) path->letters = letters;
  if (states == nullptr || cells == nullptr || letters == nullptr) return 0;
  path->capacity = static_cast<uint32_t>(to);
  return 1;
}

namespace {

bool is_final(const AT_LT12 *aut, uint32_t s) { return state_value_at_lt12(aut, s) != 0; }

// The state reached by the path.
uint32_t end_state(const path_at_lt12 *path, const AT_LT12 *aut) {
  return path->length == 0 ? path->start : aut->links[path->cells[path->length - 1]];
}

// Appends the step (its state, cell) and answers 0 when no room could be had.
bool push(path_at_lt12 *path, const AT_LT12 *aut, uint32_t state, uint32_t cell) {
  if (!adapt_size_path_at_lt12(path, path->length + 2)) return false;
  path->states[path->length] = static_cast<uint16_t>(state);
  path->cells[path->length] = cell;
  path->letters[path->length] = aut->letters[cell];
  ++path->length;
  return true;
}

// Descends by first transitions until a final state or a dead end; the
// value word of a final state reached, else 100000000. A cycle without a
// final state would descend for ever: the walk stops when the path grows
// longer than there are states times 256 letters.
uint32_t descend(path_at_lt12 *path, const AT_LT12 *aut, uint32_t *final_state) {
  uint32_t s = end_state(path, aut);
  const uint64_t bound = static_cast<uint64_t>(aut->nb_states) * 256 + 1;
  while (!is_final(aut, s) && path->length < bound) {
    uint32_t c = first_cell_at_lt12(aut, s);
    if (c == 0 || !push(path, aut, s, c)) break;
    s = aut->links[c];
  }
  path->letters[path->length] = 0;
  if (!is_final(aut, s)) return AT_LT12_NONE;
  if (final_state != nullptr) *final_state = s;
  return state_value_at_lt12(aut, s);
}

}  // namespace

uint32_t first_path_at_lt12(path_at_lt12 *path, const AT_LT12 *aut, uint32_t start,
                            uint32_t *final_state) {
  clear_path_at_lt12(path);
  path->start = start;
  if (start >= aut->nb_states) return AT_LT12_NONE;
  return descend(path, aut, final_state);
}

uint32_t next_path_at_lt12(path_at_lt12 *path, const AT_LT12 *aut) {
  if (aut->kind > AT_LT12_FLOAT) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Unknown type (%u)\n", aut->kind));
    return 0;
  }
  // Descend from the end of the path when it goes on.
  uint32_t s = end_state(path, aut);
  if (s < aut->nb_states && first_cell_at_lt12(aut, s) != 0) {
    uint32_t c = first_cell_at_lt12(aut, s);
    if (push(path, aut, s, c)) return descend(path, aut, nullptr);
  }
  // Otherwise the last step that has a further transition moves on.
  while (path->length > 0) {
    uint32_t k = path->length - 1;
    uint32_t c = next_cell_at_lt12(aut, path->cells[k]);
    if (c != 0) {
      path->cells[k] = c;
      path->letters[k] = aut->letters[c];
      return descend(path, aut, nullptr);
    }
    --path->length;
  }
  path->letters[0] = 0;
  return AT_LT12_NONE;
}

void dsprint_path_at_lt12(d_string *string, const path_at_lt12 *path, const AT_LT12 *aut) {
  const uint32_t e = aut->prop->epsilon[0];
  std::string text;
  for (uint32_t k = 0; k < path->length; ++k)
    if (path->letters[k] != e) text.push_back(static_cast<char>(path->letters[k]));
  memcpy_d_string(string, text.data(), text.size());
}

void display_path_at_lt12(FILE *stream, const AT_LT12 *aut) {
  path_at_lt12 *path = init_path_at_lt12(16);
  if (path == nullptr) return;
  d_string *text = init_d_string(16);
  for (uint32_t v = first_path_at_lt12(path, aut, 0, nullptr); v != AT_LT12_NONE;
       v = next_path_at_lt12(path, aut)) {
    dsprint_path_at_lt12(text, path, aut);
    fprintf(stream, "%s\n", text->buffer);
  }
  free_d_string(text);
  free_path_at_lt12(path);
}

int32_t is_path_in_at_lt12(const path_at_lt12 *path, const AT_LT12 *aut) {
  for (uint32_t k = 0; k < path->length; ++k) {
    uint32_t s = path->states[k], want = path->cells[k], c = first_cell_at_lt12(aut, s);
    while (c != 0 && c != want) c = next_cell_at_lt12(aut, c);
    if (c == 0) {
      PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("No transition %u at state %u\n", want, s));
      continue;
    }
    if (aut->letters[c] != path->letters[k])
      PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Incorrect label: %c != %c\n",
                                                                path->letters[k], aut->letters[c]));
    if (k + 1 < path->length && aut->links[c] != path->states[k + 1])
      PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                          init_sprintf_d_string("Incorrect arrival state (%u)\n", aut->links[c]));
    if (k + 1 == path->length && !is_final(aut, aut->links[c]))
      pup_exeption(KX_LEVEL_ERROR, "The last state is not terminal.\n");
  }
  return 1;
}
