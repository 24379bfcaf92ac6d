// Compiling one grammar pattern, and combining the automata of one level
// into its match automaton.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "concepts/tx/tx_build.h"
#include "concepts/tx/tx_build_internal.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/det_fsobject.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/layouts/mul_dir_4.h"
#include "fst/p_engine.h"
#include "fst/prune_fso.h"
#include "fst/union_fso.h"
#include "grammar/rtn/flatten_rtn.h"
#include "grammar/rtn/rtn.h"
#include "morphology/lexicon.h"

namespace {

constexpr uint32_t kListEnd = 100000001;
// The transitions that mark where automaton i ends carry label base + i:
// far above any word label, so that determinisation never merges one with
// a real transition and only they are taken for end marks.
constexpr uint32_t kPositionBase = 90000000;

void release(FSOBJECT *&fso) {
  if (fso) fso->rmO(fso, 0);
  fso = nullptr;
}

uint32_t new_state(FSOBJECT *fso) {
  const uint32_t n = fso->nb_states;
  fso->addState(fso);
  return n;
}

// A copy of the source (one band) in a new object of the model's layout,
// its finals made non-final and joined to one end state by label mark.
FSOBJECT *copy_with_end(FSOBJECT *model, FSOBJECT *source, uint32_t mark) {
  FSOBJECT *out = init_fso_from_fso_model(model, 1);
  if (out == nullptr) return nullptr;
  const uint32_t n = source->nb_states;
  for (uint32_t s = 0; s < n; ++s) new_state(out);
  const uint32_t end = new_state(out);
  out->setStateType(out, end, 5);
  void *cursor = source->getTransX(source);
  for (uint32_t s = 0; s < n; ++s) {
    for (void *c = source->firstTransX(source, cursor, s); c; c = source->nextTransX(source, cursor)) {
      uint32_t label = source->labelX(source, cursor, 0);
      out->addTrans(out, s, &label, source->arrStateX(source, cursor));
    }
    if (source->stateType(source, s) != 0) out->addTrans(out, s, &mark, end);
  }
  source->freeTransX(source, cursor);
  return out;
}

}  // namespace

FSOBJECT *combine_match_fso(dl_tab *lists, uint32_t *lists_length, dl_tab *index,
                            uint32_t *index_length, FSOBJECT *const *automata, uint32_t count) {
  *lists_length = 0;
  *index_length = 0;
  if (count == 0 || automata == nullptr || automata[0] == nullptr) return nullptr;
  FSOBJECT *first = automata[0];
  ALPH_O *alph = first->getAlph(first, 0);
  FSOBJECT *all = copy_with_end(first, first, kPositionBase);
  for (uint32_t i = 1; all && i < count; ++i) {
    if (automata[i] == nullptr) {
      release(all);
      break;
    }
    FSOBJECT *one = copy_with_end(automata[i], automata[i], kPositionBase + i);
    if (one && alph) unify_alph_o_for_fso(one, alph, 0);
    FSOBJECT *both = one ? union_fso(all, one) : nullptr;
    release(one);
    release(all);
    all = both;
  }
  if (all == nullptr) return nullptr;
  FSOBJECT *det = det_fsobject(nullptr, all, 1);
  release(all);
  if (det == nullptr) return nullptr;
  // Final states of the union are where some automaton ended; the marks
  // into them become each state's list of ending positions.
  const uint32_t n = det->nb_states;
  std::vector<bool> ended(n);
  for (uint32_t s = 0; s < n; ++s) ended[s] = det->stateType(det, s) != 0;
  FSOBJECT *marked = init_fso_from_fso_model(det, 1);
  for (uint32_t s = 0; s < n; ++s) new_state(marked);
  std::map<std::vector<uint32_t>, uint32_t> numbers;
  std::vector<const std::vector<uint32_t> *> in_order;
  void *cursor = det->getTransX(det);
  std::vector<uint32_t> ends;
  for (uint32_t s = 0; s < n; ++s) {
    ends.clear();
    for (void *c = det->firstTransX(det, cursor, s); c; c = det->nextTransX(det, cursor)) {
      uint32_t label = det->labelX(det, cursor, 0);
      const uint32_t to = det->arrStateX(det, cursor);
      if (label >= kPositionBase && label - kPositionBase < count && to < n && ended[to]) {
        ends.push_back(label - kPositionBase);
        continue;
      }
      marked->addTrans(marked, s, &label, to);
    }
    if (ends.empty()) continue;
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    auto [it, fresh] = numbers.emplace(ends, static_cast<uint32_t>(numbers.size()));
    if (fresh) in_order.push_back(&it->first);
    marked->setStateType(marked, s, static_cast<int32_t>(1 + it->second));
  }
  det->freeTransX(det, cursor);
  release(det);
  FSOBJECT *minimal = gmnm_standard_fsobject(marked);
  release(marked);
  if (minimal == nullptr) return nullptr;
  MUL_DIR_4 *compact = fso_to_mul_dir_4(minimal, 0);
  FSOBJECT *result = compact ? mul_dir_4_to_fsobject(compact) : nullptr;
  release(minimal);
  if (result == nullptr) return nullptr;
  uint32_t at = 0;
  set_at_dl_tab(index, 0, 0);
  for (size_t k = 0; k < in_order.size(); ++k) {
    set_at_dl_tab(index, k + 1, static_cast<int32_t>(at));
    for (uint32_t position : *in_order[k]) set_at_dl_tab(lists, at++, static_cast<int32_t>(position));
    set_at_dl_tab(lists, at++, static_cast<int32_t>(kListEnd));
  }
  *lists_length = at;
  *index_length = static_cast<uint32_t>(in_order.size() + 1);
  return result;
}

