// The suggestion search: one body for the plain and the compound-aware
// forms.
#include "spell/speller/suggest.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/d_string.h"
#include "foundation/heaps.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/layouts/at_lt12.h"
#include "fst/layouts/tr_lt113.h"
#include "foundation/hooks.h"
#include "grammar/gene_map/gene_map_fso.h"
#include "spell/speller/phonetic.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/suggestion_list.h"
#include "spell/speller/speller_word_state.h"
#include "spell/speller/suggest_flow.h"

int32_t trace_suggestion_sp = 0;

namespace {

constexpr uint32_t END = 100000001;
constexpr uint32_t ABSENT = 100000000;
constexpr uint32_t BOUNDARY = '#';
constexpr uint32_t BLANK = 0x20;

float bits_float(uint32_t bits) {
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

// The cost test: under the ceiling and inside the window past the best.
inline bool within(float threshold, float cost, float ceiling, float best) {
  return cost <= ceiling && threshold > cost - best;
}

// Grows a kept array to at least n items (half as much again); false when
// the memory could not be had, the array then as it was.
template <class T>
bool room(T *&array, uint32_t &capacity, uint64_t n) {
  if (n <= capacity) return true;
  const uint64_t to = n + n / 2;
  if (to > UINT32_MAX) return false;
  void *p = kx_realloc(array, to * sizeof(T));
  if (p == nullptr) return false;
  array = static_cast<T *>(p);
  capacity = static_cast<uint32_t>(to);
  return true;
}

// An open search state: its cost and trie number on the heap, the rest in
// a table by trie number.
struct open_key {
  float cost;
  uint32_t id;
};
// Trie states number at most 65,536 and so do hypothesis positions; the
// output is kept only for a byte dictionary (the deferred trie).
struct open_node {
  uint32_t state;
  uint32_t parent;       // trie state of the record it came from
  uint32_t first_child;  // the records its expansion made, from here on
  float value;           // its cost as a solution, 0 when it is none
  uint16_t children;
  uint16_t position;
  uint8_t flag;
  uint8_t output;        // the byte its trie transition carries
  uint8_t refused;       // the trie could not take its transition
  uint8_t superseded;    // a cheaper record of its key was made later
  uint32_t prefix;       // number of the dictionary prefix it has spelled
  float cost;
  uint32_t next_same;    // the record made before it at the same prefix and position
};

// An open-addressing table of three-word keys, each with a value, kept from
// one search to the next: it starts small and doubles into its second area
// when half full, so that a word allocates nothing once both areas have
// grown. It keeps the size it grew to; a search empties only the slots the
// last one filled, which it lists.
struct key_slot {
  uint32_t a, b, c, value;
};
constexpr uint32_t NO_VALUE = UINT32_MAX;
constexpr uint32_t KEY_TABLE_START = 1024;

struct key_table {
  key_slot *slots;
  key_slot *spare;
  uint32_t slot_capacity;
  uint32_t spare_capacity;
  uint32_t mask;  // the slots in use, less one (0 before the first search)
  uint32_t count;
  uint32_t *filled;  // the slots that hold a key, `count` of them
  uint32_t filled_capacity;
};

}  // namespace

// Everything a search needs beside the word engine's trie, kept from one
// search to the next so that a word allocates nothing once they have grown.
struct speller_search_scratch {
  // The cursor on the word engine's own hypothesis automaton, which lives
  // as long as the engine. Another automaton (the caller's dictionary, a
  // layout read through cursors) gets cursors for one search only: a kept
  // cursor could outlive the object it walks.
  FSOBJECT *h_fso;
  void *h_cursor;
  // The binary heap of open states (the order `spell_state_cmp` gives).
  open_key *keys;
  uint32_t key_capacity;
  open_node *nodes;
  uint32_t node_capacity;
  // The hypotheses' transitions as quadruples (band 0, band 1, cost bits,
  // arrival), state p's from h_first[p] to h_first[p + 1].
  uint32_t *h_first;
  uint32_t h_first_capacity;
  uint32_t *h_cells;
  uint32_t h_cell_capacity;
  uint8_t *h_final;   // per state: 1 when final
  uint32_t h_final_capacity;
  // Per state, the bytes its transitions' first band carries, as a set of
  // 256 bits; a state with a label past the bytes has every bit set.
  uint64_t *h_letters;
  uint32_t h_letters_capacity;
  // Per transition of the flat table, when its replacements are made
  // already, at no greater cost, by an earlier transition of its state
  // (see `replaced_before`).
  uint32_t *h_covered;
  uint32_t h_covered_capacity;
  // Per state, for the identity walks: its least weight, and whether it
  // has a free move.
  float *h_least;
  uint32_t h_least_capacity;
  uint8_t *h_free;
  uint32_t h_free_capacity;
  uint32_t *h_spare;  // a state outside the flat table, read on demand
  uint32_t h_spare_capacity;
  // Ordering the trie's runs: the solutions' trie states and the states on
  // their paths.
  uint32_t *found;
  uint32_t found_capacity;
  uint8_t *on_path;
  uint32_t on_path_capacity;
  uint32_t *renumber;  // trie state of each record in the deferred trie
  uint32_t renumber_capacity;
  pheap *order_heap;
  fake_cell_at_lt12 *run;
  uint32_t run_capacity;
  // The dictionary prefixes spelled so far, (prefix, byte) to prefix, and
  // the (prefix, dictionary state, position and flag) reached, with the
  // cheapest cost each was made at and whether it was expanded.
  key_table prefixes;
  key_table reached;
  // For a word of few hypothesis states, the reached records by prefix
  // and position instead: the last record made at each, a row of positions
  // for each prefix, the records chained from there (see `reached_row`).
  uint32_t *rows;
  uint32_t rows_capacity;
};

namespace {

// A cursor on the automaton for this search: the kept one on the word
// engine's hypotheses, else a new one that `done_cursor` frees.
void *cursor_for(speller_search_scratch *x, FSOBJECT *fso, FSOBJECT *own) {
  if (fso != own) return fso->getTransX(fso);
  if (x->h_fso != own) {
    x->h_fso = own;
    x->h_cursor = own->getTransX(own);
  }
  return x->h_cursor;
}

void done_cursor(speller_search_scratch *x, FSOBJECT *fso, void *cursor) {
  if (cursor != nullptr && cursor != x->h_cursor) fso->freeTransX(fso, cursor);
}

uint32_t key_hash(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ b * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 13);
}

bool room_keys(key_slot *&area, uint32_t &capacity, uint64_t n) {
  if (n <= capacity) return true;
  void *p = kx_realloc(area, n * sizeof(key_slot));
  if (p == nullptr) return false;
  area = static_cast<key_slot *>(p);
  capacity = static_cast<uint32_t>(n);
  return true;
}

// Empties the table for a search: the slots the last search filled, or
// at the first its first KEY_TABLE_START slots.
bool reset_keys(key_table &t) {
  if (t.mask == 0) {
    if (!room_keys(t.slots, t.slot_capacity, KEY_TABLE_START)) return false;
    t.mask = KEY_TABLE_START - 1;
    memset(t.slots, 0xFF, KEY_TABLE_START * sizeof(key_slot));
  } else {
    for (uint32_t k = 0; k < t.count; ++k) t.slots[t.filled[k]].value = NO_VALUE;
  }
  t.count = 0;
  return true;
}

// The slot of the key: its own, else the empty one where it would go (the
// table is never more than half full).
key_slot *find_key(key_table &t, uint32_t a, uint32_t b, uint32_t c) {
  for (uint32_t i = key_hash(a, b, c) & t.mask;; i = (i + 1) & t.mask) {
    key_slot *s = t.slots + i;
    if (s->value == NO_VALUE || (s->a == a && s->b == b && s->c == c)) return s;
  }
}

// Doubles the slots in use into the other area, which becomes the table;
// false when the memory could not be had, the table then as it was.
bool grow_keys(key_table &t) {
  const uint64_t n = (uint64_t{t.mask} + 1) * 2;
  if (n > (uint64_t{1} << 30) || !room_keys(t.spare, t.spare_capacity, n)) return false;
  std::swap(t.slots, t.spare);
  std::swap(t.slot_capacity, t.spare_capacity);
  t.mask = static_cast<uint32_t>(n - 1);
  memset(t.slots, 0xFF, n * sizeof(key_slot));
  for (uint32_t k = 0; k < t.count; ++k) {
    const key_slot &old = t.spare[t.filled[k]];
    key_slot *to = find_key(t, old.a, old.b, old.c);
    *to = old;
    t.filled[k] = static_cast<uint32_t>(to - t.slots);
  }
  // Both areas as large, so that a later search of as many keys, whichever
  // area it starts in, allocates nothing; a failure here only costs that.
  room_keys(t.spare, t.spare_capacity, n);
  return true;
}

// The key's slot, made (its value NO_VALUE) when it was not there; null
// when the table has no room for it.
key_slot *place_key(key_table &t, uint32_t a, uint32_t b, uint32_t c) {
  key_slot *s = find_key(t, a, b, c);
  if (s->value != NO_VALUE) return s;
  if ((uint64_t{t.count} + 1) * 2 > uint64_t{t.mask} + 1) {
    if (!grow_keys(t)) return nullptr;
    s = find_key(t, a, b, c);
  }
  if (!room(t.filled, t.filled_capacity, uint64_t{t.count} + 1)) return nullptr;
  *s = key_slot{a, b, c, NO_VALUE};
  t.filled[t.count++] = static_cast<uint32_t>(s - t.slots);
  return s;
}

// The key's value, else `value` stored as new (*added then true). A key
// the table has no room for is taken as new without being stored.
uint32_t intern_key(key_table &t, uint32_t a, uint32_t b, uint32_t c, uint32_t value, bool *added) {
  key_slot *s = place_key(t, a, b, c);
  *added = s == nullptr || s->value == NO_VALUE;
  if (!*added) return s->value;
  if (s != nullptr) s->value = value;
  return value;
}

// A reached key's value: the bits of the cheapest cost it was made at, and
// this bit once a record of it was expanded (no cost is negative).
constexpr uint32_t EXPANDED = 0x80000000u;
// The most hypothesis states a word may have for the reached records to
// be kept in rows.
constexpr uint32_t ROW_POSITIONS = 64;

void free_keys(key_table &t) {
  kx_free(t.slots);
  kx_free(t.spare);
  kx_free(t.filled);
}

// Orders a trie state's run by letter exactly as `hsort` with
// `compare_fake_cell_at_lt12` and a max heap does, runs of equal letters
// included (their order is the heap's): the same pushes and pops on the
// letters in a local heap of positions, without calls through the
// comparison. A run too long for it goes to `hsort` itself.
void order_run(fake_cell_at_lt12 *run, uint32_t n, pheap *order_heap) {
  constexpr uint32_t MOST = 256;
  if (n > MOST) {
    hsort(run, n, sizeof(fake_cell_at_lt12), compare_fake_cell_at_lt12, order_heap);
    return;
  }
  uint8_t heap[MOST];  // positions in the run
  fake_cell_at_lt12 out[MOST];
  auto letter = [&](uint32_t k) { return run[heap[k]].letter; };
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t p = i;
    heap[p] = static_cast<uint8_t>(i);
    while (p > 0) {
      const uint32_t parent = (p - 1) / 2;
      if (letter(parent) >= letter(p)) break;
      std::swap(heap[parent], heap[p]);
      p = parent;
    }
  }
  for (uint32_t j = 0, size = n; j < n; ++j) {
    out[n - 1 - j] = run[heap[0]];
    heap[0] = heap[--size];
    for (uint32_t i = 0;;) {
      const uint32_t l = 2 * i + 1, r = 2 * i + 2;
      uint32_t chosen = i;
      const bool left = l < size && letter(l) > letter(i);
      if (left) chosen = l;
      if (r < size && (left ? letter(r) > letter(l) : letter(r) > letter(i))) chosen = r;
      if (chosen == i) break;
      std::swap(heap[i], heap[chosen]);
      i = chosen;
    }
  }
  std::copy(out, out + n, run);
}

