#include "grammar/fso_set/fso_set.h"

#include <cstring>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/edit_fso.h"
#include "fst/fso_from_model.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/union_fso.h"

namespace {

void report(const char *function, int line, const char *message) {
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("[%s,%d,%s] error 0.\n%s", __FILE__,
                                                            line, function, message));
}

fso_set *new_set(uint32_t n) {
  auto *set = static_cast<fso_set *>(kx_alloc0(sizeof(fso_set)));
  if (set == nullptr) return nullptr;
  set->tab_size = n;
  if (n != 0) {
    set->state_counts = static_cast<uint32_t *>(kx_alloc0(4ull * n));
    if (set->state_counts == nullptr) {
      kx_free(set);
      return nullptr;
    }
  }
  return set;
}

void free_set(fso_set *set) {
  if (set == nullptr) return;
  kx_free(set->state_counts);
  if (set->union_aut != nullptr) set->union_aut->rmO(set->union_aut, 0);
  kx_free(set);
}

// Every band of the object onto the matching band of the model's alphabets.
bool unify_bands(FSOBJECT *fso, const std::vector<ALPH_O *> &alphs) {
  for (uint32_t b = 0; b < alphs.size(); ++b)
    if (alphs[b] != nullptr && unify_alph_o_for_fso(fso, alphs[b], b) == 0) return false;
  return true;
}

// Appends W's states and transitions to U from state `base` on.
void append_member(FSOBJECT *u, FSOBJECT *w, uint32_t base, std::vector<uint32_t> &labels) {
  void *cursor = w->getTransX(w);
  for (uint32_t j = 0; j < w->nb_states; ++j) {
    // Layouts differ in what addState answers; the record's count does not.
    const uint32_t s = u->nb_states;
    u->addState(u);
    u->setStateType(u, s, w->stateType(w, j));
  }
  for (uint32_t j = 0; j < w->nb_states; ++j)
    for (void *c = w->firstTransX(w, cursor, j); c != nullptr; c = w->nextTransX(w, cursor)) {
      w->labelsX(w, labels.data(), cursor);
      u->addTrans(u, base + j, labels.data(), base + w->arrStateX(w, cursor));
    }
  w->freeTransX(w, cursor);
}

// The start transition of the index, or none: its target.
bool member_start(FSOBJECT *u, uint32_t index, uint32_t *start) {
  void *cursor = u->getTransX(u);
  const bool found = u->firstTransLetX(u, cursor, 0, index, 0) != nullptr;
  if (found) *start = u->arrStateX(u, cursor);
  u->freeTransX(u, cursor);
  return found;
}

// A set read from a file must describe its union: one start transition per
// stored automaton, to the states its count gives, none leaving them.
bool consistent(const fso_set *set) {
  FSOBJECT *u = set->union_aut;
  if (u == nullptr) return set->fso_count == 0;
  if (u->nb_states == 0 || u->spaceDim(u) == 0) return false;
  const uint32_t bands = u->spaceDim(u);
  std::vector<uint32_t> labels(bands + 1);
  std::vector<char> seen(set->tab_size, 0);
  uint32_t members = 0;
  uint64_t used = 1;
  bool ok = true;
  void *cursor = u->getTransX(u);
  std::vector<std::pair<uint32_t, uint32_t>> spans;
  for (void *c = u->firstTransX(u, cursor, 0); c != nullptr && ok; c = u->nextTransX(u, cursor)) {
    const uint32_t index = u->labelsX(u, labels.data(), cursor);
    const uint32_t start = u->arrStateX(u, cursor);
    if (index >= set->tab_size || seen[index] || set->state_counts[index] == 0 || start == 0 ||
        uint64_t{start} + set->state_counts[index] > u->nb_states) {
      ok = false;
      break;
    }
    seen[index] = 1;
    ++members;
    used += set->state_counts[index];
    spans.emplace_back(start, start + set->state_counts[index]);
  }
  u->freeTransX(u, cursor);
  if (!ok || members != set->fso_count || used > u->nb_states) return false;
  for (uint32_t i = 0; i < set->tab_size; ++i)
    if (!seen[i] && set->state_counts[i] != 0) return false;
  cursor = u->getTransX(u);
  for (auto [from, to] : spans)
    for (uint32_t s = from; s < to && ok; ++s)
      for (void *c = u->firstTransX(u, cursor, s); c != nullptr; c = u->nextTransX(u, cursor)) {
        const uint32_t t = u->arrStateX(u, cursor);
        if (t < from || t >= to) {
          ok = false;
          break;
        }
      }
  u->freeTransX(u, cursor);
  return ok;
}

}  // namespace

