// A rule set made by hand for the matching suites: T terms owned by given
// rules, every term enabled and reported, with optional macro levels,
// reference lists and term outputs.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "categories/mcatrules/mcatrules.h"
#include "foundation/hooks.h"

template <typename T>
inline T *kx_copy(const std::vector<T> &v) {
  auto *p = static_cast<T *>(kx_alloc0(v.size() * sizeof(T) + 1));
  if (!v.empty()) std::memcpy(p, v.data(), v.size() * sizeof(T));
  return p;
}

struct HandRuleSet {
  mcatrules *rules = init_mcatrules();

  // term_rules[t] is the rule of term t; rules run from 0 to rule_count - 1.
  HandRuleSet(const std::vector<int32_t> &term_rules, uint32_t rule_count) {
    uint32_t T = static_cast<uint32_t>(term_rules.size());
    rules->term_count = T;
    rules->term_rules = kx_copy(term_rules);
    rules->term_enabled = kx_copy(std::vector<int32_t>(T, 1));
    rules->term_position_flags = kx_copy(std::vector<unsigned char>(T, 1));
    rules->term_output_flags = kx_copy(std::vector<unsigned char>(T, 0));
    rules->term_output_offsets = kx_copy(std::vector<int32_t>(T, 100000000));
    rules->rule_count = rule_count;
  }
  ~HandRuleSet() { rm_mcatrules(rules, 0); }

  void levels(const std::vector<int32_t> &rule_levels, uint32_t level_count) {
    rules->macro_level_count = level_count;
    rules->rule_levels = kx_copy(rule_levels);
  }

  // refs[r] lists the rules rule r refers to.
  void references(const std::vector<std::vector<int32_t>> &refs) {
    std::vector<int32_t> starts, pool;
    for (const auto &list : refs) {
      starts.push_back(static_cast<int32_t>(pool.size()));
      pool.insert(pool.end(), list.begin(), list.end());
      pool.push_back(100000001);
    }
    rules->rule_ref_starts = kx_copy(starts);
    rules->ref_pool = kx_copy(pool);
    rules->ref_pool_size = static_cast<uint32_t>(pool.size());
  }

  // Gives each listed term its output text.
  void outputs(const std::vector<std::pair<int32_t, std::string>> &texts) {
    std::string pool;
    for (const auto &[term, text] : texts) {
      rules->term_output_flags[term] = 1;
      rules->term_output_offsets[term] = static_cast<int32_t>(pool.size());
      pool += text;
      pool.push_back('\0');
    }
    rules->output_pool = kx_copy(std::vector<char>(pool.begin(), pool.end()));
    rules->output_pool_size = static_cast<uint32_t>(pool.size());
  }

  // The rules' codes, in rule order.
  void code(const std::vector<std::vector<int32_t>> &codes) {
    std::vector<int32_t> starts, lengths, pool;
    for (const auto &c : codes) {
      starts.push_back(static_cast<int32_t>(pool.size()));
      lengths.push_back(static_cast<int32_t>(c.size()));
      pool.insert(pool.end(), c.begin(), c.end());
      pool.push_back(100000001);
    }
    rules->rule_code_starts = kx_copy(starts);
    rules->rule_code_lengths = kx_copy(lengths);
    rules->code_pool = kx_copy(pool);
    rules->code_pool_size = static_cast<uint32_t>(pool.size());
    rules->rule_positional = kx_copy(std::vector<unsigned char>(codes.size(), 0));
  }

  void ordinals(const std::vector<int32_t> &o) { rules->term_ordinals = kx_copy(o); }

  void qualifiers(const std::vector<int32_t> &marks) { rules->term_zero_marks = kx_copy(marks); }
};

// A match record: term, words, sentence, paragraph, field instance.
inline std::vector<int32_t> record(int32_t term, int32_t first, int32_t last, int32_t sentence = 0,
                                   int32_t paragraph = 0, int32_t field = 0) {
  return {term, first, last, sentence, paragraph, field, 1, term, 100000000};
}
