#include "oxle/ox/ox_trigset_result.h"

#include <initializer_list>

#include "foundation/binio.h"
#include "foundation/dt_engine.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/layouts/at_l44.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle/ox/ox_walker.h"
#include "oxle/pli/pli_args.h"
#include "oxle/ti/ti.h"

namespace {

constexpr uint32_t ABSENT = KX_ABSENT;

uint32_t at(const dl_tab *t, uint32_t i) { return static_cast<uint32_t>(get_at_dl_tab(t, i)); }

void put(dl_tab *t, uint32_t i, uint32_t v) { set_at_dl_tab(t, i, static_cast<int32_t>(v)); }

// Where a stored node's memory and constraint segments begin.
uint32_t mem_begin(const node_set *set, uint32_t id) {
  return id + NODE_HEADER_CELLS + node_cell(set, id, NODE_OP_SIZE);
}

uint32_t con_begin(const node_set *set, uint32_t id) {
  return mem_begin(set, id) + node_cell(set, id, NODE_MEM_SIZE);
}

// Cells that follow a constraint code within its entry; -1 for a cell that
// is no code.
int entry_tail(uint32_t code) {
  switch (code) {
    case CON_SENT:
    case CON_ORD:
    case CON_GROUP:
    case CON_PARA:
      return 0;
    case CON_SENT_AT:
    case CON_ORD_AT:
    case CON_DIST:
    case CON_PARA_AT:
      return 1;
    case CON_DIST_AT:
      return 3;
    default:
      return -1;
  }
}

}  // namespace

trigset_match_result *init_trigset_match_result() {
  auto *r = static_cast<trigset_match_result *>(kx_alloc0(sizeof(trigset_match_result)));
  if (r == nullptr) return nullptr;
  r->envs = init_dp_tab(100);
  r->dynamic_trigset = init_ox_trigset();
  r->dynamic_trigset->dynamic = init_at_l44(100);
  r->node_limit = WALK_DEFAULT_NODE_LIMIT;
  return r;
}

void clear_trigset_match_result(trigset_match_result *r) {
  r->nb_matches = 0;
  AT_L44 *a = r->dynamic_trigset->dynamic;
  clear_at_l44(a);
  add_state_at_l44(a);
  r->dynamic_trigset->nb_states = a->nb_states;
  r->dynamic_added = 0;
}

void rm_trigset_match_result(trigset_match_result *r, int32_t owner) {
  if (r == nullptr || r->owner != owner) return;
  if (r->ref_count > 1) {
    --r->ref_count;
    return;
  }
  for (uint32_t i = 0; i < r->nb_envs; ++i)
    free_pli_prog_env(static_cast<pli_prog_env *>(get_at_dp_tab(r->envs, i)));
  free_dp_tab(r->envs);
  // The acceptor is the result's alone, whatever owner the result was given.
  free_at_l44(r->dynamic_trigset->dynamic);
  r->dynamic_trigset->dynamic = nullptr;
  rm_ox_trigset(r->dynamic_trigset, r->dynamic_trigset->owner);
  kx_free(r);
}

int32_t set_node_limit_trigset_match_result(trigset_match_result *r, uint32_t cells) {
  r->node_limit = cells ? cells : WALK_DEFAULT_NODE_LIMIT;
  return 1;
}

pli_prog_env *get_match_trigset_match_result(const trigset_match_result *r, uint32_t i) {
  if (i >= r->nb_matches) return nullptr;
  return static_cast<pli_prog_env *>(get_at_dp_tab(r->envs, i));
}

int32_t add_match_ox_trigset_match_result(trigset_match_result *r, const node_set *set,
                                          uint32_t node_id, uint32_t action, uint32_t label,
                                          const uint32_t *args, uint32_t nb_args) {
  return add_match_on_top_ox_trigset_match_result(r, set, nullptr, 0, node_id, action, label, args,
                                                  nb_args);
}

