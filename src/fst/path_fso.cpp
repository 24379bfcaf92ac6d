#include <cstring>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/npath_fso.h"

namespace {

// Paths longer than the maximum once ran past both arrays: they grow.
void grow(path_fso *p, uint32_t maximum) {
  auto *states = static_cast<uint32_t *>(kx_alloc0((maximum + 1) * 4ull));
  auto *trans = static_cast<uint32_t *>(kx_alloc0((maximum + 1) * 4ull));
  if (p->states != nullptr) {
    memcpy(states, p->states, (p->maximum + 1) * 4ull);
    memcpy(trans, p->transitions, (p->maximum + 1) * 4ull);
    kx_free(p->states);
    kx_free(p->transitions);
  }
  p->states = states;
  p->transitions = trans;
  p->maximum = maximum;
}

uint32_t descend(path_fso *p, FSOBJECT *fso) {
  for (;;) {
    if (p->maximum < p->length + 2) grow(p, p->length + 32);
    uint32_t h = FSO_firstTrans(fso, p->states[p->length]);
    if (h == 0) return FSO_ABSENT;
    p->transitions[p->length] = h;
    uint32_t to = fso->arrState(fso, h);
    p->states[++p->length] = to;
    if (int32_t type = fso->stateType(fso, to); type != 0) return static_cast<uint32_t>(type);
  }
}

}  // namespace

path_fso *init_path_fso(uint32_t maximum) {
  auto *p = static_cast<path_fso *>(kx_alloc0(sizeof(path_fso)));
  grow(p, maximum);
  return p;
}

void free_path_fso(path_fso **p) {
  if (p == nullptr || *p == nullptr) return;
  kx_free((*p)->states);
  kx_free((*p)->transitions);
  kx_free(*p);
  *p = nullptr;
}

uint32_t first_path_fso(path_fso *p, FSOBJECT *fso, uint32_t start) {
  p->length = 0;
  p->states[0] = start;
  return descend(p, fso);
}

uint32_t next_path_fso(path_fso *p, FSOBJECT *fso) {
  if (FSO_firstTrans(fso, p->states[p->length]) != 0) return descend(p, fso);
  for (uint32_t k = p->length; k-- > 0;) {
    uint32_t h = FSO_nextTrans(fso, p->transitions[k]);
    if (h == 0) continue;
    p->transitions[k] = h;
    uint32_t to = fso->arrState(fso, h);
    p->length = k + 1;
    p->states[p->length] = to;
    if (int32_t type = fso->stateType(fso, to); type != 0) return static_cast<uint32_t>(type);
    return descend(p, fso);
  }
  p->length = 0;
  return FSO_ABSENT;
}

void dsprint_path_fso(d_string *out, d_string *work, path_fso *p, FSOBJECT *fso,
                      const char *band_separator, const char *end_separator) {
  const uint32_t dim = fso->spaceDim(fso);
  std::vector<std::vector<uint32_t>> labels(p->length, std::vector<uint32_t>(dim));
  for (uint32_t i = 0; i < p->length; ++i) fso->labels(fso, labels[i].data(), p->transitions[i]);
  fst_paths::path_text(out, work, fso, p->length, labels, band_separator, end_separator, false);
}

void fprint_path_fso(FILE *stream, d_string *out, d_string *work, path_fso *p, FSOBJECT *fso,
                     const char *band_separator, const char *end_separator) {
  dsprint_path_fso(out, work, p, fso, band_separator, end_separator);
  fprintf(stream, "%s\n", out->buffer != nullptr ? out->buffer : "");
}

namespace {
// Calls put(text) for each piece of the current path's vlabel text, in order.
template <class Put>
void each_path_label_text(path_fso *p, FSOBJECT *fso, const char *band_separator,
                          const char *transition_separator, char *work, Put put) {
  const uint32_t dim = fso->spaceDim(fso);
  for (uint32_t i = 0; i < p->length; ++i) {
    if (i > 0) put(transition_separator);
    for (uint32_t b = 0; b < dim; ++b) {
      if (b > 0) put(band_separator);
      work[0] = '\0';
      if (fso->vlabel != nullptr) fso->vlabel(fso, work, p->transitions[i], b);
      put(work);
    }
  }
}
}  // namespace

void strcat_path_d_string_fso(d_string *out, path_fso *p, FSOBJECT *fso,
                              const char *band_separator, const char *transition_separator,
                              char *work) {
  each_path_label_text(p, fso, band_separator, transition_separator, work,
                       [&](const char *text) { strcat_d_string(out, text); });
}

uint32_t sprint_path_fso(char *buffer, path_fso *p, FSOBJECT *fso, const char *band_separator,
                         const char *transition_separator) {
  std::vector<char> work(1001);
  size_t at = 0;
  each_path_label_text(p, fso, band_separator, transition_separator, work.data(),
                       [&](const char *text) {
                         size_t n = strlen(text);
                         memcpy(buffer + at, text, n);
                         at += n;
                       });
  buffer[at] = '\0';
  return p->length;
}
