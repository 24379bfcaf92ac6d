#include "segment/c_mdic_graph.h"

#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/tables.h"
#include "fst/alp_int.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "segment/c_mdic.h"
#include "segment/segment_common.h"
#include "encodings/unicode/utf8_conv.h"
#include "tokenize/classifier.h"
#include <cstdlib>
#include "segment/shortest_path_fso.h"
#include "tokenize/u_classifier.h"

namespace {

constexpr int32_t kAbsent = 100000000;

void add_edge(dl_tab *edges, d_string *flags, uint32_t *count, int32_t start, int32_t end, int32_t code,
              uint8_t flag) {
  uint32_t at = 4 * *count;
  set_at_dl_tab(edges, at, start);
  set_at_dl_tab(edges, at + 1, end);
  set_at_dl_tab(edges, at + 2, end - start + 1);
  set_at_dl_tab(edges, at + 3, code);
  if (flags != nullptr) set_at_d_string(flags, *count, static_cast<char>(flag));
  ++*count;
}

struct lookup_scratch {
  d_string *key = init_d_string(64);
  d_string *answer = init_d_string(64);
  ~lookup_scratch() {
    free_d_string(key);
    free_d_string(answer);
  }
};

// Frequency of a dictionary word: the fast automaton when there is one,
// else the frequency classifier.
uint32_t word_frequency(const uint16_t *text, int32_t start, int32_t end, const c_mdic *dic) {
  if (dic->speed_fso != nullptr) {
    FSOBJECT *fso = dic->speed_fso;
    walk_cursor walk(fso);
    uint32_t state = 0;
    for (int32_t k = start; k <= end && state != static_cast<uint32_t>(kAbsent); ++k)
      state = step_c_mdic_fso(fso, walk.get(), state, text[k]);
    if (state == static_cast<uint32_t>(kAbsent)) return 0;
    int32_t type = fso->stateType(fso, state);
    return type == 0 ? 0 : static_cast<uint32_t>(type - 1);
  }
  if (dic->freq_cls == nullptr || dic->freq_cls->cl == nullptr) return static_cast<uint32_t>(kAbsent);
  // The classifier looks words up in UTF-8; key and answer are kept per
  // thread so that a warm segmentation allocates nothing.
  thread_local lookup_scratch s;
  ucs2_to_utf8_d_string_with_len(s.key, text + start, static_cast<uint64_t>(end - start + 1));
  if (!lookup_string_entry_classifier(s.answer, s.key->buffer, '/', dic->freq_cls->cl, nullptr))
    return static_cast<uint32_t>(kAbsent);
  return static_cast<uint32_t>(atol(s.answer->buffer));
}

}  // namespace

uint32_t matches_in_buff_c_mdic_fso(dl_tab *edges, const uint16_t *text, const c_mdic *dic, d_string *flags) {
  uint32_t count = 0;
  if (text == nullptr) return 0;
  FSOBJECT *fso = dic->dic_fso;
  walk_cursor walk(fso);
  void *cursor = walk.get();
  const uint8_t word_flag = dic->freq_cls != nullptr ? 1 : 0;
  auto last_is_unknown = [&]() {
    return count > 0 && edges->cells[4 * (count - 1) + 3] == CMDIC_CODE_UNKNOWN;
  };
  for (int32_t g = 0; text[g] != 0;) {
    if (text[g] < 0x100) {
      int32_t r = 0;
      while (text[g + r] != 0 && text[g + r] < 0x100) ++r;
      add_edge(edges, flags, &count, g, g + r - 1, CMDIC_CODE_ASCII, 0);
      g += r;
      continue;
    }
    // Edges start and end at whole characters: the first character may be
    // a surrogate pair, and no word ends between a pair's units.
    const int32_t first = g + static_cast<int32_t>(character_units(text + g)) - 1;
    uint32_t state = 0;
    for (int32_t c = g; text[c] != 0; ++c) {
      state = fso != nullptr ? step_c_mdic_fso(fso, cursor, state, text[c]) : static_cast<uint32_t>(kAbsent);
      if (state == static_cast<uint32_t>(kAbsent)) {
        if (c <= first) add_edge(edges, flags, &count, g, first, CMDIC_CODE_UNKNOWN, 0);
        break;
      }
      if (c < first || inside_pair(text, static_cast<size_t>(c))) continue;
      int32_t type = fso->stateType(fso, state);
      if (type != 0) {
        add_edge(edges, flags, &count, g, c, word_code_c_mdic(dic, type), word_flag);
      } else if (c == first) {
        if (last_is_unknown() && edges->cells[4 * (count - 1) + 1] == g - 1) {
          int32_t s = edges->cells[4 * (count - 1)];
          add_edge(edges, flags, &count, s, first, CMDIC_CODE_UNKNOWN, 0);
        }
        add_edge(edges, flags, &count, g, first, CMDIC_CODE_UNKNOWN, 0);
      } else if (last_is_unknown()) {
        add_edge(edges, flags, &count, g, c, CMDIC_CODE_UNKNOWN, 0);
      }
    }
    g = first + 1;
  }
  return count;
}

