// The walk itself: the agenda, prediction, completion, match recording and
// what every label does in every mode.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "foundation/binio.h"
#include "foundation/dt_engine.h"
#include "foundation/hash_long.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/layouts/at_l44.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle/ox/ox_trigset_result.h"
#include "oxle/ox/ox_walker.h"
#include "oxle/ti/ti.h"

namespace {

constexpr uint32_t ABSENT = KX_ABSENT;

uint32_t at(const dl_tab *t, uint32_t i) { return static_cast<uint32_t>(get_at_dl_tab(t, i)); }
void put(dl_tab *t, uint32_t i, uint32_t v) { set_at_dl_tab(t, i, static_cast<int32_t>(v)); }
int32_t s32(uint32_t v) { return static_cast<int32_t>(v); }

struct Walk {
  trigset_match_result *result;
  ti *lattice;
  const ox *rules;
  ox_trigset *trigset;
  ox_engine *engine;
  node_set *set;
  trigset_node *w;
  // The agenda, last in first out: node ids, and pending group tails (see
  // defer_tail) with the top bit set.
  dl_tab *agenda;
  uint32_t agenda_depth = 0;
  dl_tab *saved;    // a prediction closure kept while its origin is stored
  dl_tab *args;     // the arguments of a recorded match
  uint32_t start_map;
  uint32_t limit;
  uint64_t match_cells;  // what the recorded matches hold, counted against the limit
  // The cells of the nodes a pending tail stands for: the limit counts them
  // as if they were stored.
  uint64_t tail_cells = 0;
  bool stopped;
  // Group tails are taken without their nodes (static sets, no trace, node
  // ids below the top bit).
  bool tails = false;
  // Item nodes of mode 2 are written straight into the table (no trace).
  bool direct = false;
  dl_tab *pending = nullptr;  // TAIL_CELLS cells per pending tail
  uint32_t nb_pending = 0;
  // The labels present where the node being expanded stands (bit label %
  // 64): a trigger-set label without its bit finds no item there, and its
  // look-up is skipped.
  uint64_t here_labels;

  bool may_find(uint32_t label) const { return (here_labels >> (label & 63)) & 1; }

  // Per state of a static trigger set, four cells: the mask of its
  // transitions' labels (low and high half, bit label % 64), which of the
  // labels the item modes handle apart it has (SUMMARY_MATCH: a group close
  // or capture open; SUMMARY_PUSH: a group close or capture close), its
  // tail: when the state's one transition closes the group into a state
  // whose one transition is an action, the action's target, else ABSENT;
  // and for a tail whose action records one match (one action code, one
  // label), where `plans` holds it: the code, the label, the number of
  // arguments and the arguments. Null for a dynamic set.
  static constexpr int32_t SUMMARY_MATCH = 1, SUMMARY_PUSH = 2;
  static constexpr uint32_t SUMMARY_CELLS = 5;
  dl_tab *plans = nullptr;
  uint32_t nb_plan_cells = 0;
  const int32_t *summary = nullptr;
  uint32_t summary_states = 0;

  void summarise(dl_tab *cells) {
    if (trigset->dynamic != nullptr || trigset->nb_states == 0) return;
    const uint32_t n = trigset->nb_states;
    if (set_at_dl_tab(cells, SUMMARY_CELLS * n - 1, 0) == nullptr) return;
    int32_t *out = cells->cells;
    ox_trigset_cursor c;
    // The one transition of a state: its label and target, or false.
    auto only = [this](uint32_t s, uint32_t label, uint32_t *target) {
      ox_trigset_cursor one;
      if (!first_trans_ox_trigset(trigset, &one, s) || one.label != label) return false;
      *target = one.target;
      return next_trans_ox_trigset(trigset, &one) == 0;
    };
    for (uint32_t s = 0; s < n; ++s) {
      uint64_t mask = 0;
      int32_t flags = 0;
      for (int32_t more = first_trans_ox_trigset(trigset, &c, s); more;
           more = next_trans_ox_trigset(trigset, &c)) {
        mask |= uint64_t{1} << (c.label & 63);
        if (c.label == OP_GROUP_CLOSE) flags |= SUMMARY_MATCH | SUMMARY_PUSH;
        if (c.label == OP_CAPTURE_OPEN) flags |= SUMMARY_MATCH;
        if (c.label == OP_CAPTURE_CLOSE) flags |= SUMMARY_PUSH;
      }
      int32_t *row = out + SUMMARY_CELLS * s;
      row[0] = static_cast<int32_t>(static_cast<uint32_t>(mask));
      row[1] = static_cast<int32_t>(static_cast<uint32_t>(mask >> 32));
      row[2] = flags;
      uint32_t v = ABSENT, action = ABSENT;
      row[3] = s32(only(s, OP_GROUP_CLOSE, &v) && only(v, OP_ACTION, &action) ? action : ABSENT);
      row[4] = s32(ABSENT);
      uint32_t code_target = ABSENT, label_target = ABSENT;
      ox_trigset_cursor code, label;
      if (action == ABSENT || !first_trans_ox_trigset(trigset, &code, action)) continue;
      code_target = code.target;
      if (next_trans_ox_trigset(trigset, &code) || !first_trans_ox_trigset(trigset, &label, code_target))
        continue;
      label_target = label.target;
      if (next_trans_ox_trigset(trigset, &label)) continue;
      // As record reads the arguments.
      const uint32_t at = nb_plan_cells;
      uint32_t nb = 0;
      ox_trigset_cursor c3;
      bool room = true;
      for (uint32_t t = label_target; nb < n && first_trans_ox_trigset(trigset, &c3, t); t = c3.target)
        room = room && set_at_dl_tab(plans, at + 3 + nb++, s32(c3.label)) != nullptr;
      if (!room || set_at_dl_tab(plans, at + 2, s32(nb)) == nullptr) continue;
      first_trans_ox_trigset(trigset, &code, action);
      plans->cells[at] = s32(code.label);
      plans->cells[at + 1] = s32(label.label);
      nb_plan_cells = at + 3 + nb;
      row[4] = s32(at);
    }
    summary = out;
    summary_states = n;
  }

