#include "oxle/ti/ti.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/alph_o.h"
#include "fst/alph_set.h"
#include "fst/hash_string_alph_o.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_services.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "oxle/ti/ti_rows.h"
#include "tokenize/sent_info.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

// A direct-mapped memo of string labels: a chunk's words and tags repeat,
// and each lattice label otherwise costs a look-up in the rule alphabet and
// one in the chunk's own strings. A slot counts only in the generation it
// was filled in; the generation moves on whenever the numbering may change.
struct ti_label_memo {
  static constexpr uint32_t SLOTS = 4096;
  static constexpr uint32_t TEXT = 22;
  struct slot {
    uint32_t generation;
    uint32_t hash;
    uint32_t label;
    uint8_t length;
    char text[TEXT];
  };
  uint32_t generation;
  slot slots[SLOTS];
};

namespace {

constexpr uint32_t ABSENT = KX_ABSENT;
// nb_counted_labels when a counted label could not be named.
constexpr uint32_t ALL_LABELS_COUNTED = UINT32_MAX;

// Every memo slot out of date.
void forget_labels(ti *l) {
  ti_label_memo *m = l->label_memo;
  if (m == nullptr) return;
  if (++m->generation == 0) {
    std::memset(m->slots, 0, sizeof m->slots);
    m->generation = 1;
  }
}

uint32_t cell(const dl_tab *t, uint32_t i) { return static_cast<uint32_t>(get_at_dl_tab(t, i)); }
void put(dl_tab *t, uint32_t i, uint32_t v) { set_at_dl_tab(t, i, static_cast<int32_t>(v)); }
// The first `count` cells of a row, no more than the row holds (a stale
// count of a position past the chunk's words has no row).
const int32_t *row_of(const ti_row_table *t, uint32_t row, uint32_t *count) {
  uint32_t room = 0;
  const int32_t *cells = ti_rows::row(t, row, &room);
  if (*count > room) *count = room;
  return cells;
}

// The six cells of graph transition t.
uint32_t tr(const ti *l, uint32_t t, uint32_t k) { return cell(l->graph->transitions, t + k); }
enum : uint32_t { TR_SOURCE = 0, TR_ARRIVAL = 1, TR_PREVIOUS = 2, TR_NEXT = 3, TR_ITEM = 4, TR_LABEL = 5 };

// An item without positions (start or end absent) is in no position row.
bool has_positions(const ti_item *item) {
  return item->start != ABSENT && item->end != ABSENT && item->start <= item->end;
}

// The alphabet set takes a reference on the rule alphabet only when their
// owners agree, yet releases every slot with its own owner; a rule alphabet
// it holds without a reference (an engine of another owner than the rule
// objects) is taken out of the set before the set lets it go.
void forget_unheld_primary(ALPH_O *lattice_alph) {
  auto *set = static_cast<alph_set *>(lattice_alph->inner);
  auto *primary = static_cast<ALPH_O *>(get_at_dp_tab(set->alphs, 0));
  if (primary && primary->owner_tag != set->owner_tag) set_at_dp_tab(set->alphs, 0, nullptr);
}

const ti_item *item_of(const ti *l, uint32_t id) {
  return static_cast<const ti_item *>(get_at_dp_tab(l->items, id));
}

// Takes one id out of the first `count` cells of a row, the others keeping
// their order; true when it was there.
bool remove_from_row(ti_row_table *rows, uint32_t row, uint32_t count, uint32_t id) {
  uint32_t room = 0;
  int32_t *cells = ti_rows::row(rows, row, &room);
  if (cells == nullptr) return false;
  if (count > room) count = room;
  for (uint32_t i = 0; i < count; ++i)
    if (static_cast<uint32_t>(cells[i]) == id) {
      std::memmove(cells + i, cells + i + 1, sizeof(int32_t) * (count - 1 - i));
      return true;
    }
  return false;
}

// The first transition from t on (t included) in its state's list whose
// label is L and, when a start is given, whose item starts there.
uint32_t scan(const ti *l, uint32_t t, uint32_t label, uint32_t start) {
  for (; t != ABSENT; t = tr(l, t, TR_NEXT)) {
    if (tr(l, t, TR_LABEL) != label) continue;
    if (start != ABSENT && item_of(l, tr(l, t, TR_ITEM))->start != start) continue;
    return t;
  }
  return ABSENT;
}

uint32_t first_transition_of(const ti *l, uint32_t state) {
  if (state >= l->graph->nb_states) return ABSENT;
  return cell(l->graph->first_transition, state);
}

// The cursor on transition t (or at the end).
uint32_t land(ti_cursor *c, const ti *l, uint32_t t) {
  c->transition = t;
  if (t == ABSENT) {
    c->item = c->target = ABSENT;
    return ABSENT;
  }
  c->item = tr(l, t, TR_ITEM);
  c->target = tr(l, t, TR_ARRIVAL);
  return c->item;
}

// Continues the walk over the continuations of the cursor's last item: the
// rest of the current arrival's list, then the lists of the item's further
// transitions.
uint32_t after_last_item(const ti *l, ti_cursor *c, uint32_t t, uint32_t start) {
  const uint32_t x = c->last_item;
  const uint32_t n = cell(l->item_nb_transitions, x);
  while (true) {
    t = scan(l, t, c->label, start);
    if (t != ABSENT) return land(c, l, t);
    if (++c->last_item_transition >= n) return land(c, l, ABSENT);
    const uint32_t through = cell(l->item_transitions, x);
    t = first_transition_of(l, tr(l, through, TR_ARRIVAL));
  }
}

uint32_t start_last_item(const ti *l, ti_cursor *c, uint32_t x, uint32_t start) {
  c->graph_state = ABSENT;
  c->last_item = x;
  c->last_item_transition = 0;
  if (cell(l->item_nb_transitions, x) == 0) return land(c, l, ABSENT);
  const uint32_t through = cell(l->item_transitions, x);
  return after_last_item(l, c, first_transition_of(l, tr(l, through, TR_ARRIVAL)), start);
}

// Unanchored walks over a label row or a position row.
uint32_t next_in_label_row(const ti *l, ti_cursor *c, uint32_t start) {
  uint32_t n = cell(l->label_counts, c->label);
  const int32_t *cells = row_of(&l->label_items, c->label, &n);
  while (c->label_list_pos < n) {
    const auto id = static_cast<uint32_t>(cells[c->label_list_pos++]);
    if (start == ABSENT || item_of(l, id)->start == start) return c->item = id;
  }
  return c->item = ABSENT;
}

uint32_t next_in_position_row(const ti *l, ti_cursor *c) {
  const uint32_t p = c->start_pos;
  uint32_t n = cell(l->position_counts, p);
  const int32_t *cells = row_of(&l->position_items, p, &n);
  while (c->position_list_pos < n) {
    const auto id = static_cast<uint32_t>(cells[c->position_list_pos++]);
    const ti_item *it = item_of(l, id);
    if (it->label == c->label && it->start == p) return c->item = id;
  }
  return c->item = ABSENT;
}

void reset_cursor(ti_cursor *c, uint32_t label) {
  c->item = c->graph_state = c->transition = c->target = c->last_item = ABSENT;
  c->last_item_transition = 0;
  c->label_list_pos = c->position_list_pos = ABSENT;
  c->label = label;
  c->start_pos = ABSENT;
}

// The walk shared by the two label cursors; start ABSENT means any start.
uint32_t first_with_label(const ti *l, ti_cursor *c, const ti_state *s, uint32_t label,
                          uint32_t start) {
  reset_cursor(c, label);
  c->start_pos = start;
  if (s->graph_state != ABSENT) {
    c->graph_state = s->graph_state;
    return land(c, l, scan(l, first_transition_of(l, s->graph_state), label, start));
  }
  if (s->last_item != ABSENT) return start_last_item(l, c, s->last_item, start);
  if (cell(l->label_counts, label) == 0) return ABSENT;
  if (start == ABSENT) {
    c->label_list_pos = 0;
    return next_in_label_row(l, c, ABSENT);
  }
  if (cell(l->position_counts, start) == 0) return ABSENT;
  // The shorter list is walked; both keep insertion order.
  if (cell(l->position_counts, start) >= cell(l->label_counts, label)) {
    c->label_list_pos = 0;
    return next_in_label_row(l, c, start);
  }
  c->position_list_pos = 0;
  return next_in_position_row(l, c);
}

uint32_t next_with_label(const ti *l, ti_cursor *c) {
  if (c->label_list_pos != ABSENT) return next_in_label_row(l, c, c->start_pos);
  if (c->position_list_pos != ABSENT) return next_in_position_row(l, c);
  if (c->transition == ABSENT) return ABSENT;
  const uint32_t after = tr(l, c->transition, TR_NEXT);
  if (c->graph_state != ABSENT) return land(c, l, scan(l, after, c->label, c->start_pos));
  if (c->last_item != ABSENT) return after_last_item(l, c, after, c->start_pos);
  return ABSENT;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

ti *init_ti() {
  auto *l = static_cast<ti *>(kx_alloc0(sizeof(ti)));
  if (l == nullptr) return nullptr;
  l->text = init_d_string(1000);
  l->words = init_d_strings(1000);
  for (dl_tab **t : {&l->word_sentence, &l->word_paragraph, &l->word_start, &l->word_end,
                     &l->word_tk_type, &l->sentence_starts, &l->word_labels, &l->no_break,
                     &l->present_labels, &l->label_counts, &l->item_nb_transitions,
                     &l->item_transitions, &l->position_state, &l->position_counts, &l->exclusion_labels,
                     &l->exclusion_first, &l->exclusion_count, &l->counted_labels})
    *t = init_dl_tab(1024);
  l->label_present = init_d_string(100);
  l->item_region = init_plmr(1000);
  l->items = init_dp_tab(1000);
  l->item_removed = init_d_string(1000);
  l->graph = init_ti_graph();
  l->rel = init_ti_rel();
  ti_rows::init(&l->label_items);
  ti_rows::init(&l->position_items);
  l->fact_exclusions = init_hash_long(109);
  l->fact_keys = init_hash_string(100, 0);
  l->info_strings = init_hash_string(100, 0);
  set_id_mapping_hash_string(l->info_strings);
  l->scratch = init_d_string(100);
  l->read_label_bytes = init_d_string(100);
  return l;
}

namespace {

void drop_token_records(ti *l) {
  if (l->word_token) rmToken_tokenizer_o(l->word_token_tokenizer, l->word_token, 0);
  if (l->sentence_record) rm_token_sentence_tkzo(l->sentence_record, l->sentence_record_tkzo, 0);
  l->word_token = nullptr;
  l->word_token_tokenizer = nullptr;
  l->sentence_record = nullptr;
  l->sentence_record_tkzo = nullptr;
}

}  // namespace

token *word_token_ti(ti *l, tokenizer_o *tk) {
  if (l->word_token && l->word_token_tokenizer != tk) {
    rmToken_tokenizer_o(l->word_token_tokenizer, l->word_token, 0);
    l->word_token = nullptr;
  }
  if (l->word_token == nullptr) {
    l->word_token = getToken_tokenizer_o(tk);
    l->word_token_tokenizer = tk;
  }
  return l->word_token;
}

sentence_token *sentence_token_ti(ti *l, sentence_tkzo *stk) {
  if (l->sentence_record && l->sentence_record_tkzo != stk) {
    rm_token_sentence_tkzo(l->sentence_record, l->sentence_record_tkzo, 0);
    l->sentence_record = nullptr;
  }
  if (l->sentence_record == nullptr) {
    l->sentence_record = get_token_sentence_tkzo(stk);
    l->sentence_record_tkzo = stk;
  }
  return l->sentence_record;
}

void rm_ti(ti *l, const ox *rules, int32_t owner) {
  if (l == nullptr || owner != l->owner) return;
  if (l->ref_count > 1) {
    --l->ref_count;
    return;
  }
  if (l->alph && get_object_type_alph_o(l->alph) == ALPH_KIND_ALPH_SET) forget_unheld_primary(l->alph);
  rm_alph_o(l->alph, owner);
  // The tagger results first: the sentence record's last release is then
  // the lattice's, with the tokenizer whose token records it holds.
  const ox_services *services = get_ox_services();
  if (l->htagger_result && services->htagger_result.release)
    services->htagger_result.release(l->htagger_result, 0);
  if (l->u_htagger_result && services->u_htagger_result.release)
    services->u_htagger_result.release(l->u_htagger_result, 0);
  drop_token_records(l);
  if (l->sent_info) {
    tokenizer_o *tk = l->sent_info_tokenizer ? l->sent_info_tokenizer
                      : rules && rules->classifier ? rules->classifier->tokenizer
                                                   : nullptr;
    rm_sent_info(l->sent_info, tk, 0);
  }
  free_d_string(l->text);
  rm_d_strings(l->words, l->words->owner);
  if (l->roots) rm_d_strings(l->roots, l->roots->owner);
  for (dl_tab *t : {l->word_sentence, l->word_paragraph, l->word_start, l->word_end,
                    l->word_tk_type, l->sentence_starts, l->word_labels, l->no_break,
                    l->present_labels, l->label_counts, l->item_nb_transitions,
                    l->item_transitions, l->position_state, l->position_counts, l->exclusion_labels,
                    l->exclusion_first, l->exclusion_count, l->counted_labels})
    free_dl_tab(t);
  free_d_string(l->label_present);
  free_plmr(l->item_region);
  free_dp_tab(l->items);
  free_d_string(l->item_removed);
  free_ti_graph(l->graph);
  rm_ti_rel(l->rel, 0);
  ti_rows::release(&l->label_items);
  ti_rows::release(&l->position_items);
  free_hash_long(l->fact_exclusions);
  free_hash_string(l->fact_keys);
  free_hash_string(l->info_strings);
  free_d_string(l->scratch);
  free_d_string(l->read_label_bytes);
  kx_free(l->label_memo);
  kx_free(l);
}

int32_t set_threadid_ti(ti *l, int32_t owner) {
  l->owner = owner;
  return 1;
}

void clear_ti(ti *l) {
  clear_d_string(l->text);
  l->nb_words = 0;
  const ox_services *services = get_ox_services();
  if (l->htagger_result && services->htagger_result.clear)
    services->htagger_result.clear(l->htagger_result);
  for (uint32_t i = 0; i < l->nb_present_labels; ++i)
    set_at_d_string(l->label_present, cell(l->present_labels, i), 0);
  l->nb_present_labels = 0;
  clear_ti_graph(l->graph);
  clear_d_strings(l->words);
  l->nb_items = 0;
  // Zeroed where they are rather than made anew, so that a warm lattice
  // clears without allocating; only the cells the chunk wrote.
  const int32_t *counted = l->counted_labels->cells;
  if (l->nb_counted_labels == ALL_LABELS_COUNTED) {
    clear_dl_tab(l->label_counts);
    ti_rows::clear(&l->label_items);
  } else {
    for (uint32_t k = 0; k < l->nb_counted_labels; ++k)
      if (static_cast<uint32_t>(counted[k]) < l->label_counts->size)
        l->label_counts->cells[counted[k]] = 0;
    ti_rows::clear_rows(&l->label_items, counted, l->nb_counted_labels, 0);
  }
  for (auto [t, used] : {std::pair{l->item_nb_transitions, l->item_transitions_used},
                         std::pair{l->position_state, l->position_states_used}})
    std::fill(t->cells, t->cells + std::min(used, t->size), 0);
  ti_rows::clear_rows(&l->position_items, nullptr, 0, l->position_rows_used);
  l->nb_counted_labels = 0;
  l->item_transitions_used = 0;
  l->position_states_used = 0;
  l->position_rows_used = 0;
  clear_hash_long(l->fact_exclusions);
  clear_hash_string(l->fact_keys);
  clear_hash_string(l->info_strings);
  l->nb_exclusion_labels = 0;
  clear_ti_rel(l->rel);
  forget_labels(l);
  l->read_labels = nullptr;
  l->nb_read_labels = 0;
  l->nb_unlisted = 0;
  l->unlisted_missed = 0;
  l->words_by_rule_labels = 0;
}

int32_t set_input_string_ti(ti *l, const char *text) {
  strcpy_d_string(l->text, text ? text : "");
  return 1;
}

int32_t sync_alph_ti(ti *l, ALPH_O *rule_alph) {
  // The chunk's own strings go, or the numbering changes whole.
  forget_labels(l);
  if (l->alph == nullptr) {
    alph_set *set = init_alph_set();
    set_threadid_alph_set(set, l->owner);
    set_primary_alph_alph_set(set, rule_alph);
    hash_string *own = init_hash_string(1000, 0);
    set_id_mapping_hash_string(own);
    ALPH_O *secondary = hash_string_to_alph_o(own);
    if (secondary->setO_threadid) secondary->setO_threadid(secondary, set->owner_tag);
    add_secondary_alph_alph_set(set, secondary);
    l->alph = alph_set_to_alph_o(set);
    if (l->alph->owner_tag == l->owner) ++l->alph->ref_count;
    l->nb_rule_labels = l->alph->nbStrings(l->alph);
    d_string_adjust_size(l->label_present, l->nb_rule_labels + 1);
    std::memset(l->label_present->buffer, 0, l->label_present->capacity);
    return 1;
  }
  if (get_object_type_alph_o(l->alph) != ALPH_KIND_ALPH_SET) {
    pup_exeption(KX_LEVEL_ERROR, "Incorrect alphabet type in TI");
    return 0;
  }
  auto *set = static_cast<alph_set *>(l->alph->inner);
  if (get_at_dp_tab(set->alphs, 0) == rule_alph) {
    reset_last_alph_alph_set(set);
    return 1;
  }
  forget_unheld_primary(l->alph);
  set_primary_alph_alph_set(set, rule_alph);
  reset_last_alph_alph_set(set);
  l->nb_rule_labels = l->alph->nbStrings(l->alph);
  d_string_adjust_size(l->label_present, l->nb_rule_labels + 1);
  std::memset(l->label_present->buffer, 0, l->label_present->capacity);
  l->nb_present_labels = 0;
  return 0;
}

namespace {

// The string's hash for the memo and its length, in one pass; a length
// past ti_label_memo::TEXT (TEXT + 1) for a string too long for a slot.
size_t memo_hash(const char *text, uint32_t *hash) {
  uint32_t h = 2166136261u;
  size_t length = 0;
  while (length <= ti_label_memo::TEXT && text[length] != 0) {
    h = (h ^ static_cast<unsigned char>(text[length])) * 16777619u;
    ++length;
  }
  *hash = h;
  return length;
}

uint32_t label_of(ti *l, const char *text) {
  uint32_t h = 0;
  const size_t length = memo_hash(text, &h);
  if (length == 0 || length > ti_label_memo::TEXT) return l->alph->inAddString(l->alph, text);
  if (l->label_memo == nullptr) {
    l->label_memo = static_cast<ti_label_memo *>(kx_alloc0(sizeof(ti_label_memo)));
    if (l->label_memo == nullptr) return l->alph->inAddString(l->alph, text);
    l->label_memo->generation = 1;
  }
  ti_label_memo *m = l->label_memo;
  ti_label_memo::slot &s = m->slots[h & (ti_label_memo::SLOTS - 1)];
  // A slot without a label holds a word that is no rule label (see
  // get_rule_label_with_presence_ti): here it is a miss.
  if (s.generation == m->generation && s.hash == h && s.length == length && s.label != ABSENT &&
      std::memcmp(s.text, text, length) == 0)
    return s.label;
  const uint32_t label = l->alph->inAddString(l->alph, text);
  if (label == ABSENT) return label;
  s.generation = m->generation;
  s.hash = h;
  s.label = label;
  s.length = static_cast<uint8_t>(length);
  std::memcpy(s.text, text, length);
  return label;
}

// A rule label's first item in the chunk names it among the present ones.
void mark_present(ti *l, uint32_t label) {
  if (label < l->nb_rule_labels && get_at_d_string(l->label_present, label) == 0) {
    put(l->present_labels, l->nb_present_labels++, label);
    set_at_d_string(l->label_present, label, 1);
  }
}

}  // namespace

uint32_t get_rule_label_with_presence_ti(ti *l, const char *text) {
  // The memo answers for a string met before in the chunk: its label, or
  // a slot without one for a string that is no rule label.
  ti_label_memo *m = l->label_memo;
  ti_label_memo::slot *s = nullptr;
  uint32_t h = 0;
  const size_t length = memo_hash(text, &h);
  if (m != nullptr && length > 0 && length <= ti_label_memo::TEXT) {
    s = &m->slots[h & (ti_label_memo::SLOTS - 1)];
    if (s->generation == m->generation && s->hash == h && s->length == length &&
        std::memcmp(s->text, text, length) == 0) {
      if (s->label == ABSENT || s->label >= l->nb_rule_labels) return ABSENT;
      // The slot is the one label_of would answer from.
      mark_present(l, s->label);
      return s->label;
    }
  }
  const uint32_t label = inString_alph_o(l->alph, text, nullptr);
  if (label < l->nb_rule_labels) return get_label_with_presence_ti(l, text);
  if (s != nullptr) {
    s->generation = m->generation;
    s->hash = h;
    s->label = ABSENT;
    s->length = static_cast<uint8_t>(length);
    std::memcpy(s->text, text, length);
  }
  return ABSENT;
}

uint32_t get_label_with_presence_ti(ti *l, const char *text) {
  const uint32_t label = label_of(l, text);
  mark_present(l, label);
  return label;
}

int32_t init_htagger_result_ti(ti *l, const ox *rules) {
  void *tagger = rules && rules->classifier ? rules->classifier->htagger : nullptr;
  const ox_result_service &service = get_ox_services()->htagger_result;
  if (tagger == nullptr || service.init == nullptr) return 1;
  if (l->htagger_result && l->htagger_result_tagger != tagger) {
    // A result holds the tagger's form; another tagger needs its own. The
    // sentence record came from the old result and goes with it.
    // The result goes first, so that the record's last release is ours,
    // with the tokenizer whose token records it holds.
    if (service.release) service.release(l->htagger_result, 0);
    l->htagger_result = nullptr;
    if (l->sent_info) rm_sent_info(l->sent_info, l->sent_info_tokenizer, 0);
    l->sent_info = nullptr;
    l->sent_info_tokenizer = nullptr;
  }
  if (l->htagger_result == nullptr) {
    l->htagger_result = service.init(tagger);
    l->htagger_result_tagger = tagger;
  }
  return 1;
}

int32_t init_sent_info_ti(ti *l) {
  if (l->htagger_result == nullptr && l->sent_info == nullptr) l->sent_info = init_sent_info();
  return 1;
}

// ---------------------------------------------------------------------------
// Items

ti_item *ti_detail::get_ti_item(ti *l) {
  const uint32_t id = l->nb_items;
  auto *item = static_cast<ti_item *>(get_at_dp_tab(l->items, id));
  if (item == nullptr) {
    item = static_cast<ti_item *>(plmr_alloc(l->item_region, sizeof(ti_item)));
    if (item == nullptr) return nullptr;
    set_at_dp_tab(l->items, id, item);
  }
  std::memset(item, 0, sizeof *item);
  item->id = id;
  item->info = ABSENT;
  l->nb_items = id + 1;
  return item;
}

namespace {

// add_item_ti for the common case, where every table cell it writes is in
// place and every row it extends has room: each index is checked once
// before the first write, and the tables' cells are read into locals, so
// that the writes (which may alias any table's cells) do not make the
// compiler read them again. Its answer is add_item_ti's, or -1, with
// nothing written, when some cell is not in place: the caller then takes
// the general path.
uint32_t size_of(const dl_tab *t) { return t != nullptr ? t->size : 0; }

// The bounds of add_item_in_place, from the tables' sizes.
void raise_in_place(ti *l) {
  const ti_graph *g = l->graph;
  const d_string *removed = l->item_removed;
  l->in_place_positions =
      std::min({size_of(l->no_break), size_of(l->position_state), size_of(l->position_counts),
                size_of(l->position_items.room), size_of(l->position_items.first)});
  l->in_place_states = std::min(
      {size_of(g->first_transition), size_of(g->last_transition), size_of(g->out_degrees)});
  const uint64_t marks = std::min<uint64_t>(removed->capacity, removed->length);
  l->in_place_ids = static_cast<uint32_t>(std::min<uint64_t>(
      marks, std::min(size_of(l->item_nb_transitions), size_of(l->item_transitions))));
  l->in_place_labels = std::min(
      {size_of(l->label_counts), size_of(l->label_items.room), size_of(l->label_items.first)});
}

bool in_place(const ti *l, uint32_t end, uint32_t id, uint32_t label) {
  return end < l->in_place_positions && id < l->in_place_ids && label < l->in_place_labels;
}

int32_t add_item_in_place(ti *l, ti_item *item) {
  const uint32_t start = item->start, end = item->end, id = item->id, label = item->label;
  if (start > end || end == ABSENT) return -1;
  if (!in_place(l, end, id, label)) {
    raise_in_place(l);
    if (!in_place(l, end, id, label)) return -1;
  }
  const dl_tab *no_break = l->no_break;
  const dl_tab *position_state = l->position_state;
  const dl_tab *position_counts = l->position_counts;
  d_string *removed = l->item_removed;
  ti_graph *g = l->graph;
  const uint32_t s = static_cast<uint32_t>(position_state->cells[start]);
  const uint32_t a = static_cast<uint32_t>(position_state->cells[end]);
  dl_tab *first_transition = g->first_transition, *last_transition = g->last_transition;
  dl_tab *out_degrees = g->out_degrees, *transitions = g->transitions;
  const uint32_t t = g->nb_transition_cells;
  if (s >= l->in_place_states) {
    raise_in_place(l);
    if (s >= l->in_place_states) return -1;
  }
  if (transitions == nullptr || t > UINT32_MAX - 6 || t + 5 >= transitions->size) return -1;
  const uint32_t last = static_cast<uint32_t>(last_transition->cells[s]);
  if (last != ABSENT && last + 3 >= transitions->size) return -1;
  dl_tab *item_nb_transitions = l->item_nb_transitions, *item_transitions = l->item_transitions;
  dl_tab *label_counts = l->label_counts;
  const uint32_t count = static_cast<uint32_t>(label_counts->cells[label]);
  dl_tab *counted = l->counted_labels;
  const bool names_label = count == 0 && l->nb_counted_labels != ALL_LABELS_COUNTED;
  if (names_label && (counted == nullptr || l->nb_counted_labels >= counted->size)) return -1;
  // The rows' cells: a missing row has room 0, so a row with room has a
  // first cell in the arena.
  const ti_row_table &by_label = l->label_items;
  if (count >= static_cast<uint32_t>(by_label.room->cells[label])) return -1;
  const ti_row_table &by_position = l->position_items;
  const dl_tab *position_room = by_position.room, *position_first = by_position.first;
  const uint32_t n_start = static_cast<uint32_t>(position_counts->cells[start]);
  const uint32_t n_end = static_cast<uint32_t>(position_counts->cells[end]);
  if (n_start >= static_cast<uint32_t>(position_room->cells[start]) ||
      n_end >= static_cast<uint32_t>(position_room->cells[end]))
    return -1;
  if (no_break->cells[start] != 0 || no_break->cells[end] != 0) return 0;  // refused
  item->active = 1;
  removed->buffer[id] = 0;
  // The graph transition, as ti_rows::add_transition makes it.
  g->nb_transition_cells = t + 6;
  int32_t *c = transitions->cells + t;
  c[0] = static_cast<int32_t>(s);
  c[1] = static_cast<int32_t>(a);
  c[2] = static_cast<int32_t>(last);
  c[3] = static_cast<int32_t>(ABSENT);
  c[4] = static_cast<int32_t>(id);
  c[5] = static_cast<int32_t>(label);
  if (last == ABSENT) {
    first_transition->cells[s] = static_cast<int32_t>(t);
    out_degrees->cells[s] = 1;
  } else {
    transitions->cells[last + 3] = static_cast<int32_t>(t);
    ++out_degrees->cells[s];
  }
  last_transition->cells[s] = static_cast<int32_t>(t);
  dl_tab *masks = g->label_masks;
  const uint32_t bit = label & 63, half = 2 * s + (bit >> 5);
  if (masks != nullptr && half < masks->size)
    masks->cells[half] |= static_cast<int32_t>(uint32_t{1} << (bit & 31));
  item_nb_transitions->cells[id] = 1;
  item_transitions->cells[id] = static_cast<int32_t>(t);
  if (id >= l->item_transitions_used) l->item_transitions_used = id + 1;
  if (names_label) counted->cells[l->nb_counted_labels++] = static_cast<int32_t>(label);
  int32_t *label_cells = by_label.cells->cells;
  label_cells[by_label.first->cells[label] + count] = static_cast<int32_t>(id);
  label_counts->cells[label] = static_cast<int32_t>(count + 1);
  if (end >= l->position_rows_used) l->position_rows_used = end + 1;
  int32_t *position_cells = by_position.cells->cells;
  position_cells[position_first->cells[start] + n_start] = static_cast<int32_t>(id);
  position_counts->cells[start] = static_cast<int32_t>(n_start + 1);
  if (end != start) {
    position_cells[position_first->cells[end] + n_end] = static_cast<int32_t>(id);
    position_counts->cells[end] = static_cast<int32_t>(n_end + 1);
  }
  if (l->rel->nb_relations) clear_item_ti_rel(l->rel, id);
  return 1;
}

}  // namespace

int32_t add_item_ti(ti *l, ti_item *item) {
  const int32_t placed = add_item_in_place(l, item);
  if (placed >= 0) return placed;
  if (cell(l->no_break, item->start) || cell(l->no_break, item->end)) return 0;
  item->active = 1;
  // A warm lattice reuses ids below the removal marks' length: their byte
  // is stored in place, without the call.
  d_string *removed = l->item_removed;
  if (item->id < removed->capacity && item->id < removed->length) removed->buffer[item->id] = 0;
  else set_at_d_string(removed, item->id, 0);
  ti_rows::add_transition(l, item);
  const uint32_t count = cell(l->label_counts, item->label);
  if (count == 0 && l->nb_counted_labels != ALL_LABELS_COUNTED) {
    // Without room for the name, clear_ti zeroes every count.
    if (set_at_dl_tab(l->counted_labels, l->nb_counted_labels, static_cast<int32_t>(item->label)))
      ++l->nb_counted_labels;
    else
      l->nb_counted_labels = ALL_LABELS_COUNTED;
  }
  ti_rows::put(&l->label_items, item->label, count, static_cast<int32_t>(item->id), ti_rows::ITEMS);
  put(l->label_counts, item->label, count + 1);
  if (has_positions(item)) {
    // The rows of its two ends only: every reader of a position's row (the
    // cursors by start, the twin look-up, a no-break) asks for the items
    // that start or end there, and a long concept would fill every row it
    // spans.
    const int32_t id = static_cast<int32_t>(item->id);
    if (item->end >= l->position_rows_used) l->position_rows_used = item->end + 1;
    for (uint32_t p : {item->start, item->end}) {
      const uint32_t n = cell(l->position_counts, p);
      ti_rows::put(&l->position_items, p, n, id, ti_rows::ITEMS);
      put(l->position_counts, p, n + 1);
      if (item->end == item->start) break;
    }
  }
  // Only a relation raises a count: with none in the chunk so far, every
  // count is 0 already.
  if (l->rel->nb_relations) clear_item_ti_rel(l->rel, item->id);
  return 1;
}

int32_t ti_detail::add_plain_item_ti(ti *l, ti_item *item) {
  if (item->kind != TI_KIND_PLAIN || is_label_read_ti(l, item->label)) return add_item_ti(l, item);
  // The tables may have grown past the inline path's bounds.
  raise_in_place(l);
  if (cell(l->no_break, item->start) || cell(l->no_break, item->end)) return 0;
  d_string *removed = l->item_removed;
  if (item->id < removed->capacity && item->id < removed->length) removed->buffer[item->id] = 0;
  else set_at_d_string(removed, item->id, 0);
  ++l->nb_unlisted;
  return 1;
}

uint32_t add_item_if_missing_ti(ti *l, ti_item *item) {
  // A twin of a label no rule reads may be among the items left out.
  if (l->nb_unlisted > 0 && !is_label_read_ti(l, item->label)) l->unlisted_missed = 1;
  uint32_t n = cell(l->position_counts, item->start);
  const int32_t *cells = row_of(&l->position_items, item->start, &n);
  for (uint32_t i = 0; i < n; ++i) {
    const ti_item *other = item_of(l, static_cast<uint32_t>(cells[i]));
    if (other && other->label == item->label && other->end == item->end &&
        other->start == item->start && other->priority == item->priority)
      return other->id;
  }
  add_item_ti(l, item);
  return item->id;
}

int32_t remove_item_ti(ti *l, uint32_t id, void *) {
  auto *item = static_cast<ti_item *>(get_at_dp_tab(l->items, id));
  if (item == nullptr || id >= l->nb_items) return 0;
  const uint32_t count = cell(l->label_counts, item->label);
  if (!remove_from_row(&l->label_items, item->label, count, id)) return 0;
  put(l->label_counts, item->label, count - 1);
  for (uint32_t p : {item->start, item->end}) {
    if (!has_positions(item)) break;
    const uint32_t n = cell(l->position_counts, p);
    if (remove_from_row(&l->position_items, p, n, id)) put(l->position_counts, p, n - 1);
    if (item->end == item->start) break;
  }
  remove_item_ti_graph(l, item);
  set_at_d_string(l->item_removed, id, 1);
  return 0;
}

int32_t set_no_breakable_pos_ti(ti *l, uint32_t position) {
  put(l->no_break, position, 1);
  return 1;
}

// ---------------------------------------------------------------------------
// Cursors

uint32_t clear_ti_state(ti_state *s) {
  s->last_item = s->graph_state = ABSENT;
  return ABSENT;
}

uint32_t first_item_with_label_ti(const ti *l, ti_cursor *c, const ti_state *s, uint32_t label) {
  return first_with_label(l, c, s, label, ABSENT);
}

uint32_t next_item_with_label_ti(const ti *l, ti_cursor *c) { return next_with_label(l, c); }

uint32_t first_item_with_label_and_start_pos_ti(const ti *l, ti_cursor *c, const ti_state *s,
                                                uint32_t label, uint32_t start) {
  return first_with_label(l, c, s, label, start);
}

uint32_t next_item_with_label_and_start_pos_ti(const ti *l, ti_cursor *c) {
  return next_with_label(l, c);
}

uint32_t first_item_ti(const ti *l, ti_cursor *c, const ti_state *s) {
  reset_cursor(c, ABSENT);
  if (s->graph_state == ABSENT) return ABSENT;
  c->graph_state = s->graph_state;
  return land(c, l, first_transition_of(l, s->graph_state));
}

uint32_t next_item_ti(const ti *l, ti_cursor *c) {
  if (c->transition == ABSENT) return ABSENT;
  return land(c, l, tr(l, c->transition, TR_NEXT));
}

uint32_t first_label_ti(const ti *l, ti_cursor *c) {
  c->label_index = 0;
  return l->nb_present_labels ? cell(l->present_labels, 0) : ABSENT;
}

uint32_t next_label_ti(const ti *l, ti_cursor *c) {
  if (c->label_index >= l->nb_present_labels) return ABSENT;
  return ++c->label_index < l->nb_present_labels ? cell(l->present_labels, c->label_index)
                                                 : ABSENT;
}

uint32_t out_degree_ti(const ti_state *s, const ti *l) {
  if (s->graph_state == ABSENT) return l->nb_words;
  return s->graph_state < l->graph->nb_states ? cell(l->graph->out_degrees, s->graph_state) : 0;
}

uint32_t nb_labels_at_ti_state(const ti *l, const ti_state *s) {
  return s->graph_state == ABSENT ? l->nb_present_labels : ABSENT;
}

uint32_t nb_items_at_ti_state(const ti *l, const ti_state *s) {
  if (s->graph_state == ABSENT) return ABSENT;
  return s->graph_state < l->graph->nb_states ? cell(l->graph->out_degrees, s->graph_state) : 0;
}

// ---------------------------------------------------------------------------
// Words and text


int32_t get_string_atpos_ti(d_string *out, uint32_t from, uint32_t to, const ti *l) {
  clear_d_string(out);
  if (to < from || to >= l->text->length) return 0;
  memcpy_d_string(out, l->text->buffer + from, to - from + 1);
  return 1;
}

int32_t get_string_at_word_pos_ti(d_string *out, uint32_t first, uint32_t end, const ti *l) {
  if (end == 0) {
    clear_d_string(out);
    return 0;
  }
  return get_string_atpos_ti(out, cell(l->word_start, first), cell(l->word_end, end - 1), l);
}

// ---------------------------------------------------------------------------
// Checks and display

int32_t assert_ti(const ti *l) {
  if (l->nb_items < l->nb_words) pup_exeption(KX_LEVEL_ERROR, "Insufficient number of items in TI");
  return 1;
}

int32_t display_ti_std(const ti *l) {
  printf("TI (%d words), string:%s\n", static_cast<int32_t>(l->nb_words), l->text->buffer);
  printf("TI: %d items\n", static_cast<int32_t>(l->nb_items));
  d_string *name = init_d_string(100);
  for (uint32_t id = 0; id < l->nb_items; ++id) {
    const ti_item *item = item_of(l, id);
    if (item == nullptr || item->active != 1) continue;
    if (get_at_d_string(l->item_removed, id)) printf("<<DELETED>>");
    clear_d_string(name);
    if (l->alph) getDString_alph_o(l->alph, name, item->label);
    printf("ITEM %d [%d-%d] %s(%d)\n", static_cast<int32_t>(id), static_cast<int32_t>(item->start),
           static_cast<int32_t>(item->end), name->buffer, static_cast<int32_t>(item->label));
  }
  free_d_string(name);
  return display_ti_graph_std(l);
}
