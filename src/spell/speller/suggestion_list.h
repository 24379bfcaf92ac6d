// Suggestion lists (`speller_suggestions`): the candidate corrections of one
// word with their costs. The search fills one list per phase; the merge
// folds it by cost into the word's running list; the output writes the
// running list as one separated text with offsets and costs, cut to a count
// and a cost window.
//
// Items keep their strings between words (the first 100 with room for 100
// bytes, later ones 20), so a word allocates only when it has more
// suggestions than any word before. A string keeps the position of its
// first insertion; only its cost can fall. Strings compare byte for byte.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/heaps.h"

struct d_string;
struct dl_tab;
struct df_tab;
struct accentuated_char;
struct speller_word_state;

struct speller_suggestion_item {
  d_string *text;
  float cost;
};

struct speller_suggestions {
  uint32_t ref_count;
  uint32_t owner_tag;
  uint32_t nsolutions;
  // 0 no order known; 1 `index` sorted by ascending cost; 2 the items
  // themselves are in merge order.
  uint32_t is_ordered;
  float maxcost;  // kept at 0; printed by the displays
  float mincost;
  speller_suggestion_item *items;  // insertion order
  uint32_t size_solutions;         // items allocated
  heap sort_heap;                  // no data of its own; comparator `sol_cmp`
  speller_suggestion_item **index; // ascending cost after ordering
  uint32_t index_capacity;
};

// An empty list with 100 items.
speller_suggestions *init_speller_suggestions();
// Owner-tag convention; at the last reference frees every item string, the
// items, the heap and the index.
void rm_speller_suggestions(speller_suggestions *list, uint32_t owner);
void free_speller_suggestions(speller_suggestions *list);
// `nsolutions` 0, `is_ordered` 0; the item strings stay for reuse.
void clear_speller_suggestions(speller_suggestions *list);
int32_t assert_struct_speller_suggestions(const speller_suggestions *list);

// Adds text at cost, or lowers the cost of an equal string already present
// (a higher cost changes nothing); `nsolutions` after the call.
uint32_t add_string_speller_suggestions(speller_suggestions *list, const char *text, float cost);
// Copies text into item k (growing to k + 11 items when needed); neither
// `nsolutions` nor the cost changes.
void set_str_at_speller_suggestions(speller_suggestions *list, uint32_t k, const char *text);
// When fewer than n items are allocated, grows to n + 10.
void adjust_size_speller_suggestions(speller_suggestions *list, uint32_t n);
// Index of the first of the `nsolutions` items equal to text, or 100000000.
uint32_t is_word_in_speller_suggestions(const speller_suggestions *list, const char *text);

// Sorts `index` by ascending cost (the items stay in place); 0.
int32_t order_speller_suggestions(speller_suggestions *list);
// Heap comparator over items: 1 when a costs more than b, else -1.
int sol_cmp(const void *a, const void *b);

// Folds the state's phase list (already ordered) into its running list by
// cost, the phase's entry first on equal costs, into the spare list, which
// becomes the running list; `status` ← 2. The phase is not used; 2.
int32_t merge_phase_suggestion(speller_word_state *state, const void *phase);

// Restores the word's case on every suggestion: the first byte when the
// word was capitalised, every byte when it was in capitals. With an
// alphabet its to-upper table (keeping accents when the word had an
// accented capital), else the ASCII mapping. `nsolutions`.
uint32_t final_edit_speller_suggestions_alphabet(speller_suggestions *list,
                                                 const speller_word_state *state,
                                                 const accentuated_char *alphabet);

// Writes at most max suggestions whose cost is within window of the first,
// in `index` order when the list is ordered (1), else in item order,
// separated by `separator` (none after the last). offsets[k] is where
// suggestion k starts, offsets[n] the text's length; costs, when given,
// receive the costs. The number written.
uint32_t format_speller_suggestions(d_string *text, dl_tab *offsets, df_tab *costs,
                                    char separator, speller_suggestions *list, uint32_t max,
                                    float window);
// Sum over the suggestions of their length + 1.
uint64_t flat_size_speller_suggestions(const speller_suggestions *list);
// 1 when `index` is in ascending cost; 0 otherwise.
int32_t check_order_speller_suggestions(const speller_suggestions *list);
// 1 when the items themselves are in ascending cost (fewer than two: 1).
int32_t check_direct_order_speller_suggestions(const speller_suggestions *list);

// Upper-cases every byte of text in place: through the 256-byte table when
// given (a 0 entry keeps the byte), else ASCII letters only.
void str_toupper(char *text, const unsigned char *table);

void display_speller_suggestions(FILE *stream, const speller_suggestions *list);
void display_speller_suggestions_std(const speller_suggestions *list);
// Orders the list and prints "%d suggestions.\n" and one "%s %f\n" per
// suggestion written (no count limit, window 100).
void display_result_speller_suggestions(FILE *stream, speller_suggestions *list);
