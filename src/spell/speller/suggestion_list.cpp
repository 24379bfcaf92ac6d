// Suggestion lists: adding, ordering, merging, case restoration, output.
#include "spell/speller/suggestion_list.h"

#include <cstring>

#include "encodings/unicode/accent_table.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "spell/speller/speller_word_state.h"

namespace {

constexpr uint32_t kFirstItems = 100;
constexpr uint64_t kFirstRoom = 100;
constexpr uint64_t kLaterRoom = 20;
constexpr uint32_t kAbsent = 100000000;

// Grows the item array to n items; the new items get empty strings.
bool grow_items(speller_suggestions *list, uint32_t n) {
  if (n <= list->size_solutions) return true;
  void *p = kx_realloc(list->items, uint64_t(n) * sizeof(speller_suggestion_item));
  if (p == nullptr) return false;
  list->items = static_cast<speller_suggestion_item *>(p);
  for (uint32_t i = list->size_solutions; i < n; ++i) {
    list->items[i].text = init_d_string(i < kFirstItems ? kFirstRoom : kLaterRoom);
    list->items[i].cost = 0;
  }
  list->size_solutions = n;
  return true;
}

const char *text_of(const speller_suggestion_item *item) {
  return item->text->buffer;
}

// The k-th suggestion in output order.
const speller_suggestion_item *nth(const speller_suggestions *list, uint32_t k) {
  return list->is_ordered == 1 ? list->index[k] : &list->items[k];
}

void free_parts(speller_suggestions *list) {
  for (uint32_t i = 0; i < list->size_solutions; ++i) free_d_string(list->items[i].text);
  kx_free(list->items);
  kx_free(list->index);
  kx_free(list);
}

void upper_byte(char *c, const unsigned char *table) {
  const unsigned char b = static_cast<unsigned char>(*c);
  if (table != nullptr) {
    if (table[b] != 0) *c = static_cast<char>(table[b]);
  } else if (b >= 'a' && b <= 'z') {
    *c = static_cast<char>(b - 'a' + 'A');
  }
}

}  // namespace

speller_suggestions *init_speller_suggestions() {
  auto *list = static_cast<speller_suggestions *>(kx_alloc0(sizeof(speller_suggestions)));
  if (list == nullptr) return nullptr;
  init_heap_without_data(&list->sort_heap, sol_cmp, sizeof(speller_suggestion_item));
  grow_items(list, kFirstItems);
  return list;
}

void rm_speller_suggestions(speller_suggestions *list, uint32_t owner) {
  if (list == nullptr) return;
  if (list->ref_count > 1) {
    if (list->owner_tag == owner) --list->ref_count;
    return;
  }
  free_parts(list);
}

void free_speller_suggestions(speller_suggestions *list) {
  if (list != nullptr) free_parts(list);
}

void clear_speller_suggestions(speller_suggestions *list) {
  list->nsolutions = 0;
  list->is_ordered = 0;
}

int32_t assert_struct_speller_suggestions(const speller_suggestions *list) {
  (void)list;
  return 1;
}

uint32_t add_string_speller_suggestions(speller_suggestions *list, const char *text, float cost) {
  const uint32_t found = is_word_in_speller_suggestions(list, text);
  if (found != kAbsent) {
    if (cost < list->items[found].cost) {
      list->items[found].cost = cost;
      list->is_ordered = 0;
    }
    return list->nsolutions;
  }
  if (list->nsolutions == list->size_solutions && !grow_items(list, list->nsolutions + 11))
    return list->nsolutions;
  speller_suggestion_item &item = list->items[list->nsolutions];
  strcpy_d_string(item.text, text);
  item.cost = cost;
  ++list->nsolutions;
  list->is_ordered = 0;
  return list->nsolutions;
}

void set_str_at_speller_suggestions(speller_suggestions *list, uint32_t k, const char *text) {
  if (k >= list->size_solutions && !grow_items(list, k + 11)) return;
  strcpy_d_string(list->items[k].text, text);
}

