// Sequential test and sequentialisation of transducers.
#include "fst/sequ_fso.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/heaps.h"
#include "foundation/hooks.h"
#include "foundation/lset.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"
#include "fst/topo_sort_fso.h"

namespace {

// Residues past this many letters are never those of a sequential form,
// whatever the bound from the source's size says.
constexpr uint64_t kMostResidueLetters = 1000000;

// The scratch objects of one build: the caller's, or made here and freed
// at the end.
struct scratch {
  lset *subsets;
  dl_tab *subset;
  plmr *region;
  long_heap *heap;
  bool own_subsets = false, own_subset = false, own_region = false, own_heap = false;

  scratch(FSOBJECT *s, uint32_t k, lset *l, dl_tab *d, plmr *r, long_heap *h)
      : subsets(l), subset(d), region(r), heap(h) {
    const uint32_t n = std::max<uint32_t>(s->nb_states, 1);
    if (subsets == nullptr) {
      subsets = init_lset(n, 10 * n);
      own_subsets = true;
    }
    if (subset == nullptr) {
      subset = init_dl_tab(k + 1000);
      own_subset = true;
    }
    if (region == nullptr) {
      region = init_plmr(40 * k + 40);
      own_region = true;
    }
    if (heap == nullptr) {
      heap = init_long_heap(1000, k);
      own_heap = true;
    }
  }
  ~scratch() {
    if (own_subsets) {
      if (subsets != nullptr) free_lset(subsets);
    } else if (subsets != nullptr) {
      clear_lset(subsets);
    }
    if (own_subset && subset != nullptr) free_dl_tab(subset);
    if (own_region) {
      if (region != nullptr) free_plmr(region);
    } else if (region != nullptr) {
      clear_plmr(region);
    }
    if (own_heap && heap != nullptr) free_long_heap(heap);
  }
  scratch(const scratch &) = delete;
  scratch &operator=(const scratch &) = delete;
  bool ready() const {
    return subsets != nullptr && subset != nullptr && region != nullptr && heap != nullptr;
  }
};

class sequentialiser {
 public:
  sequentialiser(FSOBJECT *r, FSOBJECT *s, uint32_t band, uint32_t default_label, scratch &w)
      : r_(r), s_(s), b_(band), d_(default_label), k_(s->spaceDim(s)), w_(w), cs_(s), cs2_(s),
        cr_(r) {
    for (uint32_t j = 0; j < k_; ++j)
      if (j != b_) outs_.push_back(j);
    for (uint32_t j : outs_) {
      ALPH_O *a = r_->getAlph(r_, j);
      alph_.push_back(a);
      eps_.push_back(a != nullptr && a->epsilon != nullptr ? a->epsilon(a) : FSO_ABSENT);
      is_int_.push_back(a != nullptr && a->kind == ALPH_KIND_INT);
    }
    // Only a cyclic source can make residues grow without end.
    if (!is_acyclic_fso(s_)) bound_residues();
  }

  bool usable() const {
    for (ALPH_O *a : alph_)
      if (a == nullptr || a->concatStrLet == nullptr || a->lcpO == nullptr || a->invAB == nullptr)
        return false;
    return true;
  }

  // The subsets in the order of their numbers; false after an error.
  bool run() {
    std::vector<int32_t> start(k_ + 1);
    start[0] = 0;
    for (size_t m = 0; m < outs_.size(); ++m) start[1 + m] = static_cast<int32_t>(eps_[m]);
    start[k_] = static_cast<int32_t>(FSO_END);
    if (in_add_lset(w_.subsets, start.data()) == FSO_ABSENT) return false;
    std::vector<uint32_t> tuples;
    for (uint32_t i = 0; i < w_.subsets->nb_seqs; ++i) {
      tuples.clear();
      for (const int32_t *p = elt_lset(w_.subsets, i); *p != static_cast<int32_t>(FSO_END); ++p)
        tuples.push_back(static_cast<uint32_t>(*p));
      r_->addState(r_);
      final_outputs(i, tuples);
      if (!transitions(i, tuples)) return false;
    }
    return true;
  }

 private:
  uint32_t count() const { return k_ == 0 ? 1 : k_; }

