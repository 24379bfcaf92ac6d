#include <algorithm>
#include <initializer_list>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/alph_o.h"
#include "oxle/ti/ti.h"
#include "oxle/ti/ti_rows.h"

namespace {

constexpr uint32_t ABSENT = KX_ABSENT;

uint32_t cell(const dl_tab *t, uint32_t i) { return static_cast<uint32_t>(get_at_dl_tab(t, i)); }
void put(dl_tab *t, uint32_t i, uint32_t v) { set_at_dl_tab(t, i, static_cast<int32_t>(v)); }

uint32_t new_state(ti_graph *g) {
  const uint32_t s = g->nb_states++;
  put(g->state_marks, s, 0);
  put(g->out_degrees, s, 0);
  put(g->first_transition, s, ABSENT);
  put(g->last_transition, s, ABSENT);
  put(g->label_masks, 2 * s + 1, 0);
  put(g->label_masks, 2 * s, 0);
  return s;
}

}  // namespace

ti_graph *init_ti_graph() {
  auto *g = static_cast<ti_graph *>(kx_alloc0(sizeof(ti_graph)));
  if (g == nullptr) return nullptr;
  g->state_marks = init_dl_tab(100);
  g->out_degrees = init_dl_tab(100);
  g->first_transition = init_dl_tab(100);
  g->last_transition = init_dl_tab(100);
  g->transitions = init_dl_tab(10000);
  g->label_masks = init_dl_tab(200);
  return g;
}

void free_ti_graph(ti_graph *g) {
  if (g == nullptr) return;
  for (dl_tab *t : {g->state_marks, g->out_degrees, g->first_transition, g->last_transition,
                    g->transitions, g->label_masks})
    free_dl_tab(t);
  kx_free(g);
}

void clear_ti_graph(ti_graph *g) {
  g->nb_states = 0;
  g->nb_transition_cells = 0;
}

uint32_t add_primary_state_ti_graph(ti *l, uint32_t position) {
  const uint32_t s = new_state(l->graph);
  put(l->position_state, position, s);
  if (position >= l->position_states_used) l->position_states_used = position + 1;
  return s;
}

uint32_t add_primary_states_ti_graph(ti *l, uint32_t first, uint32_t count) {
  ti_graph *g = l->graph;
  const uint32_t s0 = g->nb_states;
  if (count == 0) return s0;
  const uint32_t s_end = s0 + count, p_end = first + count;
  // The last cell of each table first: one growth check for the run. Where
  // memory runs out the states are made one by one.
  bool room = s_end > s0 && p_end > first;
  for (dl_tab *t : {g->state_marks, g->out_degrees, g->first_transition, g->last_transition})
    room = room && set_at_dl_tab(t, s_end - 1, 0) != nullptr;
  room = room && set_at_dl_tab(g->label_masks, 2 * s_end - 1, 0) != nullptr &&
         set_at_dl_tab(l->position_state, p_end - 1, 0) != nullptr;
  if (!room) {
    for (uint32_t k = 0; k < count; ++k) add_primary_state_ti_graph(l, first + k);
    return s0;
  }
  std::fill(g->state_marks->cells + s0, g->state_marks->cells + s_end, 0);
  std::fill(g->out_degrees->cells + s0, g->out_degrees->cells + s_end, 0);
  std::fill(g->first_transition->cells + s0, g->first_transition->cells + s_end,
            static_cast<int32_t>(ABSENT));
  std::fill(g->last_transition->cells + s0, g->last_transition->cells + s_end,
            static_cast<int32_t>(ABSENT));
  std::fill(g->label_masks->cells + 2 * s0, g->label_masks->cells + 2 * s_end, 0);
  int32_t *states = l->position_state->cells + first;
  for (uint32_t k = 0; k < count; ++k) states[k] = static_cast<int32_t>(s0 + k);
  g->nb_states = s_end;
  if (p_end > l->position_states_used) l->position_states_used = p_end;
  return s0;
}

uint32_t add_state_ti_graph(ti *l) { return new_state(l->graph); }

int32_t add_item_ti_graph(ti *l, const ti_item *item) { return ti_rows::add_transition(l, item); }

int32_t remove_item_ti_graph(ti *l, const ti_item *item) {
  ti_graph *g = l->graph;
  if (cell(l->item_nb_transitions, item->id) != 0) {
    const uint32_t t = cell(l->item_transitions, item->id);
    const uint32_t s = cell(g->transitions, t), p = cell(g->transitions, t + 2),
                   next = cell(g->transitions, t + 3);
    if (p == ABSENT) {
      put(g->first_transition, s, next);
      if (next == ABSENT) put(g->last_transition, s, ABSENT);
    } else {
      put(g->transitions, p + 3, next);
    }
    if (next != ABSENT)
      put(g->transitions, next + 2, p);
    else if (p != ABSENT)
      put(g->last_transition, s, p);
    put(g->out_degrees, s, cell(g->out_degrees, s) - 1);
  }
  return 1;
}

int32_t display_ti_graph_std(const ti *l) {
  const ti_graph *g = l->graph;
  printf("TI_GRAPH %d states\n", static_cast<int32_t>(g->nb_states));
  d_string *name = init_d_string(100);
  ti_state state{ABSENT, ABSENT};
  ti_cursor cursor;
  for (uint32_t s = 0; s < g->nb_states; ++s) {
    printf("[%d.%d]:", static_cast<int32_t>(s), get_at_dl_tab(g->state_marks, s));
    state.graph_state = s;
    for (uint32_t item = first_item_ti(l, &cursor, &state); item != ABSENT;
         item = next_item_ti(l, &cursor)) {
      const ti_item *it = get_item_at_ti(l, item);
      clear_d_string(name);
      if (l->alph && it) getDString_alph_o(l->alph, name, it->label);
      printf("- %s(%d) -> %d", name->buffer, it ? static_cast<int32_t>(it->label) : 0,
             static_cast<int32_t>(cursor.target));
    }
    printf("\n");
  }
  free_d_string(name);
  return 1;
}
