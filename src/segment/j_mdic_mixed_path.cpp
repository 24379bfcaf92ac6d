#include "segment/j_mdic_mixed_path.h"
#include "segment/segment_common.h"

#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "segment/c_mdic_graph.h"
#include "segment/j_mdic.h"
#include "segment/j_mdic_graph.h"
#include "segment/shortest_path_fso.h"
#include "tokenize/u_classifier.h"

namespace {

// Tables of the given capacities; no graph.
loc_seg_jmdic_engine *engine_of(uint32_t edges, uint32_t path, uint32_t flags, uint32_t positions,
                                uint32_t island) {
  auto *e = static_cast<loc_seg_jmdic_engine *>(kx_alloc0(sizeof(loc_seg_jmdic_engine)));
  if (e == nullptr) return nullptr;
  e->edges = init_dl_tab(edges);
  e->local_edges = init_dl_tab(edges);
  e->path_ends = init_dl_tab(path);
  e->flags = init_d_string(flags);
  e->local_flags = init_d_string(flags);
  e->cover = init_dl_tab(positions);
  e->starts = init_dl_tab(positions);
  e->island_text = init_d_ustring(island);
  e->path_codes = init_dl_tab(island);
  e->reach = init_dl_tab(island);
  return e;
}

}  // namespace

loc_seg_jmdic_engine *init_loc_seg_jmdic_engine() {
  loc_seg_jmdic_engine *e = engine_of(200000, 50000, 20000, 10000, 5000);
  if (e != nullptr) e->graph = new_graph_c_mdic();
  return e;
}

void rm_loc_seg_jmdic_engine(loc_seg_jmdic_engine *e, int32_t owner) {
  if (e == nullptr || owner != e->owner) return;
  if (e->refcount > 1) {
    e->refcount--;
    return;
  }
  if (e->graph != nullptr) e->graph->rmO(e->graph, owner);
  free_dl_tab(e->edges);
  free_dl_tab(e->local_edges);
  free_dl_tab(e->path_ends);
  free_d_string(e->flags);
  free_d_string(e->local_flags);
  free_dl_tab(e->cover);
  free_dl_tab(e->starts);
  free_d_ustring(e->island_text);
  free_dl_tab(e->path_codes);
  free_dl_tab(e->reach);
  if (e->katakana != nullptr) {
    e->katakana->graph = nullptr;
    rm_loc_seg_jmdic_engine(e->katakana, e->katakana->owner);
    free_d_ustring(e->katakana_text);
    free_dl_tab(e->katakana_ends);
    free_dl_tab(e->katakana_codes);
  }
  kx_free(e);
}