int32_t add_match_on_top_ox_trigset_match_result(trigset_match_result *r, const node_set *set,
                                                 const uint32_t *top, uint32_t nb_top,
                                                 uint32_t node_id, uint32_t action, uint32_t label,
                                                 const uint32_t *args, uint32_t nb_args) {
  if (r->nb_matches == r->nb_envs && get_at_dp_tab(r->envs, r->nb_matches) == nullptr) {
    set_at_dp_tab(r->envs, r->nb_matches, init_pli_prog_env());
    ++r->nb_envs;
  }
  auto *env = static_cast<pli_prog_env *>(get_at_dp_tab(r->envs, r->nb_matches));
  clear_pli_prog_env(env);
  env->action = action;
  env->label = label;
  for (uint32_t i = 0; i < nb_args; ++i) put(env->arg_words, i, args[i]);
  env->nb_arg_words = nb_args;
  uint32_t depth = nb_top;
  for (uint32_t id = node_id; id != ABSENT; id = node_cell(set, id, NODE_PREV_MEM))
    depth += node_cell(set, id, NODE_MEM_SIZE);
  uint32_t n = 0;
  if (depth > 0 && set_at_dl_tab(env->mem_stack, depth - 1, 0) != nullptr) {
    // Room for the whole stack: the segments are copied cell by cell without
    // the accessors' checks (every stored segment lies inside the table).
    int32_t *out = env->mem_stack->cells;
    for (; n < nb_top; ++n) out[n] = static_cast<int32_t>(top[n]);
    const int32_t *cells = set->nodes->cells;
    for (uint32_t id = node_id; id != ABSENT; id = static_cast<uint32_t>(cells[id + NODE_PREV_MEM])) {
      const int32_t *seg = cells + mem_begin(set, id);
      for (uint32_t k = static_cast<uint32_t>(cells[id + NODE_MEM_SIZE]); k-- > 0;) out[n++] = seg[k];
    }
  } else {
    for (; n < nb_top; ++n) put(env->mem_stack, n, top[n]);
    for (uint32_t id = node_id; id != ABSENT; id = node_cell(set, id, NODE_PREV_MEM)) {
      const uint32_t begin = mem_begin(set, id);
      for (uint32_t k = node_cell(set, id, NODE_MEM_SIZE); k-- > 0;)
        put(env->mem_stack, n++, node_cell(set, begin, k));
    }
  }
  env->mem_length = n;
  env->cursor = 0;
  ++r->nb_matches;
  return 1;
}

int32_t applies_constraints(const ox *, const ti *lattice, const ti_item *item,
                            const node_set *set, trigset_node *working, uint32_t node_id,
                            ox_engine *engine) {
  dl_tab *stack = get_dl_dt_engine(engine->pools);
  uint32_t depth = 0;
  for (uint32_t id = node_id; id != ABSENT; id = node_cell(set, id, NODE_PREV_CON)) {
    const uint32_t begin = con_begin(set, id);
    for (uint32_t k = node_cell(set, id, NODE_CON_SIZE); k-- > 0;)
      put(stack, depth++, node_cell(set, begin, k));
  }
  // Read bottom first from here on.
  auto cells = [&](uint32_t i) { return at(stack, depth - 1 - i); };
  dl_tab *out = get_dl_dt_engine(engine->pools);
  uint32_t nb_out = 0;
  auto write = [&](std::initializer_list<uint32_t> values) {
    for (uint32_t v : values) put(out, nb_out++, v);
  };

  const uint32_t a = item->start;
  const uint32_t e = item->end;
  const uint32_t last = e > a ? e - 1 : a;  // the item's last word
  auto same = [&](const dl_tab *numbers, uint32_t *number) {
    *number = at(numbers, a);
    return at(numbers, last) == *number;
  };
  bool unchanged = true;
  int32_t pass = 1;
  for (uint32_t i = 0; i < depth && pass;) {
    const uint32_t code = cells(i);
    const int tail = entry_tail(code);
    if (tail < 0) {
      pup_exeption(KX_LEVEL_ERROR, "unrecognized constraints in the stack");
      ++i;
      continue;
    }
    if (i + 1 + static_cast<uint32_t>(tail) > depth) break;  // a cut entry ends the stack
    const uint32_t v[3] = {tail > 0 ? cells(i + 1) : 0, tail > 1 ? cells(i + 2) : 0,
                           tail > 2 ? cells(i + 3) : 0};
    const uint32_t above = i + 1 + tail < depth ? cells(i + 1 + tail) : ABSENT;
    i += 1 + tail;
    uint32_t number = 0;
    switch (code) {
      case CON_SENT:
      case CON_PARA: {
        const dl_tab *numbers = code == CON_SENT ? lattice->word_sentence : lattice->word_paragraph;
        if (!same(numbers, &number)) {
          pass = 0;
          break;
        }
        write({code + 1, number});
        unchanged = false;
        break;
      }
      case CON_SENT_AT:
      case CON_PARA_AT: {
        const dl_tab *numbers =
            code == CON_SENT_AT ? lattice->word_sentence : lattice->word_paragraph;
        if (!same(numbers, &number) || number != v[0]) {
          pass = 0;
          break;
        }
        write({code, v[0]});
        break;
      }
      case CON_ORD:
        write({CON_ORD_AT, a});
        unchanged = false;
        break;
      case CON_ORD_AT:
        if (a < v[0]) {
          pass = 0;
          break;
        }
        write({CON_ORD_AT, a});
        unchanged = false;
        break;
      case CON_DIST: {
        const uint32_t d = v[0];
        write({CON_DIST_AT, d, a < d ? 0 : a - d, d + e - 1});
        unchanged = false;
        break;
      }
      case CON_DIST_AT: {
        const uint32_t d = v[0], low = v[1], high = v[2];
        unchanged = false;
        if (above == CON_GROUP) {
          if (a < low || a > high) {
            pass = 0;
            break;
          }
          const uint32_t high2 = d + e - 1 < high ? d + e - 1 : high;
          const uint32_t low2 = d + low < a ? a - d : low;
          write({CON_DIST_AT, d, low2, high2});
        } else {
          write({CON_DIST_AT, d, low, d + e - 1});
        }
        break;
      }
      default:  // the group marker passes and is not kept
        break;
    }
  }

  if (unchanged) {
    const uint32_t link =
        node_cell(set, node_id, NODE_CON_SIZE) ? node_id : node_cell(set, node_id, NODE_PREV_CON);
    working->header[NODE_PREV_CON] = static_cast<int32_t>(link);
    working->header[NODE_CONS_SIZE] =
        link == ABSENT ? 0 : static_cast<int32_t>(node_cell(set, link, NODE_CONS_SIZE));
    working->nb_con = 0;
  } else {
    for (uint32_t k = 0; k < nb_out; ++k) put(working->con, k, at(out, k));
    working->nb_con = nb_out;
    working->header[NODE_CONS_SIZE] = static_cast<int32_t>(nb_out);
    working->header[NODE_PREV_CON] = static_cast<int32_t>(ABSENT);
  }
  release_dl_dt_engine(engine->pools, out);
  release_dl_dt_engine(engine->pools, stack);
  return pass;
}

