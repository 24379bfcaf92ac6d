// Outside bytes as pattern labels: the entry reader walked to its end (each
// call consuming inside the text), the short forms expanded, and the label
// compiled against a small lexicon automaton.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "fst/fsobject.h"
#include "fst_fuzz_support.h"
#include "morphology/lexicon.h"

namespace {

FSOBJECT *lexicon() {
  static FSOBJECT *lex = lexicon_fso_from_paths(
      {{"WORD", "CAN", "V", "3s"}, {"WORD", "CAN", "V", "inf"}, {"WORD", "CAN", "N", "sg"}});
  return lex;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  const std::string label(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), size));
  d_string *out = init_d_string(16);
  int32_t state = L2I_START, used = 0;
  const char *p = label.c_str();
  for (size_t calls = 0; calls <= label.size() + 1; ++calls) {
    if (next_l2i_token(out, p, &state, &used) == L2I_NONE) break;
    if (used < 0 || static_cast<size_t>(used) > std::strlen(p)) abort();
    p += used;
    if (state == L2I_DONE) break;
  }
  expand_mrph_abrev_string(out, label.c_str());
  is_rec_ltoi_new(label.c_str());
  is_rec_ltoi(label.c_str());
  if (label.size() < 200) {
    FSOBJECT *compiled = lex_to_internal(get_buff_d_string(out), lexicon());
    if (compiled != nullptr) rm_fsobject(compiled);
  }
  free_d_string(out);
  return 0;
}