  // In an item mode, a state whose every transition is a plain label that
  // finds nothing where the node stands does nothing: its list is not read.
  bool passes_over(uint32_t mode, uint32_t s) const {
    if (summary == nullptr || s >= summary_states) return false;
    int32_t apart = 0;
    if (mode == WALK_IN_MATCH || mode == WALK_ALIGNED_MATCH_1 || mode == WALK_ALIGNED_MATCH_2)
      apart = SUMMARY_MATCH;
    else if (mode == WALK_IN_MATCH_PUSH)
      apart = SUMMARY_PUSH;
    else
      return false;
    const int32_t *row = summary + SUMMARY_CELLS * s;
    if (row[2] & apart) return false;
    const uint64_t mask = static_cast<uint64_t>(static_cast<uint32_t>(row[1])) << 32 |
                          static_cast<uint32_t>(row[0]);
    return (mask & here_labels) == 0;
  }

  // ------------------------------------------------------------ trigger set
  uint32_t arrival(uint32_t state, uint32_t label) const {
    return get_arr_state_ox_trigset(trigset, state, label);
  }
  bool predicts(uint32_t state) const {
    return trigset->dynamic == nullptr && state < trigset->nb_states &&
           trigset->predict_flags[state] == 1;
  }
  uint32_t nb_states() const {
    return trigset->dynamic ? trigset->dynamic->nb_states : trigset->nb_states;
  }

  // ---------------------------------------------------------------- nodes
  // The node table as of the last store (only a store moves it): the
  // walk's cell reads skip a load and a test each.
  const int32_t *node_cells = nullptr;
  uint32_t nb_node_cells = 0;
  void table_moved() {
    node_cells = set->nodes->cells;
    nb_node_cells = set->nodes->size;
  }
  uint32_t cell(uint32_t id, uint32_t k) const {
    return id + k < nb_node_cells ? static_cast<uint32_t>(node_cells[id + k]) : 0;
  }
  // The header of the node being expanded, read once (a stored node never
  // changes); hd reads a header cell of node n from it when n is that node.
  uint32_t head[NODE_HEADER_CELLS] = {};
  uint32_t head_id = ABSENT;
  void read_head(uint32_t n) {
    head_id = n;
    if (uint64_t{n} + NODE_HEADER_CELLS <= nb_node_cells)
      std::memcpy(head, node_cells + n, sizeof head);
    else
      for (uint32_t k = 0; k < NODE_HEADER_CELLS; ++k) head[k] = cell(n, k);
  }
  uint32_t hd(uint32_t n, uint32_t k) const { return n == head_id ? head[k] : cell(n, k); }
  uint32_t op_begin(uint32_t id) const { return id + NODE_HEADER_CELLS; }
  uint32_t mem_begin(uint32_t id) const { return op_begin(id) + cell(id, NODE_OP_SIZE); }
  uint32_t con_begin(uint32_t id) const { return mem_begin(id) + cell(id, NODE_MEM_SIZE); }

  ti_state position_of(uint32_t n) const {
    return {hd(n, NODE_LAST_ITEM), hd(n, NODE_GRAPH_STATE)};
  }

  // The working node reset at a position.
  void begin(ti_state at) {
    reset_trigset_node(w);
    w->header[NODE_LAST_ITEM] = s32(at.last_item);
    w->header[NODE_GRAPH_STATE] = s32(at.graph_state);
  }
  void begin_at(uint32_t n) { begin(position_of(n)); }
  void begin_anywhere() { begin({ABSENT, ABSENT}); }
  // The position reached after the cursor's item.
  void begin_after(const ti_cursor &c) {
    if (c.target != ABSENT)
      begin({ABSENT, c.target});
    else if (c.item != ABSENT)
      begin({c.item, ABSENT});
    else
      begin_anywhere();
  }

  void add_item(uint32_t state, uint32_t origin) {
    put(w->items, 2 * w->nb_items, state);
    put(w->items, 2 * w->nb_items + 1, origin);
    ++w->nb_items;
  }

  void link_mem(uint32_t n) {
    w->header[NODE_PREV_MEM] = s32(cell(n, NODE_MEM_SIZE) ? n : cell(n, NODE_PREV_MEM));
  }
  void link_con(uint32_t n) {
    const uint32_t link = cell(n, NODE_CON_SIZE) ? n : cell(n, NODE_PREV_CON);
    w->header[NODE_PREV_CON] = s32(link);
    w->header[NODE_CONS_SIZE] = link == ABSENT ? 0 : s32(cell(link, NODE_CONS_SIZE));
  }
  void push_mem(uint32_t v) { put(w->mem, w->nb_mem++, v); }
  // A cell on the new node's constraint stack; the first one links it to
  // the parent's.
  void push_con(uint32_t n, uint32_t v) {
    if (w->nb_con == 0) link_con(n);
    put(w->con, w->nb_con++, v);
    ++w->header[NODE_CONS_SIZE];
  }
  void link_con_grouped(uint32_t n) {
    link_con(n);
    if (cell(n, NODE_CONS_SIZE) != 0) push_con(n, CON_GROUP);
  }

  // The first `count` operator cells of stored node n as the working
  // node's, in one block when the cells are there (as they are for every
  // stored node).
  void ops_from(uint32_t n, uint32_t count) {
    w->nb_ops = count;
    if (count == 0) return;
    const uint32_t from = op_begin(n);
    if (uint64_t{from} + count <= set->nodes->size && set_at_dl_tab(w->ops, count - 1, 0) != nullptr) {
      std::memcpy(w->ops->cells, set->nodes->cells + from, sizeof(int32_t) * count);
      return;
    }
    for (uint32_t k = 0; k < count; ++k) put(w->ops, k, cell(from, k));
  }
  void ops_copy(uint32_t n) {
    w->header[NODE_TYPE] = s32(cell(n, NODE_TYPE));
    w->header[NODE_PREV_OP] = s32(cell(n, NODE_PREV_OP));
    ops_from(n, cell(n, NODE_OP_SIZE));
  }
  void ops_push(uint32_t n, uint32_t mode) {
    w->header[NODE_TYPE] = s32(mode);
    w->header[NODE_PREV_OP] = s32(n);
    put(w->ops, 0, mode);
    w->nb_ops = 1;
  }
  // False at the outermost level, where there is no frame to return to.
  bool ops_pop(uint32_t n) {
    const uint32_t size = cell(n, NODE_OP_SIZE);
    if (size < 2) {
      const uint32_t below = cell(n, NODE_PREV_OP);
      if (below == ABSENT) return false;
      ops_copy(below);
      return true;
    }
    ops_from(n, size - 1);
    w->header[NODE_TYPE] = s32(cell(op_begin(n), size - 2));
    w->header[NODE_PREV_OP] = s32(cell(n, NODE_PREV_OP));
    return true;
  }
  bool ops_replace(uint32_t n, uint32_t mode) {
    return replace_op_stack_trigset_node(set, n, w, mode) != 0;
  }
  bool con_pop(uint32_t p) { return pop_con_stack_trigset_node(set, p, w) != 0; }
  void regs_copy(uint32_t n) {
    for (uint32_t k : {NODE_REG1, NODE_REG2, NODE_REG3}) w->header[k] = s32(cell(n, k));
  }
  // The word where the group of item-mode node n starts once `it` is taken,
  // or ABSENT when the item would take the group past WALK_GROUP_SPAN
  // words. Such a node stands anywhere only before its group's first item
  // (groups open in the operator modes, whose nodes all stand anywhere).
  uint32_t group_start(uint32_t n, const ti_item *it) const {
    if (it == nullptr) return ABSENT;
    if (hd(n, NODE_LAST_ITEM) == ABSENT && hd(n, NODE_GRAPH_STATE) == ABSENT) return it->start;
    const uint32_t first = hd(n, NODE_REG1);
    return uint64_t{it->end} <= uint64_t{first} + WALK_GROUP_SPAN ? first : ABSENT;
  }