speller_search_scratch *scratch_of(speller_word_engine *we) {
  if (we->search == nullptr)
    we->search = static_cast<speller_search_scratch *>(kx_alloc0(sizeof(speller_search_scratch)));
  if (we->search != nullptr && we->search->order_heap == nullptr)
    we->search->order_heap = init_max_pheap(16, compare_fake_cell_at_lt12);
  return we->search;
}

// The binary heap of the word engine's heap records, on the costs alone:
// sift-up stops at a parent that is not dearer, sift-down takes a child
// only when strictly cheaper, the left one first, so equal costs come out
// in the order the record heap gives them.
struct open_heap {
  open_key *keys;
  uint32_t n = 0;
  uint32_t capacity;

  // `spell_state_cmp` (a, b) > 0.
  static bool cheaper(float a, float b) { return !(a == b) && !(a > b); }

  bool push(open_key k) {
    if (n >= capacity) return false;
    uint32_t p = n++;
    while (p > 0) {
      const uint32_t parent = (p - 1) / 2;
      if (!(keys[parent].cost > k.cost)) break;
      keys[p] = keys[parent];
      p = parent;
    }
    keys[p] = k;
    return true;
  }
  // With no cost NaN, `cheaper` is `<`, an order: the hole goes to the
  // cheaper child, the left one on a tie, while that child is cheaper than
  // the record sifted, which is where the comparisons below take it, with
  // the child chosen without a branch.
  bool ordered = false;
  bool pop(open_key *out) {
    if (n == 0) return false;
    *out = keys[0];
    // The last record sifts down from the top; it is kept aside and the
    // hole moves instead of swapping (the same comparisons).
    const open_key e = keys[--n];
    uint32_t i = 0;
    if (ordered) {
      for (uint32_t l = 1; l < n; l = 2 * i + 1) {
        const uint32_t c = l + (l + 1 < n && keys[l + 1].cost < keys[l].cost ? 1 : 0);
        if (!(keys[c].cost < e.cost)) break;
        keys[i] = keys[c];
        i = c;
      }
      if (n > 0) keys[i] = e;
      return true;
    }
    for (;;) {
      const uint32_t l = 2 * i + 1, r = 2 * i + 2;
      uint32_t chosen = i;
      float at = e.cost;
      if (l < n && cheaper(keys[l].cost, at)) chosen = l, at = keys[l].cost;
      if (r < n && cheaper(keys[r].cost, at)) chosen = r;
      if (chosen == i) break;
      keys[i] = keys[chosen];
      i = chosen;
    }
    if (n > 0) keys[i] = e;
    return true;
  }
};

