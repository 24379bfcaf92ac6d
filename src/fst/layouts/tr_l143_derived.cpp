// Composition, projection, band swap, path walks and heights of a TR_L143.
#include "fst/layouts/tr_l143_derived.h"

#include <cstring>
#include <string>

#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/inter_match_fso.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_path.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/props.h"

namespace {

constexpr uint32_t UNSETTLED = 100000002u;

void report_at(int line, const char *what) {
  std::string text = "[" + std::string(__FILE__) + "," + std::to_string(line) + "] " + what;
  pup_exeption(KX_LEVEL_ERROR, text.c_str());
}

// A view of the transducer that leaves its reference count as it was.
class tr_view {
 public:
  explicit tr_view(TR_L143 *tr) : tr_(tr), count_(tr->ref_count), fso_(tr_l143_to_fsobject(tr)) {}
  ~tr_view() {
    if (fso_ != nullptr) free_fso_surface(&fso_);
    tr_->ref_count = count_;
  }
  tr_view(const tr_view &) = delete;
  tr_view &operator=(const tr_view &) = delete;
  FSOBJECT *get() const { return fso_; }

 private:
  TR_L143 *tr_;
  int32_t count_;
  FSOBJECT *fso_;
};

bool letter_outputs(const TR_L143 *tr) {
  if (tr->output_type == TR_L143_OUT_CHAR) return true;
  return tr->output_type == TR_L143_OUT_ALPH && tr->out_alph != nullptr &&
         tr->out_alph->kind == ALPH_KIND_CHAR;
}

const cell_tr_l143 *cell_at(const TR_L143 *tr, uint32_t state, uint32_t choice) {
  const cell_tr_l143 *c = tr->state[state].first;
  for (uint32_t i = 0; c != nullptr && i < choice; ++i) c = c->next;
  return c;
}

// The state reached by the walker's current path.
uint32_t reached(const path_at_l13 *w, const TR_L143 *tr) {
  if (w->length == 0) return w->start;
  const cell_tr_l143 *c = cell_at(tr, w->states[w->length - 1], w->choices[w->length - 1]);
  return c != nullptr ? cel_d_l143(c) : w->start;
}

uint32_t walk_limit(const path_at_l13 *w) { return w->max > 0 ? w->max - 1 : 0; }

// Follows first cells from s until a terminal state (s itself counts only
// when `stop_at_start`), a state without cells or the limit; closes both
// words. The state reached.
uint32_t descend(path_at_l13 *w, const TR_L143 *tr, uint32_t s, uint32_t limit, bool stop_at_start) {
  if (!stop_at_start || tr->state[s].type == 0) {
    do {
      const cell_tr_l143 *c = tr->state[s].first;
      if (c == nullptr || w->length >= limit) break;
      w->states[w->length] = s;
      w->choices[w->length] = 0;
      w->word[w->length] = static_cast<char>(cel_g1_l143(c));
      w->second_word[w->length] = static_cast<char>(c->output & 0xFF);
      ++w->length;
      s = cel_d_l143(c);
    } while (tr->state[s].type == 0);
  }
  w->word[w->length] = 0;
  w->second_word[w->length] = 0;
  return s;
}

}  // namespace

TR_L143 *compose_tr_l143(TR_L143 *t1, TR_L143 *t2) {
  if (!letter_outputs(t1)) {
    report_at(__LINE__,
              "error compose_tr_l143 0.\nThe output type of the first transducer should be "
              "letters\n");
    return nullptr;
  }
  tr_view a(t1), b(t2);
  if (a.get() == nullptr || b.get() == nullptr) return nullptr;
  FSOBJECT *result = compose_fso(a.get(), b.get());
  if (result == nullptr) return nullptr;
  if (result->type != FSO_TYPE_TR_L143) {
    rm_fsobject(result);
    report_at(__LINE__,
              "error compose_tr_l143 2.\nThe resulting transducer is not of correct type\n");
    return nullptr;
  }
  auto *tr = static_cast<TR_L143 *>(result->fso_object);
  int32_t count = tr->ref_count;
  free_fso_surface(&result);
  // The record's holding goes with it; the caller owns the transducer.
  tr->ref_count = count > 0 ? count - 1 : 0;
  return tr;
}

uint32_t type_proj_tr_l143(const TR_L143 *tr, uint32_t n, const uint32_t *bands) {
  if (n > 2) return FSO_TYPE_MUL_L4;
  if (n == 1 && (bands[0] == 0 || (bands[0] == 1 && tr->output_type == TR_L143_OUT_CHAR)))
    return FSO_TYPE_AT_L13;
  return 0;
}

