#include "fst/npath_fso.h"

#include <cstring>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"

namespace {

unsigned char *block(npath_fso *p, uint32_t i) { return p->cursors + size_t(i) * p->cursor_size; }

void grow(npath_fso *p, uint32_t capacity) {
  auto *states = static_cast<uint32_t *>(kx_alloc0((capacity + 1) * 4ull));
  auto *cursors =
      static_cast<unsigned char *>(kx_alloc0((capacity + 1) * uint64_t(p->cursor_size)));
  if (p->states != nullptr) {
    memcpy(states, p->states, (p->capacity + 1) * 4ull);
    memcpy(cursors, p->cursors, (p->capacity + 1) * uint64_t(p->cursor_size));
    kx_free(p->states);
    kx_free(p->cursors);
  }
  p->states = states;
  p->cursors = cursors;
  p->capacity = capacity;
}

// Descends by first transitions from the last state of the path.
uint32_t descend(npath_fso *p, FSOBJECT *fso, void *work, uint32_t target) {
  for (;;) {
    if (p->capacity < p->length + 2) grow(p, p->length + 32);
    void *c = fso->firstTransX(fso, work, p->states[p->length]);
    if (c == nullptr) return FSO_ABSENT;
    memcpy(block(p, p->length), c, p->cursor_size);
    uint32_t to = fso->arrStateX(fso, c);
    p->states[++p->length] = to;
    if (target != FSO_ABSENT && to == target) return 0;
    int32_t type = fso->stateType(fso, to);
    if (target == FSO_ABSENT && type != 0) return static_cast<uint32_t>(type);
  }
}

struct work_cursor {
  FSOBJECT *fso;
  void *c;
  explicit work_cursor(FSOBJECT *f) : fso(f), c(f->getTransX(f)) {}
  ~work_cursor() { fso->freeTransX(fso, c); }
};

}  // namespace

npath_fso *init_npath_fso(uint32_t capacity, FSOBJECT *fso) {
  auto *p = static_cast<npath_fso *>(kx_alloc0(sizeof(npath_fso)));
  p->cursor_size = fso->sizeTransX(fso);
  grow(p, capacity);
  return p;
}

void rm_npath_fso(npath_fso *p, int32_t tag) {
  if (p == nullptr) return;
  if (p->ref_count < 2) {
    kx_free(p->states);
    kx_free(p->cursors);
    kx_free(p);
  } else if (tag == p->owner_tag) {
    --p->ref_count;
  }
}

void adapt_size_npath_fso(npath_fso *p, uint32_t n) {
  if (p->capacity < n) grow(p, n + 30);
}

uint32_t first_npath_from_to_fso(npath_fso *p, FSOBJECT *fso, uint32_t start, uint32_t target) {
  work_cursor w(fso);
  p->length = 0;
  p->states[0] = start;
  return descend(p, fso, w.c, target);
}

uint32_t next_npath_from_to_fso(npath_fso *p, FSOBJECT *fso, uint32_t target) {
  work_cursor w(fso);
  uint32_t last = p->states[p->length];
  if (!(target != FSO_ABSENT && last == target) && fso->firstTransX(fso, w.c, last) != nullptr)
    return descend(p, fso, w.c, target);
  for (uint32_t k = p->length; k-- > 0;) {
    memcpy(w.c, block(p, k), p->cursor_size);
    void *c = fso->nextTransX(fso, w.c);
    if (c == nullptr) continue;
    memcpy(block(p, k), c, p->cursor_size);
    uint32_t to = fso->arrStateX(fso, c);
    p->length = k + 1;
    p->states[p->length] = to;
    if (target != FSO_ABSENT) {
      if (to == target) return 0;
    } else if (int32_t type = fso->stateType(fso, to); type != 0) {
      return static_cast<uint32_t>(type);
    }
    return descend(p, fso, w.c, target);
  }
  p->length = 0;
  return FSO_ABSENT;
}

uint32_t first_npath_fso(npath_fso *p, FSOBJECT *fso, uint32_t start) {
  return first_npath_from_to_fso(p, fso, start, FSO_ABSENT);
}
uint32_t next_npath_fso(npath_fso *p, FSOBJECT *fso) {
  return next_npath_from_to_fso(p, fso, FSO_ABSENT);
}

