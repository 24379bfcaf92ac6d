#include "concepts/tx/tx_clean.h"

#include <algorithm>
#include <map>
#include <vector>

#include "concepts/tx/tx_data.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "morphology/mrph_engine.h"
#include "tokenize/sent_info.h"

namespace {

// The number of a state appended to the automaton (the layouts' add slot
// answers the new count).
uint32_t new_state(FSOBJECT *f) {
  f->addState(f);
  return nbStates_fsobject(f) - 1;
}

struct dag_trans {
  uint32_t label;
  uint32_t target;
};

// The label classes of one pattern's network.
struct label_classes {
  const uint8_t *types = nullptr;
  uint32_t type_count = 0;
  const int32_t *pairs = nullptr;
  uint32_t pair_count = 0;

  bool bracket(uint32_t x) const { return x < type_count && types[x] == 1; }
  bool reference(uint32_t x) const {
    return static_cast<uint64_t>(x) * 2 + 1 < pair_count && pairs[2 * x] != 0;
  }
  bool plain(uint32_t x) const { return !bracket(x) && !reference(x); }
};

uint32_t cell(const dl_tab *t, uint32_t i) {
  if (t == nullptr || i >= t->size) return 0;
  return static_cast<uint32_t>(t->cells[i]);
}

class cleaner {
 public:
  cleaner(FSOBJECT *out, FSOBJECT *dag, const label_classes &lc, const dl_tab *d2s,
          const dl_tab *s2l, const dl_tab *s2w, const sent_info *si)
      : out_(out), dag_(dag), lc_(lc), si_(si) {
    const uint32_t n = nbStates_fsobject(dag);
    pos_.resize(n);
    trans_.resize(n);
    void *cur = dag->getTransX(dag);
    for (uint32_t s = 0; s < n; ++s) {
      pos_[s] = cell(s2w, cell(s2l, cell(d2s, s)));
      for (void *c = dag->firstTransX(dag, cur, s); c != nullptr; c = dag->nextTransX(dag, cur))
        trans_[s].push_back({dag->labelX(dag, cur, 0), dag->arrStateX(dag, cur)});
    }
    dag->freeTransX(dag, cur);
    alph_ = dag->getAlph(dag, 0);
  }

  void run() {
    if (pos_.empty()) return;
    std::vector<uint32_t> first{0};
    close(first, 0);
    state_of(first);
    for (size_t k = 0; k < sets_.size(); ++k) expand(k);
  }

 private:
  FSOBJECT *out_;
  FSOBJECT *dag_;
  const label_classes &lc_;
  const sent_info *si_;
  ALPH_O *alph_ = nullptr;
  std::vector<uint32_t> pos_;
  std::vector<std::vector<dag_trans>> trans_;
  std::map<std::vector<uint32_t>, uint32_t> index_;  // set -> its number
  std::vector<std::vector<uint32_t>> sets_;
  std::vector<uint32_t> out_state_;                   // set number -> output state

  // Adds, until nothing changes, every state that a plain transition of a
  // member reaches at the word position of q. Kept sorted so that equal
  // sets compare equal.
  void close(std::vector<uint32_t> &set, uint32_t q) {
    const uint32_t at = pos_[q];
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    for (size_t i = 0; i < set.size(); ++i) {
      for (const dag_trans &t : trans_[set[i]]) {
        if (!lc_.plain(t.label) || t.target >= pos_.size() || pos_[t.target] != at) continue;
        if (std::find(set.begin(), set.end(), t.target) != set.end()) continue;
        set.push_back(t.target);
        i = static_cast<size_t>(-1);  // restart: the order must stay sorted
        std::sort(set.begin(), set.end());
        break;
      }
    }
  }

  uint32_t state_of(const std::vector<uint32_t> &set) {
    auto it = index_.find(set);
    if (it != index_.end()) return out_state_[it->second];
    const uint32_t number = static_cast<uint32_t>(sets_.size());
    index_.emplace(set, number);
    sets_.push_back(set);
    out_state_.push_back(new_state(out_));
    return out_state_.back();
  }

  uint32_t word_label(uint32_t w) {
    const char *text = w < nb_words_sent_info(si_) ? si_word(si_, w) : "";
    return alph_->inAddString(alph_, text);
  }

  void add(uint32_t from, uint32_t label, uint32_t to) {
    const uint32_t labels[1] = {label};
    out_->addTrans(out_, from, labels, to);
  }

  // A chain from `from` to `to` through fresh states, one per label.
  void chain(uint32_t from, const std::vector<uint32_t> &labels, uint32_t to) {
    if (labels.empty()) return;
    uint32_t s = from;
    for (size_t i = 0; i + 1 < labels.size(); ++i) {
      const uint32_t next = new_state(out_);
      add(s, labels[i], next);
      s = next;
    }
    add(s, labels.back(), to);
  }

  bool has_label(uint32_t state, uint32_t label) {
    void *cur = out_->getTransX(out_);
    bool found = false;
    for (void *c = out_->firstTransX(out_, cur, state); c != nullptr && !found;
         c = out_->nextTransX(out_, cur))
      found = out_->labelX(out_, cur, 0) == label;
    out_->freeTransX(out_, cur);
    return found;
  }

