// Outside bytes through the widening of marked terms, with a small package
// behind the language services and switches from the first byte: an answer
// for every text, and a text without quoted terms comes back as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "categories/language_services.h"
#include "categories/linguistic/morpho_expansions.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/tables.h"
#include "language_pkg_stub.h"


namespace {
// Two forms of every word, none for adjectives.
int32_t forms(d_string *out, const char *word, language_pkg_context *c, language_pkg *, language_pkg_mem_engine *) {
  clear_d_string(out);
  if (c->on && c->letter == 'A') return 0;
  memcat_d_string(out, word, std::strlen(word) + 1);
  memcat_d_string(out, word, std::strlen(word));
  memcat_d_string(out, "s", 2);
  return 2;
}
void set_restriction(language_pkg_context *c, int32_t on, char letter) {
  c->on = on;
  c->letter = letter;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static language_pkg package{};
  static language_pkg_context context{};
  static language_pkg_mem_engine memory{};
  static hash_string *codes = [] {
    hash_string *h = init_hash_string(4, 0);
    add_elt_hash_string(h, "en", 0);
    return h;
  }();
  static dp_tab *packages = init_dp_tab(1), *contexts = init_dp_tab(1), *engines = init_dp_tab(1);
  if (size == 0) return 0;
  mcat_language_services *s = get_mcat_language_services();
  s->generate_morpho_equivalent_language_pkg = forms;
  s->set_pos_restriction_language_pkg_context = set_restriction;
  set_at_dp_tab(packages, 0, &package);
  set_at_dp_tab(contexts, 0, &context);
  set_at_dp_tab(engines, 0, &memory);
  const bool tables = data[0] & 4;
  const std::string rule(reinterpret_cast<const char *>(data + 1), size - 1);
  d_string *out = init_d_string(16);
  get_boolean_rule_morpho_expansions(out, rule.c_str(), tables ? codes : nullptr, packages, contexts, engines,
                                     nullptr, data[0] & 1, (data[0] >> 1) & 1,
                                     (data[0] & 8) ? &package : nullptr, &context, &memory, nullptr);
  if (std::strchr(rule.c_str(), '"') == nullptr && std::strcmp(out->buffer, rule.c_str()) != 0) std::abort();
  free_d_string(out);
  return 0;
}
