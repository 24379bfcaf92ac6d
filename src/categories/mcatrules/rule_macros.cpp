#include "categories/mcatrules/rule_macros.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "categories/mcatrules/action_sets.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/work_files.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"

mcat_rule_macros *init_mcat_rule_macros() {
  auto *m = static_cast<mcat_rule_macros *>(kx_alloc0(sizeof(mcat_rule_macros)));
  if (!m) return nullptr;
  m->refs = init_dl_tab(16);
  m->counts = init_dl_tab(16);
  m->lists = init_dl2_tab(16);
  return m;
}

void rm_mcat_rule_macros(mcat_rule_macros *m, int32_t tag) {
  if (!m || tag != m->owner) return;
  if (m->ref_count >= 2) {
    --m->ref_count;
    return;
  }
  free_dl_tab(m->refs);
  free_dl_tab(m->counts);
  free_dl2_tab(m->lists);
  kx_free(m);
}

void clear_mcat_rule_macros(mcat_rule_macros *m) { m->nb_refs = 0; }

void add_mcat_rule_macros(mcat_rule_macros *m, int32_t using_rule, int32_t used_rule) {
  set_at_dl_tab(m->refs, 2 * m->nb_refs, using_rule);
  set_at_dl_tab(m->refs, 2 * m->nb_refs + 1, used_rule);
  ++m->nb_refs;
  const uint32_t u = static_cast<uint32_t>(using_rule);
  const int32_t k = get_at_dl_tab(m->counts, u);
  set_at_dl2_tab(m->lists, u, static_cast<uint32_t>(k), used_rule);
  set_at_dl_tab(m->counts, u, k + 1);
}

namespace {

using ref = std::pair<int32_t, int32_t>;

std::vector<ref> references(const mcat_rule_macros *m) {
  std::vector<ref> out;
  for (uint32_t k = 0; k < m->nb_refs; ++k)
    out.emplace_back(get_at_dl_tab(m->refs, 2 * k), get_at_dl_tab(m->refs, 2 * k + 1));
  return out;
}

std::vector<int32_t> used_by(const mcat_rule_macros *m, int32_t rule) {
  std::vector<int32_t> out;
  const int32_t k = get_at_dl_tab(m->counts, static_cast<uint32_t>(rule));
  for (int32_t i = 0; i < k; ++i)
    out.push_back(get_at_dl2_tab(m->lists, static_cast<uint32_t>(rule), static_cast<uint32_t>(i)));
  return out;
}

}  // namespace

uint32_t compute_levels_mcat_rule_macros(dl_tab *levels, uint32_t n, const mcat_rule_macros *m) {
  const std::vector<ref> refs = references(m);
  for (const ref &r : refs)
    if (r.first < 0 || static_cast<uint32_t>(r.first) >= n || r.second < 0 ||
        static_cast<uint32_t>(r.second) >= n) {
      char text[128];
      snprintf(text, sizeof text, "Rule %d refers to rule %d, which does not exist\n", r.first,
               r.second);
      pup_exeption(0, text);
      return static_cast<uint32_t>(KX_ABSENT);
    }
  std::vector<int32_t> level(n, 0);
  std::vector<char> resolved(n, 0);
  int32_t highest = 0;
  // One pass over references grouped by using rule: what is still pending.
  auto pass = [&](const std::vector<ref> &todo, bool first) {
    std::vector<ref> pending;
    uint32_t cursor = 0;
    for (size_t i = 0; i < todo.size();) {
      const int32_t u = todo[i].first;
      if (first) {
        for (uint32_t r = cursor; r < static_cast<uint32_t>(u); ++r) resolved[r] = 1;
        if (static_cast<uint32_t>(u) + 1 > cursor) cursor = static_cast<uint32_t>(u) + 1;
      }
      bool any = false;
      for (; i < todo.size() && todo[i].first == u; ++i) {
        const int32_t t = todo[i].second;
        if (resolved[t]) {
          if (level[t] + 1 > level[u]) level[u] = level[t] + 1;
          if (level[u] > highest) highest = level[u];
        } else {
          pending.push_back(todo[i]);
          any = true;
        }
      }
      if (!any) resolved[u] = 1;
    }
    if (first)
      for (uint32_t r = cursor; r < n; ++r) resolved[r] = 1;
    return pending;
  };
  std::vector<ref> pending = pass(refs, true);
  while (!pending.empty()) {
    std::vector<ref> next = pass(pending, false);
    if (next.size() == pending.size()) {
      char text[96];
      snprintf(text, sizeof text, "Cyclic rules: %d rules pair(s) involved in cycles\n",
               static_cast<int>(next.size()));
      pup_exeption(0, text);
      return static_cast<uint32_t>(KX_ABSENT);
    }
    pending = std::move(next);
  }
  for (uint32_t r = 0; r < n; ++r) set_at_dl_tab(levels, r, level[r]);
  return static_cast<uint32_t>(highest) + 1;
}