  // A pending output of the empty string is a final output like any other
  // once the state has another one on the band; alone it says nothing.
  void final_outputs(uint32_t i, const std::vector<uint32_t> &tuples) {
    props *p = r_->props(r_);
    std::vector<std::vector<uint32_t>> pending(outs_.size());
    std::vector<bool> speaks(outs_.size(), false);
    for (size_t t = 0; t < tuples.size(); t += count()) {
      int32_t type = s_->stateType(s_, tuples[t]);
      if (type == 0) continue;
      r_->setStateType(r_, i, type);
      for (size_t m = 0; m < outs_.size(); ++m) {
        uint32_t residue = tuples[t + 1 + m];
        pending[m].push_back(residue);
        if (residue != eps_[m] || is_int_[m]) speaks[m] = true;
      }
    }
    for (size_t m = 0; m < outs_.size(); ++m) {
      if (!speaks[m]) continue;
      if (r_->addRho != nullptr)
        for (uint32_t residue : pending[m]) r_->addRho(r_, i, outs_[m], residue);
      p->p[outs_[m]] = std::max(p->p[outs_[m]], static_cast<int32_t>(pending[m].size()));
    }
  }

  // The transitions of the state on the label (band b_); exact labels only.
  template <class F>
  void on_label(uint32_t state, uint32_t label, F f) {
    for (void *c = s_->firstTransLetX(s_, cs2_.get(), state, label, b_); c != nullptr;
         c = s_->nextTransLetX(s_, c, label, b_))
      if (s_->labelX(s_, c, b_) == label) f(c);
  }

  bool transitions(uint32_t i, const std::vector<uint32_t> &tuples) {
    std::vector<uint32_t> labels(count());
    for (size_t t = 0; t < tuples.size(); t += count()) {
      for (void *c = s_->firstTransX(s_, cs_.get(), tuples[t]); c != nullptr;
           c = s_->nextTransX(s_, c)) {
        uint32_t a = s_->labelX(s_, c, b_);
        if (r_->firstTransLetX(r_, cr_.get(), i, a, b_) != nullptr) continue;
        if (!letter(i, a, tuples, labels)) return false;
      }
    }
    return true;
  }

  // The first meeting of letter a in subset i: the common prefix of what
  // every tuple's moves on a would emit, the destination subset, and the
  // transition.
  bool letter(uint32_t i, uint32_t a, const std::vector<uint32_t> &tuples,
              std::vector<uint32_t> &labels) {
    const size_t n_out = outs_.size();
    moves_.clear();  // destination, then the pending output per output band
    std::vector<uint32_t> prefix(n_out, FSO_ABSENT);
    bool first = true;
    for (size_t t = 0; t < tuples.size(); t += count()) {
      const uint32_t q = tuples[t];
      size_t before = moves_.size();
      auto take = [&](void *c) {
        moves_.push_back(s_->arrStateX(s_, c));
        for (size_t m = 0; m < n_out; ++m) {
          uint32_t w = alph_[m]->concatStrLet(alph_[m], tuples[t + 1 + m],
                                              s_->labelX(s_, c, outs_[m]));
          moves_.push_back(w);
          prefix[m] = first ? w : alph_[m]->lcpO(alph_[m], prefix[m], w);
        }
        first = false;
      };
      on_label(q, a, take);
      // A default transition stands for every label the state lacks.
      if (moves_.size() == before && d_ != FSO_ABSENT && a != d_) on_label(q, d_, take);
    }
    clear_lh(w_.heap);
    std::vector<uint32_t> tuple(count());
    for (size_t x = 0; x < moves_.size(); x += 1 + n_out) {
      tuple[0] = moves_[x];
      for (size_t m = 0; m < n_out; ++m) {
        tuple[1 + m] = alph_[m]->invAB(alph_[m], prefix[m], moves_[x + 1 + m]);
        if (bounded_ && too_long(m, tuple[1 + m])) {
          PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                              init_sprintf_d_string("Sequentialisation does not end: the pending "
                                                    "output of state %u keeps growing on band "
                                                    "%u.\n",
                                                    tuple[0], outs_[m]));
          return false;
        }
      }
      add_elt_lh(w_.heap, tuple.data());
    }
    long_heap_yy(w_.subset, w_.heap);
    uint32_t d = in_add_lset(w_.subsets, w_.subset->cells);
    if (d == FSO_ABSENT) return false;
    labels[b_] = a;
    for (size_t m = 0; m < n_out; ++m) labels[outs_[m]] = prefix[m];
    r_->addTrans(r_, i, labels.data(), d);
    return true;
  }

