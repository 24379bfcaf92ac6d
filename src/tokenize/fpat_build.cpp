// The forward matching automaton of a pattern automaton, and pattern sets
// built from strings.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <unordered_set>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/det_fsobject.h"
#include "fst/fso_from_model.h"
#include "fst/gmnm_fso.h"
#include "fst/prune_fso.h"
#include "fst/reverse_fso.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "fst/props.h"
#include "fst/layouts/tr_d143.h"
#include "fst/layouts/tr_l143.h"
#include "grammar/treg/treg.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_build_internal.h"

namespace {

constexpr uint32_t NONE = 100000000;

struct Labelled {
  uint32_t label;
  uint32_t target;
};

// The state's transitions into `out` (emptied first), in the automaton's order.
const std::vector<Labelled> &transitions(std::vector<Labelled> &out, FSOBJECT *a, void *cursor,
                                         uint32_t state) {
  out.clear();
  for (void *c = a->firstTransX(a, cursor, state); c; c = a->nextTransX(a, cursor))
    out.push_back({a->labelX(a, cursor, 0), a->arrStateX(a, cursor)});
  return out;
}

std::vector<Labelled> transitions(FSOBJECT *a, void *cursor, uint32_t state) {
  std::vector<Labelled> out;
  transitions(out, a, cursor, state);
  return out;
}

// The moves of the forward automaton's finished states, sorted by label
// for look-ups: reading them back through the automaton's own cursor walks
// a list per state, which dominated the build of large sets.
class FinishedMoves {
 public:
  // The moves added to state s while it was processed, in any order.
  void finish(uint32_t s, std::vector<Labelled> &moves) {
    if (ranges_.size() <= s) ranges_.resize(s + 1, {0, 0});
    std::sort(moves.begin(), moves.end(),
              [](const Labelled &a, const Labelled &b) { return a.label < b.label; });
    const auto from = static_cast<uint32_t>(moves_.size());
    moves_.insert(moves_.end(), moves.begin(), moves.end());
    ranges_[s] = {from, static_cast<uint32_t>(moves_.size())};
  }
  // The target of the state's move on the label; -1 when the state has none
  // or is not finished yet.
  int64_t step(uint32_t s, uint32_t label) const {
    if (s >= ranges_.size()) return -1;
    const auto first = moves_.begin() + ranges_[s].first;
    const auto last = moves_.begin() + ranges_[s].second;
    const auto at = std::lower_bound(first, last, label,
                                     [](const Labelled &m, uint32_t l) { return m.label < l; });
    return at != last && at->label == label ? static_cast<int64_t>(at->target) : -1;
  }

 private:
  std::vector<Labelled> moves_;
  std::vector<std::pair<uint32_t, uint32_t>> ranges_;
};

// The forward states by their (pattern state, failure state) pair, in an
// open-addressed table: the look-up runs once per transition made, and a
// chained map spent most of the build's own time there.
class PairIndex {
 public:
  explicit PairIndex(size_t expected) { resize(expected * 2 + 16); }
  // The state of the pair, or -1.
  int64_t find(uint64_t key) const {
    for (size_t i = slot(key);; i = (i + 1) & mask_) {
      if (states_[i] == EMPTY) return -1;
      if (keys_[i] == key) return states_[i];
    }
  }
  void insert(uint64_t key, uint32_t state) {
    if (2 * (used_ + 1) > keys_.size()) resize(2 * keys_.size());
    size_t i = slot(key);
    while (states_[i] != EMPTY && keys_[i] != key) i = (i + 1) & mask_;
    if (states_[i] == EMPTY) ++used_;
    keys_[i] = key;
    states_[i] = state;
  }