void adjust_size_speller_suggestions(speller_suggestions *list, uint32_t n) {
  if (list->size_solutions < n) grow_items(list, n + 10);
}

uint32_t is_word_in_speller_suggestions(const speller_suggestions *list, const char *text) {
  const size_t n = strlen(text);
  for (uint32_t i = 0; i < list->nsolutions; ++i) {
    const d_string *s = list->items[i].text;
    if (s->length == n && memcmp(s->buffer, text, n) == 0) return i;
  }
  return kAbsent;
}

int sol_cmp(const void *a, const void *b) {
  return static_cast<const speller_suggestion_item *>(a)->cost >
                 static_cast<const speller_suggestion_item *>(b)->cost
             ? 1
             : -1;
}

int32_t order_speller_suggestions(speller_suggestions *list) {
  const uint32_t n = list->nsolutions;
  if (list->index_capacity < n) {
    void *p = kx_realloc(list->index, uint64_t(n) * sizeof(speller_suggestion_item *));
    if (p == nullptr) return 0;
    list->index = static_cast<speller_suggestion_item **>(p);
    list->index_capacity = n;
  }
  if (n > 0) {
    update_heap_with_data_and_index(&list->sort_heap, n, list->items,
                                    reinterpret_cast<void **>(list->index));
    sort_heap(&list->sort_heap);
    release_data_and_index(&list->sort_heap);
  }
  list->is_ordered = 1;
  return 0;
}

int32_t merge_phase_suggestion(speller_word_state *state, const void *phase) {
  (void)phase;
  speller_suggestions *f = state->final_suggestions;
  speller_suggestions *p = state->phase_suggestions;
  speller_suggestions *s = state->spare_suggestions;
  clear_speller_suggestions(s);
  // The search leaves the phase list ordered; take its index only then.
  auto phase_item = [p](uint32_t k) { return p->is_ordered == 1 ? p->index[k] : &p->items[k]; };
  uint32_t i = 0, j = 0;
  while (i < f->nsolutions && j < p->nsolutions) {
    const speller_suggestion_item *a = &f->items[i];
    const speller_suggestion_item *b = phase_item(j);
    if (a->cost < b->cost) {
      add_string_speller_suggestions(s, text_of(a), a->cost);
      ++i;
    } else {
      add_string_speller_suggestions(s, text_of(b), b->cost);
      ++j;
    }
  }
  for (; i < f->nsolutions; ++i) add_string_speller_suggestions(s, text_of(&f->items[i]), f->items[i].cost);
  for (; j < p->nsolutions; ++j) add_string_speller_suggestions(s, text_of(phase_item(j)), phase_item(j)->cost);
  s->is_ordered = 2;
  clear_speller_suggestions(f);
  clear_speller_suggestions(p);
  state->final_suggestions = s;
  state->spare_suggestions = f;
  state->status = 2;
  return 2;
}

uint32_t final_edit_speller_suggestions_alphabet(speller_suggestions *list,
                                                 const speller_word_state *state,
                                                 const accentuated_char *alphabet) {
  if (!state->first_upper && !state->all_upper_word) return list->nsolutions;
  const unsigned char *table = nullptr;
  if (alphabet != nullptr)
    table = state->has_accented_upper ? alphabet->upper_keep_accents : alphabet->upper_no_accents;
  for (uint32_t k = 0; k < list->nsolutions; ++k) {
    d_string *s = list->items[k].text;
    if (s->length == 0) continue;
    if (state->first_upper)
      upper_byte(s->buffer, table);
    else
      str_toupper(s->buffer, table);
  }
  return list->nsolutions;
}