struct search {
  speller_word_state *state;
  speller_word_engine *we;
  FSOBJECT *d;
  FSOBJECT *h;
  const speller_phase *phase;
  speller *sp;
  bool germanic;
  speller_search_scratch *x = nullptr;
  open_heap open{};
  const TR_LT113 *d_direct = nullptr;  // the dictionary's bytes, read without a cursor
  // The trie is made at the end from the records, of the states on a
  // solution's path only (a byte dictionary: every output is a byte).
  bool deferred = false;
  void *d_cursor = nullptr;
  void *h_cursor = nullptr;
  uint32_t h_flat = 0;                 // hypothesis states held in the flat table
  uint32_t h_eps = ABSENT;             // the hypotheses' second-band epsilon
  uint32_t created = 0;
  uint32_t rejected = 0;
  uint32_t solutions = 0;
  uint32_t first_solution = 0;
  float best = 2.0f * SPELL_COST_CEILING;
  uint32_t bound = 0;  // maxstates - 1, unsigned: 0 bounds nothing
  bool full = false;  // the trie cannot take another state
  bool failed = false;  // scratch memory could not be had

  // Dominated records are left out (see candidate) when no cost is
  // negative and no bound counts the states.
  bool dedup = false;
  uint32_t prefixes = 1;  // the empty prefix is 0
  // The last (prefix, byte) looked up and the prefix it gave.
  uint32_t last_parent = NO_VALUE, last_output = NO_VALUE, last_prefix = 0;

  // With rows (a word of few hypothesis states): the records of a prefix
  // and position are chained from its cell, the last made first, so the
  // first of a key is its cheapest. A record that comes out already
  // superseded is one whose key was expanded first (see the main loop).
  uint32_t row_width = 0;
  uint32_t replaced = NO_VALUE;  // the key's record the candidate replaces
  bool new_row(uint32_t prefix) {
    const uint64_t end = (uint64_t{prefix} + 1) * row_width;
    if (!room(x->rows, x->rows_capacity, end)) return false;
    std::fill(x->rows + end - row_width, x->rows + end, NO_VALUE);
    return true;
  }
  // True when no record of the key was made at a cost as low; *old gets
  // the key's last record, if any.
  bool cheapest_in_row(uint32_t prefix, uint32_t dstate, uint32_t position, uint8_t flag,
                       float cost, uint32_t *old) {
    *old = NO_VALUE;
    for (uint32_t id = x->rows[uint64_t{prefix} * row_width + position]; id != NO_VALUE;
         id = x->nodes[id].next_same) {
      const open_node &n = x->nodes[id];
      if (n.state != dstate || n.flag != flag) continue;
      if (n.cost <= cost) return false;
      *old = id;
      return true;
    }
    return true;
  }
  // True when no record of the key was made at a cost as low, nor
  // expanded; the cost is then the key's.
  bool cheapest_yet(uint32_t prefix, uint32_t dstate, uint32_t position, uint8_t flag, float cost) {
    key_slot *s = place_key(x->reached, prefix, dstate, position << 8 | flag);
    if (s == nullptr) return true;
    if (s->value != NO_VALUE && ((s->value & EXPANDED) != 0 || bits_float(s->value) <= cost))
      return false;
    memcpy(&s->value, &cost, sizeof cost);
    return true;
  }
  // Marks the record's key expanded; false when it was already.
  bool first_expansion(const open_node &r) {
    key_slot *s = place_key(x->reached, r.prefix, r.state, uint32_t{r.position} << 8 | r.flag);
    if (s == nullptr) return true;
    if (s->value != NO_VALUE && (s->value & EXPANDED) != 0) return false;
    s->value = (s->value == NO_VALUE ? 0 : s->value) | EXPANDED;
    return true;
  }

  bool accepted(float cost) const {
    return within(phase->threshold, cost, SPELL_COST_CEILING, best);
  }

  // Records that can no longer spell a word inside the window are not
  // made, nor expanded when they come out. Once a record is so near the
  // window's end that the cheapest edit would leave it, only identities
  // (and the hypotheses' own free moves) can still complete it, and
  // whether any such completion exists is a walk of the dictionary along
  // the word's rest. Such a record's whole subtree spells nothing inside
  // the window (costs only grow and the best only falls), so leaving it
  // out loses no solution. What it can change: the trie fills later (a
  // search that filled it finds more), and the heap holds other records,
  // so equal costs may come out in another order, which decides what is
  // made while the best is not yet known.
  bool narrow = false;
  float least_edit = 0.0f;  // the cheapest edit but an identity
  // The work one walk may take before the record is simply kept.
  static constexpr uint32_t WALK_BUDGET = 512;
  bool beyond_edits(float cost) const { return narrow && !accepted(cost + least_edit); }
  // True when identities and free moves from (dstate, position) at this
  // cost reach a word inside the window, or the walk ran out of budget.
  bool completes(uint32_t s, uint32_t p, float cost, uint32_t &budget) const {
    if (budget == 0) return true;
    --budget;
    if (d_final(s) && h_final(p)) return true;
    const uint32_t *ht = x->h_cells + x->h_first[p];
    const uint32_t nh = (x->h_first[p + 1] - x->h_first[p]) / 4;
    const uint8_t *a = d_direct->array;
    const uint64_t size = d_direct->size;
    const uint64_t from = s >= size ? size : (a[s] == IS_TERMINAL_TR_LT113 ? uint64_t{s} + 1 : s);
    // The hypotheses' free moves, then one pass over the dictionary state's
    // transitions against every hypothesis letter, when the lightest of
    // them keeps a match inside the window (sums grow with their terms).
    if (x->h_free[p] != 0)
      for (uint32_t q = 0; q < 4 * nh; q += 4) {
        const float w = bits_float(ht[q + 2]);
        if (ht[q + 1] == h_eps && accepted(cost + w) && completes(s, ht[q + 3], cost + w, budget))
          return true;
      }
    if (phase->do_identity == 0 || !accepted(cost + x->h_least[p] + phase->identity_cost))
      return false;
    for (uint64_t at = from; at + 5 < size && a[at] != END_TRANSI_TR_LT113; at += 5) {
      if (!h_reads(p, a[at])) continue;
      for (uint32_t q = 0; q < 4 * nh; q += 4) {
        if (a[at] != ht[q]) continue;
        const float c = cost + bits_float(ht[q + 2]) + phase->identity_cost;
        if (accepted(c) && completes(cel_d_tr_lt113(a, static_cast<uint32_t>(at)), ht[q + 3], c, budget))
          return true;
      }
    }
    return false;
  }
  bool dead(uint32_t s, uint32_t p, float cost) const {
    uint32_t budget = WALK_BUDGET;
    return !completes(s, p, cost, budget);
  }

