// Tagging runs of the tagger wrapper: a per-thread engine, the result that
// the engine driver reads word by word, and an optional context naming the
// encoding of the caller's text, from which the text is converted before
// tagging and the offsets are mapped back.
#pragma once

#include <cstdint>

struct d_string;
struct dl_tab;
struct dt_engine;
struct hash_string;
struct hntagger_engine;
struct hntagger_result;
struct htag_info;
struct htagger;
struct match_infos;
struct mrph_engine;
struct sent_info;
struct sent_info_tags;
struct sentence_tkzo;
struct tokenizer_o;

struct htagger_result {
  int32_t ref_count;
  int32_t owner;
  hntagger_result *wrapped;  // one reference held
  // The classic form's sentence, annotation and tokenizer.
  sent_info *sentence;
  sent_info_tags *tags;
  tokenizer_o *tokenizer;
};

struct htagger_engine {
  int32_t ref_count;
  int32_t owner;
  mrph_engine *morphology;
  match_infos *matches;  // classic pipeline
  htag_info *info;       // classic pipeline
  hntagger_engine *inner;
  dt_engine *scratch;
  // The conversion's tables, kept from run to run.
  dl_tab *combined;
  dl_tab *source_positions;
  dl_tab *target_positions;
};

struct htagger_context {
  int32_t encoding;  // 0: the tagger's own
};

uint32_t tag_string_htagger(htagger_result *result, const char *text, hash_string *lexicon,
                            htagger *tagger, htagger_engine *engine, tokenizer_o *tk,
                            sentence_tkzo *stk);
// Converts the text when the context names a non-zero encoding other than
// the tagger's non-zero internal one and the tagger's character map can
// convert it; the offsets then refer to the caller's bytes. A classic
// tagger tokenizes the text with the tokenizer given (else its own) and
// runs the classic pipeline with the user lexicon; after a conversion its
// words are the caller's bytes. A result made for the other form tags
// nothing ("The result does not match the tagger's form.").
uint32_t tag_string_with_context_htagger(htagger_result *result, const char *text,
                                         hash_string *lexicon, htagger *tagger,
                                         htagger_context *context, htagger_engine *engine,
                                         tokenizer_o *tk, sentence_tkzo *stk);

// words_named_hntagger over the wrapped tagger (hntagger_run.h), for the
// words tag_string_htagger would give the text with no context, tokenizer
// or sentence tokenizer; -1 for a classic tagger too.
int32_t words_named_htagger(const char *text, htagger *tagger, htagger_engine *engine,
                            const char *name, void (*each)(void *data, int32_t start, int32_t end,
                                                           const char *word, uint32_t length,
                                                           bool named),
                            void *data);

htagger_result *init_htagger_result(htagger *tagger);
htagger_result *init_from_hntagger_result_htagger_result(hntagger_result *wrapped);
void rm_htagger_result(htagger_result *result, int32_t tag);
void clear_htagger_result(htagger_result *result);
// Getters: 0, none, or 0 with an empty root at or beyond the word count.
uint32_t nb_words_htagger_result(const htagger_result *result);
int32_t get_start_htagger_result(const htagger_result *result, uint32_t word);
int32_t get_end_htagger_result(const htagger_result *result, uint32_t word);
const char *get_word_htagger_result(const htagger_result *result, uint32_t word);
const char *get_tagname_htagger_result(const htagger_result *result, uint32_t word);
int32_t get_root_htagger_result(d_string *out, const htagger_result *result, uint32_t word);

htagger_engine *init_htagger_engine();
void rm_htagger_engine(htagger_engine *engine, int32_t tag);
int32_t set_case_insensitive_htagger_engine(htagger_engine *engine, int32_t flag);

htagger_context *init_htagger_context();
void free_htagger_context(htagger_context *context);
void set_encoding_htagger_context(htagger_context *context, int32_t encoding);
int32_t get_encoding_htagger_context(const htagger_context *context);