AT_L13 *proj_tr_l143(const TR_L143 *tr, uint32_t n, const uint32_t *bands) {
  if (type_proj_tr_l143(tr, n, bands) != FSO_TYPE_AT_L13) return nullptr;
  const uint32_t band = bands[0];
  AT_L13 *aut = init_at_l13(tr->nb_states + 1);
  if (aut == nullptr) return nullptr;
  cp_props_graph(aut->prop, tr->prop);
  cp_props_band(aut->prop, 0, tr->prop, band);
  for (uint32_t s = 0; s < tr->nb_states; ++s) add_state_atl13(aut);
  for (uint32_t s = 0; s < tr->nb_states; ++s) {
    aut->state[s].type = tr->state[s].type;
    for (const cell_tr_l143 *c = tr->state[s].first; c != nullptr; c = c->next)
      add_tr_atl13_ordered(aut, s, band == 0 ? cel_g1_l143(c) : (c->output & 0xFF), cel_d_l143(c));
  }
  return aut;
}

uint32_t type_swb_tr_l143(const TR_L143 *tr) {
  return tr->output_type == TR_L143_OUT_CHAR ? static_cast<uint32_t>(FSO_TYPE_TR_L143) : 0u;
}

TR_L143 *swb_tr_l143(const TR_L143 *tr) {
  if (type_swb_tr_l143(tr) == 0) return nullptr;
  TR_L143 *out = init_tr_l143(tr->nb_states + 1);
  if (out == nullptr) return nullptr;
  cp_props_graph(out->prop, tr->prop);
  cp_props_band(out->prop, 0, tr->prop, 1);
  cp_props_band(out->prop, 1, tr->prop, 0);
  for (uint32_t s = 0; s < tr->nb_states; ++s) add_state_tr_l143(out);
  for (uint32_t s = 0; s < tr->nb_states; ++s) {
    out->state[s].type = tr->state[s].type;
    for (const cell_tr_l143 *c = tr->state[s].first; c != nullptr; c = c->next)
      add_tr_trl143_ordered(out, s, c->output & 0xFF, cel_g1_l143(c), cel_d_l143(c));
  }
  out->output_type = TR_L143_OUT_CHAR;
  return out;
}

uint32_t first_path_tr_l143(path_at_l13 *walker, const TR_L143 *tr, uint32_t start,
                            uint32_t limit) {
  walker->length = 0;
  walker->start = start;
  walker->word[0] = 0;
  if (walker->max > 0) walker->second_word[0] = 0;
  if (start >= tr->nb_states) return FSO_ABSENT;
  if (limit > walk_limit(walker)) limit = walk_limit(walker);
  uint32_t s = descend(walker, tr, start, limit, true);
  return tr->state[s].type != 0 ? static_cast<uint32_t>(tr->state[s].type) : FSO_ABSENT;
}

uint32_t next_path_tr_l143(path_at_l13 *walker, const TR_L143 *tr) {
  const uint32_t limit = walk_limit(walker);
  uint32_t s = reached(walker, tr);
  // Longer paths through the reached state first.
  if (tr->state[s].first == nullptr || walker->length >= limit) {
    // Back to the deepest position whose cell has a following one.
    for (;;) {
      if (walker->length == 0) {
        walker->word[0] = 0;
        walker->second_word[0] = 0;
        return FSO_ABSENT;
      }
      uint32_t k = walker->length - 1;
      const cell_tr_l143 *c = cell_at(tr, walker->states[k], walker->choices[k]);
      if (c != nullptr && c->next != nullptr) {
        ++walker->choices[k];
        c = c->next;
        walker->word[k] = static_cast<char>(cel_g1_l143(c));
        walker->second_word[k] = static_cast<char>(c->output & 0xFF);
        s = cel_d_l143(c);
        break;
      }
      walker->length = k;
    }
    if (tr->state[s].type != 0) {
      walker->word[walker->length] = 0;
      walker->second_word[walker->length] = 0;
      return static_cast<uint32_t>(tr->state[s].type);
    }
  }
  // Extend by first cells to a terminal state or a dead end.
  s = descend(walker, tr, s, limit, false);
  if (walker->length > 0 && tr->state[s].type != 0) return static_cast<uint32_t>(tr->state[s].type);
  // A dead end: go on to the next path.
  if (walker->length == 0) return FSO_ABSENT;
  return next_path_tr_l143(walker, tr);
}