  // One candidate: accepted into the heap and the trie, or refused.
  void candidate(uint32_t from, float cost, uint32_t position, uint32_t dstate, uint32_t output,
                 uint8_t flag, const char *edit) {
    if (!accepted(cost)) {
      ++rejected;
      return;
    }
    if (created >= bound || full) return;
    // The prefix the candidate spells. A record of the same (prefix,
    // state, position, flag) made at no greater cost comes out first
    // (records come out cheapest first, and no edit lowers a cost), or
    // already came out; its expansion makes every word this one's would,
    // each at no greater cost: the candidate adds nothing.
    uint32_t prefix = x->nodes[from].prefix;
    if (dedup) {
      if (output != SPELL_NO_OUTPUT) {
        // A record's candidates come in runs of one dictionary byte.
        if (prefix != last_parent || output != last_output) {
          bool added = false;
          last_parent = prefix;
          last_output = output;
          last_prefix = intern_key(x->prefixes, prefix, output, 0, prefixes, &added);
          if (added) {
            if (row_width != 0 && !new_row(prefixes)) {
              failed = full = true;
              return;
            }
            ++prefixes;
          }
        }
        prefix = last_prefix;
      }
      if (row_width != 0) {
        if (!cheapest_in_row(prefix, dstate, position, static_cast<uint8_t>(flag), cost, &replaced))
          return;
      } else if (!cheapest_yet(prefix, dstate, position, static_cast<uint8_t>(flag), cost)) {
        return;
      }
    }
    if (flag == 0 && beyond_edits(cost) && dead(dstate, position, cost)) {
      // The record it would replace has the same rest and a higher cost:
      // it spells nothing either.
      if (replaced != NO_VALUE) x->nodes[replaced].superseded = 1;
      return;
    }
    // The trie numbers its states in 16 bits: once it is full no candidate
    // is made any more, whatever the phase's bound; the records already
    // made are still examined for solutions.
    if (created + 1 >= AT_LT12_MAX_STATES || position > 0xFFFF) {
      full = true;
      return;
    }
    if (!room(x->nodes, x->node_capacity, uint64_t{created} + 2)) {
      failed = full = true;
      return;
    }
    ++created;
    // A record the heap cannot take is dropped; its trie state stays.
    x->nodes[created] = open_node{dstate, from, 0, 0.0f, 0, static_cast<uint16_t>(position), flag,
                                  static_cast<uint8_t>(output), 0, 0, prefix, cost, NO_VALUE};
    if (row_width != 0) {
      // The record is the last of its prefix and position; the one it
      // replaces as its key's cheapest is passed over when it comes out.
      uint32_t &last = x->rows[uint64_t{prefix} * row_width + position];
      x->nodes[created].next_same = last;
      last = created;
      if (replaced != NO_VALUE) x->nodes[replaced].superseded = 1;
    }
    open.push(open_key{cost, created});
    if (!deferred) {
      add_state_at_lt12(we->spell_aut);
      add_tr_at_lt12(we->spell_aut, from, output, created);
    } else if (output == we->spell_aut->separator) {
      // Refused as the trie refuses it, with its report, now.
      add_tr_at_lt12(we->spell_aut, from, output, created);
      x->nodes[created].refused = 1;
    }
    if (trace_suggestion_sp != 0 && !germanic) {
      if (flag != 0) {
        fprintf(stderr, "->\t\t%s %d[%d,%d](%f, %c):\n", edit, static_cast<int>(created),
                static_cast<int>(position), static_cast<int>(dstate), cost, flag);
      } else {
        fprintf(stderr, "->\t\t%s %d[%d,%d](%f):\n", edit, static_cast<int>(created),
                static_cast<int>(position), static_cast<int>(dstate), cost);
      }
    }
  }

  bool d_final(uint32_t s) const {
    if (d_direct != nullptr)
      return s < d_direct->size && d_direct->array[s] == IS_TERMINAL_TR_LT113;
    return d->stateType(d, s) != 0;
  }

  // The D state's transitions as triples, ended by END.
  uint32_t *read_d(uint32_t s, uint32_t bands) {
    if (d_direct != nullptr) {
      // The byte array as the layout's cursor walks it: a transition needs
      // its five bytes and one more inside the array.
      const uint8_t *a = d_direct->array;
      const uint64_t size = d_direct->size;
      uint64_t at = s >= size ? size : (a[s] == IS_TERMINAL_TR_LT113 ? uint64_t{s} + 1 : s);
      uint32_t n = 0;
      for (uint64_t k = at; k + 5 < size && a[k] != END_TRANSI_TR_LT113; k += 5) ++n;
      uint32_t *table = dic_trans_speller_word_engine(we, n);
      if (table == nullptr) return nullptr;
      uint32_t j = 0;
      for (uint32_t t = 0; t < n; ++t, at += 5) {
        table[j++] = a[at];
        table[j++] = a[at + 1];
        table[j++] = cel_d_tr_lt113(a, static_cast<uint32_t>(at));
      }
      table[j] = END;
      return table;
    }
    void *cursor = d_cursor;
    uint32_t n = 0;
    for (void *t = d->firstTransX(d, cursor, s); t != nullptr; t = d->nextTransX(d, cursor)) ++n;
    uint32_t *table = dic_trans_speller_word_engine(we, n);
    if (table == nullptr) return nullptr;
    uint32_t k = 0;
    for (void *t = d->firstTransX(d, cursor, s); t != nullptr; t = d->nextTransX(d, cursor)) {
      table[k++] = d->labelX(d, cursor, 0);
      table[k++] = bands > 1 ? d->labelX(d, cursor, 1) : 0;
      table[k++] = d->arrStateX(d, cursor);
    }
    table[k] = END;
    return table;
  }

  // The cursor's transition of H as (band 0, band 1, cost bits, arrival).
  void quad(void *cursor, uint32_t *q) const {
    q[0] = h->labelX(h, cursor, 0);
    q[1] = h->labelX(h, cursor, 1);
    q[2] = h->labelX(h, cursor, 2);
    q[3] = h->arrStateX(h, cursor);
  }

  // The hypotheses' states made by the flow are numbered from 0: their
  // transitions are read once into the flat table.
  bool flatten_h() {
    if (h->type != FSO_TYPE_MUL_L4) return true;
    const uint32_t n = nbStates_fsobject(h);
    if (!room(x->h_first, x->h_first_capacity, uint64_t{n} + 1) ||
        !room(x->h_final, x->h_final_capacity, n) ||
        !room(x->h_letters, x->h_letters_capacity, uint64_t{n} * 4))
      return false;
    void *cursor = h_cursor;
    uint32_t k = 0;
    for (uint32_t p = 0; p < n; ++p) {
      x->h_first[p] = k;
      x->h_final[p] = h->stateType(h, p) != 0 ? 1 : 0;
      uint64_t *set = x->h_letters + uint64_t{p} * 4;
      set[0] = set[1] = set[2] = set[3] = 0;
      for (void *c = h->firstTransX(h, cursor, p); c != nullptr; c = h->nextTransX(h, cursor)) {
        if (!room(x->h_cells, x->h_cell_capacity, uint64_t{k} + 4)) return false;
        quad(cursor, x->h_cells + k);
        const uint32_t letter = x->h_cells[k];
        if (letter < 256) {
          set[letter >> 6] |= uint64_t{1} << (letter & 63);
        } else {
          set[0] = set[1] = set[2] = set[3] = ~uint64_t{0};
        }
        k += 4;
      }
    }
    x->h_first[n] = k;
    h_flat = n;
    return cover_replacements();
  }