 private:
  static constexpr uint32_t EMPTY = 0xFFFFFFFFu;
  size_t slot(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
  }
  void resize(size_t room) {
    size_t capacity = 16;
    int bits = 4;
    while (capacity < room) capacity <<= 1, ++bits;
    std::vector<uint64_t> keys = std::move(keys_);
    std::vector<uint32_t> states = std::move(states_);
    keys_.assign(capacity, 0);
    states_.assign(capacity, EMPTY);
    mask_ = capacity - 1;
    shift_ = 64 - bits;
    used_ = 0;
    for (size_t i = 0; i < keys.size(); ++i)
      if (states[i] != EMPTY) insert(keys[i], states[i]);
  }
  std::vector<uint64_t> keys_;
  std::vector<uint32_t> states_;
  size_t mask_ = 0;
  int shift_ = 0;
  size_t used_ = 0;
};

FSOBJECT *build_forward(dl_tab *failure, int32_t *count, FSOBJECT *p, bool acyclic) {
  ALPH_O *alphs[1] = {p->getAlph(p, 0)};
  // A word automaton over bare byte numbers keeps its layout.
  FSOBJECT *f = !acyclic && !alphs[0] && p->type == FSO_TYPE_AT_L44
                    ? at_l44_to_fsobject(init_at_l44(p->nb_states ? p->nb_states : 1))
                    : init_fso_from_model(1, alphs, 1);
  if (p->nb_states == 0) {
    *count = 0;
    return f;
  }
  props *pp = p->props(p);
  uint32_t d_label = pp && pp->default_band == 0 && pp->defaults ? pp->defaults[0] : NONE;
  std::vector<uint32_t> pattern_state;
  std::vector<uint32_t> fail;
  PairIndex pairs(p->nb_states);
  std::vector<uint32_t> lowest(p->nb_states, NONE);  // pattern state -> lowest state
  auto key = [](uint32_t d, uint32_t g) { return static_cast<uint64_t>(d) << 32 | g; };
  auto create = [&](uint32_t d, uint32_t g) {
    auto id = static_cast<uint32_t>(pattern_state.size());
    f->addState(f);
    pattern_state.push_back(d);
    fail.push_back(g);
    pairs.insert(key(d, g), id);
    if (d < lowest.size() && lowest[d] == NONE) lowest[d] = id;
    return id;
  };
  auto target = [&](uint32_t d, uint32_t g) {
    const int64_t found = pairs.find(key(d, g));
    if (found >= 0) return static_cast<uint32_t>(found);
    if (!acyclic && d < lowest.size() && lowest[d] != NONE && lowest[d] == g) return g;
    return create(d, g);
  };
  create(0, 0);
  void *pc = p->getTransX(p);
  void *fc = f->getTransX(f);
  FinishedMoves finished;
  std::vector<Labelled> added, pattern_moves;
  std::unordered_set<uint32_t> labels;
  for (uint32_t s = 0; s < pattern_state.size(); ++s) {
    int32_t value = p->stateType(p, pattern_state[s]);
    for (uint32_t t = fail[s], guard = 0; value == 0 && guard <= s; t = fail[t], ++guard) {
      value = p->stateType(p, pattern_state[t]);
      if (pattern_state[t] == 0) break;
    }
    if (value != 0) f->setStateType(f, s, value);
    labels.clear();
    added.clear();
    bool has_default = false;
    uint32_t q = 0;
    auto add = [&](uint32_t label, uint32_t to) {
      uint32_t labels_of[1] = {label};
      f->addTrans(f, s, labels_of, to);
      added.push_back({label, to});
    };
    for (const Labelled &tr : transitions(pattern_moves, p, pc, pattern_state[s])) {
      uint32_t g = 0;
      if (d_label != NONE && tr.label == d_label) {
        q = tr.target;
        has_default = true;
        labels.insert(tr.label);
      } else {
        if (d_label != NONE) labels.insert(tr.label);
        int64_t found = -1;
        for (uint32_t k = fail[s]; k != 0 && found < 0; k = fail[k]) {
          found = finished.step(k, tr.label);
          if (found < 0 && d_label != NONE) found = finished.step(k, d_label);
        }
        if (found < 0 && s != 0) {
          found = finished.step(0, tr.label);
          if (found < 0 && d_label != NONE) found = finished.step(0, d_label);
        }
        g = found < 0 ? 0 : static_cast<uint32_t>(found);
      }
      add(tr.label, target(tr.target, g));
    }
    if (has_default) {
      // The default move stands for every label the failure chain reads.
      for (uint32_t k = fail[s];; k = fail[k]) {
        for (const Labelled &tr : transitions(f, fc, k)) {
          if (!labels.insert(tr.label).second) continue;
          add(tr.label, target(q, tr.target));
        }
        if (k == 0) break;
      }
    }
    finished.finish(s, added);
  }
  p->freeTransX(p, pc);
  f->freeTransX(f, fc);
  for (uint32_t s = 0; s < fail.size(); ++s) set_at_dl_tab(failure, s, static_cast<int32_t>(fail[s]));
  props *fp = f->props(f);
  if (fp && pp) {
    fp->start_anchor = pp->start_anchor;
    fp->end_anchor = pp->end_anchor;
    fp->anchor_mark = pp->anchor_mark;
    if (d_label != NONE && fp->defaults) {
      fp->default_band = 0;
      fp->defaults[0] = d_label;
    }
  }
  if (fp) {
    fp->det = 1;
    if (fp->subsequential) fp->subsequential[0] = 1;
  }
  *count = static_cast<int32_t>(pattern_state.size());
  return f;
}

// Every word of an acyclic automaton with its final value.
void words_of(FSOBJECT *a, void *cursor, uint32_t state, std::string &prefix,
              std::vector<std::pair<std::string, int32_t>> &out) {
  if (int32_t v = a->stateType(a, state)) out.emplace_back(prefix, v);
  for (const Labelled &tr : transitions(a, cursor, state)) {
    prefix.push_back(static_cast<char>(tr.label));
    words_of(a, cursor, tr.target, prefix, out);
    prefix.pop_back();
  }
}

std::string lowered(const char *text) { return fpat_build::ascii_lower(text); }

fpat *from_strings(const std::vector<std::string> &texts, bool minimise) {
  AT_L13 *aut = init_at_l13(minimise ? 100 : static_cast<uint32_t>(texts[0].size() + 10));
  add_state_atl13(aut);
  for (const std::string &t : texts)
    if (!t.empty()) add_path_tree_atl13(aut, 0, t.c_str(), 5);
  if (minimise) gmnm_atl13(aut, 1, nullptr, nullptr);
  return build_from_fso_fpat(at_l13_to_fsobject(aut));
}

}  // namespace