  // False, once, with the warning, when `more` cells would take the node
  // table and the recorded matches past the limit: the walk then stops.
  bool room_for(uint64_t more) {
    if (stopped) return false;
    const uint64_t used = set->next_cell + tail_cells + match_cells;
    if (used + more <= limit) return true;
    stopped = true;
    char text[96];
    std::snprintf(text, sizeof text, "Trigger-set walk stopped at %llu cells",
                  static_cast<unsigned long long>(used));
    pup_exeption(KX_LEVEL_WARNING, text);
    return false;
  }

  // Stores the working node; pushes it on the agenda when asked. ABSENT once
  // the walk has stopped.
  uint32_t store(bool push) {
    if (!room_for(NODE_HEADER_CELLS + w->nb_ops + w->nb_mem + w->nb_con)) return ABSENT;
    const uint32_t id = store_trigset_node(set, w);
    table_moved();
    if (id == ABSENT) {
      stopped = true;
      return ABSENT;
    }
    if (push) push_agenda(id);
    return id;
  }

  void push_agenda(uint32_t v) {
    if (set_at_dl_tab(agenda, agenda_depth, s32(v)) != nullptr) ++agenda_depth;
  }

  // ---------------------------------------------------------- group tails
  // A capture that closes into a state whose one transition closes the
  // group, and then one transition records the match, makes two nodes that
  // only lead to that match: the closed capture C and the closed group G.
  // Both are taken here without being stored: the tail goes on the agenda
  // where C would have, and when its turn comes it does what expanding C
  // and then G would (G is the one node C's expansion pushes, so it would be
  // expanded next). The limit counts both nodes' cells, so a walk stops
  // where it would have and with the same figure.
  static constexpr uint32_t TAIL_BIT = 0x80000000u;
  // Per pending tail: C's memory link, its memory cells (1 or 2, bottom
  // first), G's cells, the action's target, its plan (or ABSENT).
  static constexpr uint32_t TAIL_CELLS = 7;

  static bool operator_mode(uint32_t mode) {
    return mode == WALK_DEFAULT || mode == WALK_IN_AND ||
           (mode >= WALK_IN_SENT && mode <= WALK_IN_PARA);
  }

  // True when the capture of node A closing by label L (and the capture flag
  // when `flag`) into state s went on the agenda as a tail, or the walk
  // stopped at it; false when C is to be made as a node. C and G are
  // worked out from A's cells.
  bool defer_tail(uint32_t a, uint32_t s, uint32_t label, bool flag) {
    if (!tails || s >= summary_states) return false;
    const uint32_t action = static_cast<uint32_t>(summary[SUMMARY_CELLS * s + 3]);
    if (action == ABSENT) return false;
    // C: A's operators popped (as ops_pop).
    const uint32_t a_ops = hd(a, NODE_OP_SIZE);
    uint32_t c_ops = 0, c_mode = 0, c_prev_op = 0, c_op_node = 0;
    if (a_ops < 2) {
      const uint32_t below = hd(a, NODE_PREV_OP);
      if (below == ABSENT) return false;
      c_ops = cell(below, NODE_OP_SIZE);
      c_mode = cell(below, NODE_TYPE);
      c_prev_op = cell(below, NODE_PREV_OP);
      c_op_node = below;
    } else {
      c_ops = a_ops - 1;
      c_mode = cell(op_begin(a), a_ops - 2);
      c_prev_op = hd(a, NODE_PREV_OP);
      c_op_node = a;
    }
    if (c_mode != WALK_IN_MATCH) return false;
    // G: C's operators popped.
    uint32_t g_ops = 0, g_mode = 0;
    if (c_ops < 2) {
      if (c_prev_op == ABSENT) return false;
      g_ops = cell(c_prev_op, NODE_OP_SIZE);
      g_mode = cell(c_prev_op, NODE_TYPE);
    } else {
      g_ops = c_ops - 1;
      g_mode = cell(op_begin(c_op_node), c_ops - 2);
    }
    if (!operator_mode(g_mode)) return false;
    const uint32_t nb_mem = flag ? 2 : 1;
    const uint32_t c_cells = NODE_HEADER_CELLS + c_ops + nb_mem;
    if (!room_for(c_cells)) return true;
    const uint32_t k = nb_pending;
    const uint32_t link = hd(a, NODE_MEM_SIZE) ? a : hd(a, NODE_PREV_MEM);
    const uint32_t cells[TAIL_CELLS] = {link, nb_mem, label, flag ? uint32_t{OP_CAPTURE_FLAG} : 0u,
                                        NODE_HEADER_CELLS + g_ops, action,
                                        static_cast<uint32_t>(summary[SUMMARY_CELLS * s + 4])};
    if (set_at_dl_tab(pending, TAIL_CELLS * k + TAIL_CELLS - 1, 0) == nullptr) return false;
    for (uint32_t i = 0; i < TAIL_CELLS; ++i) pending->cells[TAIL_CELLS * k + i] = s32(cells[i]);
    ++nb_pending;
    tail_cells += c_cells;
    push_agenda(TAIL_BIT | k);
    return true;
  }