// ---------------------------------------------------------------------------
// Ordering callbacks

namespace {

struct Record {
  uint32_t id, weight, length, start, end;
};

Record record_at(void *context, uint32_t i) {
  const auto *c = static_cast<const ox_item_candidates *>(context);
  const uint32_t first = at(c->order, i);
  return {at(c->records, first), at(c->records, first + 1), at(c->records, first + 2),
          at(c->records, first + 3), at(c->records, first + 4)};
}

// Positive when x sorts after y under "smaller first".
int32_t ascending(uint32_t x, uint32_t y) { return x > y ? 1 : x < y ? -1 : 0; }

int32_t tail_order(const Record &l, const Record &r) {
  if (int32_t c = ascending(l.start, r.start)) return c;
  if (int32_t c = ascending(l.end, r.end)) return c;
  return ascending(l.id, r.id);
}

}  // namespace

int32_t compare_items_callback(uint32_t i, uint32_t j, void *context) {
  const Record l = record_at(context, i), r = record_at(context, j);
  if (int32_t c = ascending(r.length, l.length)) return c;
  if (int32_t c = ascending(r.weight, l.weight)) return c;
  return tail_order(l, r);
}

int32_t compare_items_by_weight_callback(uint32_t i, uint32_t j, void *context) {
  const Record l = record_at(context, i), r = record_at(context, j);
  if (int32_t c = ascending(r.weight, l.weight)) return c;
  if (int32_t c = ascending(r.length, l.length)) return c;
  return tail_order(l, r);
}

int32_t compare_items_by_weight_shortest_callback(uint32_t i, uint32_t j, void *context) {
  const Record l = record_at(context, i), r = record_at(context, j);
  if (int32_t c = ascending(r.weight, l.weight)) return c;
  if (int32_t c = ascending(l.length, r.length)) return c;
  return tail_order(l, r);
}

void exchange_items_callback(uint32_t i, uint32_t j, void *context) {
  exchange_items_ids_callback(i, j, static_cast<ox_item_candidates *>(context)->order);
}

int32_t compare_item_ids_callback(uint32_t i, uint32_t j, void *values) {
  const auto *t = static_cast<const dl_tab *>(values);
  return at(t, i) > at(t, j) ? 1 : 0;
}

void exchange_items_ids_callback(uint32_t i, uint32_t j, void *values) {
  auto *t = static_cast<dl_tab *>(values);
  const uint32_t x = at(t, i);
  put(t, i, at(t, j));
  put(t, j, x);
}
