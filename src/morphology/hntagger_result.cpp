// The run state and the result records, the result's getters, its display
// and the appending of one result to another.
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_dic.h"
#include "morphology/hntagger_run.h"
#include "morphology/hntagger_run_internal.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

hntagger_internal *init_hntagger_internal() {
  auto *s = static_cast<hntagger_internal *>(kx_alloc0(sizeof(hntagger_internal)));
  if (s == nullptr) return nullptr;
  s->joined = init_d_string(1000);
  dl_tab **tabs[] = {&s->char_words,      &s->word_offsets,      &s->dic_class,
                     &s->forced_tag,      &s->forced_weight,     &s->default_tag,
                     &s->word_code,       &s->nb_candidates,     &s->group_at_word,
                     &s->group_tag,       &s->group_end,         &s->lex_concept_tag,
                     &s->lex_concept_first, &s->lex_concept_last, &s->lex_starting_count,
                     &s->lex_ending_count, &s->second_class,     &s->preassigned};
  for (dl_tab **t : tabs) *t = init_dl_tab(100);
  s->cand_tags = init_dl2_tab(100);
  s->cand_weights = init_dl2_tab(100);
  s->lex_starting = init_dl2_tab(100);
  s->lex_ending = init_dl2_tab(100);
  return s;
}

void rm_hntagger_internal(hntagger_internal *s, int32_t tag) {
  if (s == nullptr || s->owner != tag) return;
  if (s->ref_count > 1) {
    --s->ref_count;
    return;
  }
  free_d_string(s->joined);
  dl_tab *tabs[] = {s->char_words,      s->word_offsets,      s->dic_class,
                    s->forced_tag,      s->forced_weight,     s->default_tag,
                    s->word_code,       s->nb_candidates,     s->group_at_word,
                    s->group_tag,       s->group_end,         s->lex_concept_tag,
                    s->lex_concept_first, s->lex_concept_last, s->lex_starting_count,
                    s->lex_ending_count, s->second_class,     s->preassigned};
  for (dl_tab *t : tabs) free_dl_tab(t);
  free_dl2_tab(s->cand_tags);
  free_dl2_tab(s->cand_weights);
  free_dl2_tab(s->lex_starting);
  free_dl2_tab(s->lex_ending);
  kx_free(s);
}

void clear_hntagger_internal(hntagger_internal *s) { s->nb_groups = 0; }

void add_rule_match_hntagger_internal() {}

hntagger_result *init_hntagger_result(hntagger *tagger) {
  auto *r = static_cast<hntagger_result *>(kx_alloc0(sizeof(hntagger_result)));
  if (r == nullptr) return nullptr;
  r->text = init_d_string(1000);
  r->words = init_sent_info();
  ++r->words->ref_count;
  // Held, so that the tokens can be released after the tagger is gone.
  r->tokenizer = tagger != nullptr ? tagger->tokenizer : nullptr;
  if (r->tokenizer != nullptr) hold_shared_tokenizer(r->tokenizer);
  r->tag_codes = init_dl_tab(100);
  r->word_texts = init_d_strings(100);
  r->tag_names = init_d_strings(100);
  r->roots = init_d_strings(100);
  r->offsets = init_dl_tab(200);
  r->concept_words = init_dl_tab(20);
  r->concept_bytes = init_dl_tab(20);
  r->keep_flags = init_d_string(20);
  r->matches_at_word = init_dl_tab(100);
  r->match_lists = init_dl2_tab(100);
  r->kept = init_dl_tab(100);
  r->code_names = init_d_strings(100);
  r->code_named = init_dl_tab(100);
  r->names_generation = 1;
  return r;
}

void clear_hntagger_result(hntagger_result *r) {
  clear_sent_info(r->words);
  clear_d_strings(r->word_texts);
  clear_d_strings(r->tag_names);
  clear_d_strings(r->roots);
  r->nb_words = 0;
  // Names of codes are read again for the next words (generation 0 is
  // never current, so a fresh table's zeros name no code).
  if (++r->names_generation <= 0) {
    r->names_generation = 1;
    for (uint32_t c = 0; c < r->code_named->size; ++c) r->code_named->cells[c] = 0;
  }
}

void rm_hntagger_result(hntagger_result *r, int32_t tag) {
  if (r == nullptr || r->owner != tag) return;
  if (r->ref_count > 1) {
    --r->ref_count;
    return;
  }
  free_d_string(r->text);
  rm_sent_info(r->words, r->tokenizer, r->words->owner);
  if (r->tokenizer != nullptr && r->tokenizer->rm != nullptr)
    r->tokenizer->rm(r->tokenizer, r->tokenizer->owner);
  free_dl_tab(r->tag_codes);
  rm_d_strings(r->word_texts, 0);
  rm_d_strings(r->tag_names, 0);
  rm_d_strings(r->roots, 0);
  free_dl_tab(r->offsets);
  free_dl_tab(r->concept_words);
  free_dl_tab(r->concept_bytes);
  free_d_string(r->keep_flags);
  free_dl_tab(r->matches_at_word);
  free_dl2_tab(r->match_lists);
  free_dl_tab(r->kept);
  rm_d_strings(r->code_names, 0);
  free_dl_tab(r->code_named);
  kx_free(r);
}

