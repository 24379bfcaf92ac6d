// Outside bytes as a regular expression: parsed, compiled to an automaton
// (on one engine reused across inputs, as callers reuse theirs), walked
// with a few texts, and compiled again case-insensitively and with every
// switch of the context, and with its groups written without capturing. Both compilations run under a small state bound,
// so inputs whose automata would grow large (long counted repetitions
// among them) are refused quickly rather than built.
#include <cstdint>
#include <string>

#include "foundation/d_string.h"
#include "fst_fuzz_support.h"
#include "fst/fsobject.h"
#include "fst/fso_walk.h"
#include "grammar/treg/treg.h"
#include "grammar/treg/treg_engine.h"

namespace {

constexpr uint32_t kMaxStates = 20000;

// Reads each text from state 0 as far as the automaton lets it.
void walk(FSOBJECT *fso) {
  if (fso == nullptr) return;
  {
    fso_cursor cursor(fso);
    for (const char *text : {"", "a", "ab1 \n", "\x11x\x12", "\x02zz\x03"}) {
      uint32_t state = 0;
      for (const char *p = text; *p != 0 && state != 100000000u; ++p) {
        uint32_t next = 100000000u;
        cursor.each(state, [&](void *c) {
          uint32_t label = 0;
          fso->labelsX(fso, &label, c);
          if (label == static_cast<unsigned char>(*p)) next = fso->arrStateX(fso, c);
          return next != 100000000u;
        });
        state = next;
      }
      if (state != 100000000u) fso->stateType(fso, state);
    }
  }
  fso->rmO(fso, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size > 96) return 0;
  std::string pattern(reinterpret_cast<const char *>(data), size);
  pattern = pattern.c_str();  // a pattern ends at its first NUL byte
  static treg_engine *engine = init_treg_engine();
  static treg_context *plain = [] {
    treg_context *c = init_treg_context();
    set_max_states_treg_context(c, kMaxStates);
    return c;
  }();
  static treg_context *context = [] {
    treg_context *c = init_treg_context();
    set_ignore_anchors_treg_context(c, 1);
    set_ignore_control_chars_treg_context(c, 1);
    set_max_states_treg_context(c, kMaxStates);
    return c;
  }();
  walk(regex_to_fso_treg(pattern.c_str(), nullptr, plain, engine));
  walk(regex_to_fso_treg_insensitive(pattern.c_str(), nullptr, context, engine));
  // The same pattern with its groups written without capturing.
  static d_string *uncaptured = init_d_string(128);
  without_captures_pattern_treg(uncaptured, pattern.c_str());
  walk(regex_to_fso_treg(get_buff_d_string(uncaptured), nullptr, plain, engine));
  syntax_check_treg(pattern.c_str(), engine);
  return 0;
}
