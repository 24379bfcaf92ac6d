// The text-item lattice of one chunk: its words, the items (labelled spans
// over word positions) that the builders, the classifier and the rule
// actions add, the indexes through which the trigger-set walker finds the
// items that continue a partial match (by graph state, by the end of the
// item just matched, by label, by label and start), the graph and the
// relations between items, and a label alphabet that extends the rule
// object's with the chunk's own strings.
//
// Position p lies before word p: a chunk of n words has positions 0 to n,
// and an item over words s to e - 1 has start s and end e. Every index
// gives items in the order they were added; removed items leave them. A
// position's row holds the items that start or end there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/tables.h"

struct ALPH_O;
struct d_string;
struct d_strings;
struct dl_tab;
struct dl2_tab;
struct dp_tab;
struct hash_long;
struct hash_string;
struct plmr;
struct sent_info;
struct sentence_tkzo;
struct sentence_token;
struct token;
struct tokenizer_o;
struct ox;
struct ti_graph;
struct ti_rel;

// Item kinds.
enum : int32_t {
  TI_KIND_PLAIN = 0,
  TI_KIND_CONCEPT = 1,
  TI_KIND_FACT = 2,
  TI_KIND_FACT_ARGUMENT = 3,
};

// Relation types.
constexpr uint32_t TI_REL_PREDICATE_ARG = 1;

// Rows of item ids (by label, by position) in one arena for the chunk: row
// r holds room[r] cells from cells[first[r]] on (room 0: no row yet); a row
// that fills moves to the arena's end with twice the room. Neighbouring
// positions' rows lie side by side, and reaching a cell reads no row
// record. clear_ti empties the arena.
struct ti_row_table {
  dl_tab *first;
  dl_tab *room;
  dl_tab *cells;
  uint32_t used;
};

struct ti_item {
  uint32_t id;
  uint32_t active;    // 1 once add_item_ti accepted it
  uint32_t label;     // in the lattice alphabet
  uint32_t start;
  uint32_t end;       // one past the last word
  uint32_t sentence;
  int32_t kind;
  uint32_t priority;
  uint32_t info;      // id in info_strings, 100000000 when none
};

struct ti {
  int32_t owner;
  int32_t ref_count;
  d_string *text;
  uint32_t nb_words;
  struct sent_info *sent_info;
  d_strings *words;
  dl_tab *word_sentence;
  dl_tab *word_paragraph;
  dl_tab *word_start;
  dl_tab *word_end;  // inclusive
  dl_tab *word_tk_type;
  uint32_t sentence_counter;
  uint32_t nb_paragraphs;
  dl_tab *sentence_starts;
  tokenizer_o *tokenizer;
  dl_tab *word_labels;
  dl_tab *no_break;  // per position 0..n
  void *htagger_result;
  void *u_htagger_result;
  d_strings *roots;
  ALPH_O *alph;
  uint32_t nb_rule_labels;
  uint32_t nb_present_labels;
  dl_tab *present_labels;
  d_string *label_present;  // one byte per rule label
  plmr *item_region;
  uint32_t nb_items;
  dp_tab *items;
  d_string *item_removed;  // one byte per item id
  ti_graph *graph;
  ti_rel *rel;
  dl_tab *label_counts;
  ti_row_table label_items;
  dl_tab *item_nb_transitions;
  dl_tab *item_transitions;  // per item: its graph transition (an item has one)
  dl_tab *position_state;
  dl_tab *position_counts;
  ti_row_table position_items;
  hash_long *fact_exclusions;
  dl_tab *exclusion_labels;
  int32_t nb_exclusion_labels;
  dl_tab *exclusion_first;
  dl_tab *exclusion_count;
  hash_string *fact_keys;
  hash_string *info_strings;
  d_string *scratch;
  // Memory only: the tagger the tagger result was made for, and the
  // tokenizer whose token records the sentence record holds, so that one
  // engine can serve rule objects with different taggers.
  void *htagger_result_tagger;
  tokenizer_o *sent_info_tokenizer;
  // Memory only: token records kept from chunk to chunk with the
  // tokenizers that made them (and release them), so that a warm lattice
  // tokenizes without allocating.
  token *word_token;
  tokenizer_o *word_token_tokenizer;
  sentence_token *sentence_record;
  sentence_tkzo *sentence_record_tkzo;
  // Memory only: the labels of recent short strings, valid while the
  // lattice alphabet's numbering is (until the next sync_alph_ti or
  // clear_ti); made on first use.
  struct ti_label_memo *label_memo;
  // Memory only: while read_labels is set (by the chunk driver, for one
  // chunk), a byte per rule label, nonzero for the labels the rules can
  // look items up by. A plain item of any other label (most words, "_w",
  // the tags no rule names) gets its id but enters no index: no walk can
  // find it. Adding a concept of such a label where a twin may be left out,
  // or learning paths over words, sets `unlisted_missed`: the driver then
  // matches the chunk again with every item listed.
  d_string *read_label_bytes;
  const uint8_t *read_labels;
  uint32_t nb_read_labels;
  uint32_t nb_unlisted;
  uint32_t unlisted_missed;
  // Memory only, with read_labels: a word that spells no rule label gets no
  // label of the chunk's own (its item label and word label 100000000), as
  // nothing can read it.
  uint32_t words_by_rule_labels;
  // Memory only, so that clear_ti zeroes only the cells a chunk wrote: the
  // labels whose count rose from 0 (a label may come twice), one past the
  // highest item id given a graph transition, one past the highest position
  // given a state or a row.
  dl_tab *counted_labels;
  uint32_t nb_counted_labels;
  uint32_t item_transitions_used;
  uint32_t position_states_used;
  uint32_t position_rows_used;
  // Memory only: bounds below which add_item_ti finds the cells of a
  // position, a graph state, an item id and a label in every table it
  // writes (the tables only grow); raised when an item passes one.
  uint32_t in_place_positions;
  uint32_t in_place_states;
  uint32_t in_place_ids;
  uint32_t in_place_labels;
};

