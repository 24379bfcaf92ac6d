#include "morphology/sent_info_tags.h"

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "morphology/mrph_engine.h"
#include "tokenize/sent_info.h"

namespace {

constexpr int32_t NONE = 100000000;

void element_string(d_string *out, const sent_info_tags *self, int32_t code) {
  clear_d_string(out);
  if (self->tags_alph != nullptr && code >= 0)
    getDString_alph_o(self->tags_alph, out, static_cast<uint32_t>(code));
}

int32_t element(const sent_info_tags *self, int32_t word, int32_t k) {
  return get_at_dl_tab(self->elts, static_cast<uint32_t>(get_at_dl_tab(self->first_elt, static_cast<uint32_t>(word)) + k));
}

}  // namespace

sent_info_tags *init_sent_info_tags() {
  auto *t = static_cast<sent_info_tags *>(kx_alloc0(sizeof(sent_info_tags)));
  if (t == nullptr) return nullptr;
  t->scratch = init_d_string(100);
  t->scratch_list = init_d_strings(100);
  t->text = init_d_string(1000);
  t->nb_elts = init_dl_tab(100);
  t->next_elt = 1;
  t->first_elt = init_dl_tab(100);
  t->elts = init_dl_tab(200);
  t->first_offsets = init_dl_tab(200);
  t->first_strings = init_d_string(1000);
  t->second_offsets = init_dl_tab(200);
  t->second_strings = init_d_string(1000);
  return t;
}

void rm_sent_info_tags(sent_info_tags *t, int32_t tag) {
  if (t == nullptr || t->owner != tag) return;
  if (t->ref_count > 1) {
    --t->ref_count;
    return;
  }
  if (t->tags_alph != nullptr) rm_alph_o(t->tags_alph, tag);
  free_d_string(t->scratch);
  rm_d_strings(t->scratch_list, 0);
  free_d_string(t->text);
  free_dl_tab(t->nb_elts);
  free_dl_tab(t->first_elt);
  free_dl_tab(t->elts);
  free_dl_tab(t->first_offsets);
  free_d_string(t->first_strings);
  free_dl_tab(t->second_offsets);
  free_d_string(t->second_strings);
  kx_free(t);
}

void clear_sent_info_tags(sent_info_tags *t) {
  for (int32_t w = 0; w < t->nb_words; ++w) set_at_dl_tab(t->first_elt, static_cast<uint32_t>(w), 0);
  t->nb_words = 0;
  t->next_elt = 1;
  clear_d_string(t->scratch);
  clear_d_strings(t->scratch_list);
}

void set_alph_sent_info_tags(sent_info_tags *t, ALPH_O *alph) {
  if (t->tags_alph != nullptr) rm_alph_o(t->tags_alph, t->owner);
  t->tags_alph = alph;
  if (alph != nullptr && alph->owner_tag == 0) add_count_alph_o(alph);
}

void emit_word_sep_sent_info_tags(sent_info_tags *t, int32_t w) {
  if (w >= t->nb_words) t->nb_words = w + 1;
  set_at_dl_tab(t->nb_elts, static_cast<uint32_t>(w), 0);
  set_at_dl_tab(t->first_elt, static_cast<uint32_t>(w), t->next_elt);
}

void emit_elt_sent_info_tags(sent_info_tags *t, int32_t w, int32_t code) {
  set_at_dl_tab(t->elts, static_cast<uint32_t>(t->next_elt++), code);
  set_at_dl_tab(t->nb_elts, static_cast<uint32_t>(w), get_at_dl_tab(t->nb_elts, static_cast<uint32_t>(w)) + 1);
}

void put_words_sent_info_tags(sent_info_tags *t, void *, int32_t nb_words, const int32_t *,
                              const int32_t *, const char *text, mrph_engine *) {
  strcpy_d_string(t->text, text != nullptr ? text : "");
  t->nb_words = nb_words;
}

int32_t word_first_pps_sent_info_tags(int32_t w, const sent_info_tags *t) {
  if (w < 0 || w >= t->nb_words || get_at_dl_tab(t->nb_elts, static_cast<uint32_t>(w)) == 0)
    return NONE;
  return element(t, w, 0);
}

void get_first_tagging_sent_info_tags(d_string *out, int32_t w, const sent_info_tags *t) {
  element_string(out, t, word_first_pps_sent_info_tags(w, t));
}

int32_t get_rootstrings_sent_info_tags(d_string *out, int32_t w, void *, const sent_info_tags *t) {
  const int32_t n = (w >= 0 && w < t->nb_words) ? get_at_dl_tab(t->nb_elts, static_cast<uint32_t>(w)) : 0;
  element_string(out, t, n >= 2 ? element(t, w, n - 2) : 0);
  return 1;
}

void update_string_tags_sent_info_tags(sent_info_tags *t, const sent_info *s) {
  d_string *piece = t->scratch;
  clear_d_string(t->first_strings);
  clear_d_string(t->second_strings);
  const int32_t n = static_cast<int32_t>(nb_words_sent_info(s));
  for (int32_t w = 0; w < n; ++w) {
    set_at_dl_tab(t->first_offsets, static_cast<uint32_t>(w), static_cast<int32_t>(t->first_strings->length));
    set_at_dl_tab(t->second_offsets, static_cast<uint32_t>(w), static_cast<int32_t>(t->second_strings->length));
    const int32_t count = w < t->nb_words ? get_at_dl_tab(t->nb_elts, static_cast<uint32_t>(w)) : 0;
    if (count >= 1) {
      element_string(piece, t, element(t, w, 0));
      memcat_d_string(t->first_strings, get_buff_d_string(piece), piece->length + 1);
    }
    if (count >= 2) {
      element_string(piece, t, element(t, w, 1));
      memcat_d_string(t->second_strings, get_buff_d_string(piece), piece->length + 1);
    }
  }
}

void display_sent_info_tags(FILE *stream, const sent_info *s, sent_info_tags *t, mrph_engine *pool) {
  const int32_t n = static_cast<int32_t>(nb_words_sent_info(s));
  if (n == 0) {
    fputs("\n", stream);
    return;
  }
  if (t->nb_words < n) dl_tab_adjust_size(t->nb_elts, static_cast<uint32_t>(n));
  d_string *piece = pool != nullptr ? get_ds_mrph_engine(pool) : init_d_string(64);
  for (int32_t w = 0; w < n; ++w) {
    fprintf(stream, "%s(", si_word(s, static_cast<uint32_t>(w)));
    if (t->strings_ready) {
      fprintf(stream, "%s,%s) ",
              get_buff_d_string(t->first_strings) + get_at_dl_tab(t->first_offsets, static_cast<uint32_t>(w)),
              get_buff_d_string(t->second_strings) + get_at_dl_tab(t->second_offsets, static_cast<uint32_t>(w)));
      continue;
    }
    const int32_t count = w < t->nb_words ? get_at_dl_tab(t->nb_elts, static_cast<uint32_t>(w)) : 0;
    for (int32_t k = 0; k < count; ++k) {
      element_string(piece, t, element(t, w, k));
      fprintf(stream, k == 0 ? "%s" : ",%s", get_buff_d_string(piece));
    }
    fputs(") ", stream);
  }
  fputs("\n", stream);
  if (pool != nullptr) release_ds_mrph_engine(pool, piece);
  else free_d_string(piece);
}
