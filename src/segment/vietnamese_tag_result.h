// The fields of the Unicode tagger's result that a tokenizer fills when it
// tags a sentence directly (the Vietnamese path): the tagger's own fields
// join them when the Unicode tagger is built.
#pragma once

#include <cstdint>

struct d_strings;
struct dl_tab;

struct u_htagger_result {
  int32_t word_count;
  dl_tab *starts;         // byte offset of word i's first byte
  dl_tab *ends;           // byte offset of its last byte (inclusive)
  d_strings *direct_tags;   // tag of word i
  d_strings *direct_words;  // word i
  int32_t direct;         // 1 once a tokenizer filled the result directly
};

// Position tables with room for 100 entries, string tables for 1000.
u_htagger_result *init_direct_u_htagger_result();
void rm_direct_u_htagger_result(u_htagger_result *result);