  void run_tail(uint32_t k) {
    const int32_t *p = pending->cells + TAIL_CELLS * k;
    const uint32_t g_cells = static_cast<uint32_t>(p[4]);
    if (!room_for(g_cells)) return;  // where G's store would stop
    tail_cells += g_cells;
    // G holds no memory: C's, top first, then what C links to.
    const uint32_t top[2] = {static_cast<uint32_t>(p[1] > 1 ? p[3] : p[2]),
                             static_cast<uint32_t>(p[2])};
    const uint32_t nb_top = static_cast<uint32_t>(p[1]), link = static_cast<uint32_t>(p[0]);
    const uint32_t plan = static_cast<uint32_t>(p[6]);
    if (plan == ABSENT) {
      record(top, nb_top, link, static_cast<uint32_t>(p[5]));
      return;
    }
    // What record does for its one match.
    const int32_t *pl = plans->cells + plan;
    const uint32_t nb = static_cast<uint32_t>(pl[2]);
    uint64_t cells = nb + nb_top + memory_depth(link);
    if (result->nb_matches >= result->nb_envs) cells += 200;
    if (!room_for(cells)) return;
    match_cells += cells;
    add_match_on_top_ox_trigset_match_result(result, set, top, nb_top, link,
                                             static_cast<uint32_t>(pl[0]),
                                             static_cast<uint32_t>(pl[1]),
                                             reinterpret_cast<const uint32_t *>(pl + 3), nb);
  }

  // ------------------------------------------------------------ prediction
  void closure(uint32_t s, uint32_t o, uint32_t map) { applies_predictor(trigset, s, o, map, w, engine); }

  // ---------------------------------------------------------- the operators
  void record(uint32_t n, uint32_t t) { record(nullptr, 0, n, t); }
  // The same with the memory `top` (nb_top values, top first) above node
  // n's.
  void record(const uint32_t *top, uint32_t nb_top, uint32_t n, uint32_t t) {
    ox_trigset_cursor c1, c2, c3;
    for (int32_t m1 = first_trans_ox_trigset(trigset, &c1, t); m1;
         m1 = next_trans_ox_trigset(trigset, &c1))
      for (int32_t m2 = first_trans_ox_trigset(trigset, &c2, c1.target); m2;
           m2 = next_trans_ox_trigset(trigset, &c2)) {
        // The arguments: the first label of each state on; a cycle ends
        // after as many steps as there are states.
        uint32_t nb = 0;
        const uint32_t bound = nb_states();
        for (uint32_t s = c2.target; nb < bound && first_trans_ox_trigset(trigset, &c3, s);
             s = c3.target)
          put(args, nb++, c3.label);
        // A match holds its memory stack and arguments; a new environment
        // counts 200 cells more, for its record and the room of its tables.
        uint64_t cells = nb + nb_top + memory_depth(n);
        if (result->nb_matches >= result->nb_envs) cells += 200;
        if (!room_for(cells)) return;
        match_cells += cells;
        add_match_on_top_ox_trigset_match_result(result, set, top, nb_top, n, c1.label, c2.label,
                                                 reinterpret_cast<const uint32_t *>(args->cells),
                                                 nb);
      }
  }

  uint64_t memory_depth(uint32_t n) const {
    uint64_t depth = 0;
    for (uint32_t id = n; id != ABSENT; id = cell(id, NODE_PREV_MEM)) depth += cell(id, NODE_MEM_SIZE);
    return depth;
  }

  void predict(uint32_t n, uint32_t s, uint32_t &o) {
    if (s == 0) return;
    const uint32_t map = arrival(s, OP_START_MAP);
    if (map == ABSENT) return;
    start_map = map;
    if (!predicts(s)) return;
    const uint32_t x = set->next_cell;  // the id the origin node will get
    begin_anywhere();
    closure(s, x, start_map);
    if (w->nb_items == 0) return;
    const uint32_t nb = w->nb_items;
    for (uint32_t k = 0; k < 2 * nb; ++k) put(saved, k, at(w->items, k));
    begin_anywhere();
    add_item(s, x);
    ops_copy(n);
    link_mem(n);
    link_con(n);
    if (store(false) != x) return;
    o = x;
    begin_anywhere();
    for (uint32_t k = 0; k < nb; ++k) add_item(at(saved, 2 * k), at(saved, 2 * k + 1));
    ops_copy(n);
    link_mem(n);
    link_con(n);
    store(true);
  }

  void complete(uint32_t n, uint32_t o, uint32_t t) {
    begin_at(n);
    if (applies_completer(trigset, set, o, t, w) == 0) return;
    ops_copy(n);
    link_mem(n);
    link_con(n);
    store(true);
  }

