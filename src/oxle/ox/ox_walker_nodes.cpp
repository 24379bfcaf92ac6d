// The walker's node table: the working node, storing it, the trace dump and
// the diagnostic displays.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "foundation/binio.h"
#include "foundation/dt_engine.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_walker.h"

namespace {

constexpr uint32_t ABSENT = KX_ABSENT;
constexpr uint32_t RESERVED_CELLS = 100000;

const char *const MODE_NAMES[] = {
    "DEFAULT",   "IN_MATCH",  "IN_MATCH_PUSH", "IN_AND", "ALIGNED_MATCH_1", "ALIGNED",
    "ALIGNED_MATCH_2", "IN_SENT", "IN_ORD", "IN_DIST", "IN_ORDDIST", "IN_PARA"};

uint32_t at(const dl_tab *t, uint32_t i) { return static_cast<uint32_t>(get_at_dl_tab(t, i)); }

// The first `count` cells of a working table to `out`; past them.
int32_t *copy_cells(int32_t *__restrict out, const dl_tab *from, uint32_t count) {
  const int32_t *__restrict in = from->cells;
  if (count > 8) {
    std::memcpy(out, in, sizeof(int32_t) * count);
    return out + count;
  }
  for (uint32_t k = 0; k < count; ++k) out[k] = in[k];
  return out + count;
}

void print_trace(const node_set *set) {
  std::printf("==========================================>\n");
  std::printf(
      "node_id:ti/trans_pos/x2/type/prev_op/op_size/prev_mem/mem_size/prev_con/con_size/"
      "cons_size/reg1/reg2/reg3/[ops]/[mem]/[con]\n");
  for (uint32_t id = 0; id < set->next_cell;) {
    const uint32_t length = at(set->node_lengths, id);
    std::printf("%d:", static_cast<int32_t>(id));
    for (uint32_t k = 0; k < NODE_HEADER_CELLS; ++k)
      std::printf("%d ", get_at_dl_tab(set->nodes, id + k));
    uint32_t cell = id + NODE_HEADER_CELLS;
    const char *names[] = {"\tOP:", "\tMEM:", "\tCON:"};
    const uint32_t sizes[] = {node_cell(set, id, NODE_OP_SIZE), node_cell(set, id, NODE_MEM_SIZE),
                              node_cell(set, id, NODE_CON_SIZE)};
    for (int s = 0; s < 3; ++s) {
      std::printf("%s", names[s]);
      for (uint32_t k = 0; k < sizes[s]; ++k) std::printf("%d ", get_at_dl_tab(set->nodes, cell++));
    }
    std::printf("\n");
    if (length == 0) break;
    id += length;
  }
}

}  // namespace

const char *mode_name_trigset_node(uint32_t mode) {
  return mode < sizeof MODE_NAMES / sizeof *MODE_NAMES ? MODE_NAMES[mode] : nullptr;
}

trigset_node *init_trigset_node() {
  auto *n = static_cast<trigset_node *>(kx_alloc0(sizeof(trigset_node)));
  if (n == nullptr) return nullptr;
  n->items = init_dl_tab(100);
  n->ops = init_dl_tab(100);
  n->mem = init_dl_tab(100);
  n->con = init_dl_tab(100);
  reset_trigset_node(n);
  return n;
}

void open_trigset_node(trigset_node *n, dt_engine *pool) {
  for (dl_tab **t : {&n->items, &n->ops, &n->mem, &n->con}) *t = get_dl_dt_engine(pool);
  reset_trigset_node(n);
}

void close_trigset_node(trigset_node *n, dt_engine *pool) {
  for (dl_tab *t : {n->items, n->ops, n->mem, n->con}) release_dl_dt_engine(pool, t);
}

void free_trigset_node(trigset_node *n) {
  if (n == nullptr) return;
  free_dl_tab(n->items);
  free_dl_tab(n->ops);
  free_dl_tab(n->mem);
  free_dl_tab(n->con);
  kx_free(n);
}

void reset_trigset_node(trigset_node *n) {
  for (int32_t &c : n->header) c = 0;
  n->header[NODE_PREV_OP] = n->header[NODE_PREV_MEM] = n->header[NODE_PREV_CON] =
      static_cast<int32_t>(ABSENT);
  n->nb_items = n->nb_ops = n->nb_mem = n->nb_con = 0;
}

void open_node_set(node_set *set, ox_engine *engine) {
  *set = node_set{};
  set->nodes = get_dl_dt_engine(engine->pools);
  set->node_lengths = get_dl_dt_engine(engine->pools);
  set->x2_table = get_dl_dt_engine(engine->pools);
  dl_tab_adjust_size(set->nodes, RESERVED_CELLS);
  dl_tab_adjust_size(set->node_lengths, RESERVED_CELLS);
}