// A walker position: the item just matched and/or a graph state; both
// 100000000 means anywhere in the chunk.
struct ti_state {
  uint32_t last_item;
  uint32_t graph_state;
};

struct ti_cursor {
  uint32_t item;
  uint32_t label;
  uint32_t graph_state;
  uint32_t transition;
  uint32_t target;
  uint32_t last_item;
  uint32_t last_item_transition;
  uint32_t label_list_pos;
  uint32_t label_index;
  uint32_t start_pos;
  uint32_t position_list_pos;
};

struct ti_graph {
  uint32_t nb_states;
  dl_tab *state_marks;
  dl_tab *out_degrees;
  dl_tab *first_transition;
  dl_tab *last_transition;
  uint32_t nb_transition_cells;
  dl_tab *transitions;  // six cells each: source, arrival, previous, next, item, label
  // Per state, two cells (low and high half): bit label % 64 of each label
  // its transitions have had; a removed item's bit stays.
  dl_tab *label_masks;
};

struct ti_rel {
  uint32_t ref_count;
  uint32_t owner;
  uint32_t nb_relations;
  dl_tab *rel_start;
  dl_tab *rel_end;
  dl_tab *rel_type;
  dl_tab *start_counts;
  dl2_tab *start_rels;
  dl_tab *end_counts;
  dl2_tab *end_rels;
};

// ---------------------------------------------------------------------------
// Life cycle

ti *init_ti();
// For the owner: decrements a count above 1, else releases the alphabet,
// the sentence record (with the tokenizer it was filled with, else the rule
// object's main tokenizer), the tagger results and every table.
void rm_ti(ti *lattice, const ox *rules, int32_t owner);
int32_t set_threadid_ti(ti *lattice, int32_t owner);
// Empties the lattice for the next chunk; the per-word and per-position
// tables are left for the builders to overwrite.
void clear_ti(ti *lattice);
int32_t set_input_string_ti(ti *lattice, const char *text);
// The lattice alphabet over the rule alphabet: made on the first call (1);
// the chunk's own strings dropped when the rule alphabet is already its
// primary (1); the primary replaced otherwise (0). "Incorrect alphabet type
// in TI" (level 0) and 0 when the lattice's alphabet is not an alphabet set.
int32_t sync_alph_ti(ti *lattice, ALPH_O *rule_alph);
// The label of a string in the lattice alphabet, recording a rule label the
// first time the lattice meets it.
uint32_t get_label_with_presence_ti(ti *lattice, const char *text);
// The same for a rule label; 100000000 (nothing added) for another string.
uint32_t get_rule_label_with_presence_ti(ti *lattice, const char *text);
// The tagger result of the rule object's rule-based tagger: made when
// there is none, made anew (the old one and the sentence record taken from
// it released) when it was made for another tagger. 1.
int32_t init_htagger_result_ti(ti *lattice, const ox *rules);
int32_t init_sent_info_ti(ti *lattice);
// The lattice's token record of a tokenizer, made when it has none or one
// of another tokenizer (released by that one); the lattice releases it.
token *word_token_ti(ti *lattice, tokenizer_o *tokenizer);
sentence_token *sentence_token_ti(ti *lattice, sentence_tkzo *tokenizer);