  // The residue bound of a cyclic source: a source with a sequential form
  // keeps two paths of one input within 2|Q|^2 M of each other (M the
  // largest output of one transition); twice that, with room, is allowed.
  void bound_residues() {
    uint64_t most = 1;
    fso_cursor c(s_);
    for (uint32_t q = 0; q < s_->nb_states; ++q)
      c.each(q, [&](void *t) {
        for (size_t m = 0; m < outs_.size(); ++m)
          if (is_int_[m]) {
            int64_t v = static_cast<int32_t>(s_->labelX(s_, t, outs_[m]));
            most = std::max<uint64_t>(most, static_cast<uint64_t>(v < 0 ? -v : v));
          }
        return false;
      });
    const uint64_t n = s_->nb_states;
    const uint64_t limit = uint64_t{1} << 60;
    uint64_t bound = n * n > limit / (4 * most) ? limit : 4 * n * n * most + 16;
    letters_bound_ = std::min(bound, kMostResidueLetters);
    int_bound_ = bound;
    bounded_ = true;
  }

  bool too_long(size_t m, uint32_t residue) {
    if (residue == eps_[m]) return false;
    if (is_int_[m]) {
      int64_t v = static_cast<int32_t>(residue);
      return static_cast<uint64_t>(v < 0 ? -v : v) > int_bound_;
    }
    if (text_ == nullptr) text_ = init_d_string(64);
    clear_d_string(text_);
    alph_[m]->getDString(alph_[m], text_, residue);
    return text_->length > letters_bound_;
  }

 public:
  ~sequentialiser() {
    if (text_ != nullptr) free_d_string(text_);
  }
  sequentialiser(const sequentialiser &) = delete;
  sequentialiser &operator=(const sequentialiser &) = delete;

 private:
  FSOBJECT *r_, *s_;
  uint32_t b_, d_, k_;
  scratch &w_;
  fso_cursor cs_, cs2_, cr_;
  std::vector<uint32_t> outs_, eps_;
  std::vector<ALPH_O *> alph_;
  std::vector<bool> is_int_;
  std::vector<uint32_t> moves_;
  bool bounded_ = false;
  uint64_t letters_bound_ = 0, int_bound_ = 0;
  d_string *text_ = nullptr;
};

int32_t build(FSOBJECT *r, FSOBJECT *s, uint32_t band, uint32_t default_label, lset *subsets,
              dl_tab *subset, plmr *region, long_heap *heap) {
  const uint32_t k = s->spaceDim(s);
  if (PUP_FAILED(band < k)) return 0;
  if (heap != nullptr && heap->w != k) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                        init_sprintf_d_string("The buffer <lh> should be of dimension %u (not %u)\n",
                                              k, heap->w));
    return 0;
  }
  r->clear(r);
  props *p = r->props(r);
  cp_props(p, s->props(s));
  for (uint32_t j = 0; j < p->dim; ++j) p->p[j] = 0;
  scratch w(s, k, subsets, subset, region, heap);
  if (!w.ready()) return 0;
  clear_lset(w.subsets);
  if (s->nb_states == 0) return 0;
  sequentialiser q(r, s, band, default_label, w);
  if (!q.usable()) {
    pup_exeption(KX_LEVEL_ERROR,
                 "Sequentialisation needs string or INT alphabets on the output bands.\n");
    return 0;
  }
  if (!q.run()) {
    r->clear(r);
    return 0;
  }
  // The result's epsilon on an output band is its string alphabet's.
  for (uint32_t j = 0; j < k && j < p->dim; ++j) {
    ALPH_O *a = r->getAlph(r, j);
    if (j != band && a != nullptr && a->epsilon != nullptr) p->epsilon[j] = a->epsilon(a);
  }
  p->subsequential[band] = PROP_TRUE;
  p->det = default_label == FSO_ABSENT ? PROP_TRUE : PROP_FALSE;
  p->minimal = PROP_FALSE;
  return 1;
}

