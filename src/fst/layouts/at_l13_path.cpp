#include "fst/layouts/at_l13_path.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/props.h"

namespace {

// The cell of the state's list at the index, or 0.
uint32_t cell_at(const AT_L13 *aut, uint32_t state, uint32_t index) {
  uint32_t n = aut->state[state].first;
  for (; n != 0 && index > 0; --index) n = cell_at_l13_of(aut, n)->next;
  return n;
}

uint32_t answer(const AT_L13 *aut, uint32_t state) {
  int32_t t = aut->state[state].type;
  return t == 0 ? FSO_ABSENT : static_cast<uint32_t>(t);
}

// Records first cells from the state while it is not final (unless `force`
// for the first step), has a cell and the word has room; the state reached.
uint32_t descend(path_at_l13 *path, const AT_L13 *aut, uint32_t s, bool force) {
  while ((force || aut->state[s].type == 0) && aut->state[s].first != 0 &&
         path->length < path->max) {
    force = false;
    const cell_at_l13 *c = cell_at_l13_of(aut, aut->state[s].first);
    path->states[path->length] = s;
    path->choices[path->length] = 0;
    path->word[path->length] = static_cast<char>(cel_g_13(c->value));
    ++path->length;
    s = cel_d_13(c->value);
  }
  path->word[path->length] = 0;
  return s;
}

uint32_t end_state(const path_at_l13 *path, const AT_L13 *aut) {
  if (path->length == 0) return path->start;
  uint32_t k = path->length - 1;
  return cel_d_13(cell_at_l13_of(aut, cell_at(aut, path->states[k], path->choices[k]))->value);
}

uint32_t epsilon_of(const AT_L13 *aut) { return aut->prop->epsilon[0]; }

}  // namespace

path_at_l13 *init_path_at_l13(uint32_t max) {
  auto *path = static_cast<path_at_l13 *>(kx_alloc0(sizeof(path_at_l13)));
  if (path == nullptr) return nullptr;
  path->states = static_cast<uint32_t *>(kx_alloc0(sizeof(uint32_t) * (max + 1)));
  path->choices = static_cast<uint32_t *>(kx_alloc0(sizeof(uint32_t) * (max + 1)));
  path->word = static_cast<char *>(kx_alloc0(max + 1));
  path->second_word = static_cast<char *>(kx_alloc0(max + 1));
  path->max = max;
  if (!path->states || !path->choices || !path->word || !path->second_word) {
    free_path_at_l13(path);
    return nullptr;
  }
  return path;
}

void free_path_at_l13(path_at_l13 *path) {
  if (path == nullptr) return;
  kx_free(path->states);
  kx_free(path->choices);
  kx_free(path->word);
  kx_free(path->second_word);
  kx_free(path);
}

uint64_t mem_path_at_l13(const path_at_l13 *path) { return 10ull * path->max + 40; }

int32_t assert_struct_path_at_l13() { return 1; }

uint32_t first_path_at_l13(path_at_l13 *path, const AT_L13 *aut, uint32_t state) {
  path->length = 0;
  path->start = state;
  if (state >= aut->nb_states) {
    path->word[0] = 0;
    return FSO_ABSENT;
  }
  return answer(aut, descend(path, aut, state, false));
}

uint32_t next_path_at_l13(path_at_l13 *path, const AT_L13 *aut) {
  if (path->start >= aut->nb_states) return FSO_ABSENT;
  uint32_t d = end_state(path, aut);
  // Longer words through the current end first.
  if (aut->state[d].first != 0 && path->length < path->max)
    return answer(aut, descend(path, aut, d, true));
  // Otherwise the next cell of the deepest position that has one.
  while (path->length > 0) {
    uint32_t k = path->length - 1;
    uint32_t n = cell_at(aut, path->states[k], path->choices[k]);
    uint32_t next = cell_at_l13_of(aut, n)->next;
    if (next != 0) {
      const cell_at_l13 *c = cell_at_l13_of(aut, next);
      ++path->choices[k];
      path->word[k] = static_cast<char>(cel_g_13(c->value));
      return answer(aut, descend(path, aut, cel_d_13(c->value), false));
    }
    --path->length;
  }
  path->word[0] = 0;
  return FSO_ABSENT;
}

void print_path_at_l13(FILE *stream, const path_at_l13 *path, const AT_L13 *aut) {
  uint32_t e = epsilon_of(aut);
  if (e == FSO_ABSENT) {
    fprintf(stream, "%s\n", path->word);
    return;
  }
  for (uint32_t i = 0; i < path->length; ++i)
    if (static_cast<unsigned char>(path->word[i]) != e) fprintf(stream, "%c", path->word[i]);
  fprintf(stream, "\n");
}

void sprint_path_at_l13(char *buffer, const path_at_l13 *path, const AT_L13 *aut) {
  uint32_t e = epsilon_of(aut);
  if (e == FSO_ABSENT) {
    sprintf(buffer, "%s\n", path->word);
    return;
  }
  char *out = buffer;
  for (uint32_t i = 0; i < path->length; ++i)
    if (static_cast<unsigned char>(path->word[i]) != e) *out++ = path->word[i];
  *out = 0;
}

void dsprint_path_at_l13(d_string *out, const path_at_l13 *path, const AT_L13 *aut) {
  uint32_t e = epsilon_of(aut);
  clear_d_string(out);
  d_string_adjust_size(out, path->length + 1);
  uint64_t n = 0;
  for (uint32_t i = 0; i < path->length; ++i)
    if (e == FSO_ABSENT || static_cast<unsigned char>(path->word[i]) != e)
      out->buffer[n++] = path->word[i];
  out->buffer[n] = 0;
  out->length = n;
}