  // Modes 0, 3, 7, 8, 9, 10, 11: operators only.
  void operator_switch(uint32_t n, uint32_t s, uint32_t &o, uint32_t label, uint32_t t) {
    ox_trigset_cursor c;
    switch (label) {
      case OP_GROUP_OPEN:
        begin_at(n);
        if (predicts(t))
          closure(t, o, start_map);
        else
          add_item(t, o);
        if (w->nb_items == 0) return;
        link_con_grouped(n);
        ops_push(n, WALK_IN_MATCH);
        link_mem(n);
        store(true);
        return;
      case OP_ACTION:
        record(n, t);
        return;
      case OP_PUSH_LABEL:
        for (int32_t more = first_trans_ox_trigset(trigset, &c, t); more;
             more = next_trans_ox_trigset(trigset, &c)) {
          begin_at(n);
          add_item(c.target, o);
          ops_copy(n);
          link_mem(n);
          push_mem(c.label);
          link_con(n);
          store(true);
        }
        return;
      case OP_AND_OPEN:
      case OP_SENT_OPEN:
      case OP_ORD_OPEN:
      case OP_PARA_OPEN: {
        begin_at(n);
        add_item(t, o);
        link_con_grouped(n);
        uint32_t mode = WALK_IN_AND;
        if (label == OP_SENT_OPEN) {
          push_con(n, CON_SENT);
          mode = WALK_IN_SENT;
        } else if (label == OP_ORD_OPEN) {
          push_con(n, CON_ORD);
          mode = WALK_IN_ORD;
        } else if (label == OP_PARA_OPEN) {
          push_con(n, CON_PARA);
          mode = WALK_IN_PARA;
        }
        ops_push(n, mode);
        link_mem(n);
        store(true);
        return;
      }
      case OP_AND_CLOSE:
        begin_at(n);
        add_item(t, o);
        if (!ops_pop(n)) return;
        link_mem(n);
        link_con(n);
        store(true);
        return;
      case OP_DIST_OPEN:
      case OP_ORDDIST_OPEN:
        for (int32_t more = first_trans_ox_trigset(trigset, &c, t); more;
             more = next_trans_ox_trigset(trigset, &c)) {
          begin_at(n);
          add_item(c.target, o);
          ops_push(n, label == OP_DIST_OPEN ? WALK_IN_DIST : WALK_IN_ORDDIST);
          link_mem(n);
          link_con_grouped(n);
          if (label == OP_ORDDIST_OPEN) push_con(n, CON_ORD);
          push_con(n, CON_DIST);
          push_con(n, c.label);
          store(true);
        }
        return;
      case OP_DIST_CLOSE:
      case OP_SENT_CLOSE:
      case OP_ORD_CLOSE:
      case OP_PARA_CLOSE:
        begin_at(n);
        add_item(t, o);
        if (!ops_pop(n) || !con_pop(n)) return;
        link_mem(n);
        store(true);
        return;
      case OP_ORDDIST_CLOSE: {
        // Two pops: the distance entry, then the order entry.
        begin_at(n);
        add_item(t, o);
        if (!ops_pop(n) || !con_pop(n)) return;
        link_mem(n);
        const uint32_t x = store(false);
        if (x == ABSENT) return;
        begin_at(n);
        add_item(t, o);
        ops_copy(x);
        if (!con_pop(x)) return;
        link_mem(x);
        store(true);
        return;
      }
      case OP_PREDICT:
        predict(n, s, o);
        return;
      case OP_COMPLETE:
        complete(n, o, t);
        return;
      case OP_ALIGN_OPEN:
        align_open(n, o, t);
        return;
      case OP_SKIP_LABEL:
        for (int32_t more = first_trans_ox_trigset(trigset, &c, t); more;
             more = next_trans_ox_trigset(trigset, &c)) {
          begin_at(n);
          add_item(c.target, o);
          ops_copy(n);
          link_mem(n);
          link_con(n);
          store(true);
        }
        return;
      default:
        return;
    }
  }

  void align_open(uint32_t n, uint32_t o, uint32_t t) {
    const uint32_t g = arrival(t, OP_GROUP_OPEN);
    if (g == ABSENT) return;
    const ti_state here = position_of(n);
    ox_trigset_cursor c;
    ti_cursor x;
    for (int32_t more = first_trans_ox_trigset(trigset, &c, g); more;
         more = next_trans_ox_trigset(trigset, &c)) {
      if (c.label == OP_CAPTURE_OPEN) {
        captured_part(n, o, c.target, WALK_ALIGNED_MATCH_1);
        continue;
      }
      for (uint32_t id = first_item_with_label_ti(lattice, &x, &here, c.label); id != ABSENT;
           id = next_item_with_label_ti(lattice, &x)) {
        begin_after(x);
        add_item(c.target, o);
        w->header[NODE_REG1] = s32(get_item_at_ti(lattice, id)->start);
        w->header[NODE_REG2] = s32(id);
        ops_push(n, WALK_ALIGNED_MATCH_1);
        store(true);
      }
    }
  }

  // A part of an alignment that opens with a capture: its first item
  // anywhere after n's position, under [part, IN_MATCH_PUSH]; the registers
  // start at that item, the constraints empty.
  void captured_part(uint32_t n, uint32_t o, uint32_t u, uint32_t part) {
    const ti_state here = position_of(n);
    ox_trigset_cursor c;
    ti_cursor x;
    for (int32_t more = first_trans_ox_trigset(trigset, &c, u); more;
         more = next_trans_ox_trigset(trigset, &c))
      for (uint32_t id = first_item_with_label_ti(lattice, &x, &here, c.label); id != ABSENT;
           id = next_item_with_label_ti(lattice, &x)) {
        begin_after(x);
        add_item(c.target, o);
        w->header[NODE_REG1] = s32(get_item_at_ti(lattice, id)->start);
        w->header[NODE_REG2] = s32(id);
        put(w->ops, 0, part);
        put(w->ops, 1, WALK_IN_MATCH_PUSH);
        w->nb_ops = 2;
        w->header[NODE_TYPE] = s32(WALK_IN_MATCH_PUSH);
        w->header[NODE_PREV_OP] = s32(n);
        link_mem(n);
        push_mem(WALK_CAPTURE_MARK);
        push_mem(id);
        store(true);
      }
  }

  // A lattice item x consumed: the constraint test decides whether the new
  // node goes on the agenda.
  void store_tested(uint32_t n, uint32_t id) {
    if (cell(n, NODE_CONS_SIZE) == 0) {
      store(true);
      return;
    }
    const int32_t pass =
        applies_constraints(rules, lattice, get_item_at_ti(lattice, id), set, w, n, engine);
    store(pass != 0);
  }

