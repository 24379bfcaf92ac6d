// The result record of the word tagger and its getters.
#include <initializer_list>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "morphology/sent_info_tags.h"
#include "morphology/wtagger.h"
#include "tokenize/sent_info.h"
#include "tokenize/tokenizer_o.h"

tag_result *init_tag_result(wtagger *t) {
  auto *r = static_cast<tag_result *>(kx_alloc0(sizeof(tag_result)));
  if (r == nullptr) return nullptr;
  r->tokenizer = t != nullptr ? get_tokenizer_o_wtagger(t) : nullptr;
  if (r->tokenizer != nullptr) add_count_tokenizer_o(r->tokenizer);
  r->sentence = init_sent_info();
  r->tags = init_sent_info_tags();
  r->compound_pos = init_dl_tab(100);
  r->compound_span = init_dl_tab(100);
  r->compound_info = init_dl_tab(100);
  r->compound_text = init_d_string(1000);
  return r;
}

void rm_tag_result(tag_result *r, int32_t tag) {
  if (r == nullptr || tag != r->owner_tag) return;
  if (r->ref_count > 1) {
    --r->ref_count;
    return;
  }
  if (r->sentence != nullptr) rm_sent_info(r->sentence, r->tokenizer, 0);
  if (r->tags != nullptr) rm_sent_info_tags(r->tags, 0);
  if (r->tokenizer != nullptr) rm_tokenizer_o(r->tokenizer, 0);
  if (r->english != nullptr) free_dl_tab(r->english);
  for (dl_tab *t : {r->compound_pos, r->compound_span, r->compound_info})
    if (t != nullptr) free_dl_tab(t);
  if (r->compound_text != nullptr) free_d_string(r->compound_text);
  kx_free(r);
}

void clear_tag_result(tag_result *r) { r->nb_compounds = 0; }

uint32_t tag_string_wtagger(tag_result *r, const char *text, wtagger *t, tag_engine *e) {
  const uint32_t n = tokenize_to_sent_info(r->sentence, text, r->tokenizer);
  // A new text has new words: their English tags are made again.
  r->english_ready = 0;
  if (n == 0) return 0;
  tag_sent_info_wtagger(r->sentence, r->tags, t, e);
  update_string_tags_sent_info_tags(r->tags, r->sentence);
  return n;
}

uint32_t get_nb_words_tag_result(const tag_result *r) { return nb_words_sent_info(r->sentence); }
int32_t get_start_tag_result(const tag_result *r, uint32_t i) { return si_start(r->sentence, i); }
int32_t get_end_tag_result(const tag_result *r, uint32_t i) { return si_end(r->sentence, i); }
const char *get_word_tag_result(const tag_result *r, uint32_t i) { return si_word(r->sentence, i); }

const char *get_tagname_tag_result(tag_result *r, uint32_t i) {
  // The tag strings are made with every tagging of a text with words.
  if (i >= get_nb_words_tag_result(r) || static_cast<int32_t>(i) >= r->tags->nb_words)
    return nullptr;
  return get_buff_d_string(r->tags->first_strings) + get_at_dl_tab(r->tags->first_offsets, i);
}

int32_t get_english_tag_tag_result(tag_result *r, uint32_t i) {
  const uint32_t n = get_nb_words_tag_result(r);
  if (i >= n) return 0;
  if (r->english_ready == 0) {
    if (r->english == nullptr) r->english = init_dl_tab(n + 100);
    for (uint32_t w = 0; w < n; ++w)
      set_at_dl_tab(r->english, w, string_to_english_tag(get_tagname_tag_result(r, w)));
    r->english_ready = 1;
  }
  return get_at_dl_tab(r->english, i);
}

int32_t get_nb_compounds_tag_result(const tag_result *r) { return r->nb_compounds; }

int32_t get_compound_pos_tag_result(int32_t *a, int32_t *b, int32_t *c, int32_t *d,
                                    const tag_result *r, int32_t i) {
  if (i < 0 || i >= r->nb_compounds) return 0;
  const auto k = static_cast<uint32_t>(i);
  *a = get_at_dl_tab(r->compound_pos, 2 * k);
  *b = get_at_dl_tab(r->compound_pos, 2 * k + 1);
  *c = get_at_dl_tab(r->compound_span, 2 * k);
  *d = get_at_dl_tab(r->compound_span, 2 * k + 1);
  return 0;
}

int32_t get_compound_info_tag_result(d_string *out, const tag_result *r, int32_t i) {
  if (i < 0 || i >= r->nb_compounds) return 0;
  const auto at = static_cast<uint64_t>(get_at_dl_tab(r->compound_info, static_cast<uint32_t>(i)));
  if (at < r->compound_text->length) strcpy_d_string(out, r->compound_text->buffer + at);
  return 0;
}
