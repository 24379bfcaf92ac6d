// Binding reduce callbacks to the rules by the names the grammar gave them:
// one name at a time, or a whole set at once.
#include <cstring>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/static_d_strings.h"
#include "foundation/tables.h"
#include "grammar/ty/ty.h"

namespace {

const char *callback_name(ty_lri *t, int32_t rule) {
  if (t->callback_names == nullptr) return nullptr;
  return get_at_static_d_strings(static_cast<uint32_t>(rule), t->callback_names);
}

void report(const char *format, const char *name) {
  d_string *text = init_sprintf_d_string(format, name);
  pup_exeption(KX_LEVEL_ERROR, text->buffer);
  free_d_string(text);
}

}  // namespace

void map_callback_to_name_ty_lri(ty_lri *t, const char *name, ty_callback function) {
  bool bound = false;
  for (int32_t r = 0; r < t->nb_rules; ++r) {
    const char *own = callback_name(t, r);
    if (own != nullptr && strcmp(own, name) == 0) {
      t->callbacks[r] = function;
      bound = true;
    }
  }
  if (!bound) report("Unable to map callback \"%s\" to any known name.\n", name);
}

void bind_callbacks_ty(ty *parser, int32_t n, d_strings *names, dp_tab *functions) {
  if (parser == nullptr || parser->tables == nullptr) return;
  ty_lri *t = parser->tables;
  std::vector<char> used(n > 0 ? n : 0, 0);
  for (int32_t r = 0; r < t->nb_rules_bound; ++r) {
    const char *own = callback_name(t, r);
    if (own == nullptr || own[0] == 0) continue;
    int32_t j = 0;
    for (; j < n; ++j)
      if (strcmp(get_at_d_strings(nullptr, names, static_cast<uint32_t>(j)), own) == 0) break;
    if (j == n) {
      report("Unable to bind function: \"%s\"\n", own);
      continue;
    }
    t->callbacks[r] = reinterpret_cast<ty_callback>(get_at_dp_tab(functions, j));
    used[j] = 1;
  }
  for (int32_t j = 0; j < n; ++j)
    if (!used[j])
      report("Could not bind function: \"%s\"\n", get_at_d_strings(nullptr, names, j));
}

void bb_loc_clbk(d_strings *names, dp_tab *functions, int32_t index, const char *name,
                 ty_callback function) {
  set_at_d_strings(names, static_cast<uint32_t>(index), name);
  set_at_dp_tab(functions, static_cast<uint32_t>(index), reinterpret_cast<void *>(function));
}
