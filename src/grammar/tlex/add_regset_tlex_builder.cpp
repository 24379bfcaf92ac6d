// Set rules: any one byte of a bracketed set.
#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "grammar/tlex/tlex_builder_internal.h"
#include "tokenize/set_tab_regset.h"

int32_t add_regset_tlex_builder(tlex_builder *builder, uint32_t state, const char *set,
                                uint32_t next_state, const char *type, unsigned char *scratch) {
  if (PUP_FAILED(set != NULL)) return 0;
  tlex_builder_state *s = rule_state_tlex_builder(builder, state);
  if (s == nullptr) return 0;
  unsigned char own[256];
  unsigned char *members = scratch != nullptr ? scratch : own;
  set_tab_regset(members, set);
  uint32_t action = rule_action_tlex_builder(builder, next_state, type, nullptr);
  if (action == static_cast<uint32_t>(KX_ABSENT)) return 0;
  return add_tree_rule_tlex_builder(s, [&](AT_L13 *aut) {
    // The NUL byte ends every text: a path over it could never be walked.
    for (int c = 1; c < 256; ++c) {
      if (members[c] == 0) continue;
      const char path[2] = {static_cast<char>(c), '\0'};  // the conflict message prints it
      add_path_tree_atl13(aut, 0, path, static_cast<int32_t>(action));
    }
  });
}