namespace {

void zero_table(dl_tab *t, uint32_t n) {
  if (t->size < n) set_at_dl_tab(t, n - 1, 0);
  for (uint32_t k = 0; k < n; ++k) t->cells[k] = 0;
}

bool all_in(const uint16_t *s, uint32_t n, uint16_t lo, uint16_t hi) {
  for (uint32_t k = 0; k < n; ++k)
    if (s[k] < lo || s[k] > hi) return false;
  return true;
}

struct Output {
  dl_tab *ends;
  dl_tab *codes;
  uint32_t count = 0;
  void add(int32_t end, int32_t code) {
    set_at_dl_tab(ends, count, end);
    set_at_dl_tab(codes, count, code);
    ++count;
  }
};

// The island's edges copied with positions relative to its start i (from
// the cursor, those starting before j), their graph and its cheapest path.
// The number of words; their ends (shifted by i) in engine->path_ends.
uint32_t island_path(loc_seg_jmdic_engine *engine, uint32_t *cursor, uint32_t nb_edges, const int32_t *edge,
                     const uint8_t *flag, uint32_t i, uint32_t j, FSOBJECT *graph, const j_mdic *dic) {
  uint32_t &c = *cursor;
  uint32_t nr = 0, top = 0;
  clear_d_string(engine->local_flags);
  for (; c < nb_edges && static_cast<uint32_t>(edge[4 * c]) < j; ++c, ++nr) {
    int32_t s = edge[4 * c] - static_cast<int32_t>(i), t = edge[4 * c + 1] - static_cast<int32_t>(i);
    add_to_edges(engine->local_edges, s, t, edge[4 * c + 2], edge[4 * c + 3], nr);
    set_at_d_string(engine->local_flags, nr, static_cast<char>(flag != nullptr ? flag[c] : 0));
    if (static_cast<uint32_t>(t + 1) > top) top = static_cast<uint32_t>(t + 1);
  }
  FSOBJECT *g = edges_to_graph_j_mdic(nr, engine->local_edges->cells, top, graph,
                                      reinterpret_cast<const uint8_t *>(engine->local_flags->buffer),
                                      engine->island_text->units, dic);
  uint32_t m = g != nullptr ? shortest_path_fsobject(engine->path_ends, nullptr, 0, g) : 0;
  for (uint32_t k = 0; k < m; ++k) engine->path_ends->cells[k] += static_cast<int32_t>(i);
  return m;
}

// Code of the first edge from `from` on that starts at s and ends at e - 1.
int32_t code_between(const int32_t *edge, uint32_t from, uint32_t nb_edges, int32_t s, int32_t e) {
  for (uint32_t k = from; k < nb_edges; ++k)
    if (edge[4 * k] == s && edge[4 * k + 1] + 1 == e) return edge[4 * k + 3];
  return 0;
}

// Islands of the given edges. In katakana mode islands are not tested for
// the longest match, and a path that leaves a one-unit piece after its
// first word makes the whole text one katakana word.
uint32_t islands(Output *out, const uint16_t *text, uint32_t n, uint32_t nb_edges, const j_mdic *dic,
                 loc_seg_jmdic_engine *engine, FSOBJECT *graph, bool katakana);

// Appends one island's path, splitting its katakana words again.
void post_process_pure_katakana_string(Output *out, const uint16_t *text, uint32_t m, uint32_t i,
                                       const int32_t *path_ends, const int32_t *path_codes, const j_mdic *dic,
                                       loc_seg_jmdic_engine *engine, FSOBJECT *graph) {
  int32_t previous = static_cast<int32_t>(i);
  for (uint32_t k = 0; k < m; ++k) {
    int32_t end = path_ends[k], code = path_codes[k];
    if (code == JMDIC_CODE_KATAKANA) {
      // The split has its own tables (the caller's are in use) and borrows
      // the graph, whose path has been read already.
      if (engine->katakana == nullptr) {
        engine->katakana = engine_of(8, 8, 8, 8, 8);
        engine->katakana_text = init_d_ustring(16);
        engine->katakana_ends = init_dl_tab(8);
        engine->katakana_codes = init_dl_tab(8);
      }
      d_ustring *piece = engine->katakana_text;
      assign_units(piece, text + previous, static_cast<uint32_t>(end - previous));
      dl_tab *ends = engine->katakana_ends, *codes = engine->katakana_codes;
      loc_seg_jmdic_engine *inner = engine->katakana;
      inner->graph = graph;
      uint32_t w = segment_katakana_mixed_path_j_mdic(ends, codes, piece->units, dic, inner);
      bool unknown = false;
      for (uint32_t q = 0; q < w; ++q) unknown = unknown || codes->cells[q] == JMDIC_CODE_UNKNOWN;
      if (unknown || w == 0) {
        out->add(end, code);
      } else {
        for (uint32_t q = 0; q < w; ++q) out->add(ends->cells[q] + previous, codes->cells[q]);
      }
      inner->graph = nullptr;
    } else {
      out->add(end, code);
    }
    previous = end;
  }
}

uint32_t islands(Output *out, const uint16_t *text, uint32_t n, uint32_t nb_edges, const j_mdic *dic,
                 loc_seg_jmdic_engine *engine, FSOBJECT *graph, bool katakana) {
  const int32_t *edge = engine->edges->cells;
  const uint8_t *flag = reinterpret_cast<const uint8_t *>(engine->flags->buffer);
  const uint32_t E = static_cast<uint32_t>(
      initialize_dl_tabs(engine->cover, engine->starts, engine->reach, nb_edges, edge));
  const int32_t *cover = engine->cover->cells, *starts = engine->starts->cells, *reach = engine->reach->cells;
  auto code_at = [&](uint32_t at) { return at < nb_edges ? edge[4 * at + 3] : 0; };
  uint32_t c = 0;
  for (uint32_t i = 0; i <= E;) {
    uint32_t j = i + 1;
    while (j <= E && cover[j] != 0) ++j;
    d_ustring *island = engine->island_text;
    assign_units(island, text + i, j - i);
    bool ambiguous = false;
    for (uint32_t q = i + 1; q < j; ++q) ambiguous = ambiguous || cover[q] + starts[q] > 1;
    if (!ambiguous) {
      while (c < nb_edges && static_cast<uint32_t>(edge[4 * c]) < i) ++c;
      out->add(static_cast<int32_t>(j), code_at(c));
      if (!katakana && c < nb_edges && static_cast<uint32_t>(edge[4 * c + 1]) <= j - 1) ++c;
    } else if (static_cast<uint32_t>(reach[i]) == j &&
               (katakana || longest_satisfied(c, nb_edges, edge, j, island->units, island->length, dic))) {
      while (c < nb_edges &&
             !(static_cast<uint32_t>(edge[4 * c]) >= i && static_cast<uint32_t>(edge[4 * c + 1]) == j - 1))
        ++c;
      out->add(static_cast<int32_t>(j), code_at(c));
    } else {
      while (c < nb_edges && static_cast<uint32_t>(edge[4 * c]) < i) ++c;
      const uint32_t first = c;
      uint32_t m = island_path(engine, &c, nb_edges, edge, flag, i, j, graph, dic);
      const int32_t *ends = engine->path_ends->cells;
      int32_t previous = static_cast<int32_t>(i);
      for (uint32_t k = 0; k < m; ++k) {
        set_at_dl_tab(engine->path_codes, k, code_between(edge, first, nb_edges, previous, ends[k]));
        previous = ends[k];
      }
      const int32_t *codes = engine->path_codes->cells;
      if (m == 0) {
        // No complete path: the island is one word.
        out->add(static_cast<int32_t>(j), code_at(first));
      } else if (katakana) {
        for (uint32_t k = 1; k < m; ++k)
          if (ends[k] - ends[k - 1] == 1) {
            out->count = 0;
            out->add(static_cast<int32_t>(n), JMDIC_CODE_KATAKANA);
            return out->count;
          }
        for (uint32_t k = 0; k < m; ++k) out->add(ends[k], codes[k]);
      } else if (m == 1 && codes[0] == JMDIC_CODE_KATAKANA) {
        out->add(ends[0], codes[0]);
      } else {
        post_process_pure_katakana_string(out, text, m, i, ends, codes, dic, engine, graph);
      }
    }
    i = j;
  }
  return out->count;
}

}  // namespace