  // A replacement of transition q's letter by a dictionary byte b gives the
  // candidate (prefix b, b's arrival, q's arrival) at cost + w + the
  // replacement's cost. An earlier transition q' of the same state to the
  // same arrival, at a weight no greater and with another letter than b,
  // gave that same candidate at no greater cost just before (or refused
  // it for a reason that refuses this one too): with the reached records
  // compared, q's adds nothing. Per transition: NEVER, ALWAYS, or the one
  // letter b for which q is still tried (the only earlier one's letter).
  static constexpr uint32_t NEVER = UINT32_MAX;
  static constexpr uint32_t ALWAYS = UINT32_MAX - 1;
  bool cover_replacements() {
    const uint32_t cells = x->h_first[h_flat];
    if (!room(x->h_covered, x->h_covered_capacity, uint64_t{cells} / 4 + 1)) return false;
    for (uint32_t p = 0; p < h_flat; ++p)
      for (uint32_t q = x->h_first[p]; q < x->h_first[p + 1]; q += 4) {
        const uint32_t *c = x->h_cells + q;
        uint32_t covered = NEVER;
        for (uint32_t e = x->h_first[p]; e < q && covered != ALWAYS; e += 4) {
          const uint32_t *o = x->h_cells + e;
          if (o[3] != c[3] || o[0] == BOUNDARY || !(bits_float(o[2]) <= bits_float(c[2]))) continue;
          if (covered == NEVER) {
            covered = o[0];
          } else if (o[0] != covered) {
            covered = ALWAYS;
          }
        }
        x->h_covered[q / 4] = covered;
      }
    return true;
  }

  // The H state's quadruples and their count: from the flat table, else
  // read into `spare` (a state the flow did not make).
  const uint32_t *read_h(uint32_t p, uint32_t *count, uint32_t *&spare, uint32_t &capacity) {
    if (p < h_flat) {
      *count = (x->h_first[p + 1] - x->h_first[p]) / 4;
      return x->h_cells + x->h_first[p];
    }
    void *cursor = h_cursor;
    uint32_t k = 0;
    for (void *c = h->firstTransX(h, cursor, p); c != nullptr; c = h->nextTransX(h, cursor)) {
      if (!room(spare, capacity, uint64_t{k} + 4)) break;
      quad(cursor, spare + k);
      k += 4;
    }
    *count = k / 4;
    return spare;
  }

  // Every cost an edit adds is 0 or more (NaN is not): the phase's and,
  // when they are all in the flat table, the hypotheses'.
  bool costs_not_negative() const {
    const speller_phase *P = phase;
    for (float c : {P->insert_cost, P->delete_cost, P->identity_cost, P->identity_spell_cost,
                    P->identity_phon_cost, P->whitespace_cost, P->transpose_cost, P->replace_cost,
                    SPELL_COMPOUND_COST})
      if (!(c >= 0.0f)) return false;
    if (h_flat == 0 || h_flat != nbStates_fsobject(h)) return false;
    for (uint32_t k = 0; k < x->h_first[h_flat]; k += 4)
      if (!(bits_float(x->h_cells[k + 2]) >= 0.0f)) return false;
    return true;
  }

  bool h_final(uint32_t p) const {
    return p < h_flat ? x->h_final[p] != 0 : h->stateType(h, p) != 0;
  }

  // False only when no transition of hypothesis state p (one of the flat
  // table's) reads the byte b: the scans of p's transitions for b are then
  // passed over, which leaves every candidate as it was, in its order.
  bool h_reads(uint32_t p, uint32_t b) const {
    return b >= 256 || ((x->h_letters[uint64_t{p} * 4 + (b >> 6)] >> (b & 63)) & 1) != 0;
  }

  // A popped record that has spelled a whole word: its trie state becomes
  // final with its cost.
  void solution(uint32_t id, float cost) {
    const float value = cost == 0.0f ? 0.0001f : cost;
    x->nodes[id].value = value;
    if (!deferred) set_float_type_at_lt12(we->spell_aut, id, value);
    if (room(x->found, x->found_capacity, uint64_t{solutions} + 1)) {
      x->found[solutions] = id;
    } else {
      failed = true;
    }
    if (solutions == 0) first_solution = created;
    if (cost < best) best = cost;
    ++solutions;
    if (trace_suggestion_sp != 0 && !germanic) fprintf(stderr, "SUGGESTION %d\n", static_cast<int>(id));
  }

  bool is_solution(const open_node &r) const {
    // A record still waiting for the second half of a transposition has
    // not spelled its word yet: it is no solution.
    return r.flag == 0 && d_final(r.state) && h_final(r.position);
  }

  // Once the trie is full nothing is created any more: the open records
  // are only looked at for solutions, and in any order the same ones are
  // found, unless they could reach the bound on solutions or a trace
  // shows the order.
  bool settle_full() {
    if (trace_suggestion_sp != 0) return false;
    uint32_t found = 0;
    for (uint32_t k = 0; k < open.n; ++k)
      if (is_solution(x->nodes[open.keys[k].id])) ++found;
    if (uint64_t{solutions} + found >= SPELL_MAX_SOLUTIONS) return false;
    for (uint32_t k = 0; k < open.n; ++k)
      if (is_solution(x->nodes[open.keys[k].id])) solution(open.keys[k].id, open.keys[k].cost);
    open.n = 0;
    return true;
  }

  // The transitions of each trie state on a solution's path by label, as
  // the layout's own ordering sorts a state's run, with the kept sorting
  // heap. The other states lead to no solution: the walk over the trie
  // finds nothing there in any order, so they are left as made.
  // Marks the trie states on the paths of the solutions: false when every
  // state must count (the marks could not be had).
  bool mark_paths(uint32_t n_states) {
    if (failed || !room(x->on_path, x->on_path_capacity, n_states)) return false;
    memset(x->on_path, 0, n_states);
    for (uint32_t k = 0; k < solutions; ++k)
      for (uint32_t id = x->found[k]; id < n_states && x->on_path[id] == 0;
           id = x->nodes[id].parent) {
        x->on_path[id] = 1;
        if (id == 0) break;
      }
    return true;
  }

  // A record's run of trie transitions as the search made them (its
  // children, in creation order), ordered by label as the layout orders a
  // run unless the compound-aware form leaves it as made; the cells' count.
  uint32_t run_of(uint32_t id, bool ordered) {
    const open_node &p = x->nodes[id];
    uint32_t n = 0;
    for (uint32_t c = p.first_child; c < p.first_child + p.children; ++c) {
      if (x->nodes[c].refused != 0) continue;
      if (!room(x->run, x->run_capacity, uint64_t{n} + 1)) return n;
      x->run[n++] = fake_cell_at_lt12{x->nodes[c].output, static_cast<uint16_t>(c)};
    }
    if (ordered && n > 1)
      order_run(x->run, n, x->order_heap);
    return n;
  }

  // The deferred trie: the states on the solutions' paths numbered in the
  // order of the records, each run as the whole trie would hold it with the
  // other states left out (they lead to no solution, so the walk over the
  // whole trie would find nothing there).
  void build_trie() {
    AT_LT12 *aut = we->spell_aut;
    const uint32_t n_states = created + 1;
    const bool marked = mark_paths(n_states);
    if (!room(x->renumber, x->renumber_capacity, n_states)) return;
    auto on = [&](uint32_t id) { return !marked || x->on_path[id] != 0; };
    for (uint32_t id = 1; id < n_states; ++id)
      if (on(id)) x->renumber[id] = add_state_at_lt12(aut) - 1;
    x->renumber[0] = 0;
    for (uint32_t id = 0; id < n_states; ++id) {
      if (!on(id)) continue;
      if (x->nodes[id].value != 0.0f) set_float_type_at_lt12(aut, x->renumber[id], x->nodes[id].value);
      const uint32_t n = run_of(id, !germanic);
      for (uint32_t k = 0; k < n; ++k)
        if (on(x->run[k].link))
          add_tr_at_lt12(aut, x->renumber[id], x->nodes[x->run[k].link].output,
                         x->renumber[x->run[k].link]);
    }
    if (!germanic) aut->prop->trans_ordered = PROP_TRUE;
  }