  void words(std::vector<uint32_t> &labels, uint32_t from, uint32_t to) {
    for (uint32_t w = from; w < to; ++w) labels.push_back(word_label(w));
  }

  void expand(size_t k) {
    const std::vector<uint32_t> set = sets_[k];  // copied: sets_ grows below
    const uint32_t n = out_state_[k];
    // Every transition of the set in order, with the member it leaves.
    struct item {
      uint32_t from, label, target;
    };
    std::vector<item> all;
    int32_t type = 0;
    for (uint32_t d : set) {
      const int32_t t = dag_->stateType(dag_, d);
      if (t != 0) {
        if (type != 0 && type != t) pup_exeption(0, TX_CLEAN_STATE_TYPE_MESSAGE);
        else type = t;
      }
      for (const dag_trans &tr : trans_[d]) all.push_back({d, tr.label, tr.target});
    }
    if (type != 0) out_->setStateType(out_, n, type);
    bool advanced = false;
    for (size_t i = 0; i < all.size(); ++i) {
      const item &it = all[i];
      if (it.target >= pos_.size()) continue;
      const uint32_t pd = pos_[it.from], pt = pos_[it.target];
      std::vector<uint32_t> next{it.target};
      std::vector<uint32_t> labels;
      if (lc_.plain(it.label)) {
        if (pt <= pd || advanced) continue;
        advanced = true;
        for (size_t j = i + 1; j < all.size(); ++j)
          if (lc_.plain(all[j].label) && all[j].target < pos_.size() && pos_[all[j].target] == pt)
            next.push_back(all[j].target);
        words(labels, pd, pt);
      } else {
        const bool ref = !lc_.bracket(it.label);
        const uint32_t open = ref ? static_cast<uint32_t>(lc_.pairs[2 * it.label]) : it.label;
        if (has_label(n, open)) continue;
        for (size_t j = i + 1; j < all.size(); ++j)
          if (all[j].label == it.label && all[j].target < pos_.size()) next.push_back(all[j].target);
        labels.push_back(open);
        if (ref) {
          words(labels, pd, pt);
          labels.push_back(static_cast<uint32_t>(lc_.pairs[2 * it.label + 1]));
        }
      }
      close(next, it.target);
      const uint32_t to = state_of(next);
      chain(n, labels, to);
    }
  }
};

}  // namespace

void parse_aut_cleaning_tx(FSOBJECT *cleaned, FSOBJECT *dag, uint32_t pattern,
                           const dl_tab *dag_to_stretch, const dl_tab *stretch_to_lattice,
                           const dl_tab *state_to_word, const sent_info *sentence,
                           const tx_data *data, tx_engine * /*engine*/) {
  cleaned->clear(cleaned);
  ALPH_O *alph = dag->getAlph(dag, 0);
  if (cleaned->getAlph(cleaned, 0) != alph) cleaned->setAlph(cleaned, 0, alph);
  label_classes lc;
  if (data != nullptr && pattern < data->nb_patterns) {
    if (data->label_types_len != nullptr && data->label_types != nullptr) {
      lc.types = data->label_types[pattern];
      lc.type_count = lc.types != nullptr ? data->label_types_len[pattern] : 0;
    }
    if (data->label_pairs_count != nullptr && data->label_pairs != nullptr) {
      lc.pairs = data->label_pairs[pattern];
      lc.pair_count = lc.pairs != nullptr ? data->label_pairs_count[pattern] : 0;
    }
  }
  cleaner(cleaned, dag, lc, dag_to_stretch, stretch_to_lattice, state_to_word, sentence).run();
}

void write_cleaned_first_path_tx(d_string *out, FSOBJECT *cleaned, mrph_engine *engine) {
  clear_d_string(out);
  const uint32_t n = nbStates_fsobject(cleaned);
  if (n == 0) return;
  ALPH_O *alph = cleaned->getAlph(cleaned, 0);
  d_string *text = engine != nullptr ? get_ds_mrph_engine(engine) : init_d_string(64);
  void *cur = cleaned->getTransX(cleaned);
  uint32_t s = 0;
  // An acyclic automaton reaches a final state within n steps; more means a
  // cycle, which gives no analysis rather than a endless walk.
  for (uint32_t steps = 0;; ++steps) {
    if (cleaned->stateType(cleaned, s) != 0) break;
    if (steps >= n || cleaned->firstTransX(cleaned, cur, s) == nullptr) {
      clear_d_string(out);
      break;
    }
    clear_d_string(text);
    if (alph != nullptr) alph->getDString(alph, text, cleaned->labelX(cleaned, cur, 0));
    strcat_d_string(out, get_buff_d_string(text));
    d_string_add_char(out, ' ');
    s = cleaned->arrStateX(cleaned, cur);
  }
  cleaned->freeTransX(cleaned, cur);
  if (engine != nullptr) release_ds_mrph_engine(engine, text);
  else free_d_string(text);
}