fso_set *build_from_tab_fso_fso_set(uint32_t n, FSOBJECT *const *automata) {
  fso_set *set = new_set(n);
  if (set == nullptr) return nullptr;
  FSOBJECT *u = nullptr;
  FSOBJECT *w = nullptr;
  std::vector<ALPH_O *> alphs;
  std::vector<uint32_t> labels;
  uint32_t base = 1;
  bool ok = true;
  for (uint32_t i = 0; i < n && ok; ++i) {
    FSOBJECT *a = automata[i];
    if (a == nullptr) continue;
    if (u == nullptr) {
      const uint32_t bands = a->spaceDim(a);
      for (uint32_t b = 0; b < bands; ++b) alphs.push_back(a->getAlph(a, b));
      u = init_fso_from_model(bands, alphs.data(), 1);
      w = init_fso_from_model(bands, alphs.data(), 1);
      if (u == nullptr || w == nullptr) {
        ok = false;
        break;
      }
      u->addState(u);
      labels.assign(bands + 1, 0);
    }
    if (a->spaceDim(a) != alphs.size()) {
      report(__func__, __LINE__, "The automata of a set must have the same number of bands.\n");
      ok = false;
      break;
    }
    // W takes A's alphabets so that cp_fso copies labels as they are, then
    // goes back onto the union's so that its labels are the union's.
    for (uint32_t b = 0; b < alphs.size(); ++b) {
      ALPH_O *own = a->getAlph(a, b);
      if (own != nullptr && unify_alph_o_for_fso(w, own, b) == 0) ok = false;
    }
    if (!ok) break;
    cp_fso(w, a);
    if (!unify_bands(w, alphs)) {
      report(__func__, __LINE__, "The alphabets of the automata of a set are incompatible.\n");
      ok = false;
      break;
    }
    ++set->fso_count;
    std::fill(labels.begin(), labels.end(), 0u);
    labels[0] = i;
    u->addTrans(u, 0, labels.data(), base);
    append_member(u, w, base, labels);
    set->state_counts[i] = w->nb_states;
    base += w->nb_states;
    w->clear(w);
  }
  if (w != nullptr) w->rmO(w, 0);
  if (!ok) {
    if (u != nullptr) u->rmO(u, 0);
    free_set(set);
    return nullptr;
  }
  if (u != nullptr) {
    set->union_aut = u;
    if (u->owner_tag == 0) ++u->ref_count;
  }
  return set;
}

int32_t cp_fso_fso_set(FSOBJECT *target, const fso_set *set, uint32_t index) {
  FSOBJECT *u = set->union_aut;
  if (u == nullptr || index >= set->tab_size) return 0;
  uint32_t base = 0;
  if (!member_start(u, index, &base)) return 0;
  const uint32_t m = set->state_counts[index];
  const uint32_t bands = u->spaceDim(u);
  target->clear(target);
  for (uint32_t b = 0; b < bands; ++b) {
    ALPH_O *alph = u->getAlph(u, b);
    if (alph != nullptr) unify_alph_o_for_fso(target, alph, b);
  }
  std::vector<uint32_t> labels(bands + 1);
  for (uint32_t k = 0; k < m; ++k) {
    target->addState(target);
    target->setStateType(target, k, u->stateType(u, base + k));
  }
  void *cursor = u->getTransX(u);
  for (uint32_t k = 0; k < m; ++k)
    for (void *c = u->firstTransX(u, cursor, base + k); c != nullptr; c = u->nextTransX(u, cursor)) {
      u->labelsX(u, labels.data(), cursor);
      target->addTrans(target, k, labels.data(), u->arrStateX(u, cursor) - base);
    }
  u->freeTransX(u, cursor);
  return 1;
}

int32_t write_fso_set(FILE *stream, const fso_set *set) {
  kx_write_int32_t(stream, FSO_SET_FILE_TYPE);
  kx_write_int32_t(stream, FSO_SET_VERSION);
  kx_write_int32_t(stream, static_cast<int32_t>(set->fso_count));
  kx_write_int32_t(stream, static_cast<int32_t>(set->tab_size));
  for (uint32_t i = 0; i < set->tab_size; ++i)
    kx_write_int32_t(stream, static_cast<int32_t>(set->state_counts[i]));
  if (set->union_aut == nullptr) return 1;
  if (set->union_aut->write == nullptr) return 0;
  return set->union_aut->write(set->union_aut, stream) != 0 ? 1 : 0;
}

fso_set *read_fso_set(FILE *stream) {
  int64_t left = kx_stream_bytes_left(stream);
  auto fits = [&left](uint64_t bytes) { return left < 0 || uint64_t(left) >= bytes; };
  if (!fits(16)) {
    report(__func__, __LINE__, "Bad fso_set in file.\n");
    return nullptr;
  }
  const int32_t type = kx_read_int32_t(stream);
  if (type != FSO_SET_FILE_TYPE) {
    report(__func__, __LINE__, "Incorrect file type.\n");
    return nullptr;
  }
  const int32_t version = kx_read_int32_t(stream);
  if (version != FSO_SET_VERSION) {
    report(__func__, __LINE__, "Unknown version.\n");
    return nullptr;
  }
  const auto count = static_cast<uint32_t>(kx_read_int32_t(stream));
  const auto size = static_cast<uint32_t>(kx_read_int32_t(stream));
  if (left >= 0) left -= 16;
  if (count > size || !fits(4ull * size) || feof(stream)) {
    report(__func__, __LINE__, "Bad fso_set in file.\n");
    return nullptr;
  }
  fso_set *set = new_set(size);
  if (set == nullptr) return nullptr;
  set->fso_count = count;
  for (uint32_t i = 0; i < size; ++i)
    set->state_counts[i] = static_cast<uint32_t>(kx_read_int32_t(stream));
  bool ok = !feof(stream) && !ferror(stream);
  if (ok && count != 0) {
    set->union_aut = read_fsobject(stream);
    ok = set->union_aut != nullptr;
  }
  if (!ok || !consistent(set)) {
    report(__func__, __LINE__, "Bad fso_set in file.\n");
    free_set(set);
    return nullptr;
  }
  return set;
}

void rm_fso_set(fso_set *set, int32_t tag) {
  if (set == nullptr) return;
  if (set->ref_count < 2) {
    free_set(set);
    return;
  }
  if (tag == set->owner_tag) --set->ref_count;
}