  // Modes 1, 4 and 6: groups and their items.
  void in_match(uint32_t n, uint32_t o, uint32_t mode, uint32_t label, uint32_t t) {
    ox_trigset_cursor c;
    ti_cursor x;
    const ti_state here = position_of(n);
    if (label == OP_GROUP_CLOSE) {
      begin_anywhere();
      add_item(t, o);
      link_mem(n);
      link_con(n);
      if (mode == WALK_IN_MATCH) {
        if (!ops_pop(n)) return;
      } else if (mode == WALK_ALIGNED_MATCH_1) {
        regs_copy(n);
        const ti_item *last = get_item_at_ti(lattice, cell(n, NODE_REG2));
        w->header[NODE_REG2] = last ? s32(last->end) : s32(ABSENT);
        if (!ops_replace(n, WALK_ALIGNED)) return;
      } else {
        if (cell(n, NODE_REG2) != cell(n, NODE_REG3)) return;
        regs_copy(n);
        if (!ops_pop(n)) return;
      }
      store(true);
      return;
    }
    if (label == OP_CAPTURE_OPEN) {
      if (mode == WALK_ALIGNED_MATCH_1) {
        for (int32_t more = first_trans_ox_trigset(trigset, &c, t); more;
             more = next_trans_ox_trigset(trigset, &c))
          for (uint32_t id = first_item_with_label_ti(lattice, &x, &here, c.label); id != ABSENT;
               id = next_item_with_label_ti(lattice, &x)) {
            if (group_start(n, get_item_at_ti(lattice, id)) == ABSENT) continue;
            begin_after(x);
            add_item(c.target, o);
            regs_copy(n);
            w->header[NODE_REG2] = s32(id);
            ops_push(n, WALK_IN_MATCH_PUSH);
            link_mem(n);
            push_mem(WALK_CAPTURE_MARK);
            push_mem(id);
            link_con(n);
            store(true);
          }
        return;
      }
      begin_at(n);
      add_item(t, o);
      // The capture goes on with its group: where the group starts.
      w->header[NODE_REG1] = s32(cell(n, NODE_REG1));
      ops_push(n, WALK_IN_MATCH_PUSH);
      link_mem(n);
      push_mem(WALK_CAPTURE_MARK);
      link_con(n);
      store(true);
      return;
    }
    if (!may_find(label)) return;
    for (uint32_t id = first_item_with_label_ti(lattice, &x, &here, label); id != ABSENT;
         id = next_item_with_label_ti(lattice, &x)) {
      const ti_item *it = get_item_at_ti(lattice, id);
      const uint32_t first = group_start(n, it);
      if (first == ABSENT) continue;
      begin_after(x);
      add_item(t, o);
      if (mode == WALK_IN_MATCH) {
        w->header[NODE_REG1] = s32(first);
      } else if (mode == WALK_ALIGNED_MATCH_1) {
        regs_copy(n);
        w->header[NODE_REG2] = s32(id);
      } else if (mode == WALK_ALIGNED_MATCH_2) {
        regs_copy(n);
        w->header[NODE_REG3] = s32(it->end);
      }
      ops_copy(n);
      link_mem(n);
      store_tested(n, id);
    }
  }

  // Mode 2: items are pushed on the memory stack.
  void in_match_push(uint32_t n, uint32_t o, uint32_t label, uint32_t t) {
    ox_trigset_cursor c, c2;
    ti_cursor x;
    const ti_state here = position_of(n);
    if (label == OP_GROUP_CLOSE) {
      begin_anywhere();
      add_item(t, o);
      link_con(n);
      if (!ops_pop(n)) return;
      store(true);
      return;
    }
    if (label == OP_CAPTURE_CLOSE) {
      for (int32_t more = first_trans_ox_trigset(trigset, &c, t); more;
           more = next_trans_ox_trigset(trigset, &c))
        for (int32_t m2 = first_trans_ox_trigset(trigset, &c2, c.target); m2;
             m2 = next_trans_ox_trigset(trigset, &c2)) {
          const bool flag = c2.label == OP_CAPTURE_FLAG;
          if (defer_tail(n, flag ? c2.target : c.target, c.label, flag)) continue;
          begin_at(n);
          add_item(flag ? c2.target : c.target, o);
          regs_copy(n);
          if (!ops_pop(n)) return;
          link_mem(n);
          push_mem(c.label);
          if (w->nb_ops > 0 && at(w->ops, 0) == WALK_ALIGNED_MATCH_2) {
            // Back in the second part of an alignment: its registers, and
            // where the capture ended.
            const uint32_t frame = cell(n, NODE_PREV_OP);
            if (frame != ABSENT) regs_copy(frame);
            const ti_item *last = get_item_at_ti(lattice, cell(n, NODE_REG2));
            w->header[NODE_REG3] = last ? s32(last->end) : s32(ABSENT);
          }
          if (flag) push_mem(OP_CAPTURE_FLAG);
          link_con(n);
          store(true);
        }
      return;
    }
    if (label < OX_NB_OPERATOR_CODES || !may_find(label)) return;
    for (uint32_t id = first_item_with_label_ti(lattice, &x, &here, label); id != ABSENT;
         id = next_item_with_label_ti(lattice, &x)) {
      const uint32_t first = group_start(n, get_item_at_ti(lattice, id));
      if (first == ABSENT) continue;
      if (direct && hd(n, NODE_CONS_SIZE) == 0) {
        push_item_node(n, x, t, o, id, first);
        continue;
      }
      begin_after(x);
      add_item(t, o);
      regs_copy(n);
      w->header[NODE_REG1] = s32(first);
      w->header[NODE_REG2] = s32(id);
      ops_copy(n);
      link_mem(n);
      push_mem(id);
      store_tested(n, id);
    }
  }

  // The node an item pushed in mode 2 makes when n has no constraints,
  // written straight into the node table: the cells the working node would
  // hold after begin_after, add_item, regs_copy (register 1 at `first`),
  // ops_copy, link_mem and push_mem, stored and put on the agenda (most
  // nodes of a walk are these).
  void push_item_node(uint32_t n, const ti_cursor &x, uint32_t t, uint32_t o, uint32_t id,
                      uint32_t first) {
    const uint32_t nb_ops = hd(n, NODE_OP_SIZE);
    const uint32_t length = NODE_HEADER_CELLS + nb_ops + 1;
    if (!room_for(length)) return;
    int32_t *c = nullptr, *items = nullptr;
    const uint32_t node = append_node_cells(set, length, 1, &c, &items);
    table_moved();
    if (node == ABSENT) {
      stopped = true;
      return;
    }
    const int32_t *from = set->nodes->cells + n;  // after the table grew
    c[NODE_LAST_ITEM] = s32(x.target == ABSENT ? x.item : ABSENT);
    c[NODE_GRAPH_STATE] = s32(x.target);
    c[NODE_TYPE] = s32(hd(n, NODE_TYPE));
    c[NODE_PREV_OP] = s32(hd(n, NODE_PREV_OP));
    c[NODE_OP_SIZE] = s32(nb_ops);
    c[NODE_PREV_MEM] = hd(n, NODE_MEM_SIZE) ? s32(n) : s32(hd(n, NODE_PREV_MEM));
    c[NODE_MEM_SIZE] = 1;
    c[NODE_PREV_CON] = s32(ABSENT);
    c[NODE_CON_SIZE] = 0;
    c[NODE_CONS_SIZE] = 0;
    c[NODE_REG1] = s32(first);
    c[NODE_REG2] = s32(id);
    c[NODE_REG3] = s32(hd(n, NODE_REG3));
    for (uint32_t k = 0; k < nb_ops; ++k) c[NODE_HEADER_CELLS + k] = from[NODE_HEADER_CELLS + k];
    c[NODE_HEADER_CELLS + nb_ops] = s32(id);
    items[0] = s32(t);
    items[1] = s32(o);
    push_agenda(node);
  }

