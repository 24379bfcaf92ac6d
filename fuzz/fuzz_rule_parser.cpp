// Outside text into the rule language: each line of the input is parsed as
// a rule line with tables that persist across lines (as in one rule-set
// build), and classified as a term-file entry. Reports go to a hook that
// returns, so every rejection path runs to its end.
#include <cstdint>
#include <string>

#include "categories/mcatrules/field_manager.h"
#include "categories/mcatrules/rule_macros.h"
#include "categories/mcatrules/rule_parser.h"
#include "categories/mcatrules/split_terms.h"
#include "foundation/d_string.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/pools.h"
#include "foundation/stacks.h"
#include "foundation/tables.h"

namespace {
void quiet(int32_t, const char *) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  set_pcatch(quiet);
  set_pmemcatch(quiet);
  dl_tab *code = init_dl_tab(16), *terms = init_dl_tab(8), *types = init_dl_tab(8),
         *fields = init_dl_tab(8), *values = init_dl_tab(8), *offsets = init_dl_tab(8),
         *rule_values = init_dl_tab(8);
  df_tab *weights = init_df_tab(8);
  d_string *texts = init_d_string(64), *positions = init_d_string(16), *outputs = init_d_string(16),
           *pool = init_d_string(16), *error = init_d_string(64), *entry = init_d_string(64);
  mcat_field_manager *fm = init_field_manager();
  mcat_rule_macros *macros = init_mcat_rule_macros();
  lstack *stack = init_lstack(16);
  dl_engine *tables = init_dl_engine();
  ds_engine *strings = init_ds_engine();
  hash_string *seen = init_hash_string(100, 0);
  hash_long *limits = init_hash_long(100);
  int32_t next_term = 0, pool_length = 0;
  const std::string input(reinterpret_cast<const char *>(data), size);
  size_t from = 0;
  int line_no = 0;
  while (from <= input.size() && line_no < 64) {
    size_t to = input.find('\n', from);
    if (to == std::string::npos) to = input.size();
    std::string line = input.substr(from, to - from);
    line = line.c_str();  // the parser reads up to a NUL
    int32_t code_length, term_count, node_count, all_or, error_pos;
    parse_rule_mcatrules(code, &code_length, terms, &term_count, &next_term, weights, types,
                         &node_count, texts, fields, fm, macros, &all_or, line.c_str(), stack,
                         tables, strings, line_no % 2 ? "body, text" : nullptr, values, positions,
                         outputs, offsets, pool, rule_values, &pool_length, seen, limits, error,
                         &error_pos);
    if (code_length < 0 || term_count < 0) __builtin_trap();
    split_entry_mcat_matcher(entry, line.c_str(), line_no % 2, line_no % 3 == 0,
                             line_no % 4 == 0 ? "%" : nullptr);
    ++line_no;
    from = to + 1;
  }
  for (dl_tab *t : {code, terms, types, fields, values, offsets, rule_values}) free_dl_tab(t);
  free_df_tab(weights);
  for (d_string *s : {texts, positions, outputs, pool, error, entry}) free_d_string(s);
  rm_mcat_field_manager(fm, 0);
  rm_mcat_rule_macros(macros, 0);
  free_lstack(stack);
  rm_dl_engine(tables, 0);
  rm_ds_engine(strings, 0);
  free_hash_string(seen);
  free_hash_long(limits);
  unset_pcatch();
  unset_pmemcatch();
  return 0;
}
