// A tokenized text held as reusable token records, one per word: the record
// through which the taggers, spellers and the concept and fact engines
// receive the words of a sentence. Token records survive clear_sent_info and
// the next tokenization, so a loop over many texts allocates nothing once
// the longest text has been seen.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "tokenize/token.h"

struct accentuated_char;
struct FSOBJECT;
struct tokenizer_o;

struct sent_info {
  int32_t ref_count;
  int32_t owner;
  uint32_t nb_words;
  dp_tab *tokens;       // token records, one per word position ever used
  uint32_t allocated;   // records created so far
  token *scratch;       // the tokenizer's own token, made on first use
};

sent_info *init_sent_info();
void rm_sent_info(sent_info *si, tokenizer_o *tk, int32_t owner);
void clear_sent_info(sent_info *si);
uint32_t tokenize_to_sent_info(sent_info *si, const char *text, tokenizer_o *tk);
token *add_token_si(sent_info *si, const token *t, tokenizer_o *tk);
int32_t add_word_si(sent_info *si, tokenizer_o *tk, const char *word, int32_t start, int32_t end,
                    int32_t word_start, int32_t word_end);
// The readers of a word, inline: the engines read every word of every text
// through them.
inline uint32_t nb_words_sent_info(const sent_info *si) { return si->nb_words; }
inline token *si_token(const sent_info *si, uint32_t i) {
  return static_cast<token *>(si->tokens->cells[i]);
}
inline const char *si_word(const sent_info *si, uint32_t i) { return si_token(si, i)->word->buffer; }
inline int32_t si_start(const sent_info *si, uint32_t i) { return si_token(si, i)->start; }
inline int32_t si_end(const sent_info *si, uint32_t i) { return si_token(si, i)->end; }
inline int32_t si_sent_id(const sent_info *si, uint32_t i) { return si_token(si, i)->sent_id; }

void sent_info_to_flat_string(d_string *out, const sent_info *si, int32_t unused,
                              const accentuated_char *accents);
void sent_info_to_flat_string_map(d_string *out, dl_tab *offset_map, dl_tab *flat_map,
                                  const sent_info *si, int32_t unused,
                                  const accentuated_char *accents);
void to_flat_fso_sent_info(FSOBJECT *aut, const sent_info *si);
void to_fso_sent_info(FSOBJECT *aut, const sent_info *si);
int display_sent_info(FILE *stream, const sent_info *si);
int display_sent_info_std(const sent_info *si);
int32_t is_word_spellable_sent_info(const sent_info *si);
int32_t assert_struct_sent_info(const sent_info *si);
