// The rule transducer's transitions per state sorted by band-0 label, with
// the final flags: what a rule search reads for every node it expands.
#pragma once

#include <cstdint>
#include <vector>

struct FSOBJECT;

struct lei_rule_entry {
  uint32_t label;
  uint32_t target;
  uint32_t output;
  uint32_t mark;
  uint32_t weight;
};

struct lei_rule_index {
  std::vector<uint32_t> begin;  // per state, then the end
  std::vector<lei_rule_entry> entries;
  std::vector<uint8_t> final;
  // The entries of a state with that label: [*first, *last).
  void range(uint32_t state, uint32_t label, uint32_t *first, uint32_t *last) const;
};

void *build_lei_rule_index(FSOBJECT *rules);
void rm_lei_rule_index(void *index);