uint32_t edge_weight_c_mdic(const int32_t *edge, uint8_t flag, const uint16_t *text, const c_mdic *dic) {
  const int32_t start = edge[0], end = edge[1], code = edge[3];
  // Lengths count characters: a surrogate pair weighs as one.
  int64_t length = end - start + 1;
  for (int32_t k = start; text != nullptr && k < end; ++k)
    if (inside_pair(text, static_cast<size_t>(k))) --length;
  int64_t cost;
  if (flag == 1) {
    uint32_t f = word_frequency(text, start, end, dic);
    if (f == 0) {
      cost = 1000000;
    } else {
      if (f == static_cast<uint32_t>(kAbsent)) f = 0;
      int64_t take = length == 1 ? f / 10 : f;
      cost = 1000000 - (end + 1) - take;
    }
  } else if (code == CMDIC_CODE_UNKNOWN) {
    float l = static_cast<float>(length);
    cost = length <= 1 ? 12500 : static_cast<int64_t>((static_cast<double>(l) - 0.5) * 10000.0);
  } else {
    float l = static_cast<float>(length);
    cost = static_cast<int64_t>(10000.0 * (1.0 / static_cast<double>(l)));
  }
  // A very frequent word late in a long text would go below zero: it costs
  // nothing instead of wrapping round to a huge weight.
  if (cost < 0) cost = 0;
  return static_cast<uint32_t>(cost / 100);
}

FSOBJECT *new_graph_c_mdic() {
  alp_int *ints = init_alp_int(1);
  ALPH_O *alph = alp_int_to_alph_o(ints);
  ALPH_O *alphs[1] = {alph};
  FSOBJECT *graph = init_fso_from_model(1, alphs, 1);
  rm_alph_o(alph, 0);
  return graph;
}

FSOBJECT *edges_to_weighted_graph(uint32_t nb_edges, const int32_t *edges, uint32_t n, FSOBJECT *graph,
                                  const uint8_t *flags, const uint16_t *text, const void *dic,
                                  edge_weight_fn weight) {
  if (graph == nullptr) graph = new_graph_c_mdic();
  if (graph == nullptr) return nullptr;
  graph->clear(graph);
  if (graph->adjustStateSize != nullptr) graph->adjustStateSize(graph, n + 1);
  for (uint32_t s = 0; s <= n; ++s) graph->addState(graph);
  for (uint32_t e = 0; e < nb_edges; ++e) {
    const int32_t *edge = edges + 4 * e;
    uint32_t label = weight(edge, flags != nullptr ? flags[e] : 0, text, dic);
    graph->addTrans(graph, static_cast<uint32_t>(edge[0]), &label, static_cast<uint32_t>(edge[1] + 1));
  }
  graph->setStateType(graph, n, 5);
  return graph;
}

FSOBJECT *edges_to_graph_c_mdic(uint32_t nb_edges, const int32_t *edges, uint32_t n, FSOBJECT *graph,
                                const uint8_t *flags, const uint16_t *text, const c_mdic *dic) {
  return edges_to_weighted_graph(nb_edges, edges, n, graph, flags, text, dic,
                                 [](const int32_t *edge, uint8_t flag, const uint16_t *t, const void *d) {
                                   return edge_weight_c_mdic(edge, flag, t, static_cast<const c_mdic *>(d));
                                 });
}

int32_t get_c_mdic_information_2(int32_t *codes, const int32_t *boundaries, const int32_t *edges,
                                 uint32_t nb_edges, uint32_t n, int32_t first_start) {
  // Edges of one start lie in the block listed at that start, save merged
  // unknown runs listed a little later: the search starts at the first edge
  // of the start's block and goes on in table order.
  thread_local std::vector<uint32_t> first_of;
  first_of.clear();
  for (uint32_t e = 0; e < nb_edges; ++e) {
    uint32_t s = static_cast<uint32_t>(edges[4 * e]);
    if (s >= first_of.size()) first_of.resize(s + 1, UINT32_MAX);
    if (first_of[s] == UINT32_MAX) first_of[s] = e;
  }
  int32_t previous = first_start;
  for (uint32_t k = 0; k < n; ++k) {
    codes[k] = 0;
    uint32_t from = previous >= 0 && static_cast<uint32_t>(previous) < first_of.size()
                        ? first_of[static_cast<uint32_t>(previous)] : UINT32_MAX;
    for (uint32_t e = from; e < nb_edges; ++e) {
      const int32_t *edge = edges + 4 * e;
      if (edge[0] == previous && edge[1] + 1 == boundaries[k]) {
        codes[k] = edge[3];
        break;
      }
    }
    previous = boundaries[k];
  }
  return 0;
}

int32_t get_c_mdic_information(int32_t *codes, const int32_t *boundaries, const int32_t *edges,
                               uint32_t nb_edges, uint32_t n) {
  return get_c_mdic_information_2(codes, boundaries, edges, nb_edges, n, 0);
}

uint32_t segment_buff_c_mdic(dl_tab *boundaries, dl_tab *codes, const uint16_t *text, const c_mdic *dic,
                             FSOBJECT *graph) {
  const uint32_t n = text != nullptr ? uni_strlen_loc(text) : 0;
  if (n == 0) return 0;
  dl_tab *edges = init_dl_tab(40 * n);
  dl_tab *path = init_dl_tab(10 * n);
  d_string *flags = init_d_string(4 * n);
  uint32_t nb = matches_in_buff_c_mdic_fso(edges, text, dic, flags);
  FSOBJECT *g = edges_to_graph_c_mdic(nb, edges->cells, n, graph,
                                      reinterpret_cast<const uint8_t *>(flags->buffer), text, dic);
  uint32_t words = shortest_path_fsobject(path, nullptr, 0, g);
  if (words > 0) {
    dl_tab_adjust_size(codes, words);
    for (uint32_t k = 0; k < words; ++k) set_at_dl_tab(boundaries, k, path->cells[k]);
    for (uint32_t k = 0; k < words; ++k) set_at_dl_tab(codes, k, 0);
    get_c_mdic_information(codes->cells, path->cells, edges->cells, nb, words);
  }
  if (graph == nullptr && g != nullptr) g->rmO(g, 0);
  free_dl_tab(edges);
  free_dl_tab(path);
  free_d_string(flags);
  return words;
}
