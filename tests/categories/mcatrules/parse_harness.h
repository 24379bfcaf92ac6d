// Everything one call of the rule parser needs, owned by one object, and
// what the call gave back.
#pragma once

#include <string>
#include <vector>

#include "categories/mcatrules/field_manager.h"
#include "categories/mcatrules/rule_macros.h"
#include "categories/mcatrules/rule_parser.h"
#include "foundation/d_string.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/pools.h"
#include "foundation/stacks.h"
#include "foundation/tables.h"

struct ParseHarness {
  dl_tab *code = init_dl_tab(16), *term_numbers = init_dl_tab(8), *weight_types = init_dl_tab(8),
         *term_fields = init_dl_tab(8), *term_values = init_dl_tab(8),
         *output_offsets = init_dl_tab(8), *rule_values = init_dl_tab(8);
  df_tab *weights = init_df_tab(8);
  d_string *term_texts = init_d_string(64), *position_flags = init_d_string(16),
           *output_flags = init_d_string(16), *output_pool = init_d_string(16),
           *error = init_d_string(64);
  mcat_field_manager *fm = init_field_manager();
  mcat_rule_macros *macros = init_mcat_rule_macros();
  lstack *stack = init_lstack(16);
  dl_engine *tables = init_dl_engine();
  ds_engine *strings = init_ds_engine();
  hash_string *seen = init_hash_string(100, 0);
  hash_long *limits = init_hash_long(100);
  int32_t next_term = 0, output_pool_length = 0;
  const char *default_fields = nullptr;
  // results of the last call
  int32_t ok = 0, code_length = 0, term_count = 0, node_count = 0, all_or = 0, error_pos = 0;

  ~ParseHarness() {
    for (dl_tab *t : {code, term_numbers, weight_types, term_fields, term_values, output_offsets,
                      rule_values})
      free_dl_tab(t);
    free_df_tab(weights);
    for (d_string *s : {term_texts, position_flags, output_flags, output_pool, error})
      free_d_string(s);
    rm_mcat_field_manager(fm, 0);
    rm_mcat_rule_macros(macros, 0);
    free_lstack(stack);
    rm_dl_engine(tables, 0);
    rm_ds_engine(strings, 0);
    free_hash_string(seen);
    free_hash_long(limits);
  }

  int32_t parse(const std::string &line) {
    clear_d_string(error);
    ok = parse_rule_mcatrules(code, &code_length, term_numbers, &term_count, &next_term, weights,
                              weight_types, &node_count, term_texts, term_fields, fm, macros,
                              &all_or, line.c_str(), stack, tables, strings, default_fields,
                              term_values, position_flags, output_flags, output_offsets,
                              output_pool, rule_values, &output_pool_length, seen, limits, error,
                              &error_pos);
    return ok;
  }
  std::vector<int32_t> rule_code() const {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < code_length; ++i) out.push_back(get_at_dl_tab(code, static_cast<uint32_t>(i)));
    return out;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    const char *p = term_texts->buffer;
    for (int32_t k = 0; k < term_count; ++k) {
      out.emplace_back(p);
      p += out.back().size() + 1;
    }
    return out;
  }
  std::string message() const { return std::string(error->buffer, error->length); }
  std::vector<float> node_weights() const {
    std::vector<float> out;
    for (int32_t k = 0; k < node_count; ++k) out.push_back(*get_at_df_tab(weights, static_cast<uint32_t>(k)));
    return out;
  }
  std::vector<int32_t> node_types() const {
    std::vector<int32_t> out;
    for (int32_t k = 0; k < node_count; ++k) out.push_back(get_at_dl_tab(weight_types, static_cast<uint32_t>(k)));
    return out;
  }
  int32_t term_value(int32_t t) const { return get_at_dl_tab(term_values, static_cast<uint32_t>(t)); }
  int32_t position_flag(int32_t t) const { return get_at_d_string(position_flags, static_cast<uint64_t>(t)); }
  int32_t output_flag(int32_t t) const { return get_at_d_string(output_flags, static_cast<uint64_t>(t)); }
  std::string output_text(int32_t t) const {
    const int32_t o = get_at_dl_tab(output_offsets, static_cast<uint32_t>(t));
    return o == 100000000 ? "<none>" : std::string(output_pool->buffer + o);
  }
  int32_t rule_value(int32_t id) const { return get_at_dl_tab(rule_values, static_cast<uint32_t>(id)); }
};