  // Mode 5: between the two parts of an alignment.
  void aligned(uint32_t n, uint32_t o, uint32_t label, uint32_t t) {
    ox_trigset_cursor c;
    ti_cursor x;
    const ti_state here = position_of(n);
    if (label == OP_ALIGN_CLOSE) {
      begin_anywhere();
      add_item(t, o);
      if (!ops_pop(n)) return;
      link_mem(n);
      store(true);
      return;
    }
    if (label != OP_GROUP_OPEN) return;
    for (int32_t more = first_trans_ox_trigset(trigset, &c, t); more;
         more = next_trans_ox_trigset(trigset, &c)) {
      if (c.label == OP_CAPTURE_OPEN) {
        captured_part(n, o, c.target, WALK_ALIGNED_MATCH_2);
        continue;
      }
      for (uint32_t id = first_item_with_label_and_start_pos_ti(lattice, &x, &here, c.label,
                                                                cell(n, NODE_REG1));
           id != ABSENT; id = next_item_with_label_and_start_pos_ti(lattice, &x)) {
        begin_after(x);
        add_item(c.target, o);
        regs_copy(n);
        w->header[NODE_REG3] = s32(get_item_at_ti(lattice, id)->end);
        ops_push(n, WALK_ALIGNED_MATCH_2);
        link_mem(n);
        store(true);
      }
    }
  }

  void expand(uint32_t n) {
    read_head(n);
    const uint32_t mode = head[NODE_TYPE];
    if (mode > WALK_IN_PARA) return;
    const ti_state here = position_of(n);
    here_labels = label_mask_at_ti_state(lattice, &here);
    // In the item modes a plain label that finds nothing here does nothing:
    // only the group close and the mode's capture label act regardless.
    const bool item_mode = mode == WALK_IN_MATCH || mode == WALK_IN_MATCH_PUSH ||
                           mode == WALK_ALIGNED_MATCH_1 || mode == WALK_ALIGNED_MATCH_2;
    const uint32_t capture_label = mode == WALK_IN_MATCH_PUSH ? OP_CAPTURE_CLOSE : OP_CAPTURE_OPEN;
    const auto acts = [&](uint32_t label) {
      return !item_mode || label == OP_GROUP_CLOSE || label == capture_label || may_find(label);
    };
    // The node's items are read by index: the nodes stored meanwhile only
    // add to the table (which may move).
    for (uint32_t k = head[NODE_X2]; !stopped; k += 2) {
      const uint32_t s = at(set->x2_table, k);
      if (s == ABSENT) break;
      uint32_t o = at(set->x2_table, k + 1);
      if (passes_over(mode, s)) continue;
      const auto step = [&](uint32_t label, uint32_t target) {
        switch (mode) {
          case WALK_IN_MATCH:
          case WALK_ALIGNED_MATCH_1:
          case WALK_ALIGNED_MATCH_2:
            in_match(n, o, mode, label, target);
            break;
          case WALK_IN_MATCH_PUSH:
            in_match_push(n, o, label, target);
            break;
          case WALK_ALIGNED:
            aligned(n, o, label, target);
            break;
          default:
            operator_switch(n, s, o, label, target);
            break;
        }
      };
      if (trigset->dynamic == nullptr) {
        // A static set's list, read in place (it cannot change during the
        // walk).
        if (s >= trigset->nb_states || trigset->trans_list == nullptr) continue;
        for (const int32_t *p = trigset->trans_list + trigset->first_trans[s];
             !stopped && p[0] != KX_END_OF_LIST; p += 2)
          if (acts(static_cast<uint32_t>(p[0])))
            step(static_cast<uint32_t>(p[0]), static_cast<uint32_t>(p[1]));
        continue;
      }
      ox_trigset_cursor c;
      for (int32_t more = first_trans_ox_trigset(trigset, &c, s); more && !stopped;
           more = next_trans_ox_trigset(trigset, &c))
        if (acts(c.label)) step(c.label, c.target);
    }
  }
};

}  // namespace

namespace {

void add_working_item(trigset_node *w, uint32_t state, uint32_t origin) {
  put(w->items, 2 * w->nb_items, state);
  put(w->items, 2 * w->nb_items + 1, origin);
  ++w->nb_items;
}

bool predicting(const ox_trigset *t, uint32_t state) {
  return t->dynamic == nullptr && state < t->nb_states && t->predict_flags[state] == 1;
}

// The start state of a sub-rule in a start map; ABSENT, reported, when the
// map has none.
uint32_t start_of(const ox_trigset *t, uint32_t map, uint32_t rule, const char *missing) {
  const uint32_t s = get_arr_state_ox_trigset(t, map, rule);
  if (s == ABSENT) pup_exeption(KX_LEVEL_ERROR, missing);
  return s;
}

}  // namespace

uint32_t applies_predictor(const ox_trigset *trigset, uint32_t s, uint32_t o, uint32_t map,
                           trigset_node *w, ox_engine *engine) {
  hash_long *seen = engine->prediction_set;
  dl_tab *list = engine->prediction_list;
  clear_hash_long(seen);
  const uint32_t before = w->nb_items;
  uint32_t n = 0;
  const uint32_t a = get_arr_state_ox_trigset(trigset, s, OP_PREDICT);
  if (a == ABSENT) {
    pup_exeption(KX_LEVEL_ERROR, "[3243] Incorrect OX in match_ox");
    return 0;
  }
  ox_trigset_cursor c;
  for (int32_t more = first_trans_ox_trigset(trigset, &c, a); more;
       more = next_trans_ox_trigset(trigset, &c)) {
    const uint32_t start = start_of(trigset, map, c.label, "[3244] Missing rec");
    if (start == ABSENT) continue;
    add_elt_hash_long(seen, start, 1);
    put(list, n++, start);
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t e = at(list, i);
    add_working_item(w, e, o);
    if (!predicting(trigset, e)) continue;
    const uint32_t a2 = get_arr_state_ox_trigset(trigset, e, OP_PREDICT);
    if (a2 == ABSENT) {
      pup_exeption(KX_LEVEL_ERROR, "[3245] Incorrect OX in match_ox");
      continue;
    }
    const uint32_t map2 = get_arr_state_ox_trigset(trigset, e, OP_START_MAP);
    if (map2 != ABSENT) map = map2;
    for (int32_t more = first_trans_ox_trigset(trigset, &c, a2); more;
         more = next_trans_ox_trigset(trigset, &c)) {
      const uint32_t start = start_of(trigset, map, c.label, "[3246] Missing rec");
      if (start == ABSENT || get_info_hash_long(start, seen) != ABSENT) continue;
      add_elt_hash_long(seen, start, 1);
      put(list, n++, start);
    }
  }
  return w->nb_items - before;
}

