// Outside text as category lines: each line read with and without a case
// mapping, a punctuation mapping and a concept record, added to a line set
// and combined, and expanded with a language package that knows a few word
// forms. Nothing may read past a line.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "categories/language_services.h"
#include "categories/mcatobj/category_lines.h"
#include "categories/mcatobj/lineset.h"
#include "categories/mcatobj/rule_expansions.h"
#include "categories/mcatrules/matchpos.h"
#include "encodings/unicode/case_mapping.h"
#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "language_pkg_stub.h"


namespace {

void quiet(int32_t, const char *) {}

language_pkg package;
language_pkg_context context;
language_pkg_mem_engine memory;

int32_t forms(d_string *out, const char *word, language_pkg_context *c, language_pkg *,
              language_pkg_mem_engine *) {
  clear_d_string(out);
  static const std::map<std::string, std::vector<std::string>> table = {
      {"walk", {"walk", "walks", "walked", "walking"}}, {"report", {"report", "reports"}}};
  auto it = table.find(word);
  const std::vector<std::string> one{word};
  const std::vector<std::string> &found = it == table.end() || (c->on && c->letter == 'N' && it->first == "walk")
                                              ? one
                                              : it->second;
  for (const std::string &f : found) memcat_d_string(out, f.c_str(), f.size() + 1);
  return static_cast<int32_t>(found.size());
}

struct Setup {
  Setup() {
    set_pcatch(quiet);
    set_pmemcatch(quiet);
    mcat_language_services *s = get_mcat_language_services();
    s->set_pos_restriction_language_pkg_context = [](language_pkg_context *c, int32_t on, char letter) {
      c->on = on;
      c->letter = letter;
    };
    s->generate_morpho_equivalent_language_pkg = forms;
    case_map = init_case_mapping();
    set_at_dl_tab(case_map->lower, 0xC9, 0xE9);
    punctuation = init_uni_punc_mapping();
    set_at_dl_tab(punctuation->table, 0x2019, '\'');
  }
  case_mapping *case_map;
  uni_punc_mapping *punctuation;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup;
  // The line is its own heap block, so that a read past its end is seen.
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::string line_text = text.substr(0, text.find('\n'));
  parse_mcatobj_result *r = init_parse_mcatobj_result();
  lineset_mcatobj *set = init_lineset_mcatobj();
  d_string *line = init_d_string(16), *digits = init_d_string(16), *name = init_d_string(16);
  d_string *out = init_d_string(16);
  hash_string *names = init_hash_string(16, 0);
  mcat_concept_info *info = init_mcat_concept_info(names, 1);
  dt_engine *pool = init_dt_engine();
  int32_t reference = 0;
  for (int variant = 0; variant < 2; ++variant) {
    memcpy_d_string(line, line_text.data(), line_text.size());
    if (parse_mcatobj_line(r, line, digits, variant ? setup.case_map : nullptr, variant ? info : nullptr,
                           name, variant ? setup.punctuation : nullptr))
      add_lineset_mcatobj(set, r);
  }
  combine_lineset_mcatobj(out, set, &reference);
  char *copy = static_cast<char *>(std::malloc(line_text.size() + 1));
  std::memcpy(copy, line_text.c_str(), line_text.size() + 1);
  expand_macros_mcatobj(out, copy, &package, &context, &memory, pool);
  get_expansions_from_rule_mcatobj(out, copy);
  substitute_macros_mcatobj(out, copy, names, name);
  std::free(copy);
  rm_dt_engine(pool, 0);
  rm_mcat_concept_info(info, 0);
  free_hash_string(names);
  for (d_string *s : {line, digits, name, out}) free_d_string(s);
  free_lineset_mcatobj(set);
  free_parse_mcatobj_result(r);
  return 0;
}
