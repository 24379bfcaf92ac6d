// Evaluating compiled rules over a document's term records: 2,000 rules
// (AND, OR, NOT, DIST_n, ORD, SENT over three terms each), every rule
// walked and decided per iteration with positions collected. The counter
// allocs_per_rule counts the engine's allocations per evaluated rule after
// a warm-up pass; it must stay 0.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/rule_eval.h"
#include "foundation/hooks.h"

namespace {

uint64_t g_allocations = 0;
void *counting_alloc(size_t n) {
  ++g_allocations;
  return std::malloc(n);
}
void *counting_realloc(void *p, size_t n) {
  ++g_allocations;
  return std::realloc(p, n);
}
void quiet(int32_t, const char *) {}

template <typename T>
T *copy_of(const std::vector<T> &v) {
  auto *p = static_cast<T *>(kx_alloc0(v.size() * sizeof(T) + sizeof(T)));
  std::memcpy(p, v.data(), v.size() * sizeof(T));
  return p;
}

constexpr int32_t kRules = 2000;

mcatrules *make_rules() {
  mcatrules *r = init_mcatrules();
  std::vector<int32_t> term_rules, starts, lengths, pool;
  const int32_t shapes[][3] = {{1, 0, 0}, {2, 0, 0}, {1, 0, 1}, {5, 4, 0}, {10, 0, 0}, {6, 0, 0}};
  for (int32_t rule = 0; rule < kRules; ++rule) {
    const int32_t *s = shapes[rule % 6];
    int32_t t = 3 * rule;
    for (int k = 0; k < 3; ++k) term_rules.push_back(rule);
    starts.push_back(static_cast<int32_t>(pool.size()));
    std::vector<int32_t> code;
    if (s[2]) {  // AND(a, b, NOT(c))
      code = {1, 3, 1000 + t, 1000 + t + 1, 3, 1000 + t + 2};
    } else {
      code.push_back(s[0]);
      if (s[0] == 5) code.push_back(s[1]);
      code.insert(code.end(), {3, 1000 + t, 1000 + t + 1, 1000 + t + 2});
    }
    lengths.push_back(static_cast<int32_t>(code.size()));
    pool.insert(pool.end(), code.begin(), code.end());
    pool.push_back(100000001);
  }
  uint32_t T = static_cast<uint32_t>(term_rules.size());
  r->term_count = T;
  r->term_rules = copy_of(term_rules);
  r->term_enabled = copy_of(std::vector<int32_t>(T, 1));
  r->term_position_flags = copy_of(std::vector<unsigned char>(T, 1));
  r->rule_count = kRules;
  r->rule_code_starts = copy_of(starts);
  r->rule_code_lengths = copy_of(lengths);
  r->code_pool = copy_of(pool);
  r->code_pool_size = static_cast<uint32_t>(pool.size());
  r->rule_positional = copy_of(std::vector<unsigned char>(kRules, 1));
  return r;
}

// Each rule's terms occur a few times, close together, in sentences of
// ten words.
void fill(mcat_internal *list, mcatrules *rules, mcatrules_context *context, mcat_engine *e) {
  clear_mcat_internal(list, rules);
  for (int32_t rule = 0; rule < kRules; ++rule)
    for (int32_t k = 0; k < 3; ++k) {
      int32_t term = 3 * rule + k;
      std::vector<int32_t> records;
      for (int32_t o = 0; o < 4; ++o) {
        int32_t w = (rule * 7 + o * 13 + k) % 5000;
        records.insert(records.end(), {term, w, w, w / 10, w / 100, 0, 1, term, 100000000});
      }
      add_action_mcat_internal(list, term, 4, records.data(), context, rules, e);
    }
}

void BM_EvaluateRules(benchmark::State &state) {
  set_pcatch(quiet);
  mcatrules *rules = make_rules();
  mcat_engine *engine = init_mcat_engine();
  mcatrules_context *context = init_mcatrules_context();
  set_match_positions_mcatrules_context(context, 1);
  fill(engine->actions, rules, context, engine);
  auto pass = [&] {
    int32_t matched = 0;
    for (int32_t rule = 0; rule < kRules; ++rule) {
      mcat_rule_outcome out{};
      matched += evaluate_rule_mcatrules_2(rule, get_slot_mcat_internal(engine->actions, rule),
                                           engine->actions, &out, 1, rules, context, engine,
                                           engine->result);
    }
    return matched;
  };
  pass();  // warm-up: the engine's tables reach their sizes
  set_extern_malloc(counting_alloc, counting_realloc, std::free);
  g_allocations = 0;
  uint64_t evaluated = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pass());
    evaluated += kRules;
  }
  reset_extern_malloc();
  state.counters["allocs_per_rule"] =
      evaluated ? static_cast<double>(g_allocations) / static_cast<double>(evaluated) : 0.0;
  state.counters["rules_per_s"] =
      benchmark::Counter(static_cast<double>(evaluated), benchmark::Counter::kIsRate);
  rm_mcatrules_context(context, 0);
  rm_mcat_engine(engine, 0);
  rm_mcatrules(rules, 0);
  unset_pcatch();
}
BENCHMARK(BM_EvaluateRules)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