int32_t initialize_dl_tabs(dl_tab *cover, dl_tab *starts, dl_tab *reach, uint32_t nb_edges, const int32_t *edges) {
  int32_t top = 0;
  for (uint32_t e = 0; e < nb_edges; ++e)
    if (edges[4 * e + 1] > top) top = edges[4 * e + 1];
  const uint32_t size = static_cast<uint32_t>(top) + 10;
  zero_table(cover, size);
  zero_table(starts, size);
  zero_table(reach, size);
  for (uint32_t e = 0; e < nb_edges; ++e) {
    int32_t s = edges[4 * e], t = edges[4 * e + 1];
    starts->cells[s] += 1;
    for (int32_t q = s + 1; q <= t; ++q) cover->cells[q] += 1;
    if (reach->cells[s] < t + 1) reach->cells[s] = t + 1;
  }
  return top;
}

bool longest_satisfied(uint32_t cursor, uint32_t nb_edges, const int32_t *edges, uint32_t end,
                       const uint16_t *island_text, uint32_t island_length, const j_mdic *dic) {
  if (cursor < nb_edges) {
    const int32_t s0 = edges[4 * cursor];
    for (uint32_t e = cursor; e < nb_edges && static_cast<uint32_t>(edges[4 * e]) < end; ++e)
      if (edges[4 * e] == s0 && static_cast<uint32_t>(edges[4 * e + 1]) == end - 1 &&
          edges[4 * e + 3] == JMDIC_CODE_KATAKANA)
        return false;
  }
  if (dic->weight_cls != nullptr) {
    int32_t units = 0;  // the look-up key ends at the first 0
    while (island_text[units] != 0) ++units;
    if (word_weight_j_mdic(island_text, units, dic) != JMDIC_ABSENT) return true;
  }
  if (all_in(island_text, island_length, 0x30A1, 0x30FE)) return true;
  return !(all_in(island_text, island_length, 0x3041, 0x3094) && island_length < 5);
}

uint32_t segment_mixed_path_j_mdic(dl_tab *ends, dl_tab *codes, const uint16_t *text, const j_mdic *dic,
                                   loc_seg_jmdic_engine *engine) {
  if (text == nullptr || text[0] == 0) return 0;
  uint32_t n = 0;
  while (text[n] != 0) ++n;
  Output out{ends, codes};
  const uint32_t nb = matches_in_buff_j_mdic_fso(engine->edges, text, dic, engine->flags);
  if (nb == 1 && engine->edges->cells[3] == JMDIC_CODE_KATAKANA) {
    out.add(static_cast<int32_t>(n), JMDIC_CODE_KATAKANA);
    return out.count;
  }
  FSOBJECT *graph = engine->graph;
  const bool own_graph = graph == nullptr;
  if (own_graph) graph = new_graph_c_mdic();
  islands(&out, text, n, nb, dic, engine, graph, false);
  if (own_graph && graph != nullptr) graph->rmO(graph, 0);
  return out.count;
}

uint32_t segment_katakana_mixed_path_j_mdic(dl_tab *ends, dl_tab *codes, const uint16_t *text, const j_mdic *dic,
                                            loc_seg_jmdic_engine *engine) {
  if (text == nullptr || text[0] == 0) return 0;
  uint32_t n = 0;
  while (text[n] != 0) ++n;
  Output out{ends, codes};
  const uint32_t nb = matches_in_katakana_buff_j_mdic_fso(engine->edges, text, dic, engine->flags);
  FSOBJECT *graph = engine->graph;
  const bool own_graph = graph == nullptr;
  if (own_graph) graph = new_graph_c_mdic();
  islands(&out, text, n, nb, dic, engine, graph, true);
  if (own_graph && graph != nullptr) graph->rmO(graph, 0);
  return out.count;
}
