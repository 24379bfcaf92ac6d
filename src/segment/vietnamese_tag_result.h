// The Unicode tagger's result record. The Vietnamese path fills its direct
// fields (word count, positions, direct tags and words, direct flag)
// straight from the tokenizer; the Unicode tagger (morphology/u_htagger.h)
// owns the rest.
#pragma once

#include <cstdint>

struct d_strings;
struct dl_tab;
struct htagger_result;
struct tagger_result_o;

struct u_htagger_result {
  int32_t mode;
  int32_t ref_count;
  int32_t owner;
  int32_t word_count;
  htagger_result *hresult;  // mode 0
  d_strings *nps;                  // text of noun phrase i
  int32_t np_count;
  dl_tab *starts;         // byte offset of word i's first byte (or of noun phrase i)
  dl_tab *ends;           // byte offset of its last byte (inclusive)
  dl_tab *first_words;    // first word of noun phrase i
  dl_tab *last_words;     // last word of noun phrase i
  d_strings *parts_of_speech;
  d_strings *np_roots;
  d_strings *direct_tags;   // tag of word i
  d_strings *direct_words;  // word i
  int32_t direct;         // 1 once a tokenizer filled the result directly
  tagger_result_o *tagger_result;  // modes 1 and 2
};

// Position tables with room for 100 entries, string tables for 1000.
u_htagger_result *init_direct_u_htagger_result();
void rm_direct_u_htagger_result(u_htagger_result *result);
