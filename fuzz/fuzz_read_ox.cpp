// Outside bytes into the rule-object reader, every version: a stand-in
// service reads the light-concepts header so that versions 1 and 2 reach
// their sections. Whatever the reader accepts matches a short text, so
// that faults past the read (a table sized by a damaged value) are found
// too, and is written again.
#include <cstdint>
#include <cstdio>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_match.h"
#include "oxle/ox/ox_result.h"
#include "oxle/ox/ox_services.h"
#include "oxle/ox/ox_trigset_result.h"
#include "oxle_fuzz_support.h"

namespace {

void *read_light(FILE *f) {
  const int32_t type = kx_read_int32_t(f), version = kx_read_int32_t(f);
  return type == 9283749 && version == 1 ? kx_alloc0(8) : nullptr;
}

void release_light(void *object, int32_t) { kx_free(object); }

// Words, capitals, a list's city, a year, punctuation and a line end.
constexpr const char *kText = "Dr Ann Lee met Bob Smith in New York on June 12, 1999.\nThe old red barn";

void match_once(ox *rules) {
  ox_engine *engine = init_ox_engine();
  ox_context *context = init_ox_context();
  ox_result *result = init_ox_result();
  // No trace on the standard output, and walks of a few MB.
  rules->trace = 0;
  if (engine) {
    set_node_limit_trigset_match_result(engine->match_result, 1u << 20);
    set_node_limit_trigset_match_result(engine->dynamic_match_result, 1u << 20);
  }
  if (engine && context && result) match_ox(result, kText, rules, context, engine);
  // The engine goes before the rules it matched with.
  if (engine) rm_ox_engine(engine, rules, 0);
  if (context) rm_ox_context(context, 0);
  if (result) rm_ox_result(result, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool setup = [] {
    oxle_fuzz::quiet();
    get_ox_services()->light_concepts = {read_light, nullptr, release_light, nullptr};
    return true;
  }();
  (void)setup;
  oxle_fuzz::run<ox>(data, size, read_ox, [](ox *rules) {
    get_tkzo_ox(rules);
    get_sentence_stkzo_ox(rules);
    match_once(rules);
    oxle_fuzz::write_again([&](FILE *out) { write_ox(out, rules); });
    rm_ox(rules, 0);
  });
  return 0;
}
