// The word engine, the speller engine, the roman-numeral test and the
// spelling trace switches.
#include "spell/speller/speller_engine.h"

#include <algorithm>
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "foundation/slp.h"
#include "foundation/tables.h"
#include "fst/alp_ascii.h"
#include "fst/alp_float.h"
#include "fst/alph_o.h"
#include "fst/fso_checks.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/layouts/at_lt12.h"
#include "fst/layouts/mul_l4.h"
#include "spell/speller/suggest.h"

int32_t trace_spelling = 0;
int32_t trace_thread_spelling = 0;

namespace {

// The hypothesis automaton: three bands (word byte, phonetic byte, cost
// bits) in the editable multi-band layout.
FSOBJECT *new_hypothesis_automaton() {
  MUL_L4 *mul = init_mul_l4(100, 3);
  if (mul == nullptr) return nullptr;
  set_alph_mul_l4(mul, 0, get_alp_ascii_alph_o('0'));
  set_alph_mul_l4(mul, 1, get_alp_ascii_alph_o('0'));
  set_alph_mul_l4(mul, 2, alp_float_to_alph_o(init_alp_float(0)));
  FSOBJECT *fso = mul_l4_to_fsobject(mul);
  if (fso == nullptr) {
    rm_mul_l4(mul, 0);
    return nullptr;
  }
  ++fso->ref_count;
  return fso;
}

void reset_trie(speller_word_engine *e) { clear_trie_speller_word_engine(e); }

void free_parts(speller_word_engine *e) {
  free_search_scratch_sp(e->search);
  if (e->heap_states != nullptr) free_heap(e->heap_states);
  if (e->spell_aut != nullptr) {
    e->spell_aut->ref_count = 1;
    rm_at_lt12(e->spell_aut, 0);
  }
  if (e->fso_input != nullptr) {
    e->fso_input->ref_count = 1;
    e->fso_input->rmO(e->fso_input, 0);
  }
  if (e->slp_set != nullptr) free_slp(e->slp_set);
  free_dl_tab(e->dl);
  free_d_string(e->ds);
  free_d_string(e->d2s);
  free_d_string(e->ds3);
  free_d_string(e->ds4);
  if (e->path != nullptr) free_path_at_lt12(e->path);
  kx_free(e->dic_trans);
  free_dl_tab(e->hyp_trans);
  kx_free(e->scratch);
  if (e->region != nullptr) free_plmr(e->region);
  kx_free(e);
}

}  // namespace

// ---------------------------------------------------------------------------
// Word engine

speller_word_engine *new_speller_word_engine() {
  auto *e = static_cast<speller_word_engine *>(kx_alloc0(sizeof(speller_word_engine)));
  if (e == nullptr) return nullptr;
  e->slp_set = init_slp(100);
  e->fso_input = new_hypothesis_automaton();
  e->spell_aut = init_at_lt12(AT_LT12_FLOAT);
  if (e->spell_aut != nullptr) {
    ++e->spell_aut->ref_count;
    reset_trie(e);
  }
  e->dl = init_dl_tab(1000);
  e->ds = init_d_string(50);
  e->d2s = init_d_string(50);
  e->ds3 = init_d_string(50);
  e->ds4 = init_d_string(50);
  e->path = init_path_at_lt12(1000);
  e->heap_states = static_cast<heap *>(kx_alloc0(sizeof(heap)));
  if (e->heap_states != nullptr)
    init_heap(e->heap_states, SPELL_HEAP_RECORDS, spell_state_cmp, sizeof(spell_state));
  e->dic_trans_cells = 3 * 340 + 1;
  e->dic_trans = static_cast<uint32_t *>(kx_alloc0(e->dic_trans_cells * sizeof(uint32_t)));
  e->hyp_trans = init_dl_tab(1024);
  e->scratch = static_cast<unsigned char *>(
      kx_alloc0(SPELL_SCRATCH_AREAS * SPELL_SCRATCH_AREA_BYTES));
  e->region = init_plmr(2000);
  if (e->slp_set == nullptr || e->fso_input == nullptr || e->spell_aut == nullptr ||
      e->dl == nullptr || e->ds == nullptr || e->d2s == nullptr ||
      e->ds3 == nullptr || e->ds4 == nullptr || e->path == nullptr ||
      e->heap_states == nullptr || e->dic_trans == nullptr || e->hyp_trans == nullptr ||
      e->scratch == nullptr || e->region == nullptr) {
    free_parts(e);
    return nullptr;
  }
  return e;
}

