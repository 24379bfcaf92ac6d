// The engine's reusable working tables: the grammatical rules' chart and
// its two entry lists, and the concept matcher's state sets and work list.
// They grow to the largest sentence seen and are kept, so that runs after
// the first allocate nothing for them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "morphology/hntagger_run.h"
#include "tokenize/sent_info.h"
#include "tokenize/tokenizer_o.h"

struct FSOBJECT;

// The joined string of a sentence-by-sentence run's words in the engine's
// whole-run state, made once after the run (tagging alone never reads it).
void join_whole_run_hntagger(hntagger_engine *engine, const hntagger_result *result);

// The token record of a run's word i: the result's own, or, while a
// sentence is run, the whole text's record it was written to.
inline token *run_token(const hntagger_result *r, uint32_t i) {
  return r->run_words != nullptr ? si_token(r->run_words, r->run_base + i) : si_token(r->words, i);
}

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
  std::vector<std::pair<int32_t, int32_t>> symbols;  // a word's symbols for the chart, and their candidates
  void *cursor = nullptr;  // transition cursor of a rule automaton read through its slots
  FSOBJECT *cursor_owner = nullptr;
  // Concept matching: forward states per word position, and the backward
  // work list of (word, reverse state) pairs.
  std::vector<std::vector<uint32_t>> states;
  std::vector<std::pair<int32_t, uint32_t>> back;
  std::vector<uint32_t> selected;
  // The dictionary's answers for recent words: a word's code among the
  // tags and its look-ups come from the tagger's tables alone, and running
  // text says the same words again and again. Two slots a set: a new word
  // takes the first and moves the word there to the second. Made on the
  // first run, emptied when the dictionary is another.
  struct word_memo {
    uint32_t hash;
    uint8_t length;   // 0: empty slot
    uint8_t known;    // bit m: the look-up with merge flag m is kept
    uint8_t nb_tags[2];
    int32_t code;     // the lowered word's code among the tags
    int32_t cls[2];
    int32_t tags[2][4];
    char word[28];
  };
  static constexpr uint32_t kMemoSets = 65536;
  static constexpr uint32_t kMemoSlots = 2 * kMemoSets;
  std::vector<word_memo> memo;
  uint64_t memo_serial = 0;       // the tagger the memo was filled for
  const void *memo_of = nullptr;  // the dictionary and its tables the memo was filled from
  const void *memo_table = nullptr;
  const void *memo_pool = nullptr;
  uint32_t memo_entries = 0;
  int32_t memo_case_insensitive = 0;
  // The tags alphabet's codes by their names, read from the alphabet once
  // for the tagger (each name's code as the alphabet answers it), so that a
  // word's code is one probe of this table: open addressing over a power of
  // two cells, a cell of length 0 empty. Made again when the tagger or its
  // alphabet is another or the alphabet has grown; not made for an
  // alphabet of more than kMaxCodeNames names (the alphabet is asked).
  struct code_cell {
    uint32_t hash;
    uint32_t length;
    uint32_t offset;  // the name's bytes in code_bytes
    int32_t code;
  };
  static constexpr uint32_t kMaxCodeNames = 1u << 20;
  std::vector<code_cell> code_cells;
  std::string code_bytes;
  uint64_t codes_serial = 0;
  const void *codes_of = nullptr;
  uint32_t codes_count = 0;
  bool codes_made = false;
  // The dictionary's root entries as the wrap-up asks for them: by a word's
  // class, second class and tag, the entry found (cut and appendix) or
  // none. Direct-mapped; emptied when the dictionary is another or changed.
  struct root_memo {
    bool filled;
    bool found;
    int32_t cls, second, tag;
    uint32_t cut;
    const char *appendix;
    size_t appendix_length;
  };
  static constexpr uint32_t kRootSlots = 4096;
  std::vector<root_memo> root_memos;
  uint64_t roots_serial = 0;
  const void *roots_of = nullptr;
  const void *roots_pool = nullptr;
  const void *roots_starts = nullptr;
  uint32_t roots_entries = 0;
  // The rule automaton's transitions copied state by state into flat
  // arrays (list order kept), so that a step reads one contiguous run
  // instead of following the automaton's linked nodes. Made again when the
  // automaton is another or has changed.
  uint64_t flat_serial = 0;  // the tagger whose automaton it is
  const void *flat_of = nullptr;
  const void *flat_state_table = nullptr;
  uint32_t flat_states = 0, flat_trans = 0, flat_nodes = 0;
  int32_t flat_unsorted = 0;
  // 0: a list is walked whole; 1: a walk stops at a greater label (the
  // automaton says its lists are sorted); 2: every list is sorted, so a
  // list is searched by halves.
  int32_t flat_mode = 0;
  // The name the wrap-up gives each tag code (its mapped tag's name among
  // the tags), read once per code for the tagger and tags they came from:
  // tag_named[c] is 1 once tag_names[c] holds code c's name.
  uint64_t names_serial = 0;
  const void *names_of = nullptr;
  uint32_t names_count = 0;
  std::vector<std::string> tag_names;
  std::vector<uint8_t> tag_named;
  // States with many transitions (and lists walked whole or sorted) also
  // have a table by label: dense_at[state] is the table's first cell in
  // dense, or kNoDense, and its labels run below dense_size[state] (a
  // label from there on is searched in the list); a cell holds the arrival
  // of the label's first transition in list order, or none. A walk then
  // reads one cell where it searched a list.
  static constexpr uint32_t kNoDense = 0xFFFFFFFFu;
  std::vector<uint32_t> dense_at;
  std::vector<uint32_t> dense_size;
  std::vector<uint32_t> dense;
  std::vector<uint32_t> flat_first;  // per state, its first transition; nb_states + 1 cells
  // Per state, what a step from it reads: its table's size and first cell
  // (as dense_size and dense_at), its transitions' first and end.
  struct flat_row {
    uint32_t dense_size, dense_at, first, last;
  };
  std::vector<flat_row> flat_rows;
  std::vector<uint32_t> flat_labels;
  std::vector<uint32_t> flat_arrivals;
  // Whether the tagger gives the tag named `named_name` only through its
  // tokens (words_named_hntagger): 1 when no dictionary entry, lexical rule
  // output or word class but the newline class has that name, 0 when one
  // has; `named_newline` when the newline class has it. Asked again when
  // the tagger, its dictionary, its tags or its lexical rules are others.
  uint64_t named_serial = 0;
  const void *named_dic = nullptr;
  const void *named_lexical = nullptr;
  uint32_t named_entries = 0, named_tags = 0;
  std::string named_name;
  int32_t named_by_tokens = 0;
  bool named_newline = false;
  bool named_made = false;
  // The words of the text words_named_hntagger reads, before they are
  // given: their places and whether each is named, their bytes one after
  // another.
  struct plain_word {
    int32_t start, end;
    uint32_t offset, length;
    bool named;
  };
  std::vector<plain_word> plain_words;
  std::string plain_bytes;
  ~hntagger_engine_scratch();
};