uint32_t format_speller_suggestions(d_string *text, dl_tab *offsets, df_tab *costs,
                                    char separator, speller_suggestions *list, uint32_t max,
                                    float window) {
  clear_d_string(text);
  d_string_adjust_size(text, flat_size_speller_suggestions(list) + 1);
  const uint32_t n_all = list->nsolutions;
  if (n_all == 0 || max == 0) {
    set_at_dl_tab(offsets, 0, 0);
    text->buffer[0] = 0;
    return 0;
  }
  const float limit = window + nth(list, 0)->cost;
  auto writes = [&](uint32_t k) {
    return k < n_all && k < max && (k == 0 || nth(list, k)->cost <= limit);
  };
  uint32_t k = 0;
  for (; writes(k); ++k) {
    const speller_suggestion_item *item = nth(list, k);
    set_at_dl_tab(offsets, k, static_cast<int32_t>(text->length));
    memcat_d_string(text, item->text->buffer, item->text->length);
    if (costs != nullptr) set_at_df_tab(costs, k, item->cost);
    if (writes(k + 1)) memcat_d_string(text, &separator, 1);  // NUL too
  }
  set_at_dl_tab(offsets, k, static_cast<int32_t>(text->length));
  text->buffer[text->length] = 0;
  return k;
}

uint64_t flat_size_speller_suggestions(const speller_suggestions *list) {
  uint64_t total = 0;
  for (uint32_t k = 0; k < list->nsolutions; ++k) total += list->items[k].text->length + 1;
  return total;
}

int32_t check_order_speller_suggestions(const speller_suggestions *list) {
  if (list->index == nullptr) return list->nsolutions < 2 ? 1 : 0;
  for (uint32_t k = 1; k < list->nsolutions; ++k)
    if (list->index[k - 1]->cost > list->index[k]->cost) return 0;
  return 1;
}

int32_t check_direct_order_speller_suggestions(const speller_suggestions *list) {
  for (uint32_t k = 1; k < list->nsolutions; ++k)
    if (list->items[k - 1].cost > list->items[k].cost) return 0;
  return 1;
}

void str_toupper(char *text, const unsigned char *table) {
  for (char *c = text; *c != 0; ++c) upper_byte(c, table);
}

void display_speller_suggestions(FILE *stream, const speller_suggestions *list) {
  fprintf(stream, "SPELLER_SUGGESTIONS:\n");
  fprintf(stream, "nsolutions: %d\n", static_cast<int>(list->nsolutions));
  fprintf(stream, "is_ordered: %d\n", static_cast<int>(list->is_ordered));
  fprintf(stream, "maxcost: %f\n", list->maxcost);
  fprintf(stream, "mincost: %f\n", list->mincost);
  fprintf(stream, "size_solutions: %d\n", static_cast<int>(list->size_solutions));
  for (uint32_t k = 0; k < list->nsolutions; ++k)
    fprintf(stream, "[%d]: %s %f\n", static_cast<int>(k), text_of(&list->items[k]),
            list->items[k].cost);
}

void display_speller_suggestions_std(const speller_suggestions *list) {
  display_speller_suggestions(stdout, list);
}

void display_result_speller_suggestions(FILE *stream, speller_suggestions *list) {
  order_speller_suggestions(list);
  d_string *text = init_d_string(100);
  dl_tab *offsets = init_dl_tab(10);
  df_tab *costs = init_df_tab(10);
  const uint32_t n = format_speller_suggestions(text, offsets, costs, '\n', list, kAbsent, 100.0f);
  fprintf(stream, "%d suggestions.\n", static_cast<int>(n));
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t from = static_cast<uint32_t>(get_at_dl_tab(offsets, k));
    const uint32_t to = static_cast<uint32_t>(get_at_dl_tab(offsets, k + 1));
    const uint32_t len = to - from - (k + 1 < n ? 1 : 0);
    fprintf(stream, "%.*s %f\n", static_cast<int>(len), text->buffer + from,
            *get_at_df_tab(costs, k));
  }
  free_d_string(text);
  free_dl_tab(offsets);
  free_df_tab(costs);
}
