// Text rules: exactly the bytes of a text.
#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "grammar/tlex/tlex_builder_internal.h"

int32_t add_str_tlex_builder(tlex_builder *builder, uint32_t state, const char *text,
                             uint32_t next_state, const char *type, const char *output) {
  if (PUP_FAILED(text != NULL)) return 0;
  tlex_builder_state *s = rule_state_tlex_builder(builder, state);
  if (s == nullptr) return 0;
  uint32_t action = rule_action_tlex_builder(builder, next_state, type, output);
  if (action == static_cast<uint32_t>(KX_ABSENT)) return 0;
  return add_tree_rule_tlex_builder(s, [&](AT_L13 *aut) {
    add_path_tree_atl13(aut, 0, text, static_cast<int32_t>(action));
  });
}