uint32_t default_label_of(FSOBJECT *s) {
  const props *p = s->props(s);
  if (p->default_band == FSO_ABSENT || p->default_band >= p->dim) return FSO_ABSENT;
  return p->defaults[p->default_band];
}

}  // namespace

uint32_t check_sequ_fso(FILE *stream, FSOBJECT *fso, uint32_t band) {
  fso_cursor first(fso), second(fso);
  const uint32_t size = fso->sizeTransX(fso);
  for (uint32_t s = 0; s < fso->nb_states; ++s) {
    uint32_t twice = FSO_ABSENT;
    first.each(s, [&](void *c) {
      const uint32_t a = fso->labelX(fso, c, band);
      memcpy(second.get(), c, size);
      for (void *d = fso->nextTransX(fso, second.get()); d != nullptr; d = fso->nextTransX(fso, d))
        if (fso->labelX(fso, d, band) == a) {
          twice = a;
          return true;
        }
      return false;
    });
    if (twice == FSO_ABSENT) continue;
    if (stream != nullptr) {
      fprintf(stream, "Transducer is NOT sequential on band %u;\n", band);
      d_string *text = init_d_string(32);
      ALPH_O *alph = fso->getAlph(fso, band);
      if (alph != nullptr && alph->getDString != nullptr) alph->getDString(alph, text, twice);
      fprintf(stream, "state %u has two transitions with \"%s\" as input.\n", s,
              text->buffer != nullptr ? text->buffer : "");
      free_d_string(text);
    }
    return 1;
  }
  if (stream != nullptr) fprintf(stream, "Transducer is sequential on band %u.\n", band);
  return FSO_ABSENT;
}

int32_t sequ_fso_buff(FSOBJECT *result, FSOBJECT *fso, uint32_t band, lset *subsets,
                      dl_tab *subset, plmr *region, long_heap *heap) {
  if (default_label_of(fso) != FSO_ABSENT)
    return sequ_fso_default_buff(result, fso, band, subsets, subset, region, heap);
  return build(result, fso, band, FSO_ABSENT, subsets, subset, region, heap);
}

int32_t sequ_fso_default_buff(FSOBJECT *result, FSOBJECT *fso, uint32_t band, lset *subsets,
                              dl_tab *subset, plmr *region, long_heap *heap) {
  uint32_t d = default_label_of(fso);
  if (fso->props(fso)->default_band != band) d = FSO_ABSENT;
  return build(result, fso, band, d, subsets, subset, region, heap);
}

FSOBJECT *sequ_fso(FSOBJECT *fso, uint32_t band) {
  const uint32_t k = fso->spaceDim(fso);
  if (PUP_FAILED(band < k)) return nullptr;
  const props *sp = fso->props(fso);
  std::vector<ALPH_O *> alphs(k, nullptr);
  std::vector<ALPH_O *> made;
  for (uint32_t j = 0; j < k; ++j) {
    ALPH_O *a = fso->getAlph(fso, j);
    if (j == band || a == nullptr) {
      alphs[j] = a;
      continue;
    }
    if (sp->epsilon[j] != FSO_ABSENT && a->setEpsilon != nullptr) a->setEpsilon(a, sp->epsilon[j]);
    ALPH_O *star = a->getStar != nullptr ? a->getStar(a) : nullptr;
    if (star == nullptr) {
      pup_exeption(KX_LEVEL_ERROR, "No string alphabet over an output band of the transducer.\n");
      for (ALPH_O *m : made) rm_alph_o(m, 0);
      return nullptr;
    }
    if (star != a && star->ref_count == 0) made.push_back(star);
    alphs[j] = star;
  }
  // The new string alphabets get their one reference from the result.
  FSOBJECT *r = init_fso_from_model(k, alphs.data(), 1);
  if (r == nullptr) {
    for (ALPH_O *m : made) rm_alph_o(m, 0);
    return nullptr;
  }
  props *rp = r->props(r);
  for (uint32_t j = 0; j < k && j < rp->dim; ++j)
    if (j != band && alphs[j] != nullptr && alphs[j]->epsilon != nullptr)
      rp->epsilon[j] = alphs[j]->epsilon(alphs[j]);
  if (!sequ_fso_buff(r, fso, band, nullptr, nullptr, nullptr, nullptr)) {
    rm_fsobject(r);
    return nullptr;
  }
  return r;
}