FSOBJECT *build_forward_fso_fpat(dl_tab *failure, int32_t *count, FSOBJECT *pattern) {
  props *pp = pattern->props(pattern);
  if (pp && pp->acyclic == 1) return build_forward(failure, count, pattern, true);
  return build_forward(failure, count, pattern, false);
}

FSOBJECT *build_forward_fso_fpat_acyclic(dl_tab *failure, int32_t *count, FSOBJECT *pattern) {
  props *pp = pattern->props(pattern);
  if (!pp || pp->acyclic != 1) return build_forward(failure, count, pattern, false);
  return build_forward(failure, count, pattern, true);
}

fpat *build_fpat(FSOBJECT *pattern) {
  fpat *f = fpat_build::with_forward_fpat(pattern);
  // The reverse automaton: the minimal deterministic acceptor of the
  // reversed language of the pattern automaton's useful part (acyclic when
  // the patterns are, which the numbering conversion needs to know).
  props *pp = pattern->props(pattern);
  const bool acyclic = pp && pp->acyclic == PROP_TRUE;
  FSOBJECT *pruned = prune_fso(pattern, 0);
  FSOBJECT *reversed = pruned ? reverse_fso(pruned) : nullptr;
  if (pruned) rm_fsobject(pruned);
  FSOBJECT *det = reversed ? det_fsobject(nullptr, reversed, 0) : nullptr;
  if (reversed) rm_fsobject(reversed);
  if (det) {
    f->reverse_aut = fpat_build::minimal_pruned(det);
    if (f->reverse_aut) {
      f->reverse_aut->ref_count++;
      props *rp = f->reverse_aut->props(f->reverse_aut);
      if (rp && acyclic) rp->acyclic = PROP_TRUE;
    }
  }
  return f;
}

fpat *build_fpat_insensitive(FSOBJECT *pattern) {
  FSOBJECT *lower = lowered_fso_fpat(pattern);
  if (!lower) return nullptr;
  fpat *f = build_fpat(lower);
  rm_fsobject(lower);
  f->case_insensitive = 1;
  return f;
}

fpat *build_from_fso_fpat(FSOBJECT *pattern) {
  fpat *f = build_fpat(pattern);
  rm_fsobject(pattern);
  return f;
}

fpat *build_from_acyclic_at_l13_fpat(FSOBJECT *pattern) {
  fpat *f = fpat_build::with_forward_fpat(pattern);
  // The reverse automaton: the minimal acceptor of the reversed patterns,
  // each keeping its value.
  std::vector<std::pair<std::string, int32_t>> words;
  std::string prefix;
  if (pattern->nb_states) {
    void *cursor = pattern->getTransX(pattern);
    words_of(pattern, cursor, 0, prefix, words);
    pattern->freeTransX(pattern, cursor);
  }
  AT_L13 *reverse = init_at_l13(100);
  add_state_atl13(reverse);
  for (auto &[word, value] : words) {
    std::string reversed(word.rbegin(), word.rend());
    if (!reversed.empty()) add_path_tree_atl13(reverse, 0, reversed.c_str(), value);
  }
  gmnm_atl13(reverse, 1, nullptr, nullptr);
  f->reverse_aut = at_l13_to_fsobject(reverse);
  f->reverse_aut->ref_count++;
  rm_fsobject(pattern);
  return f;
}

fpat *build_regex_fpat(const char *text) {
  FSOBJECT *pattern = regex_to_fso_treg(text, nullptr, nullptr, nullptr);
  if (!pattern) return nullptr;
  return build_from_fso_fpat(pattern);
}

