// Outside bytes as a trigger set, walked over a fixed lattice and its
// matches run by the rule actions, then the dynamic trigger set they taught
// walked and run in turn. Every three bytes are a transition (from state,
// label, to state; states below 32, labels below 43 operator codes, the
// others the lattice's labels); the first byte's low bit walks the
// transitions as a dynamic trigger set instead of a static one.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "../tests/oxle/walker_support.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "oxle/ox/ox_execute_pli.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle/ox/ox_walker.h"
#include "oxle_fuzz_support.h"

namespace {

constexpr uint32_t NB_STATES = 32;
constexpr uint32_t NB_LABELS = 6;  // a, b, c, PER, NP, X: 43 to 48

AT_L44 *acceptor_of(const uint8_t *data, size_t size) {
  AT_L44 *a = init_at_l44(NB_STATES);
  uint32_t states = 1;
  for (size_t i = 1; i + 2 < size; i += 3)
    states = std::max(states, 1 + std::max(data[i] % NB_STATES, data[i + 2] % NB_STATES));
  for (uint32_t s = 0; s < states; ++s) add_state_at_l44(a);
  for (size_t i = 1; i + 2 < size; i += 3) {
    const uint32_t label = data[i + 1] < 43 ? data[i + 1] : 43 + data[i + 1] % NB_LABELS;
    const uint32_t from = data[i] % NB_STATES, to = data[i + 2] % NB_STATES;
    // One arrival per label and state, as a trigger set has.
    if (find_label_at_l44(a, from, label) == 0) add_tr_at_l44_ordered(a, from, label, to);
  }
  return a;
}

void walk_and_run(oxle_test::Engine &engine, ti *lattice, ox_trigset *t, trigset_match_result *r) {
  clear_trigset_match_result(r);
  set_node_limit_trigset_match_result(r, 1u << 18);
  match_trigset_ox(r, lattice, nullptr, t, nullptr, engine.get());
  execute_all_trigset_matches_ox(r, lattice, nullptr, nullptr, engine.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool quiet = (oxle_fuzz::quiet(), true);
  (void)quiet;
  if (size < 4) return 0;
  oxle_test::Engine engine;
  oxle_test::Words words({"a", "b", "c", "PER", "NP", "X"});
  words.set({"a", "b", "c", "a", "b"}, {0, 0, 0, 1, 1}, {0, 0, 1, 1, 1});
  words.item("PER", 3, 5);
  words.item("NP", 0, 2);
  AT_L44 *a = acceptor_of(data, size);
  ox_trigset *t = nullptr;
  if (data[0] & 1) {
    t = init_ox_trigset();
    t->dynamic = a;
    t->nb_states = a->nb_states;
  } else {
    FSOBJECT *f = at_l44_to_fsobject(a);
    t = build_from_fso_ox_trigset(f);
    rm_fsobject(f);
    a = nullptr;
  }
  if (t != nullptr) {
    clear_trigset_match_result(engine->match_result);
    walk_and_run(engine, words.l, t, engine->match_result);
    if (engine->match_result->dynamic_added)
      walk_and_run(engine, words.l, engine->match_result->dynamic_trigset,
                   engine->dynamic_match_result);
    t->dynamic = nullptr;
    rm_ox_trigset(t, 0);
  }
  if (a) free_at_l44(a);
  return 0;
}