uint32_t lst_path_tr_l143(FILE *out, const TR_L143 *tr) {
  path_at_l13 *w = init_path_at_l13(10000);
  if (w == nullptr) return 0;
  uint32_t n = 0;
  if (first_path_tr_l143(w, tr, 0, 10000) != FSO_ABSENT) {
    do {
      std::fprintf(out, "%s\n", w->word);
      ++n;
    } while (next_path_tr_l143(w, tr) != FSO_ABSENT);
  }
  free_path_at_l13(w);
  return n;
}

uint32_t lst_matching_tr_l143(char *buffer, uint64_t buffer_size, void *unused,
                              const TR_L143 *tr, path_at_l13 *walker) {
  (void)unused;
  if (buffer_size == 0) return 0;
  buffer[0] = 0;
  const uint32_t e0 = tr->prop->epsilon[0], e1 = tr->prop->epsilon[1];
  std::string text;
  uint32_t n = 0;
  if (first_path_tr_l143(walker, tr, 0, 10000) != FSO_ABSENT) {
    do {
      for (uint32_t i = 0; i < walker->length; ++i)
        if (static_cast<unsigned char>(walker->word[i]) != e0) text.push_back(walker->word[i]);
      text.push_back(' ');
      for (uint32_t i = 0; i < walker->length; ++i)
        if (static_cast<unsigned char>(walker->second_word[i]) != e1)
          text.push_back(walker->second_word[i]);
      text.push_back('\n');
      ++n;
    } while (next_path_tr_l143(walker, tr) != FSO_ABSENT);
  }
  std::size_t len = text.size() < buffer_size ? text.size() : buffer_size - 1;
  std::memcpy(buffer, text.data(), len);
  buffer[len] = 0;
  return n;
}

uint32_t height_tr_l143(const TR_L143 *tr, dl_tab *table) {
  dl_tab *h = table != nullptr ? table : init_dl_tab(tr->nb_states + 1);
  if (h == nullptr) return FSO_ABSENT;
  if (h->size < tr->nb_states) adjust_size_dl_tab(h, tr->nb_states);
  for (uint32_t s = 0; s < tr->nb_states; ++s) h->cells[s] = static_cast<int32_t>(UNSETTLED);
  bool left = tr->nb_states > 0, progress = true;
  while (left && progress) {
    left = progress = false;
    for (uint32_t s = tr->nb_states; s-- > 0;) {
      if (static_cast<uint32_t>(h->cells[s]) != UNSETTLED) continue;
      uint32_t best = FSO_ABSENT;
      bool ready = true;
      for (const cell_tr_l143 *c = tr->state[s].first; c != nullptr && ready; c = c->next) {
        auto d = static_cast<uint32_t>(h->cells[cel_d_l143(c)]);
        if (d == UNSETTLED) ready = false;
        else if (d != FSO_ABSENT && (best == FSO_ABSENT || d + 1 > best)) best = d + 1;
      }
      if (!ready) {
        left = true;
        continue;
      }
      if (best == FSO_ABSENT && tr->state[s].type != 0) best = 0;
      h->cells[s] = static_cast<int32_t>(best);
      progress = true;
    }
  }
  // States on a cycle never settle: they have no height.
  for (uint32_t s = 0; s < tr->nb_states; ++s)
    if (static_cast<uint32_t>(h->cells[s]) == UNSETTLED) h->cells[s] = static_cast<int32_t>(FSO_ABSENT);
  uint32_t answer = tr->nb_states > 0 ? static_cast<uint32_t>(h->cells[0]) : FSO_ABSENT;
  if (table == nullptr) free_dl_tab(h);
  return answer;
}

uint32_t height_histo_tr_l143(const TR_L143 *tr, dl_tab *table) {
  dl_tab *h = table != nullptr ? table : init_dl_tab(tr->nb_states + 1);
  if (h == nullptr) return FSO_ABSENT;
  uint32_t top = height_tr_l143(tr, h);
  if (top != FSO_ABSENT) {
    std::basic_string<uint32_t> counts(top + 1, 0);
    for (uint32_t s = 0; s < tr->nb_states; ++s) {
      auto v = static_cast<uint32_t>(h->cells[s]);
      if (v <= top) ++counts[v];
    }
    if (h->size < top + 1) adjust_size_dl_tab(h, top + 1);
    for (uint32_t i = 0; i <= top; ++i) h->cells[i] = static_cast<int32_t>(counts[i]);
  }
  if (table == nullptr) free_dl_tab(h);
  return top;
}