void rm_speller_word_engine(speller_word_engine *engine, int32_t owner) {
  if (engine == nullptr) return;
  if (engine->ref_count <= 1) {
    free_parts(engine);
  } else if (owner == engine->owner_tag) {
    --engine->ref_count;
  }
}

void free_speller_word_engine(speller_word_engine *engine) {
  if (engine != nullptr) free_parts(engine);
}

void clear_trie_speller_word_engine(speller_word_engine *engine) {
  AT_LT12 *t = engine->spell_aut;
  if (t == nullptr) return;
  // The same state as `clear_at_lt12`, which zeroes every table whole.
  const uint64_t states = std::min<uint64_t>(t->nb_states, t->state_capacity);
  const uint64_t cells = std::min<uint64_t>(uint64_t{t->last_cell} + 2, t->cell_capacity);
  clear_props(t->prop);
  memset(t->first, 0, sizeof(uint32_t) * states);
  memset(t->letters, 0, cells);
  memset(t->links, 0, sizeof(uint16_t) * cells);
  if (t->slots != nullptr) memset(t->slots, 0, sizeof(uint16_t) * std::min<uint64_t>(states, t->slot_capacity));
  if (t->type_bytes != nullptr)
    memset(t->type_bytes, 0, std::min<uint64_t>(states, t->type_byte_capacity));
  t->nb_states = t->nb_trans = 0;
  t->last_state = AT_LT12_NONE;
  t->last_cell = 1;
  t->next_value = 1;
  if (t->prop != nullptr && t->prop->epsilon != nullptr) t->prop->epsilon[0] = SPELL_NO_OUTPUT;
}

int32_t clear_phase_speller_word_engine(speller_word_engine *engine) {
  reset_trie(engine);
  engine->fso_input->clear(engine->fso_input);
  clear_slp(engine->slp_set);
  clear_plmr(engine->region);
  clear_d_string(engine->ds);
  clear_d_string(engine->d2s);
  clear_d_string(engine->ds3);
  clear_d_string(engine->ds4);
  return 0;
}

void ensure_heap_speller_word_engine(speller_word_engine *engine, uint32_t n) {
  ensure_heap_size(engine->heap_states, n);
  reset_heap(engine->heap_states);
}

uint32_t *dic_trans_speller_word_engine(speller_word_engine *engine, uint32_t triples) {
  const uint64_t need = 3ull * triples + 1;
  if (need > engine->dic_trans_cells) {
    const uint64_t cells = need + need / 2;
    auto *grown = static_cast<uint32_t *>(kx_realloc(engine->dic_trans, cells * sizeof(uint32_t)));
    if (grown == nullptr) return nullptr;
    engine->dic_trans = grown;
    engine->dic_trans_cells = static_cast<uint32_t>(cells);
  }
  return engine->dic_trans;
}

int32_t assert_struct_speller_word_engine(speller_word_engine *engine) {
  assert_struct_slp(engine->slp_set);
  assert_struct_fsobject(engine->fso_input);
  if (engine->spell_aut != nullptr) assert_struct_at_lt12(engine->spell_aut);
  assert_struct_plmr(engine->region);
  return 1;
}

int32_t assert_struct_word_engine() { return 1; }