int32_t builds_rtn_and_fso(rtn **network, FSOBJECT **automaton, ALPH_O *tagger_alphabet,
                           FSOBJECT *lex_syntax, const char *grammar_path, const char *root) {
  *network = nullptr;
  *automaton = nullptr;
  const std::string path = grammar_path ? grammar_path : "";
  FILE *stream = fopen(path.c_str(), "r");
  if (stream == nullptr) {
    tx_build::report("Unable to open " + path + ".");
    return 0;
  }
  rtn *net = build_from_gram_file_rtn(stream, root);
  fclose(stream);
  if (net == nullptr) return 0;
  p_engine *pool = init_p_engine();
  FSOBJECT *flat = flatten_rtn(net, 1, pool);
  rm_p_engine(pool, 0);
  if (flat == nullptr) {
    rm_rtn(net, 0);
    return 0;
  }
  expand_mrph_abrev_fso(flat);
  FSOBJECT *internal = lex_syntax ? lex_to_internal_fso(flat, lex_syntax) : nullptr;
  release(flat);
  if (internal == nullptr) {
    rm_rtn(net, 0);
    return 0;
  }
  FSOBJECT *pruned = prune_fso(internal, 0);
  release(internal);
  if (pruned == nullptr || pruned->nb_states == 0) {
    tx_build::report("Syntax error in " + path + ".");
    release(pruned);
    rm_rtn(net, 0);
    return 0;
  }
  FSOBJECT *det = det_fsobject(nullptr, pruned, 1);
  release(pruned);
  if (det == nullptr) {
    rm_rtn(net, 0);
    return 0;
  }
  gmnm_fso(det, 1, nullptr, nullptr, nullptr);
  FSOBJECT *final_aut = prune_fso(det, 0);
  release(det);
  if (final_aut == nullptr) {
    rm_rtn(net, 0);
    return 0;
  }
  expand_mrph_abrev_rtn(net);
  if (tagger_alphabet) {
    unify_alph_rtn(net, tagger_alphabet);
    unify_alph_o_for_fso(final_aut, tagger_alphabet, 0);
  }
  if (lex_syntax) lex_to_internal_rtn(net, lex_syntax);
  *network = net;
  *automaton = final_aut;
  return 1;
}