  void order_trie() {
    AT_LT12 *aut = we->spell_aut;
    const uint32_t n_states = aut->nb_states;
    const bool all = !mark_paths(n_states);
    for (uint32_t s = 0; s < n_states; ++s) {
      if (!all && x->on_path[s] == 0) continue;
      uint32_t c = aut->first[s];
      if (c == 0) continue;
      uint32_t n = 0;
      for (uint32_t k = c; aut->letters[k] != aut->separator; ++k, ++n) {
        if (!room(x->run, x->run_capacity, uint64_t{n} + 1)) return;
        x->run[n] = fake_cell_at_lt12{aut->letters[k], aut->links[k]};
      }
      if (n > 1) order_run(x->run, n, x->order_heap);
      for (uint32_t k = 0; k < n; ++k) {
        aut->letters[c] = x->run[k].letter;
        aut->links[c++] = x->run[k].link;
      }
    }
    aut->prop->trans_ordered = PROP_TRUE;
  }

  bool monotone = false;  // see run
  void expand(uint32_t i, const open_node &r, float cost, uint32_t d_bands, uint32_t hE,
              uint32_t dE, bool is_final_d);
  void run(int32_t *trie_states, editd_float_engine *engine);
};

void search::expand(uint32_t i, const open_node &r, float cost, uint32_t d_bands, uint32_t hE,
                    uint32_t dE, bool is_final_d) {
  const speller_phase *P = phase;
  const float cid = P->do_phonetics != 0 ? P->identity_spell_cost : P->identity_cost;
  const uint32_t s = r.state;
  // The D state's transitions in order: the byte array read in place, as
  // `read_d` reads it, else the table `read_d` makes.
  auto each_d = [&](auto f) {
    if (d_direct != nullptr) {
      const uint8_t *a = d_direct->array;
      const uint64_t size = d_direct->size;
      uint64_t at = s >= size ? size : (a[s] == IS_TERMINAL_TR_LT113 ? uint64_t{s} + 1 : s);
      for (; at + 5 < size && a[at] != END_TRANSI_TR_LT113; at += 5)
        f(a[at], a[at + 1], cel_d_tr_lt113(a, static_cast<uint32_t>(at)));
      return true;
    }
    const uint32_t *dt = read_d(s, d_bands);
    if (dt == nullptr) return false;
    for (uint32_t j = 0; dt[j] != END; j += 3) f(dt[j], dt[j + 1], dt[j + 2]);
    return true;
  };
  if (r.flag != 0) {
    if (P->do_transposition != 0 &&
        !each_d([&](uint32_t d0, uint32_t, uint32_t dn) {
          if (d0 == r.flag) candidate(i, cost, r.position, dn, d0, 0, "T2");
        }))
      failed = true;
    return;
  }
  // An edit whose own cost already leaves the window makes nothing
  // (no transition's cost is negative then), and its refusals count for
  // nothing without a bound: it is not tried.
  auto may = [&](int32_t allowed, float added) {
    return allowed != 0 && (!monotone || accepted(cost + added));
  };
  const bool identity = may(P->do_identity, std::min(P->identity_cost, std::min(cid, P->identity_phon_cost)));
  const bool replace = may(P->do_replacement, P->replace_cost);
  const bool transpose = may(P->do_transposition, P->transpose_cost);
  const bool phon4 = may(P->do_phonetics, P->identity_phon_cost);
  const bool insert = may(P->do_insertion, P->insert_cost);
  const bool link = germanic && (!monotone || accepted(cost + SPELL_COMPOUND_COST));
  if (P->do_whitespaceinsertion != 0 && is_final_d)
    candidate(i, cost + P->whitespace_cost, r.position, sp->initial_state, BLANK, 0, "Ws");
  uint32_t nh = 0;
  const uint32_t *ht = read_h(r.position, &nh, x->h_spare, x->h_spare_capacity);
  if (hE != ABSENT)
    for (uint32_t q = 0; q < 4 * nh; q += 4)
      if (ht[q + 1] == hE) candidate(i, cost + bits_float(ht[q + 2]), ht[q + 3], s, SPELL_NO_OUTPUT, 0, "XX");
  if (may(P->do_deletion, P->delete_cost))
    for (uint32_t q = 0; q < 4 * nh; q += 4)
      if (ht[q] != BOUNDARY)
        candidate(i, cost + bits_float(ht[q + 2]) + P->delete_cost, ht[q + 3], s, SPELL_NO_OUTPUT,
                  0, "Dl");
  // The second step of a transposition reads the arrival's transitions;
  // a state outside the flat table is read on demand into its own area.
  uint32_t *tr_spare = nullptr;
  uint32_t tr_capacity = 0;
  // Most records are far enough from the best that only identities are
  // left (three in four of the English edit phase's): each transition's
  // byte is then only compared with the hypotheses', its arrival read on
  // a match; the candidates come in the same order.
  if (!replace && !transpose && !insert && !phon4 && !link && P->do_phonetics == 0 &&
      d_direct != nullptr) {
    if (!identity) return;
    const uint8_t *a = d_direct->array;
    const uint64_t size = d_direct->size;
    uint64_t at = s >= size ? size : (a[s] == IS_TERMINAL_TR_LT113 ? uint64_t{s} + 1 : s);
    const bool flat = r.position < h_flat;
    for (; at + 5 < size && a[at] != END_TRANSI_TR_LT113; at += 5) {
      const uint32_t d0 = a[at];
      if (flat && !h_reads(r.position, d0)) continue;
      for (uint32_t q = 0; q < 4 * nh; q += 4)
        if (ht[q] == d0)
          candidate(i, cost + bits_float(ht[q + 2]) + P->identity_cost, ht[q + 3],
                    cel_d_tr_lt113(a, static_cast<uint32_t>(at)), d0, 0, "Id");
    }
    return;
  }
  // Kept in locals: the candidates write to the search, and the compiler
  // would read these again after each.
  const bool plain = P->do_phonetics == 0;
  const float identity_cost = P->identity_cost, replace_cost = P->replace_cost,
              transpose_cost = P->transpose_cost;
  const uint32_t flat = h_flat;
  const uint32_t *cells = x->h_cells, *first = x->h_first;
  // Replacements covered by an earlier transition are left out only where
  // the reached records refuse them anyway.
  const uint32_t *covered =
      dedup && r.position < flat ? x->h_covered + x->h_first[r.position] / 4 : nullptr;
  const bool read = each_d([&](uint32_t d0, uint32_t d1, uint32_t dn) {
    for (uint32_t q = 0; q < 4 * nh; q += 4) {
      const uint32_t h0 = ht[q];
      const uint32_t h1 = ht[q + 1];
      const float w = bits_float(ht[q + 2]);
      const uint32_t hn = ht[q + 3];
      if (identity) {
        if (plain) {
          if (d0 == h0) candidate(i, cost + w + identity_cost, hn, dn, d0, 0, "Id");
        } else if (d0 == h0) {
          if (d1 == h1 || (d1 == dE && h1 == hE)) {
            candidate(i, cost + w + P->identity_cost, hn, dn, d0, 0, "P1");
          } else {
            candidate(i, cost + w + cid, hn, dn, d0, 0, "P2");
          }
        } else if ((d1 == h1 && (germanic || d1 != BOUNDARY)) || (d1 == dE && h1 == hE)) {
          candidate(i, cost + w + P->identity_phon_cost, hn, dn, d0, 0, "P3");
        }
      }
      if (replace && d0 != h0 && d0 != BOUNDARY && h0 != BOUNDARY &&
          !(covered != nullptr && (covered[q / 4] == ALWAYS || (covered[q / 4] != NEVER && covered[q / 4] != d0))))
        candidate(i, cost + w + replace_cost, hn, dn, d0, 0, "Re");
      if (transpose && h0 != BOUNDARY && h0 < 256) {
        uint32_t n2 = 0;
        const uint32_t *h2 = nullptr;
        if (hn >= flat) {
          h2 = read_h(hn, &n2, tr_spare, tr_capacity);
        } else if (h_reads(hn, d0)) {
          h2 = cells + first[hn];
          n2 = (first[hn + 1] - first[hn]) / 4;
        }
        for (uint32_t q2 = 0; q2 < 4 * n2; q2 += 4) {
          if (h2[q2] != d0) continue;
          candidate(i, cost + w + bits_float(h2[q2 + 2]) + transpose_cost, h2[q2 + 3], dn, d0,
                    static_cast<uint8_t>(h0), "Tr");
        }
      }
    }
    if (phon4 && d1 == dE && (germanic || d1 != BOUNDARY))
      candidate(i, cost + P->identity_phon_cost, r.position, dn, d0, 0, "P4");
    if (insert && r.position != 0) {
      const float c2 = cost + P->insert_cost;
      if (!accepted(c2)) {
        ++rejected;
      } else if (d0 != BOUNDARY) {
        candidate(i, c2, r.position, dn, d0, 0, "In");
      }
    }
    if (link && r.position != 0) {
      const float c2 = cost + SPELL_COMPOUND_COST;
      if (!accepted(c2)) {
        ++rejected;
      } else if (d0 == BOUNDARY) {
        candidate(i, c2, r.position, dn, SPELL_NO_OUTPUT, 0, "Cl");
      }
    }
  });
  if (!read) failed = true;
  kx_free(tr_spare);
}