uint64_t display_memory_speller_word_engine(FILE *stream, speller_word_engine *engine) {
  fputs("MEMORY FOR SPELLER_WORD_ENGINE.\n", stream);
  uint64_t total = sizeof(speller_word_engine);
  auto line = [&](const char *format, uint64_t bytes) {
    fprintf(stream, format, static_cast<int>(bytes));
    total += bytes;
  };
  line("slp: %d\n", mem_set_long_pairs(engine->slp_set));
  uint64_t input = 0;
  if (engine->fso_input->memFSO != nullptr) {
    input = engine->fso_input->memFSO(engine->fso_input);
  } else {
    pup_exeption(KX_LEVEL_ERROR, "memory function not defined\n");
  }
  line("fso_input: %d.\n", input);
  line("spell_aut: %d\n", mem_at_lt12(engine->spell_aut));
  line("dl:%d\n", mem_dl_tab(engine->dl));
  line("ds:%d\n", mem_d_string(engine->ds));
  line("d2s:%d\n", mem_d_string(engine->d2s));
  line("ds3:%d\n", mem_d_string(engine->ds3));
  line("ds4:%d\n", mem_d_string(engine->ds4));
  line("path:%d\n", mem_path_at_lt12(engine->path));
  line("heap:%d\n", mem_heap(engine->heap_states));
  fprintf(stream, "terminalcost:%d\n", 200000);
  line("loc and direct access: %d.\n",
       mem_dl_tab(engine->hyp_trans) + engine->dic_trans_cells * sizeof(uint32_t) +
           SPELL_SCRATCH_AREAS * SPELL_SCRATCH_AREA_BYTES);
  total += mem_plmr(engine->region);
  fprintf(stream, "END OF MEMORY FOR SPELLER_WORD_ENGINE.TOTAL: %d\n", static_cast<int>(total));
  return total;
}

int spell_state_cmp(const void *a, const void *b) {
  const float ca = static_cast<const spell_state *>(a)->cost;
  const float cb = static_cast<const spell_state *>(b)->cost;
  if (ca == cb) return 0;
  return ca > cb ? -1 : 1;
}

// ---------------------------------------------------------------------------
// Speller engine

speller_engine *new_speller_engine() {
  auto *e = static_cast<speller_engine *>(kx_alloc0(sizeof(speller_engine)));
  if (e == nullptr) return nullptr;
  e->line = init_d_string(100);
  if (e->line == nullptr) {
    kx_free(e);
    return nullptr;
  }
  return e;
}

void drop_cursor_speller_engine(speller_engine *engine) {
  if (engine->cursor != nullptr && engine->cursor_fso != nullptr)
    engine->cursor_fso->freeTransX(engine->cursor_fso, engine->cursor);
  engine->cursor = nullptr;
  if (engine->cursor_fso != nullptr) engine->cursor_fso->rmO(engine->cursor_fso, 0);
  engine->cursor_fso = nullptr;
}

void free_speller_engine(speller_engine *engine) {
  if (engine == nullptr) return;
  free_d_string(engine->line);
  drop_cursor_speller_engine(engine);
  kx_free(engine);
}

void rm_speller_engine(speller_engine *engine, int32_t owner) {
  if (engine == nullptr) return;
  if (engine->ref_count <= 1) {
    free_speller_engine(engine);
  } else if (owner == engine->owner_tag) {
    --engine->ref_count;
  }
}

uint64_t display_memory_speller_engine(FILE *stream, speller_engine *engine) {
  const uint64_t total = sizeof(speller_engine) + mem_d_string(engine->line);
  fprintf(stream, "SPELLER ENGINE SIZE: %d\n", static_cast<int>(total));
  return total;
}

int32_t assert_struct_speller_engine() { return 1; }

// ---------------------------------------------------------------------------
// Roman numerals

namespace {

// Consumes one decimal digit written with the letters one, five and ten of
// its rank (I V X, X L C, C D M): the forms 0-3 ones, 4, 5-8, 9.
const char *digit(const char *p, char one, char five, char ten) {
  if (p[0] == one && (p[1] == five || p[1] == ten)) return p + 2;
  if (*p == five) ++p;
  for (int i = 0; i < 3 && *p == one; ++i) ++p;
  return p;
}

}  // namespace

int32_t is_roman_number(const char *text) {
  if (text == nullptr || *text == 0) return 0;
  const char *p = text;
  while (*p == 'M') ++p;
  p = digit(p, 'C', 'D', 'M');
  p = digit(p, 'X', 'L', 'C');
  p = digit(p, 'I', 'V', 'X');
  return *p == 0 ? 1 : 0;
}

int32_t set_trace_spelling(int32_t flag) {
  trace_spelling = flag;
  trace_thread_spelling = flag;
  return 0;
}

int32_t set_trace_thread_spelling(int32_t flag) {
  trace_thread_spelling = flag;
  return 0;
}
