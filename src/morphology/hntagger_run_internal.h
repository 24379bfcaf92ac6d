// The engine's reusable working tables: the grammatical rules' chart and
// its two entry lists, and the concept matcher's state sets and work list.
// They grow to the largest sentence seen and are kept, so that runs after
// the first allocate nothing for them.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "tokenize/tokenizer_o.h"

struct FSOBJECT;

// A reference on the tagger's tokenizer for a result or an engine: results
// and engines of several threads may take theirs at the same time.
inline void hold_shared_tokenizer(tokenizer_o *tk) {
  std::atomic_ref<int32_t>(tk->ref_count).fetch_add(1, std::memory_order_relaxed);
}

struct chart_entry {
  uint32_t state;
  int32_t prev;  // previous entry, or 100000000
  int32_t word;  // word consumed, or 100000000
  int32_t cand;  // candidate consumed, or 100000000 for the word itself
  bool unit;     // consumed a lexical group as one symbol
};

struct hntagger_engine_scratch {
  std::vector<chart_entry> chart;
  std::vector<uint32_t> current;
  std::vector<uint32_t> next;
  std::vector<int32_t> trace_words;
  void *cursor = nullptr;  // transition cursor of a rule automaton read through its slots
  FSOBJECT *cursor_owner = nullptr;
  // Concept matching: forward states per word position, and the backward
  // work list of (word, reverse state) pairs.
  std::vector<std::vector<uint32_t>> states;
  std::vector<std::pair<int32_t, uint32_t>> back;
  std::vector<uint32_t> selected;
  ~hntagger_engine_scratch();
};