namespace fst_paths {

// The text of a path whose label vectors are given one by one.
void path_text(d_string *out, d_string *work, FSOBJECT *fso, uint32_t length,
               const std::vector<std::vector<uint32_t>> &labels, const char *band_separator,
               const char *end_separator, bool bare_band_is_char) {
  clear_d_string(out);
  const uint32_t dim = fso->spaceDim(fso);
  ALPH_O *a0 = fso->getAlph(fso, 0);
  if (dim == 1 && ((a0 == nullptr && bare_band_is_char) ||
                   (a0 != nullptr && a0->kind == ALPH_KIND_CHAR))) {
    uint32_t eps = fso->props(fso)->epsilon[0];
    for (uint32_t i = 0; i < length; ++i)
      if (labels[i][0] != eps) d_string_add_char(out, static_cast<char>(labels[i][0]));
    return;
  }
  if (dim == 1 && a0 != nullptr && a0->kind == ALPH_KIND_INT) {
    int64_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum += static_cast<int32_t>(labels[i][0]);
    append_sprintf_d_string(out, "%d", static_cast<int32_t>(sum));
    return;
  }
  for (uint32_t i = 0; i < length; ++i)
    for (uint32_t b = 0; b < dim; ++b) {
      ALPH_O *a = fso->getAlph(fso, b);
      clear_d_string(work);
      if (a != nullptr && a->getDString != nullptr) a->getDString(a, work, labels[i][b]);
      strcat_d_string(out, work->buffer != nullptr ? work->buffer : "");
      strcat_d_string(out, b + 1 < dim ? band_separator : end_separator);
    }
}

namespace {

// Depth first from the start over the object's transitions, a cursor kept
// per depth. take(to) answers whether to descend into a target (0 skip,
// 1 descend, 2 end the walk); entered(depth, blocks) follows each descent
// with the transitions taken; left(state) when a state's transitions are
// done. Whether the walk was ended.
template <class Take, class Entered, class Left>
bool depth_first(FSOBJECT *fso, uint32_t start, Take take, Entered entered, Left left) {
  work_cursor w(fso);
  const size_t size = fso->sizeTransX(fso);
  std::vector<unsigned char> blocks;  // the transition taken at each depth
  std::vector<uint32_t> states{start};
  bool fresh = true;  // the deepest state's transitions not yet tried
  while (!states.empty()) {
    const size_t depth = states.size() - 1;
    void *c;
    if (fresh) {
      c = fso->firstTransX(fso, w.c, states[depth]);
    } else {
      memcpy(w.c, blocks.data() + depth * size, size);
      c = fso->nextTransX(fso, w.c);
    }
    for (; c != nullptr; c = fso->nextTransX(fso, c)) {
      int answer = take(fso->arrStateX(fso, c));
      if (answer == 2) return true;
      if (answer == 1) break;
    }
    if (c == nullptr) {
      left(states[depth]);
      states.pop_back();
      fresh = false;
      continue;
    }
    if (blocks.size() < (depth + 1) * size) blocks.resize((depth + 1) * size);
    memcpy(blocks.data() + depth * size, c, size);
    states.push_back(fso->arrStateX(fso, c));
    fresh = true;
    entered(states.back(), depth + 1, blocks, size);
  }
  return false;
}

}  // namespace

void each_simple_path(FSOBJECT *fso, uint32_t start,
                      void (*emit)(void *data, const std::vector<std::vector<uint32_t>> &labels, uint32_t length),
                      void *data) {
  if (start >= fso->nb_states) return;
  const uint32_t dim = fso->spaceDim(fso);
  std::vector<char> on(fso->nb_states, 0);  // on the current path
  std::vector<std::vector<uint32_t>> labels;
  work_cursor w(fso);
  on[start] = 1;
  depth_first(
      fso, start, [&](uint32_t to) { return on[to] ? 0 : 1; },
      [&](uint32_t to, size_t length, const std::vector<unsigned char> &blocks, size_t size) {
        on[to] = 1;
        if (fso->stateType(fso, to) == 0) return;
        if (labels.size() < length) labels.resize(length, std::vector<uint32_t>(dim));
        for (size_t i = 0; i < length; ++i) {
          memcpy(w.c, blocks.data() + i * size, size);
          fso->labelsX(fso, labels[i].data(), w.c);
        }
        emit(data, labels, static_cast<uint32_t>(length));
      },
      [&](uint32_t state) { on[state] = 0; });
}

bool reaches_cycle(FSOBJECT *fso, uint32_t start) {
  if (start >= fso->nb_states) return false;
  // 0 unseen, 1 on the walk's path, 2 done.
  std::vector<char> colour(fso->nb_states, 0);
  colour[start] = 1;
  return depth_first(
      fso, start, [&](uint32_t to) { return colour[to] == 1 ? 2 : colour[to] == 0 ? 1 : 0; },
      [&](uint32_t to, size_t, const std::vector<unsigned char> &, size_t) { colour[to] = 1; },
      [&](uint32_t state) { colour[state] = 2; });
}

}  // namespace fst_paths

void dsprint_npath_fso(d_string *out, d_string *work, npath_fso *p, FSOBJECT *fso,
                       const char *band_separator, const char *end_separator) {
  work_cursor w(fso);
  const uint32_t dim = fso->spaceDim(fso);
  std::vector<std::vector<uint32_t>> labels(p->length, std::vector<uint32_t>(dim));
  for (uint32_t i = 0; i < p->length; ++i) {
    memcpy(w.c, block(p, i), p->cursor_size);
    fso->labelsX(fso, labels[i].data(), w.c);
  }
  fst_paths::path_text(out, work, fso, p->length, labels, band_separator, end_separator, true);
}

void dlprint_long_proj_npath_fso(dl_tab *table, npath_fso *p, uint32_t band, FSOBJECT *fso) {
  work_cursor w(fso);
  for (uint32_t i = 0; i < p->length; ++i) {
    memcpy(w.c, block(p, i), p->cursor_size);
    set_at_dl_tab(table, i, static_cast<int32_t>(fso->labelX(fso, w.c, band)));
  }
  set_at_dl_tab(table, p->length, static_cast<int32_t>(FSO_END));
}

void lst_paths_fso(FILE *stream, FSOBJECT *fso) {
  if (fso->nb_states == 0) return;
  npath_fso *p = init_npath_fso(1000, fso);
  d_string *out = init_d_string(256), *work = init_d_string(64);
  // A walk that meets a state neither final nor with transitions answers as
  // at the end but keeps its path: the listing goes on from there, and ends
  // only when no position is left (the path emptied).
  for (uint32_t r = first_npath_fso(p, fso, 0); r != FSO_ABSENT || p->length > 0;
       r = next_npath_fso(p, fso)) {
    if (r == FSO_ABSENT) continue;
    dsprint_npath_fso(out, work, p, fso, ":", "/");
    fprintf(stream, "%s\n", out->buffer != nullptr ? out->buffer : "");
  }
  free_d_string(work);
  free_d_string(out);
  rm_npath_fso(p, 0);
}