void search::run(int32_t *trie_states, editd_float_engine *engine) {
  const speller_phase *P = phase;
  bound = static_cast<uint32_t>(P->maxstates) - 1u;
  AT_LT12 *R = we->spell_aut;
  clear_trie_speller_word_engine(we);
  R->prop->acyclic = 1;
  add_state_at_lt12(R);

  // The heap holds what the word engine's record heap would.
  const uint32_t capacity = we->heap_states->capacity;
  failed = !room(x->keys, x->key_capacity, capacity) || !room(x->nodes, x->node_capacity, 1);
  open = open_heap{x->keys, 0, failed ? 0 : capacity};
  if (!failed) {
    x->nodes[0] = open_node{0, 0, 0, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0.0f, NO_VALUE};
    open.push(open_key{0.0f, 0});
  }
  if (d->type == FSO_TYPE_TR_LT113) d_direct = static_cast<const TR_LT113 *>(d->fso_object);
  deferred = d_direct != nullptr;
  d_cursor = d_direct != nullptr ? nullptr : cursor_for(x, d, we->fso_input);
  h_cursor = cursor_for(x, h, we->fso_input);
  h_flat = 0;
  if (!failed && !flatten_h()) failed = true;
  const uint32_t d_bands = spaceDim_fsobject(d);
  const uint32_t hE = h->props(h)->epsilon != nullptr && spaceDim_fsobject(h) > 1
                          ? h->props(h)->epsilon[1]
                          : ABSENT;
  const uint32_t dE = d_bands > 1 && d->props(d)->epsilon != nullptr ? d->props(d)->epsilon[1]
                                                                      : ABSENT;
  if (trace_suggestion_sp != 0) fputs("******* FUNCTION suggestion_sp *****\n", stderr);

  // Without a bound on the states the refusals count for nothing, so the
  // records above the window need not be expanded, when no cost is
  // negative.
  monotone = P->maxstates == 0 && costs_not_negative();
  // Every cost is then a sum of costs that are not NaN, and so not NaN.
  open.ordered = monotone;
  h_eps = hE;
  // Only over a byte dictionary, with every hypothesis state in the flat
  // table, and where identities are exact byte matches.
  narrow = monotone && d_direct != nullptr && !germanic && P->do_phonetics == 0;
  if (narrow) {
    least_edit = SPELL_COST_CEILING * 4.0f;
    const std::pair<int32_t, float> edits[] = {{P->do_insertion, P->insert_cost},
                                              {P->do_deletion, P->delete_cost},
                                              {P->do_replacement, P->replace_cost},
                                              {P->do_transposition, P->transpose_cost},
                                              {P->do_whitespaceinsertion, P->whitespace_cost}};
    for (const auto &[allowed, cost] : edits)
      if (allowed != 0) least_edit = std::min(least_edit, cost);
    if (!room(x->h_least, x->h_least_capacity, h_flat) || !room(x->h_free, x->h_free_capacity, h_flat)) {
      narrow = false;
    } else {
      for (uint32_t p = 0; p < h_flat; ++p) {
        float least = SPELL_COST_CEILING * 4.0f;
        uint8_t free = 0;
        for (uint32_t q = x->h_first[p]; q < x->h_first[p + 1]; q += 4) {
          least = std::min(least, bits_float(x->h_cells[q + 2]));
          free = free != 0 || x->h_cells[q + 1] == h_eps ? 1 : 0;
        }
        x->h_least[p] = least;
        x->h_free[p] = free;
      }
    }
  }
  dedup = monotone && !failed && reset_keys(x->prefixes);
  // Rows for a word of few hypothesis states (each prefix a row of them,
  // the root record opening the empty prefix's), else the table.
  if (dedup && h_flat <= ROW_POSITIONS) {
    row_width = h_flat;
    if (new_row(0)) {
      x->rows[0] = 0;
    } else {
      row_width = 0;
    }
  }
  if (dedup && row_width == 0) dedup = reset_keys(x->reached);
  bool idle = false;  // nothing more will be created
  open_key top{};
  bool have = !failed && P->maxstates != 1 && open.pop(&top);
  while (have) {
    const open_node r = x->nodes[top.id];
    if (trace_suggestion_sp != 0) {
      fprintf(stderr, germanic ? "**%d[%d,%d](%f,%c):" : "**%d[%d,%d](%f,%c):\n",
              static_cast<int>(top.id), static_cast<int>(r.position), static_cast<int>(r.state),
              top.cost, germanic ? r.flag : (r.flag == 0 ? 'z' : r.flag));
    }
    // A record whose key was expanded before, at no greater cost, spells
    // nothing new, solution or not.
    if (dedup && !idle && (row_width != 0 ? r.superseded != 0 : !first_expansion(r))) {
      have = open.pop(&top);
      continue;
    }
    const bool is_final_d = d_final(r.state);
    if (r.flag == 0 && is_final_d && h_final(r.position)) solution(top.id, top.cost);
    // Records come out cheapest first and no edit lowers a cost: once one
    // is above the window, so is every candidate it or any later record
    // could make, and only solutions are left to find.
    if (!idle && monotone && !accepted(top.cost)) idle = true;
    if (idle) {
      if (solutions >= SPELL_MAX_SOLUTIONS) break;
      if (settle_full()) break;
      have = open.pop(&top);
      continue;
    }
    // A record made before the best was this low may have no word left
    // inside the window now.
    if (r.flag == 0 && beyond_edits(top.cost) && dead(r.state, r.position, top.cost)) {
      have = open.pop(&top);
      continue;
    }
    const uint32_t before = created;
    expand(top.id, r, top.cost, d_bands, hE, dE, is_final_d);
    x->nodes[top.id].first_child = before + 1;
    x->nodes[top.id].children = static_cast<uint16_t>(created - before);
    if (failed) break;
    if (full) idle = true;
    if (solutions >= SPELL_MAX_SOLUTIONS || (!full && rejected + created >= bound)) break;
    have = open.pop(&top);
  }

  done_cursor(x, d, d_cursor);
  done_cursor(x, h, h_cursor);
  uint32_t trie_size = R->nb_states;
  if (deferred) {
    trie_size = created + 1;
    if (solutions > 0) build_trie();
  } else if (!germanic) {
    order_trie();
  }
  R->prop->det = PROP_UNKNOWN;
  if (trie_states != nullptr) *trie_states = static_cast<int32_t>(trie_size);
  if (show_phase != 0) {
    printf("%d States.\n", static_cast<int>(trie_size));
    printf("First Solution State: %d.\n", static_cast<int>(first_solution));
  }
  // The trie is a tree: its paths are walked as they stand, a dead end
  // giving no candidate, so it is not pruned first (pruning in place would
  // relink cells past the 16-bit links of a full trie).
  if (solutions > 0) {
    collect_solutions_sp(state->phase_suggestions, P, state, R, sp, engine);
  } else {
    clear_speller_suggestions(state->phase_suggestions);
  }
  search_ran_speller_word_state(state);
  clear_trie_speller_word_engine(we);
}