int32_t build_macros_mcatrules(const char *term_file, uint32_t *count, dl_tab *starts,
                               uint32_t *pool_size, dl_tab *pool, dl_tab *macro_sets, uint32_t n) {
  const std::string sorted = work_name(term_file, "m2.tmp");
  const std::string sets = work_name(term_file, "m3.tmp");
  sort_work_file(term_file, sorted.c_str(), 10000000);
  build_action_sets_mcat_matcher(sets.c_str(), count, starts, pool_size, pool, sorted.c_str(),
                                 nullptr, 0);
  for (uint32_t r = 0; r < n; ++r) set_at_dl_tab(macro_sets, r, KX_ABSENT);
  FILE *in = fopen(sets.c_str(), "rb");
  if (!in) return 1;
  d_string *line = init_d_string(64);
  while (d_string_fgets(line, in)) {
    if (line->length == 0) continue;
    const char *text = line->buffer[0] == '@' ? line->buffer + 1 : line->buffer;
    const char *comma = std::strchr(text, ',');
    if (!comma) break;
    const long rule = std::atol(text);
    // A reference to no rule is reported by the level computation.
    if (rule >= 0 && static_cast<uint64_t>(rule) < n)
      set_at_dl_tab(macro_sets, static_cast<uint32_t>(rule), static_cast<int32_t>(std::atol(comma + 1)));
  }
  free_d_string(line);
  fclose(in);
  return 1;
}

void cp_rules_in_rules_mcatrules(mcatrules *rules, uint32_t n, const mcat_rule_macros *m) {
  std::vector<int32_t> starts(n), pool;
  for (uint32_t r = 0; r < n; ++r) {
    starts[r] = static_cast<int32_t>(pool.size());
    for (int32_t t : used_by(m, static_cast<int32_t>(r))) pool.push_back(t);
    pool.push_back(KX_END_OF_LIST);
  }
  kx_free(rules->rule_ref_starts);
  kx_free(rules->ref_pool);
  rules->rule_ref_starts = static_cast<int32_t *>(kx_alloc((n ? n : 1) * 4ull));
  if (n) std::memcpy(rules->rule_ref_starts, starts.data(), n * 4ull);
  rules->ref_pool_size = static_cast<uint32_t>(pool.size());
  rules->ref_pool = static_cast<int32_t *>(kx_alloc((pool.size() ? pool.size() : 1) * 4ull));
  std::memcpy(rules->ref_pool, pool.data(), pool.size() * 4);
}

int32_t set_macro_sources_need_matches(mcatrules *rules, int32_t rule) {
  std::vector<int32_t> stack{rule};
  while (!stack.empty()) {
    const int32_t r = stack.back();
    stack.pop_back();
    if (r < 0 || static_cast<uint32_t>(r) >= rules->rule_count) continue;
    rules->rule_positional[r] = 1;
    if (!rules->rule_ref_starts) continue;
    for (int32_t k = rules->rule_ref_starts[r];
         k >= 0 && static_cast<uint32_t>(k) < rules->ref_pool_size &&
         rules->ref_pool[k] != KX_END_OF_LIST;
         ++k) {
      const int32_t t = rules->ref_pool[k];
      if (t >= 0 && static_cast<uint32_t>(t) < rules->rule_count && !rules->rule_positional[t])
        stack.push_back(t);
    }
  }
  return 0;
}

void compute_need_matches_mcatrules_macros(mcatrules *rules, const mcat_rule_macros *m) {
  for (const ref &r : references(m)) {
    if (static_cast<uint32_t>(r.first) >= rules->rule_count ||
        static_cast<uint32_t>(r.second) >= rules->rule_count)
      continue;
    if (rules->rule_positional[r.first] && !rules->rule_positional[r.second])
      set_macro_sources_need_matches(rules, r.second);
  }
}
