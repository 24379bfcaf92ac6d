#include "oxle/ox/ox_result.h"

#include <initializer_list>
#include <string_view>

#include "foundation/d_string.h"
#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/jeepsort.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/alph_o.h"
#include "oxle/ox/ox.h"
#include "oxle/ti/ti.h"

namespace {

constexpr uint32_t ABSENT = KX_ABSENT;

uint32_t cell(const dl_tab *t, uint32_t i) { return static_cast<uint32_t>(get_at_dl_tab(t, i)); }
void put(dl_tab *t, uint32_t i, uint32_t v) { set_at_dl_tab(t, i, static_cast<int32_t>(v)); }
uint32_t cell2(const dl2_tab *t, uint32_t row, uint32_t column) {
  return static_cast<uint32_t>(get_at_dl2_tab(t, row, column));
}
void put2(dl2_tab *t, uint32_t row, uint32_t column, uint32_t v) {
  set_at_dl2_tab(t, row, column, static_cast<int32_t>(v));
}

// The entry shown at display position i, or ABSENT when out of range.
uint32_t fact_at(const ox_result *r, uint32_t i) {
  if (i >= r->nb_facts) return ABSENT;
  const uint32_t m = cell(r->fact_order, i);
  return m < r->nb_facts ? m : ABSENT;
}
uint32_t concept_at(const ox_result *r, uint32_t i) {
  if (i >= r->nb_concepts) return ABSENT;
  const uint32_t m = cell(r->concept_order, i);
  return m < r->nb_concepts ? m : ABSENT;
}

void label_text(d_string *out, const ox *rules, uint32_t label) {
  clear_d_string(out);
  if (rules && rules->alph) getDString_alph_o(rules->alph, out, label);
}

// The last word of the run of words that share word w's sentence number,
// going down (step -1) or up (step +1).
uint32_t sentence_edge(const ti *l, uint32_t w, int step) {
  const int32_t s = get_at_dl_tab(l->word_sentence, w);
  while (true) {
    if (step < 0 && w == 0) return w;
    if (step > 0 && w + 1 >= l->nb_words) return w;
    const uint32_t next = step < 0 ? w - 1 : w + 1;
    if (get_at_dl_tab(l->word_sentence, next) != s) return w;
    w = next;
  }
}

uint32_t new_fact(ox_result *r, uint32_t predicate, uint32_t first, uint32_t end,
                  uint32_t char_start, uint32_t char_end, const char *text, const char *context) {
  const uint32_t n = r->nb_facts++;
  put(r->fact_order, n, n);
  put(r->fact_predicate, n, predicate);
  put(r->fact_nb_args, n, 0);
  put(r->fact_word_start, n, first);
  put(r->fact_word_end, n, end);
  put(r->fact_char_start, n, char_start);
  put(r->fact_char_end, n, char_end);
  set_at_d_strings(r->fact_strings, n, text);
  set_at_d_strings(r->fact_contexts, n, context);
  return n;
}

uint32_t new_arg(ox_result *r, uint32_t fact, uint32_t label, uint32_t first, uint32_t end,
                 uint32_t char_start, uint32_t char_end, const char *text) {
  const uint32_t j = cell(r->fact_nb_args, fact);
  put2(r->arg_word_start, fact, j, first);
  put2(r->arg_word_end, fact, j, end);
  put2(r->arg_char_start, fact, j, char_start);
  put2(r->arg_char_end, fact, j, char_end);
  put2(r->arg_label, fact, j, label);
  set_at_d2_strings(r->arg_strings, fact, j, text);
  put(r->fact_nb_args, fact, j + 1);
  return 1;
}

uint32_t new_concept(ox_result *r, uint32_t label, uint32_t first, uint32_t end,
                     uint32_t char_start, uint32_t char_end, const char *text, const char *info,
                     const char *root, const char *export_label) {
  const uint32_t n = r->nb_concepts++;
  put(r->concept_order, n, n);
  put(r->concept_label, n, label);
  put(r->concept_word_start, n, first);
  put(r->concept_word_end, n, end);
  put(r->concept_char_start, n, char_start);
  put(r->concept_char_end, n, char_end);
  set_at_d_strings(r->concept_strings, n, text);
  set_at_d_strings(r->concept_infos, n, info ? info : "");
  put(r->concept_root_index, n, ABSENT);
  if (root) {
    const uint32_t k = get_nb_strings_d_strings(r->root_strings);
    d_strings_add_str(r->root_strings, root);
    put(r->concept_root_index, n, k);
  }
  put(r->concept_export_index, n, ABSENT);
  if (export_label) {
    const uint32_t k = get_nb_strings_d_strings(r->export_strings);
    d_strings_add_str(r->export_strings, export_label);
    put(r->concept_export_index, n, k);
  }
  return n;
}

// Byte offsets of words [first, end): start of the first, last byte of the
// last (an empty span gives the first word's start twice).
void char_span(const ti *l, uint32_t first, uint32_t end, uint32_t *from, uint32_t *to) {
  *from = get_word_start_ti(first, l);
  *to = end > first ? get_word_end_ti(end - 1, l) : *from;
}

struct sort_data {
  dl_tab *order;
  const dl_tab *starts;
  const dl_tab *ends;
};

int32_t by_offset(uint32_t a, uint32_t b, void *data) {
  const auto *d = static_cast<const sort_data *>(data);
  const uint32_t x = cell(d->order, a), y = cell(d->order, b);
  const uint32_t xs = cell(d->starts, x), ys = cell(d->starts, y);
  if (xs > ys) return 1;
  if (xs == ys && cell(d->ends, x) > cell(d->ends, y)) return 1;
  return -1;
}

void swap_order(uint32_t a, uint32_t b, void *data) {
  dl_tab *order = static_cast<sort_data *>(data)->order;
  const int32_t t = get_at_dl_tab(order, a);
  set_at_dl_tab(order, a, get_at_dl_tab(order, b));
  set_at_dl_tab(order, b, t);
}

// The fact block into out.
void fact_block(d_string *out, const ox_result *r, uint32_t offset, const ox *rules,
                bool with_context) {
  if (r->nb_facts == 0) return;
  d_string *label = init_d_string(100);
  append_sprintf_d_string(out, "%d facts:\n", static_cast<int32_t>(r->nb_facts));
  for (uint32_t i = 0; i < r->nb_facts; ++i) {
    const uint32_t m = fact_at(r, i);
    if (m == ABSENT) continue;
    append_sprintf_d_string(out, "\n-----------------\n");
    label_text(label, rules, cell(r->fact_predicate, m));
    append_sprintf_d_string(out, "FACT %d: [%d(%d)-%d(%d)] /%s/: %s\n", static_cast<int32_t>(i),
                            static_cast<int32_t>(cell(r->fact_word_start, m)),
                            static_cast<int32_t>(cell(r->fact_char_start, m) + offset),
                            static_cast<int32_t>(cell(r->fact_word_end, m)),
                            static_cast<int32_t>(cell(r->fact_char_end, m) + offset),
                            label->buffer, get_at_d_strings(nullptr, r->fact_strings, m));
    if (with_context)
      append_sprintf_d_string(out, "CONTEXT: ......%s......\n",
                              get_at_d_strings(nullptr, r->fact_contexts, m));
    const uint32_t nb_args = cell(r->fact_nb_args, m);
    append_sprintf_d_string(out, "%d ARGS:\n", static_cast<int32_t>(nb_args));
    for (uint32_t j = 0; j < nb_args; ++j) {
      label_text(label, rules, cell2(r->arg_label, m, j));
      const char *text = get_at_d2_strings(r->arg_strings, m, j);
      append_sprintf_d_string(out, "ARG %d [%s] : %s\n", static_cast<int32_t>(j), label->buffer,
                              text ? text : "");
    }
    append_sprintf_d_string(out, "\n-----------------\n");
  }
  free_d_string(label);
}

void lrt_lines(d_string *out, const ox_result *r, const char *name, const ox *rules) {
  d_string *label = init_d_string(100);
  for (uint32_t i = 0; i < r->nb_concepts; ++i) {
    const uint32_t m = concept_at(r, i);
    if (m == ABSENT) continue;
    label_text(label, rules, cell(r->concept_label, m));
    append_sprintf_d_string(out, "%s:%s:%s:%d-%d\n", name ? name : "", label->buffer,
                            get_at_d_strings(nullptr, r->concept_strings, m),
                            static_cast<int32_t>(cell(r->concept_char_start, m)),
                            static_cast<int32_t>(cell(r->concept_char_end, m)));
  }
  free_d_string(label);
}

enum class Suffix { plain, info, canonical, root };

void concept_block(d_string *out, const ox_result *r, uint32_t offset, const ox *rules,
                   Suffix suffix) {
  d_string *label = init_d_string(100);
  append_sprintf_d_string(out, "%d concepts\n", static_cast<int32_t>(r->nb_concepts));
  for (uint32_t i = 0; i < r->nb_concepts; ++i) {
    const uint32_t m = concept_at(r, i);
    if (m == ABSENT) continue;
    label_text(label, rules, cell(r->concept_label, m));
    append_sprintf_d_string(out, "CONCEPT %d: [%d(%d)-%d(%d)] /%s/: %s",
                            static_cast<int32_t>(i),
                            static_cast<int32_t>(cell(r->concept_word_start, m)),
                            static_cast<int32_t>(cell(r->concept_char_start, m) + offset),
                            static_cast<int32_t>(cell(r->concept_word_end, m)),
                            static_cast<int32_t>(cell(r->concept_char_end, m) + offset),
                            label->buffer, get_at_d_strings(nullptr, r->concept_strings, m));
    switch (suffix) {
      case Suffix::plain: append_sprintf_d_string(out, "\n"); break;
      case Suffix::info:
        append_sprintf_d_string(out, ":INFO:{%s}\n", get_at_d_strings(nullptr, r->concept_infos, m));
        break;
      case Suffix::canonical: {
        const uint32_t k = cell(r->concept_export_index, m);
        append_sprintf_d_string(out, ":CANONICAL:{%s}\n",
                                k == ABSENT ? "" : get_at_d_strings(nullptr, r->export_strings, k));
        break;
      }
      case Suffix::root: {
        const uint32_t k = cell(r->concept_root_index, m);
        append_sprintf_d_string(out, ":ROOT:{%s}\n",
                                k == ABSENT ? "" : get_at_d_strings(nullptr, r->root_strings, k));
        break;
      }
    }
  }
  free_d_string(label);
}

void print(FILE *stream, const d_string *text) {
  if (stream && text->length) std::fwrite(text->buffer, 1, text->length, stream);
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle and filling

ox_result *init_ox_result() {
  auto *r = static_cast<ox_result *>(kx_alloc0(sizeof(ox_result)));
  if (r == nullptr) return nullptr;
  for (dl_tab **t : {&r->fact_order, &r->fact_predicate, &r->fact_nb_args, &r->fact_word_start,
                     &r->fact_word_end, &r->fact_char_start, &r->fact_char_end, &r->concept_order,
                     &r->concept_label, &r->concept_word_start, &r->concept_word_end,
                     &r->concept_char_start, &r->concept_char_end, &r->concept_root_index,
                     &r->concept_export_index})
    *t = init_dl_tab(100);
  for (d_strings **t : {&r->fact_strings, &r->fact_contexts, &r->concept_strings,
                        &r->concept_infos, &r->root_strings, &r->export_strings})
    *t = init_d_strings(100);
  for (dl2_tab **t : {&r->arg_word_start, &r->arg_word_end, &r->arg_char_start, &r->arg_char_end,
                      &r->arg_label})
    *t = init_dl2_tab(100);
  r->arg_strings = init_d2_strings(100);
  r->scratch = init_d_string(100);
  r->scratch2 = init_d_string(100);
  return r;
}

uint32_t clear_ox_result(ox_result *r) {
  r->nb_facts = r->nb_concepts = 0;
  r->nb_words = 0;
  // The packed string tables would keep every replaced text as garbage;
  // emptied, they keep their room and the result stays the same size from
  // document to document.
  for (d_strings *t : {r->fact_strings, r->fact_contexts, r->concept_strings, r->concept_infos,
                       r->root_strings, r->export_strings})
    clear_d_strings(t);
  clear_d2_strings(r->arg_strings);
  return 1;
}

void rm_ox_result(ox_result *r, int32_t owner) {
  if (r == nullptr || owner != r->owner) return;
  if (r->ref_count > 1) {
    --r->ref_count;
    return;
  }
  for (dl_tab *t : {r->fact_order, r->fact_predicate, r->fact_nb_args, r->fact_word_start,
                    r->fact_word_end, r->fact_char_start, r->fact_char_end, r->concept_order,
                    r->concept_label, r->concept_word_start, r->concept_word_end,
                    r->concept_char_start, r->concept_char_end, r->concept_root_index,
                    r->concept_export_index})
    free_dl_tab(t);
  for (d_strings *t : {r->fact_strings, r->fact_contexts, r->concept_strings, r->concept_infos,
                       r->root_strings, r->export_strings})
    rm_d_strings(t, t->owner);
  for (dl2_tab *t : {r->arg_word_start, r->arg_word_end, r->arg_char_start, r->arg_char_end,
                     r->arg_label})
    free_dl2_tab(t);
  free_d2_strings(r->arg_strings);
  free_d_string(r->scratch);
  free_d_string(r->scratch2);
  kx_free(r);
}

uint32_t add_fact_ox_result(ox_result *r, uint32_t predicate, uint32_t first, uint32_t end,
                            uint32_t word_concordance, uint32_t char_concordance, const ti *l) {
  uint32_t from, to;
  char_span(l, first, end, &from, &to);
  get_string_atpos_ti(r->scratch, from, to, l);
  d_string *context = r->scratch2;
  clear_d_string(context);
  const uint32_t last_word = l->nb_words ? l->nb_words - 1 : 0;
  const uint32_t last = end > first ? end - 1 : first;
  if (word_concordance == ABSENT && l->nb_words) {
    const uint32_t a = sentence_edge(l, first, -1), b = sentence_edge(l, last, +1);
    get_string_atpos_ti(context, get_word_start_ti(a, l), get_word_end_ti(b, l), l);
  } else if (word_concordance > 0 && word_concordance != ABSENT && l->nb_words) {
    const uint32_t a = first <= word_concordance ? 0 : first - word_concordance;
    uint32_t b = end + word_concordance - 1;
    if (b > last_word) b = last_word;
    get_string_atpos_ti(context, get_word_start_ti(a, l), get_word_end_ti(b, l), l);
  } else if (char_concordance > 0 && l->nb_words) {
    const uint32_t a = from <= char_concordance ? 0 : from - char_concordance;
    uint32_t b = to + char_concordance;
    if (b > get_word_end_ti(last_word, l)) b = get_word_end_ti(last_word, l);
    get_string_atpos_ti(context, a, b, l);
  } else {
    strcpy_d_string(context, r->scratch->buffer);
  }
  return new_fact(r, predicate, first, end, from, to, r->scratch->buffer, context->buffer);
}

uint32_t add_fact_arg_ox_result(ox_result *r, uint32_t fact, uint32_t label, uint32_t first,
                                uint32_t end, const ox *, const ti *l) {
  uint32_t from, to;
  char_span(l, first, end, &from, &to);
  get_string_atpos_ti(r->scratch, from, to, l);
  return new_arg(r, fact, label, first, end, from, to, r->scratch->buffer);
}

uint32_t add_concept_ox_result(ox_result *r, uint32_t label, uint32_t first, uint32_t end,
                               uint32_t info, const ti *l) {
  return add_concept_with_root_ox_result(r, label, first, end, info, nullptr, nullptr, l);
}

uint32_t add_concept_ox_result_with_export_labels(ox_result *r, uint32_t label, uint32_t first,
                                                  uint32_t end, uint32_t info,
                                                  const char *export_label, const ti *l) {
  return add_concept_with_root_ox_result(r, label, first, end, info, nullptr, export_label, l);
}

uint32_t add_concept_with_root_ox_result(ox_result *r, uint32_t label, uint32_t first,
                                         uint32_t end, uint32_t info, const char *root,
                                         const char *export_label, const ti *l) {
  uint32_t from, to;
  char_span(l, first, end, &from, &to);
  get_string_atpos_ti(r->scratch, from, to, l);
  d_string *info_text = r->scratch2;
  clear_d_string(info_text);
  if (info != ABSENT) get_elt_hash_string(info_text, info, l->info_strings);
  return new_concept(r, label, first, end, from, to, r->scratch->buffer, info_text->buffer, root,
                     export_label);
}

uint32_t append_ox_result(ox_result *d, const char *, uint32_t offset, const ox_result *s,
                          const ox *) {
  const uint32_t wd = static_cast<uint32_t>(d->nb_words);
  for (uint32_t i = 0; i < s->nb_facts; ++i) {
    const uint32_t m = fact_at(s, i);
    if (m == ABSENT) continue;
    const uint32_t f = new_fact(d, cell(s->fact_predicate, m), cell(s->fact_word_start, m) + wd,
                                cell(s->fact_word_end, m) + wd, cell(s->fact_char_start, m) + offset,
                                cell(s->fact_char_end, m) + offset,
                                get_at_d_strings(nullptr, s->fact_strings, m),
                                get_at_d_strings(nullptr, s->fact_contexts, m));
    const uint32_t nb_args = cell(s->fact_nb_args, m);
    for (uint32_t j = 0; j < nb_args; ++j) {
      const char *text = get_at_d2_strings(s->arg_strings, m, j);
      new_arg(d, f, cell2(s->arg_label, m, j), cell2(s->arg_word_start, m, j) + wd,
              cell2(s->arg_word_end, m, j) + wd, cell2(s->arg_char_start, m, j) + offset,
              cell2(s->arg_char_end, m, j) + offset, text ? text : "");
    }
  }
  for (uint32_t i = 0; i < s->nb_concepts; ++i) {
    const uint32_t m = concept_at(s, i);
    if (m == ABSENT) continue;
    const uint32_t root = cell(s->concept_root_index, m);
    const uint32_t exported = cell(s->concept_export_index, m);
    new_concept(d, cell(s->concept_label, m), cell(s->concept_word_start, m) + wd,
                cell(s->concept_word_end, m) + wd, cell(s->concept_char_start, m) + offset,
                cell(s->concept_char_end, m) + offset,
                get_at_d_strings(nullptr, s->concept_strings, m),
                get_at_d_strings(nullptr, s->concept_infos, m),
                root == ABSENT ? nullptr : get_at_d_strings(nullptr, s->root_strings, root),
                exported == ABSENT ? nullptr : get_at_d_strings(nullptr, s->export_strings, exported));
  }
  d->nb_words += s->nb_words;
  return 1;
}

uint32_t append_fact_ox_result(ox_result *r, uint32_t predicate, uint32_t first, uint32_t end,
                               uint32_t char_start, uint32_t char_end, const char *text,
                               const char *context) {
  return new_fact(r, predicate, first, end, char_start, char_end, text ? text : "",
                  context ? context : "");
}

uint32_t append_fact_arg_ox_result(ox_result *r, uint32_t fact, uint32_t label, uint32_t first,
                                   uint32_t end, uint32_t char_start, uint32_t char_end,
                                   const char *text) {
  return new_arg(r, fact, label, first, end, char_start, char_end, text ? text : "");
}

uint32_t append_concept_ox_result(ox_result *r, uint32_t label, uint32_t first, uint32_t end,
                                  uint32_t char_start, uint32_t char_end, const char *text,
                                  const char *info, const char *root, const char *export_label) {
  return new_concept(r, label, first, end, char_start, char_end, text ? text : "", info, root,
                     export_label);
}

uint32_t sort_by_offset_ox_result(ox_result *r) {
  sort_data d{};
  uint32_t n = 0;
  if (r->nb_concepts > 0) {
    d = {r->concept_order, r->concept_char_start, r->concept_char_end};
    n = r->nb_concepts;
  } else if (r->nb_facts > 0) {
    d = {r->fact_order, r->fact_char_start, r->fact_char_end};
    n = r->nb_facts;
  }
  if (n > 1) jeepsort(n, by_offset, swap_order, &d);
  return 1;
}

// ---------------------------------------------------------------------------
// Getters

uint32_t get_nb_facts_ox_result(const ox_result *r) { return r->nb_facts; }
uint32_t get_nb_concepts_ox_result(const ox_result *r) { return r->nb_concepts; }

uint32_t get_fact_predicate_ox_result(d_string *out, uint32_t i, const ox_result *r,
                                      const ox *rules) {
  const uint32_t m = fact_at(r, i);
  if (m == ABSENT) return 0;
  label_text(out, rules, cell(r->fact_predicate, m));
  return 1;
}

uint32_t get_fact_pos_ox_result(uint32_t *char_start, uint32_t *char_end, uint32_t *first,
                                uint32_t *end, uint32_t i, const ox_result *r) {
  const uint32_t m = fact_at(r, i);
  if (m == ABSENT) return 0;
  *char_start = cell(r->fact_char_start, m);
  *char_end = cell(r->fact_char_end, m);
  *first = cell(r->fact_word_start, m);
  *end = cell(r->fact_word_end, m);
  return 1;
}

uint32_t get_fact_matching_string_ox_result(d_string *out, uint32_t i, const ox_result *r) {
  const uint32_t m = fact_at(r, i);
  if (m == ABSENT) return 0;
  get_at_d_strings(out, r->fact_strings, m);
  return 1;
}

uint32_t get_fact_matching_string_with_concordance_ox_result(d_string *out, uint32_t i,
                                                             const ox_result *r) {
  const uint32_t m = fact_at(r, i);
  if (m == ABSENT) return 0;
  get_at_d_strings(out, r->fact_contexts, m);
  return 1;
}

uint32_t get_fact_nb_args_ox_result(uint32_t i, const ox_result *r) {
  const uint32_t m = fact_at(r, i);
  return m == ABSENT ? ABSENT : cell(r->fact_nb_args, m);
}

uint32_t get_fact_arg_ox_result(d_string *label, d_string *text, uint32_t i, uint32_t j,
                                const ox_result *r, const ox *rules) {
  const uint32_t m = fact_at(r, i);
  if (m == ABSENT || j >= cell(r->fact_nb_args, m)) return 0;
  label_text(label, rules, cell2(r->arg_label, m, j));
  const char *s = get_at_d2_strings(r->arg_strings, m, j);
  strcpy_d_string(text, s ? s : "");
  return 1;
}

uint32_t get_concept_ox_result(d_string *out, uint32_t i, const ox_result *r, const ox *rules) {
  const uint32_t m = concept_at(r, i);
  if (m == ABSENT) return 0;
  label_text(out, rules, cell(r->concept_label, m));
  return 1;
}

uint32_t get_concept_pos_ox_result(uint32_t *char_start, uint32_t *char_end, uint32_t *first,
                                   uint32_t *end, uint32_t i, const ox_result *r, const ox *) {
  const uint32_t m = concept_at(r, i);
  if (m == ABSENT) return 0;
  *char_start = cell(r->concept_char_start, m);
  *char_end = cell(r->concept_char_end, m);
  *first = cell(r->concept_word_start, m);
  *end = cell(r->concept_word_end, m);
  return 1;
}

uint32_t get_concept_matching_string_ox_result(d_string *out, uint32_t i, const ox_result *r,
                                               const ox *) {
  const uint32_t m = concept_at(r, i);
  if (m == ABSENT) return 0;
  get_at_d_strings(out, r->concept_strings, m);
  return 1;
}

uint32_t get_concept_match_root_ox_result(d_string *out, uint32_t i, const ox_result *r,
                                          const ox *) {
  const uint32_t m = concept_at(r, i);
  if (m == ABSENT) return 0;
  const uint32_t k = cell(r->concept_root_index, m);
  if (k == ABSENT) return 0;
  get_at_d_strings(out, r->root_strings, k);
  return 1;
}

uint32_t get_concept_export_ox_result(d_string *out, uint32_t i, const ox_result *r, const ox *) {
  clear_d_string(out);
  const uint32_t m = concept_at(r, i);
  if (m == ABSENT) return 0;
  const uint32_t k = cell(r->concept_export_index, m);
  if (k == ABSENT) return 0;
  get_at_d_strings(out, r->export_strings, k);
  return 1;
}

uint32_t get_concept_info_string_ox_result(d_string *out, uint32_t i, const ox_result *r,
                                           const ox *) {
  const uint32_t m = concept_at(r, i);
  if (m == ABSENT) return 0;
  get_at_d_strings(out, r->concept_infos, m);
  return 1;
}

// ---------------------------------------------------------------------------
// Displays

void display_ox_result_impl(FILE *stream, const ox_result *r, const char *name, uint32_t offset,
                            const ox *rules, const char *option, int32_t with_context,
                            int32_t with_info, int32_t with_canonical) {
  d_string *out = init_d_string(1000);
  fact_block(out, r, offset, rules, with_context != 0);
  if (option && std::string_view(option) == "-lrt")
    lrt_lines(out, r, name, rules);
  else
    concept_block(out, r, offset, rules,
                  with_canonical ? Suffix::canonical : with_info ? Suffix::info : Suffix::plain);
  print(stream, out);
  free_d_string(out);
}

void display_ox_result(FILE *stream, const ox_result *r, const char *name, const ox *rules,
                       const char *option, int32_t with_context) {
  display_ox_result_impl(stream, r, name, 0, rules, option, with_context, 0, 0);
}

void display_ox_result_with_info(FILE *stream, const ox_result *r, const char *name,
                                 const ox *rules, const char *option, int32_t with_context) {
  display_ox_result_impl(stream, r, name, 0, rules, option, with_context, 1, 0);
}

void display_ox_result_std(const ox_result *r, const char *name, const ox *rules,
                           const char *option, int32_t with_context) {
  display_ox_result_impl(stdout, r, name, 0, rules, option, with_context, 0, 0);
}

void display_ox_result_std_with_info(const ox_result *r, const char *name, const ox *rules,
                                     const char *option, int32_t with_context) {
  display_ox_result_impl(stdout, r, name, 0, rules, option, with_context, 1, 0);
}

void display_ox_result_std_with_coref(const ox_result *r, const char *name, const ox *rules,
                                      const char *option, int32_t with_context) {
  display_ox_result_impl(stdout, r, name, 0, rules, option, with_context, 0, 1);
}

void display_ox_result_std_with_offset(const ox_result *r, const char *name, uint32_t offset,
                                       const ox *rules, const char *option, int32_t with_context) {
  display_ox_result_impl(stdout, r, name, offset, rules, option, with_context, 0, 0);
}

void display_ox_result_std_with_offset_with_info(const ox_result *r, const char *name,
                                                 uint32_t offset, const ox *rules,
                                                 const char *option, int32_t with_context) {
  display_ox_result_impl(stdout, r, name, offset, rules, option, with_context, 1, 0);
}

void display_ox_result_with_root(FILE *stream, const ox_result *r, const char *, const ox *rules) {
  d_string *out = init_d_string(1000);
  fact_block(out, r, 0, rules, false);
  concept_block(out, r, 0, rules, Suffix::root);
  print(stream, out);
  free_d_string(out);
}

void display_ox_result_std_with_root(const ox_result *r, const char *name, const ox *rules) {
  display_ox_result_with_root(stdout, r, name, rules);
}

void to_lrt_string_ox_result(d_string *out, const ox_result *r, const char *name, const ox *rules) {
  clear_d_string(out);
  fact_block(out, r, 0, rules, false);
  lrt_lines(out, r, name, rules);
}
