#include "segment/c_mdic_mixed_path.h"

#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "segment/c_mdic.h"
#include "segment/c_mdic_graph.h"
#include "segment/shortest_path_fso.h"

loc_seg_cmdic_engine *init_loc_seg_cmdic_engine() {
  auto *e = static_cast<loc_seg_cmdic_engine *>(kx_alloc0(sizeof(loc_seg_cmdic_engine)));
  if (e == nullptr) return nullptr;
  e->graph = new_graph_c_mdic();
  e->edges = init_dl_tab(200000);
  e->region_edges = init_dl_tab(200000);
  e->path = init_dl_tab(50000);
  e->edge_flags = init_d_string(20000);
  e->region_flags = init_d_string(20000);
  e->inner_cover = init_dl_tab(10000);
  e->starts = init_dl_tab(10000);
  e->region_text = init_d_ustring(5000);
  e->region_codes = init_dl_tab(5000);
  e->reach = init_dl_tab(5000);
  return e;
}

void rm_loc_seg_cmdic_engine(loc_seg_cmdic_engine *e, int32_t owner) {
  if (e == nullptr || owner != e->owner) return;
  if (e->refcount > 1) {
    e->refcount--;
    return;
  }
  if (e->graph != nullptr) e->graph->rmO(e->graph, owner);
  free_dl_tab(e->edges);
  free_dl_tab(e->region_edges);
  free_dl_tab(e->path);
  free_d_string(e->edge_flags);
  free_d_string(e->region_flags);
  free_dl_tab(e->inner_cover);
  free_dl_tab(e->starts);
  free_d_ustring(e->region_text);
  free_dl_tab(e->region_codes);
  free_dl_tab(e->reach);
  kx_free(e);
}

namespace {

// Sized to n cells, all 0.
void zero_table(dl_tab *t, uint32_t n) {
  if (t->size < n) set_at_dl_tab(t, n - 1, 0);
  for (uint32_t k = 0; k < n; ++k) t->cells[k] = 0;
}

}  // namespace

uint32_t segment_mixed_path_c_mdic(dl_tab *boundaries, dl_tab *codes, const uint16_t *text, const c_mdic *dic,
                                   loc_seg_cmdic_engine *engine) {
  if (text == nullptr || text[0] == 0) return 0;
  FSOBJECT *graph = engine->graph;
  const bool own_graph = graph == nullptr;
  if (own_graph) graph = new_graph_c_mdic();

  const uint32_t E = matches_in_buff_c_mdic_fso(engine->edges, text, dic, engine->edge_flags);
  const int32_t *edge = engine->edges->cells;
  const uint8_t *flag = reinterpret_cast<const uint8_t *>(engine->edge_flags->buffer);
  uint32_t M = 0;
  for (uint32_t e = 0; e < E; ++e)
    if (static_cast<uint32_t>(edge[4 * e + 1]) > M) M = static_cast<uint32_t>(edge[4 * e + 1]);
  zero_table(engine->inner_cover, M + 10);
  zero_table(engine->starts, M + 10);
  zero_table(engine->reach, M + 10);
  int32_t *cover = engine->inner_cover->cells, *starts = engine->starts->cells, *reach = engine->reach->cells;
  for (uint32_t e = 0; e < E; ++e) {
    int32_t s = edge[4 * e], t = edge[4 * e + 1];
    starts[s] += 1;
    for (int32_t k = s + 1; k <= t; ++k) cover[k] += 1;
    if (reach[s] < t + 1) reach[s] = t + 1;
  }

  uint32_t w = 0, c = 0;
  auto append = [&](int32_t boundary, int32_t code) {
    set_at_dl_tab(boundaries, w, boundary);
    set_at_dl_tab(codes, w, code);
    ++w;
  };
  auto code_at = [&](uint32_t at) { return at < E ? edge[4 * at + 3] : 0; };
  for (uint32_t p = 0; p <= M;) {
    d_ustring *region = engine->region_text;
    clear_d_ustring(region);
    d_ustring_add_char(region, text[p]);
    uint32_t h = p + 1;
    bool ambiguous = false;
    while (h <= M && cover[h] != 0) {
      d_ustring_add_char(region, text[h]);
      if (cover[h] + starts[h] > 1) ambiguous = true;
      ++h;
    }
    if (!ambiguous) {
      while (c < E && static_cast<uint32_t>(edge[4 * c]) < p) ++c;
      append(static_cast<int32_t>(h), code_at(c));
    } else if (static_cast<uint32_t>(reach[p]) == h) {
      while (c < E && !(static_cast<uint32_t>(edge[4 * c]) >= p && static_cast<uint32_t>(edge[4 * c + 1]) == h - 1))
        ++c;
      append(static_cast<int32_t>(h), code_at(c));
    } else {
      while (c < E && static_cast<uint32_t>(edge[4 * c]) < p) ++c;
      const uint32_t C = c;
      uint32_t nr = 0, R = 0;
      clear_d_string(engine->region_flags);
      for (; c < E && static_cast<uint32_t>(edge[4 * c]) < h; ++c, ++nr) {
        int32_t s = edge[4 * c] - static_cast<int32_t>(p), t = edge[4 * c + 1] - static_cast<int32_t>(p);
        set_at_dl_tab(engine->region_edges, 4 * nr, s);
        set_at_dl_tab(engine->region_edges, 4 * nr + 1, t);
        set_at_dl_tab(engine->region_edges, 4 * nr + 2, edge[4 * c + 2]);
        set_at_dl_tab(engine->region_edges, 4 * nr + 3, edge[4 * c + 3]);
        set_at_d_string(engine->region_flags, nr, static_cast<char>(flag[c]));
        if (static_cast<uint32_t>(t + 1) > R) R = static_cast<uint32_t>(t + 1);
      }
      FSOBJECT *g = edges_to_graph_c_mdic(nr, engine->region_edges->cells, R, graph,
                                          reinterpret_cast<const uint8_t *>(engine->region_flags->buffer),
                                          region->units, dic);
      uint32_t m = g != nullptr ? shortest_path_fsobject(engine->path, nullptr, 0, g) : 0;
      if (m > 0) {
        int32_t previous = static_cast<int32_t>(p);
        for (uint32_t k = 0; k < m; ++k) {
          int32_t boundary = engine->path->cells[k] + static_cast<int32_t>(p);
          int32_t code = 0;
          for (uint32_t e = C; e < E; ++e)
            if (edge[4 * e] == previous && edge[4 * e + 1] + 1 == boundary) {
              code = edge[4 * e + 3];
              break;
            }
          append(boundary, code);
          previous = boundary;
        }
      } else {
        append(static_cast<int32_t>(h), code_at(c));
      }
    }
    p = h;
  }
  if (own_graph && graph != nullptr) graph->rmO(graph, 0);
  return w;
}
