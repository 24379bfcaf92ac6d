// Regex rules: the language of a regular expression, compiled by the
// regular-expression module through the compiler it sets here.
#include <atomic>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "grammar/tlex/tlex_builder_internal.h"

namespace {

// Set once at start-up, read by builders on any thread.
std::atomic<tlex_regex_compiler> g_compiler{nullptr};

}  // namespace

void set_regex_compiler_tlex_builder(tlex_regex_compiler compiler) { g_compiler.store(compiler); }

tlex_regex_compiler get_regex_compiler_tlex_builder() { return g_compiler.load(); }

int32_t add_regex_tlex_builder(tlex_builder *builder, uint32_t state, const char *pattern,
                               uint32_t next_state, const char *type, const char *output,
                               treg_engine *engine) {
  if (PUP_FAILED(pattern != NULL)) return 0;
  tlex_builder_state *s = rule_state_tlex_builder(builder, state);
  if (s == nullptr) return 0;
  tlex_regex_compiler compile = g_compiler.load();
  AT_L13 *rule = compile != nullptr ? compile(pattern, engine) : nullptr;
  if (rule == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("regex error: %s", pattern));
    return 0;
  }
  uint32_t action = rule_action_tlex_builder(builder, next_state, type, output);
  if (action == static_cast<uint32_t>(KX_ABSENT)) {
    rm_at_l13(rule, rule->owner_tag);
    return 0;
  }
  for (uint32_t i = 0; i < rule->nb_states; ++i)
    if (rule->state[i].type != 0) rule->state[i].type = static_cast<int32_t>(action);
  if (!unite_rule_tlex_builder(s, rule)) return 0;
  s->has_regex = 1;
  return 1;
}