void close_node_set(node_set *set, ox_engine *engine) {
  release_dl_dt_engine(engine->pools, set->nodes);
  release_dl_dt_engine(engine->pools, set->node_lengths);
  release_dl_dt_engine(engine->pools, set->x2_table);
}

node_set *init_node_set(ox_engine *engine) {
  auto *set = static_cast<node_set *>(kx_alloc0(sizeof(node_set)));
  if (set) open_node_set(set, engine);
  return set;
}

void free_node_set(node_set *set, ox_engine *engine) {
  if (set == nullptr) return;
  close_node_set(set, engine);
  kx_free(set);
}

uint32_t store_trigset_node(node_set *set, const trigset_node *n) {
  const uint32_t length = NODE_HEADER_CELLS + n->nb_ops + n->nb_mem + n->nb_con;
  int32_t *cells = nullptr, *items = nullptr;
  const uint32_t id = append_node_cells(set, length, n->nb_items, &cells, &items);
  if (id == ABSENT) return ABSENT;
  // Every walk stores millions of nodes, most with a few cells in each
  // segment: the header is one block, the segments short copies (a call to
  // memcpy costs more than a few cells).
  const int32_t x2 = cells[NODE_X2];
  std::memcpy(cells, n->header, sizeof n->header);
  cells[NODE_X2] = x2;
  cells[NODE_OP_SIZE] = static_cast<int32_t>(n->nb_ops);
  cells[NODE_MEM_SIZE] = static_cast<int32_t>(n->nb_mem);
  cells[NODE_CON_SIZE] = static_cast<int32_t>(n->nb_con);
  int32_t *seg = cells + NODE_HEADER_CELLS;
  seg = copy_cells(seg, n->ops, n->nb_ops);
  seg = copy_cells(seg, n->mem, n->nb_mem);
  copy_cells(seg, n->con, n->nb_con);
  copy_cells(items, n->items, 2 * n->nb_items);
  if (set->trace) print_trace(set);
  return id;
}

void display_node_in_node_set_std(const node_set *set, uint32_t id) {
  const uint32_t type = node_cell(set, id, NODE_TYPE);
  const char *name = mode_name_trigset_node(type);
  std::printf("NODE: TI(last_item=%d,graph_state=%d) X2(%d)\n",
              static_cast<int32_t>(node_cell(set, id, NODE_LAST_ITEM)),
              static_cast<int32_t>(node_cell(set, id, NODE_GRAPH_STATE)),
              static_cast<int32_t>(node_cell(set, id, NODE_X2)));
  std::printf("OPS\t\t[ tp=%d(%s)", static_cast<int32_t>(type), name ? name : "");
  const uint32_t prev = node_cell(set, id, NODE_PREV_OP);
  if (prev == ABSENT)
    std::printf("OUT]");
  else
    std::printf("%d]", static_cast<int32_t>(prev));
  std::printf("\n");
}

void display_trigset_node_std(const trigset_node *n) {
  std::printf("NODE: TI(last_item=%d,graph_state=%d) X2(", n->header[NODE_LAST_ITEM],
              n->header[NODE_GRAPH_STATE]);
  for (uint32_t k = 0; k < n->nb_items; ++k)
    std::printf("[ox_state:%d,trigset_node_id:%d],", get_at_dl_tab(n->items, 2 * k),
                get_at_dl_tab(n->items, 2 * k + 1));
  std::printf(")\n");
  const char *name = mode_name_trigset_node(static_cast<uint32_t>(n->header[NODE_TYPE]));
  auto link = [](int32_t v, char *buffer) {
    if (static_cast<uint32_t>(v) == ABSENT)
      std::snprintf(buffer, 16, "OUT");
    else
      std::snprintf(buffer, 16, "%d", v);
    return buffer;
  };
  char buffer[16];
  std::printf("OPS\t\t[ tp=(%s)", name ? name : "");
  std::printf(" prevop=(%s) opst_len=(%d) ]\n", link(n->header[NODE_PREV_OP], buffer),
              static_cast<int32_t>(n->nb_ops));
  std::printf("MSINFO\t\t[ prev=(%s) memst_len=(%d) ]\n", link(n->header[NODE_PREV_MEM], buffer),
              static_cast<int32_t>(n->nb_mem));
  auto cells = [](const char *title, const dl_tab *t, uint32_t count) {
    std::printf("%s", title);
    for (uint32_t k = 0; k < count; ++k) std::printf(k ? ",%d" : "%d", get_at_dl_tab(t, k));
    std::printf("]\n");
  };
  cells("OPSTACK\t\t[", n->ops, n->nb_ops);
  cells("MEMSTACK\t[", n->mem, n->nb_mem);
}