uint32_t run_search(speller_word_state *state, FSOBJECT *dictionary, FSOBJECT *hypotheses,
                    uint32_t phase, speller *sp, int32_t *trie_states, editd_float_engine *engine,
                    bool germanic) {
  speller_context *ctx = sp->context;
  if (ctx == nullptr || phase >= ctx->nb_phases || ctx->phases[phase] == nullptr ||
      state->word_engine == nullptr)
    return 0;
  FSOBJECT *d = dictionary != nullptr ? dictionary : sp->active_fso;
  FSOBJECT *h = hypotheses != nullptr ? hypotheses : state->word_engine->fso_input;
  if (d == nullptr || h == nullptr || nbStates_fsobject(h) == 0) {
    clear_speller_suggestions(state->phase_suggestions);
    search_ran_speller_word_state(state);
    return 0;
  }
  search s{state, state->word_engine, d, h, ctx->phases[phase], sp, germanic};
  s.x = scratch_of(state->word_engine);
  if (s.x == nullptr || s.x->order_heap == nullptr) {
    clear_speller_suggestions(state->phase_suggestions);
    search_ran_speller_word_state(state);
    return 0;
  }
  if (!germanic && phase == 0) trace_suggestion_sp = 0;
  s.run(trie_states, engine);
  if (!germanic) trace_suggestion_sp = 0;
  return state->phase_suggestions->nsolutions;
}

}  // namespace

void free_search_scratch_sp(speller_search_scratch *x) {
  if (x == nullptr) return;
  if (x->h_fso != nullptr && x->h_cursor != nullptr) x->h_fso->freeTransX(x->h_fso, x->h_cursor);
  kx_free(x->keys);
  kx_free(x->nodes);
  kx_free(x->h_first);
  kx_free(x->h_cells);
  kx_free(x->h_spare);
  kx_free(x->h_final);
  kx_free(x->h_letters);
  kx_free(x->h_covered);
  kx_free(x->h_least);
  kx_free(x->h_free);
  kx_free(x->run);
  kx_free(x->found);
  kx_free(x->on_path);
  kx_free(x->renumber);
  if (x->order_heap != nullptr) rm_pheap(x->order_heap, x->order_heap->owner);
  free_keys(x->prefixes);
  free_keys(x->reached);
  kx_free(x->rows);
  kx_free(x);
}

int32_t check_cost(const speller_phase *phase, float cost, float ceiling, float best) {
  return within(phase->threshold, cost, ceiling, best) ? 1 : 0;
}

uint32_t suggestions_sp(speller_word_state *state, FSOBJECT *dictionary, FSOBJECT *hypotheses,
                        uint32_t phase, speller *sp, int32_t *trie_states,
                        editd_float_engine *engine) {
  return run_search(state, dictionary, hypotheses, phase, sp, trie_states, engine, false);
}

uint32_t suggestions_germanic_sp(speller_word_state *state, FSOBJECT *dictionary,
                                 FSOBJECT *hypotheses, uint32_t phase, speller *sp,
                                 int32_t *trie_states, editd_float_engine *engine) {
  return run_search(state, dictionary, hypotheses, phase, sp, trie_states, engine, true);
}

uint32_t collect_solutions_sp(speller_suggestions *list, const speller_phase *phase,
                              speller_word_state *state, AT_LT12 *trie, speller *sp,
                              editd_float_engine *engine) {
  speller_word_engine *we = state->word_engine;
  clear_speller_suggestions(list);
  const char *word = get_buff_d_string(state->word);
  if (trie->nb_states > 0) {
    path_at_lt12 *path = we->path;
    for (uint32_t v = first_path_at_lt12(path, trie, 0, nullptr);; v = next_path_at_lt12(path, trie)) {
      if (path->length == 0 && v == ABSENT) break;
      if (path->length == 0 || v == ABSENT) continue;  // the root, or a dead end
      dsprint_path_at_lt12(we->ds, path, trie);
      const char *candidate = get_buff_d_string(we->ds);
      if (phase->filter_fn != nullptr && phase->filter_fn(phase, word, candidate) == 0) continue;
      add_string_speller_suggestions(list, candidate, bits_float(v));
    }
  }
  if (phase->scale_fn != nullptr && sp->core != nullptr && sp->core->map != nullptr) {
    d_string *w = state->word;
    const bool period = w->length > 0 && w->buffer[w->length - 1] == '.';
    if (period) set_last_char_pos_d_string(w, w->length - 1), w->buffer[w->length] = 0;
    apply_to_string_gene_map_fso(we->d2s, get_buff_d_string(w), sp->core->map, 1, we->ds4);
    remove_epsilon_string(we->d2s);
    for (uint32_t i = 0; i < list->nsolutions; ++i) {
      speller_suggestion_item &item = list->items[i];
      d_string *text = item.text;
      const bool dot = text->length > 0 && text->buffer[text->length - 1] == '.';
      if (dot) set_last_char_pos_d_string(text, text->length - 1), text->buffer[text->length] = 0;
      apply_to_string_gene_map_fso(we->ds3, get_buff_d_string(text), sp->core->map, 1, we->ds4);
      remove_epsilon_string(we->ds3);
      if (dot) d_string_add_char(text, '.');
      item.cost = phase->scale_fn(phase, get_buff_d_string(w), get_buff_d_string(text),
                                  get_buff_d_string(we->d2s), get_buff_d_string(we->ds3), engine,
                                  item.cost);
    }
    if (period) d_string_add_char(w, '.');
  }
  order_speller_suggestions(list);
  return final_edit_speller_suggestions_alphabet(list, state, sp->alphabet);
}
