// The per-word scratch of a speller: the word engine (`speller_word_engine`:
// the hypothesis automaton, the solution trie, the search heap, strings and
// transition tables the lookups and the suggestion search work in) and the
// speller engine (`speller_engine`: the scratch for adding words to user
// dictionaries). Everything is made once and grows on demand; nothing
// shrinks, so a word costs no allocation once the objects have grown.
//
// Also here: the test for roman numerals used by word checking and the
// process-wide spelling trace switches.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/heaps.h"

struct FSOBJECT;
struct AT_LT12;
struct path_at_lt12;
struct slp;
struct dl_tab;
struct d_string;
struct plmr;

// One explored (hypothesis state, dictionary state) pair of the suggestion
// search, stored in place in the word engine's heap (20 bytes).
struct spell_state {
  int32_t id;         // the record's state in the solution trie
  uint16_t position;  // state of the hypothesis automaton
  int32_t state;      // state of the dictionary automaton
  float cost;         // accumulated from the root
  uint8_t flag;       // pending byte of a half-done transposition, 0 when none
};
static_assert(sizeof(spell_state) == 20, "search records are 20 bytes");

// The trie's label for "no output byte". No word of a speller carries a
// control byte, so byte 1 never collides with a letter (249 would be a
// Latin-1 letter).
constexpr uint32_t SPELL_NO_OUTPUT = 1;

// Sizes as created.
constexpr uint32_t SPELL_HEAP_RECORDS = 10000;
constexpr uint32_t SPELL_SCRATCH_AREAS = 6;
constexpr uint32_t SPELL_SCRATCH_AREA_BYTES = 2048;

struct speller_search_scratch;  // spell/speller/suggest.h

struct speller_word_engine {
  uint32_t ref_count;
  int32_t owner_tag;
  slp *slp_set;            // emptied at every phase clear
  FSOBJECT *fso_input;     // MUL_L4, bands (byte, byte, float): the hypotheses
  AT_LT12 *spell_aut;      // the solution trie (float values)
  dl_tab *dl;              // depth table, label pairs, state map of the pruning
  d_string *ds;            // text of a trie path
  d_string *d2s;           // lowered word, phonetic form of the word
  d_string *ds3;           // a transcription
  d_string *ds4;           // working string of the character mapping
  path_at_lt12 *path;      // walks the trie's solution paths
  heap *heap_states;       // open search states, `spell_state_cmp`
  // The current dictionary state's transitions as triples (band 0, band 1,
  // arrival) ended by 100000001; grows with the state.
  uint32_t *dic_trans;
  uint32_t dic_trans_cells;
  dl_tab *hyp_trans;       // the current hypothesis state's quadruples
  unsigned char *scratch;  // six areas of 2048 bytes
  plmr *region;            // emptied at every phase clear
  // The search's own scratch (cursors, open states, flat transition
  // tables), made at the first search and kept: not saved, not shared.
  speller_search_scratch *search;
};

struct speller_engine {
  uint32_t ref_count;
  int32_t owner_tag;
  d_string *line;          // lines of a word file read into a user dictionary
  void *cursor;            // transition cursor of `cursor_fso`, or null
  FSOBJECT *cursor_fso;    // the automaton the cursor was made on (held)
  uint32_t path_area[4];   // working area of the path insertion
};

// ---------------------------------------------------------------------------
// Word engine

speller_word_engine *new_speller_word_engine();
// Owner-tag convention: at the last reference everything is freed.
void rm_speller_word_engine(speller_word_engine *engine, int32_t owner);
void free_speller_word_engine(speller_word_engine *engine);
// Empties the trie, the hypotheses, the pair set, the region and the four
// strings; capacities stay. 0.
int32_t clear_phase_speller_word_engine(speller_word_engine *engine);
// Empties the solution trie, its no-output mark set again. Only the states
// and cells in use are zeroed: the rest of its tables is zero already (they
// are zero when grown and a search writes inside what it uses), so a trie
// that grew to its full size once is not wiped whole at every phase.
void clear_trie_speller_word_engine(speller_word_engine *engine);
// Makes room for `n` records in the heap (never fewer than it has); the
// heap is emptied.
void ensure_heap_speller_word_engine(speller_word_engine *engine, uint32_t n);
// Room for `triples` dictionary transitions plus the end mark.
uint32_t *dic_trans_speller_word_engine(speller_word_engine *engine, uint32_t triples);
int32_t assert_struct_speller_word_engine(speller_word_engine *engine);
int32_t assert_struct_word_engine();
// Prints the parts' memory under their labels; the total.
uint64_t display_memory_speller_word_engine(FILE *stream, speller_word_engine *engine);
// Heap order: the lower cost first; 0 for equal costs.
int spell_state_cmp(const void *a, const void *b);

// ---------------------------------------------------------------------------
// Speller engine

speller_engine *new_speller_engine();
void rm_speller_engine(speller_engine *engine, int32_t owner);
void free_speller_engine(speller_engine *engine);
// Frees the cursor through its automaton and releases that automaton.
void drop_cursor_speller_engine(speller_engine *engine);
uint64_t display_memory_speller_engine(FILE *stream, speller_engine *engine);
int32_t assert_struct_speller_engine();

// ---------------------------------------------------------------------------
// Other operations

// 1 for a well-formed roman numeral in capitals (thousands as M..., then
// hundreds, tens and units each in the subtractive form: MCM, XIV, CD); 0
// for anything else, the empty text included.
int32_t is_roman_number(const char *text);

// Process-wide traces (0 at start): the multi-language speller's choice
// and the thread speller's correction trace.
extern int32_t trace_spelling;
extern int32_t trace_thread_spelling;
// Sets both; 0.
int32_t set_trace_spelling(int32_t flag);
int32_t set_trace_thread_spelling(int32_t flag);