// ---------------------------------------------------------------------------
// Items

// The next item record, zeroed, with the next id and no info. Inline when
// the record is there from an earlier chunk (the builders take one for
// every word); the routine makes one.
namespace ti_detail {
ti_item *get_ti_item(ti *lattice);
int32_t add_plain_item_ti(ti *lattice, ti_item *item);
}  // namespace ti_detail
inline ti_item *get_ti_item(ti *lattice) {
  const uint32_t id = lattice->nb_items;
  const dp_tab *items = lattice->items;
  if (items != nullptr && id < items->size && items->cells[id] != nullptr) {
    auto *item = static_cast<ti_item *>(items->cells[id]);
    std::memset(item, 0, sizeof *item);
    item->id = id;
    item->info = 100000000u;
    lattice->nb_items = id + 1;
    return item;
  }
  return ti_detail::get_ti_item(lattice);
}
// 1, or 0 when the item starts or ends at a no-break position.
int32_t add_item_ti(ti *lattice, ti_item *item);
// Whether an item of the label can be found: always, unless the lattice
// has read labels (see read_labels) and the label is none of them.
inline bool is_label_read_ti(const ti *lattice, uint32_t label) {
  return lattice->read_labels == nullptr ||
         (label < lattice->nb_read_labels && lattice->read_labels[label] != 0);
}
// A builder's plain item: add_item_ti, or, for a label no rule reads, the
// item keeps its id and enters no index (1). Inline for the latter, where
// its no-break cells and removal mark are in place (below add_item_ti's
// bounds).
inline int32_t add_plain_item_ti(ti *lattice, ti_item *item) {
  if (item->kind != TI_KIND_PLAIN || is_label_read_ti(lattice, item->label))
    return add_item_ti(lattice, item);
  if (item->start < lattice->in_place_positions && item->end < lattice->in_place_positions &&
      item->id < lattice->in_place_ids) {
    const dl_tab *no_break = lattice->no_break;
    d_string *removed = lattice->item_removed;
    if (no_break->cells[item->start] != 0 || no_break->cells[item->end] != 0) return 0;
    removed->buffer[item->id] = 0;
    ++lattice->nb_unlisted;
    return 1;
  }
  return ti_detail::add_plain_item_ti(lattice, item);
}
// The id of an item with the same label, start, end and priority among the
// items at the start position, else the new item's id (also when refused).
uint32_t add_item_if_missing_ti(ti *lattice, ti_item *item);
// Takes the item out of every index; nothing for an item not in the lattice.
// The engine is not used. 0.
int32_t remove_item_ti(ti *lattice, uint32_t id, void *engine);
// Inline: the walker and the actions read items in their innermost loops.
inline ti_item *get_item_at_ti(const ti *lattice, uint32_t id) {
  return id < lattice->nb_items ? static_cast<ti_item *>(get_at_dp_tab(lattice->items, id))
                                 : nullptr;
}
int32_t set_no_breakable_pos_ti(ti *lattice, uint32_t position);

// ---------------------------------------------------------------------------
// Cursors (100000000 ends every walk)

uint32_t clear_ti_state(ti_state *state);
uint32_t first_item_with_label_ti(const ti *lattice, ti_cursor *cursor, const ti_state *state,
                                  uint32_t label);
uint32_t next_item_with_label_ti(const ti *lattice, ti_cursor *cursor);
uint32_t first_item_with_label_and_start_pos_ti(const ti *lattice, ti_cursor *cursor,
                                                const ti_state *state, uint32_t label,
                                                uint32_t start);