fpat *build_regex_fpat_insensitive(const char *text) {
  if (!text) return nullptr;
  d_string *lower = init_d_string(std::strlen(text) + 9);
  lower_pattern_treg(lower, text);
  // The compiler lower-cases through the C library; the bytes it may change
  // beyond ASCII are restored from the text.
  for (uint64_t i = 0; i < lower->length; ++i)
    if (static_cast<unsigned char>(text[i]) > 127) lower->buffer[i] = text[i];
  fpat *f = build_regex_fpat(lower->buffer);
  free_d_string(lower);
  if (f) f->case_insensitive = 1;
  return f;
}

fpat *build_from_str_fpat(const char *text) { return from_strings({text}, false); }

fpat *build_from_str_fpat_insensitive(const char *text) {
  fpat *f = from_strings({lowered(text)}, false);
  f->case_insensitive = 1;
  return f;
}

fpat *build_from_multiple_str_fpat(uint32_t n, const d_strings *texts) {
  std::vector<std::string> list;
  for (uint32_t i = 0; i < n; ++i) list.emplace_back(get_at_d_strings(nullptr, texts, i));
  if (list.empty()) list.emplace_back();
  return from_strings(list, true);
}

fpat *build_from_multiple_str_fpat_insensitive(uint32_t n, const d_strings *texts) {
  std::vector<std::string> list;
  for (uint32_t i = 0; i < n; ++i) list.push_back(lowered(get_at_d_strings(nullptr, texts, i)));
  if (list.empty()) list.emplace_back();
  fpat *f = from_strings(list, true);
  f->case_insensitive = 1;
  return f;
}

namespace {

// The failure table follows the forward automaton's new state numbers.
void convert_forward(fpat *f) {
  FSOBJECT *old = f->forward_fso;
  if (!old || old->type != FSO_TYPE_AT_L13) return;
  uint32_t n = old->nb_states;
  dl_tab *map = init_dl_tab(n ? n : 1);
  auto *aut = static_cast<AT_L13 *>(old->fso_object);
  AT_DIR_13 *dir = at_l13_to_at_dir_13(aut, map, 0);
  if (!dir) {
    free_dl_tab(map);
    return;
  }
  FSOBJECT *wrapped = at_dir_13_to_fsobject(dir);
  if (!wrapped) {
    rm_at_dir_13(dir, 0);
    free_dl_tab(map);
    return;
  }
  if (f->failure_tab) {
    dl_tab *failure = init_dl_tab(n ? n : 1);
    int64_t highest = -1;
    for (uint32_t i = 0; i < n && i < f->failure_count; ++i) {
      int32_t from = map->cells[i];
      int32_t to = map->cells[f->failure_tab->cells[i]];
      // A state the compression's pruning dropped is never reached.
      if (static_cast<uint32_t>(from) == NONE) continue;
      set_at_dl_tab(failure, static_cast<uint32_t>(from), static_cast<uint32_t>(to) == NONE ? 0 : to);
      highest = std::max<int64_t>(highest, from);
    }
    free_dl_tab(f->failure_tab);
    f->failure_tab = failure;
    f->failure_count = static_cast<uint32_t>(highest + 1);
  }
  free_dl_tab(map);
  old->rmO(old, 0);
  wrapped->ref_count++;
  f->forward_fso = wrapped;
}

void convert_reverse(fpat *f, bool numbering) {
  FSOBJECT *old = f->reverse_aut;
  if (!old || old->type != FSO_TYPE_AT_L13) return;
  auto *aut = static_cast<AT_L13 *>(old->fso_object);
  FSOBJECT *wrapped = nullptr;
  if (numbering) {
    TR_L143 *ordered = init_tr_l143(old->nb_states ? old->nb_states : 1);
    if (order_atl13_trl143(ordered, aut)) {
      TR_D143 *tr = tr_l143_to_tr_d143(ordered, nullptr, 0);
      if (tr && !(wrapped = tr_d143_to_fsobject(tr))) rm_tr_d143(tr, 0);
    }
    rm_tr_l143(ordered, 0);
  } else {
    AT_DIR_13 *dir = at_l13_to_at_dir_13(aut, nullptr, 0);
    if (dir && !(wrapped = at_dir_13_to_fsobject(dir))) rm_at_dir_13(dir, 0);
  }
  if (!wrapped) return;
  old->rmO(old, 0);
  wrapped->ref_count++;
  f->reverse_aut = wrapped;
}

}  // namespace

void atd_fpat(fpat *f) { at_l13_at_dir_13_fpat(f, 0); }

void at_l13_at_dir_13_fpat(fpat *f, int32_t numbering) {
  convert_forward(f);
  convert_reverse(f, numbering != 0);
  for (uint32_t i = 0; i < f->subset_count; ++i) at_l13_at_dir_13_fpat(f->subsets[i], numbering);
}