uint32_t applies_completer(const ox_trigset *trigset, const node_set *set, uint32_t o,
                           uint32_t t, trigset_node *w) {
  ox_trigset_cursor c;
  if (!first_trans_ox_trigset(trigset, &c, t)) {
    pup_exeption(KX_LEVEL_ERROR, "[1347] Incorrect internal");
    return 0;
  }
  const uint32_t rule = c.label;
  if (o >= set->next_cell) return 0;
  const uint32_t before = w->nb_items;
  for (uint32_t k = node_cell(set, o, NODE_X2); at(set->x2_table, k) != ABSENT; k += 2) {
    const uint32_t a = get_arr_state_ox_trigset(trigset, at(set->x2_table, k), OP_PREDICT);
    if (a == ABSENT) continue;
    const uint32_t back = get_arr_state_ox_trigset(trigset, a, rule);
    if (back != ABSENT) add_working_item(w, back, at(set->x2_table, k + 1));
  }
  return w->nb_items - before;
}

int32_t pop_con_stack_trigset_node(const node_set *set, uint32_t p, trigset_node *w) {
  if (node_cell(set, p, NODE_CONS_SIZE) == 0) {
    pup_exeption(KX_LEVEL_ERROR, "pop an empty constraint stack");
    return 0;
  }
  const uint32_t q = node_cell(set, p, NODE_CON_SIZE) ? p : node_cell(set, p, NODE_PREV_CON);
  const uint32_t size = node_cell(set, q, NODE_CON_SIZE);
  const uint32_t begin = q + NODE_HEADER_CELLS + node_cell(set, q, NODE_OP_SIZE) +
                         node_cell(set, q, NODE_MEM_SIZE);
  uint32_t kept = 0;
  for (uint32_t k = size; k-- > 0;) {
    const uint32_t v = at(set->nodes, begin + k);
    if (v >= CON_SENT && v <= CON_DIST_AT) {
      kept = k;
      break;
    }
  }
  for (uint32_t k = 0; k < kept; ++k) put(w->con, k, at(set->nodes, begin + k));
  w->nb_con = kept;
  w->header[NODE_CONS_SIZE] = s32(kept + node_cell(set, q, NODE_CONS_SIZE) - size);
  w->header[NODE_PREV_CON] = s32(node_cell(set, q, NODE_PREV_CON));
  return 1;
}

int32_t replace_op_stack_trigset_node(const node_set *set, uint32_t n, trigset_node *w,
                                      uint32_t mode) {
  const uint32_t size = node_cell(set, n, NODE_OP_SIZE);
  if (size == 0) {
    pup_exeption(KX_LEVEL_ERROR, "Incorrect op stack size");
    return 0;
  }
  const uint32_t begin = n + NODE_HEADER_CELLS;
  for (uint32_t k = 0; k + 1 < size; ++k) put(w->ops, k, at(set->nodes, begin + k));
  put(w->ops, size - 1, mode);
  w->nb_ops = size;
  w->header[NODE_TYPE] = s32(mode);
  w->header[NODE_PREV_OP] = s32(node_cell(set, n, NODE_PREV_OP));
  return 1;
}

int32_t match_trigset_ox(trigset_match_result *result, ti *lattice, const ox *rules,
                         ox_trigset *trigset, ox_context *, ox_engine *engine) {
  if (result == nullptr || lattice == nullptr || trigset == nullptr || engine == nullptr) return 1;
  Walk walk{};
  walk.result = result;
  walk.lattice = lattice;
  walk.rules = rules;
  walk.trigset = trigset;
  walk.engine = engine;
  walk.limit = result->node_limit ? result->node_limit : WALK_DEFAULT_NODE_LIMIT;
  if (walk.nb_states() == 0) return 1;
  // Everything from the engine's pools, so that a warm engine walks
  // without allocating.
  dt_engine *pools = engine->pools;
  walk.agenda = get_dl_dt_engine(pools);
  walk.pending = get_dl_dt_engine(pools);
  walk.saved = get_dl_dt_engine(pools);
  walk.args = get_dl_dt_engine(pools);
  dl_tab *summary = get_dl_dt_engine(pools);
  walk.plans = get_dl_dt_engine(pools);
  walk.summarise(summary);
  trigset_node working;
  open_trigset_node(&working, pools);
  walk.w = &working;
  node_set nodes;
  open_node_set(&nodes, engine);
  walk.set = &nodes;
  walk.table_moved();
  walk.set->trace = rules ? rules->trace : 0;
  // The trace shows every node, and the agenda's top bit marks a tail.
  walk.direct = walk.set->trace == 0;
  walk.tails = walk.summary != nullptr && walk.set->trace == 0 && walk.limit <= Walk::TAIL_BIT;
  const uint32_t map = walk.arrival(0, OP_START_MAP);
  walk.start_map = map == ABSENT ? 0 : map;

  walk.begin_anywhere();
  walk.add_item(0, 0);
  if (walk.predicts(0)) walk.closure(0, 0, walk.start_map);
  walk.store(true);
  while (walk.agenda_depth > 0 && !walk.stopped) {
    const uint32_t next = static_cast<uint32_t>(walk.agenda->cells[--walk.agenda_depth]);
    if (next & Walk::TAIL_BIT)
      walk.run_tail(next & ~Walk::TAIL_BIT);
    else
      walk.expand(next);
  }

  engine->nb_walker_nodes += nodes.nb_nodes;
  close_node_set(&nodes, engine);
  close_trigset_node(&working, pools);
  release_dl_dt_engine(pools, walk.saved);
  release_dl_dt_engine(pools, walk.args);
  release_dl_dt_engine(pools, summary);
  release_dl_dt_engine(pools, walk.plans);
  release_dl_dt_engine(pools, walk.agenda);
  release_dl_dt_engine(pools, walk.pending);
  return 1;
}