uint32_t next_item_with_label_and_start_pos_ti(const ti *lattice, ti_cursor *cursor);
uint32_t first_item_ti(const ti *lattice, ti_cursor *cursor, const ti_state *state);
uint32_t next_item_ti(const ti *lattice, ti_cursor *cursor);
uint32_t first_label_ti(const ti *lattice, ti_cursor *cursor);
uint32_t next_label_ti(const ti *lattice, ti_cursor *cursor);
// A mask of the labels (bit label % 64) of the items the label cursors can
// find from a state: every bit for a state anywhere in the chunk; no bit
// set for a label means no item of it there.
// Inline: the walker asks it before every look-up by label.
inline uint64_t label_mask_at_ti_state(const ti *lattice, const ti_state *state) {
  constexpr uint32_t ABSENT = 100000000u;
  uint32_t s = state->graph_state;
  if (s == ABSENT) {
    if (state->last_item == ABSENT) return ~uint64_t{0};
    // The cursors walk the list of the item's transition's arrival.
    if (get_at_dl_tab(lattice->item_nb_transitions, state->last_item) == 0) return 0;
    const auto t = static_cast<uint32_t>(get_at_dl_tab(lattice->item_transitions, state->last_item));
    s = static_cast<uint32_t>(get_at_dl_tab(lattice->graph->transitions, t + 1));
  }
  if (s >= lattice->graph->nb_states) return 0;
  const dl_tab *masks = lattice->graph->label_masks;
  return static_cast<uint64_t>(static_cast<uint32_t>(get_at_dl_tab(masks, 2 * s + 1))) << 32 |
         static_cast<uint32_t>(get_at_dl_tab(masks, 2 * s));
}
uint32_t out_degree_ti(const ti_state *state, const ti *lattice);
uint32_t nb_labels_at_ti_state(const ti *lattice, const ti_state *state);
uint32_t nb_items_at_ti_state(const ti *lattice, const ti_state *state);

// ---------------------------------------------------------------------------
// Words and text

// Inline: the builders and the classifier pass read them for every word.
inline uint32_t get_word_start_ti(uint32_t word, const ti *lattice) {
  return static_cast<uint32_t>(get_at_dl_tab(lattice->word_start, word));
}
inline uint32_t get_word_end_ti(uint32_t word, const ti *lattice) {
  return static_cast<uint32_t>(get_at_dl_tab(lattice->word_end, word));
}
// Bytes from..to (inclusive) of the text; 0 with out empty when to < from
// (or the span leaves the text).
int32_t get_string_atpos_ti(d_string *out, uint32_t from, uint32_t to, const ti *lattice);
int32_t get_string_at_word_pos_ti(d_string *out, uint32_t first, uint32_t end, const ti *lattice);

// ---------------------------------------------------------------------------
// Checks and display (standard output)

int32_t assert_ti(const ti *lattice);
int32_t display_ti_std(const ti *lattice);

// ---------------------------------------------------------------------------
// The graph: one state per position, one transition per item

ti_graph *init_ti_graph();
void free_ti_graph(ti_graph *graph);
void clear_ti_graph(ti_graph *graph);
uint32_t add_primary_state_ti_graph(ti *lattice, uint32_t position);
// The same for positions first .. first + count - 1 in order, the tables
// grown once for the run; the first new state.
uint32_t add_primary_states_ti_graph(ti *lattice, uint32_t first, uint32_t count);
uint32_t add_state_ti_graph(ti *lattice);
int32_t add_item_ti_graph(ti *lattice, const ti_item *item);
int32_t remove_item_ti_graph(ti *lattice, const ti_item *item);
int32_t display_ti_graph_std(const ti *lattice);

// ---------------------------------------------------------------------------
// Relations between items

ti_rel *init_ti_rel();
void rm_ti_rel(ti_rel *rel, uint32_t owner);
void clear_ti_rel(ti_rel *rel);
void clear_item_ti_rel(ti_rel *rel, uint32_t item);
uint32_t add_rel_ti(ti *lattice, uint32_t type, uint32_t first, uint32_t second);
int32_t get_rel_info_ti(uint32_t *first, uint32_t *second, uint32_t *type, uint32_t relation,
                        const ti *lattice);
// The relation numbers of the item, then 100000001; their count.
uint32_t get_rel_start_at_ti(dl_tab *out, uint32_t item, const ti *lattice);
uint32_t get_rel_end_at_ti(dl_tab *out, uint32_t item, const ti *lattice);
const char *id_to_std_ti_tel_tp(d_string *out, uint32_t type);