int32_t get_start_hntagger_result(const hntagger_result *r, uint32_t w) {
  return w < r->nb_words ? get_at_dl_tab(r->offsets, 2 * w) : 0;
}

int32_t get_end_hntagger_result(const hntagger_result *r, uint32_t w) {
  return w < r->nb_words ? get_at_dl_tab(r->offsets, 2 * w + 1) : 0;
}

const char *get_word_hntagger_result(const hntagger_result *r, uint32_t w) {
  return w < r->nb_words ? get_buff_d_string(si_token(r->words, w)->word) : nullptr;
}

const char *get_root_hntagger_result(const hntagger_result *r, uint32_t w) {
  if (w >= r->nb_words) return nullptr;
  if (get_at_dl_tab(r->kept, w) & HNTAGGER_KEPT_ROOT) return get_at_d_strings(nullptr, r->roots, w);
  return get_word_hntagger_result(r, w);
}

namespace {

// String i of a table, read in place as get_at_d_strings reads it (the
// getters run once a word for every caller of the tagger).
inline const char *string_at(const d_strings *t, uint32_t i) {
  const auto off = static_cast<uint32_t>(get_at_dl_tab(t->offsets, i));
  return t->buffer->buffer + (off < t->buffer->capacity ? off : 0);
}

// A word's tag name with its leading mark.
const char *raw_tag_name(const hntagger_result *r, uint32_t w) {
  const int32_t kept = get_at_dl_tab(r->kept, w);
  if (kept & HNTAGGER_KEPT_MAPPED_NAME) return get_buff_d_string(si_token(r->words, w)->mapped);
  if (kept & HNTAGGER_KEPT_NAME) return string_at(r->tag_names, w);
  return string_at(r->code_names, static_cast<uint32_t>(get_at_dl_tab(r->tag_codes, w)));
}

}  // namespace

const char *get_marked_tagname_hntagger_result(const hntagger_result *r, uint32_t w) {
  return w < r->nb_words ? raw_tag_name(r, w) : nullptr;
}

const char *get_tagname_hntagger_result(const hntagger_result *r, uint32_t w) {
  if (w >= r->nb_words) return nullptr;
  const char *name = raw_tag_name(r, w);
  return name[0] != 0 ? name + 1 : name;
}

void display_hntagger_result(FILE *stream, const hntagger_result *r) {
  for (uint32_t w = 0; w < r->nb_words; ++w)
    fprintf(stream, "[%u(%d-%d)] %s:%s (ROOT=%s)\n", w, get_start_hntagger_result(r, w),
            get_end_hntagger_result(r, w), get_word_hntagger_result(r, w),
            get_tagname_hntagger_result(r, w), get_root_hntagger_result(r, w));
}

void display_hntagger_result_std(const hntagger_result *r) { display_hntagger_result(stdout, r); }

uint32_t append_hntagger_results_with_offset(hntagger_result *target, const hntagger_result *source,
                                             int32_t offset, int32_t sentence) {
  for (uint32_t w = 0; w < source->nb_words; ++w) {
    const uint32_t at = target->nb_words;
    set_at_dl_tab(target->offsets, 2 * at, get_start_hntagger_result(source, w) + offset);
    set_at_dl_tab(target->offsets, 2 * at + 1, get_end_hntagger_result(source, w) + offset);
    // The name (with its leading mark) and root as the source has them.
    set_at_d_strings(target->tag_names, at, raw_tag_name(source, w));
    set_at_d_strings(target->roots, at, get_root_hntagger_result(source, w));
    set_at_dl_tab(target->kept, at, HNTAGGER_KEPT_NAME | HNTAGGER_KEPT_ROOT);
    token *copy = add_token_si(target->words, si_token(source->words, w), source->tokenizer);
    copy->word_start = static_cast<int32_t>(at);
    copy->word_end = static_cast<int32_t>(at) + 1;
    copy->start += offset;
    copy->end += offset;
    copy->sent_id = sentence;
    target->nb_words = at + 1;
  }
  return target->nb_words;
}

int32_t get_root_from_code_hntagger_dic(d_string *root, uint32_t word, int32_t class_code,
                                        int32_t tag, hntagger_result *result, hntagger_internal *,
                                        hntagger *tagger) {
  const char *text = word < nb_words_sent_info(result->words) ? si_word(result->words, word) : "";
  return root_of_word_hntagger_dic(root, text, class_code, tag, tagger->dic);
}
