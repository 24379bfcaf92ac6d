// Filling a cleared lattice with a chunk's words and the items made from
// the words themselves: a word item per word, a tag item (":" and the tag
// name) with a tagger, root items with the Unicode tagger under match-root,
// an item for a concept paired with a word's token type, and a
// case-insensitive item per word when the main classifier asks for them.
// Ids follow the building order, word after word.
#pragma once

#include <cstdint>

struct d_string;
struct dl_tab;
struct ox;
struct ox_context;
struct ox_engine;
struct ti;

// Words from the rule object's tokenizer: the chunk whole (mode 0) or
// sentence by sentence through the sentence tokenizer (mode 1). 1.
int32_t tokenize_ti(ti *lattice, const ox *rules);
// Words and tags from the main classifier's rule-based tagger (the lattice's
// tagger result must be made, init_htagger_result_ti). 1.
int32_t apply_tagging_ti(ti *lattice, const ox *rules, ox_engine *engine);
// One word tagged before the lattice is built, as the main classifier's
// tagger gives it: its bytes in the chunk (both ends inclusive), its text,
// its tag name and its sentence's number (counted from 0 over every
// sentence of the sentence tokenizer, empty ones too).
struct ti_tagged_word {
  uint32_t start;
  uint32_t end;
  const char *word;
  const char *tag;
  uint32_t sentence;
};
// The words and tags of a chunk tagged already, as apply_tagging_ti makes
// them from its own run of the tagger; no token type is known, so no word
// gets its type's concept. 1.
int32_t apply_tagged_words_ti(ti *lattice, const ox *rules, const ti_tagged_word *words,
                              uint32_t count);
// Words and tags from the main classifier's Unicode tagger; with the
// context's match-root, words by their roots and the dictionary's roots as
// items. 1.
int32_t apply_utagging_ti(ti *lattice, const ox *rules, const ox_context *context,
                          ox_engine *engine);
// The lower-cased word and the classifier's suffix as an item; 0 when the
// classifier does not ask for them.
int32_t add_cis_item_ti(uint32_t word, uint32_t start, uint32_t end, uint32_t sentence,
                        ti *lattice, const ox *rules);
// The concept label paired with a token type, or 100000000.
uint32_t get_concept_id_if_tk_type_exported(const ox *rules, int32_t type);
// The words joined by "/" (a "/" inside a word written " s") and the same
// lower-cased, with the word of each byte of each (text_map: of each byte of
// the chunk text). Any map may be null; a null lower_flat is not made (nor
// its map).
// The same word string alone, with the offsets of its separators (its
// "/" bytes) in order into `separators`: their count, -1 when the table
// could not grow.
int32_t tokenized_ti_to_flat_string_separators(const ti *lattice, d_string *flat,
                                               dl_tab *separators);
int32_t tokenized_ti_to_flat_string_map(const ti *lattice, const ox *rules, d_string *flat,
                                        d_string *lower_flat, dl_tab *text_map, dl_tab *flat_map,
                                        dl_tab *lower_flat_map);
