// Outside bytes as a text matched with a fixed rule object: lists and a
// regular expression in the classifier, and a trigger set whose path makes
// a concept over two words, matched in chunks of 16 bytes (so that chunk
// cuts inside words and characters are tried) and as one chunk.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_match.h"
#include "oxle/ox/ox_result.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle_fuzz_support.h"
#include "oxletool_compile.h"

namespace {

ox *make_rules() {
  ox *rules = compile_oxle_text(
      "tokenizer charset [A-Za-z0-9]\nlist CITY: New York | Paris | San Marino\n"
      "list PERSON: Ann | Bob\nregex YEAR: (19|20)[0-9][0-9]\npriority CITY 20\n",
      "/");
  if (rules == nullptr) return nullptr;
  ALPH_O *a = get_alph_ox(rules);
  // 2, 4, New, York, 5, CITY, 3, 7, 29, 10 and 2, 4, _cap, _w, 5, NAME, 3, 7, 29, 5.
  std::vector<std::vector<uint32_t>> paths = {
      {2, 4, inAddString_alph_o(a, "New"), inAddString_alph_o(a, "York"), 5,
       inAddString_alph_o(a, "CITY"), 3, 7, 29, 10, 100000001},
      {2, 4, inAddString_alph_o(a, "_cap"), inAddString_alph_o(a, "_w"), 5,
       inAddString_alph_o(a, "NAME"), 3, 7, 29, 5, 100000001}};
  AT_L44 *acceptor = init_at_l44(32);
  add_state_at_l44(acceptor);
  for (std::vector<uint32_t> &p : paths) add_path_tree_at_l44(acceptor, 0, p.data(), 5);
  FSOBJECT *f = at_l44_to_fsobject(acceptor);
  rules->nb_trigsets = 1;
  rules->trigsets = static_cast<ox_trigset **>(kx_alloc0(sizeof(ox_trigset *)));
  rules->trigsets[0] = build_from_fso_ox_trigset(f);
  rm_fsobject(f);
  return rules;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static ox *rules = (oxle_fuzz::quiet(), make_rules());
  static ox_engine *engine = init_ox_engine();
  static ox_context *context = init_ox_context();
  static ox_result *result = init_ox_result();
  if (rules == nullptr) return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);
  for (uint32_t chunk : {16u, 0u}) {
    for (int32_t type : {1, 2, 3, 0}) {
      set_chunk_size_ox_context(context, chunk);
      set_match_type_ox_context(context, type);
      set_longest_match_type_ox_context(context, type & 1);
      clear_ox_result(result);
      match_ox(result, text.c_str(), rules, context, engine);
    }
  }
  return 0;
}
