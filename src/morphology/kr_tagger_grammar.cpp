#include "morphology/kr_tagger_grammar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <queue>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "morphology/mdic_kinds.h"
#include "morphology/mdic_o.h"

int32_t DEBUG_MODE = 0;

void _set_debug_mode_kr_tagger() { DEBUG_MODE = 1; }

namespace {

constexpr int32_t kSkipCost = 100000;
constexpr int32_t kWildCost = 100000;
// Walks of a grammar that loops over whole tokens can grow with the number
// of lattice paths; a matching call stops there and ranks what it found.
constexpr int64_t kMaxSteps = 1000000;

void add_chain(AT_L13 *aut, uint32_t from, uint32_t to, const std::string &bytes) {
  uint32_t at = from;
  for (size_t k = 0; k < bytes.size(); ++k) {
    uint32_t next = to;
    if (k + 1 < bytes.size()) next = add_state_atl13(aut) - 1;
    add_tr_atl13_ordered(aut, at, static_cast<unsigned char>(bytes[k]), next);
    at = next;
  }
}

std::string escaped(const char *word) {
  std::string out;
  for (const char *p = word; *p != 0; ++p) {
    if (*p == '\\' || *p == '/') out.push_back('\\');
    out.push_back(*p);
  }
  return out;
}

FSOBJECT *token_lattice(const d_strings *words, const d_strings *classes, int32_t n,
                        const mdic_o *dictionary) {
  AT_L13 *aut = init_at_l13(1000);
  if (aut == nullptr) return nullptr;
  for (int32_t i = 0; i <= n; ++i) {
    add_state_atl13(aut);
    if (i > 0) aut->state[i].type = i;
  }
  d_strings *roots = init_d_strings(10);
  d_strings *infos = init_d_strings(10);
  for (int32_t i = 0; i < n; ++i) {
    const char *word = get_at_d_strings(nullptr, words, static_cast<uint32_t>(i));
    clear_d_strings(roots);
    clear_d_strings(infos);
    const int32_t m = dictionary != nullptr ? get_roots_mdic_o(roots, infos, word, dictionary) : 0;
    for (int32_t a = 0; a < m; ++a)
      add_chain(aut, static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1),
                std::string(get_at_d_strings(nullptr, roots, static_cast<uint32_t>(a))) + ":" +
                    get_at_d_strings(nullptr, infos, static_cast<uint32_t>(a)) + " ");
    if (m == 0 && classes != nullptr)
      add_chain(aut, static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1),
                "/" + escaped(word) + "/:/" +
                    get_at_d_strings(nullptr, classes, static_cast<uint32_t>(i)) + "/ ");
  }
  rm_d_strings(roots, 0);
  rm_d_strings(infos, 0);
  return at_l13_to_fsobject(aut);
}

// The lattice's transitions read once: per state, (byte, arrival).
std::vector<std::vector<std::pair<uint32_t, uint32_t>>> lattice_arcs(FSOBJECT *lattice) {
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> arcs(lattice->nb_states);
  void *cursor = lattice->getTransX(lattice);
  for (uint32_t s = 0; s < lattice->nb_states; ++s)
    for (void *c = lattice->firstTransX(lattice, cursor, s); c != nullptr;
         c = lattice->nextTransX(lattice, c)) {
      uint32_t label = 0;
      lattice->labelsX(lattice, &label, c);
      arcs[s].emplace_back(label, lattice->arrStateX(lattice, c));
    }
  lattice->freeTransX(lattice, cursor);
  return arcs;
}

// The consumed bytes of the walks, as a tree: node k's byte and parent.
struct path_tree {
  std::vector<int32_t> parent;
  std::vector<char> byte;
  int32_t root() {
    parent.push_back(-1);
    byte.push_back(0);
    return static_cast<int32_t>(parent.size()) - 1;
  }
  int32_t child(int32_t node, char c) {
    parent.push_back(node);
    byte.push_back(c);
    return static_cast<int32_t>(parent.size()) - 1;
  }
  std::string text(int32_t node) const {
    std::string s;
    for (int32_t k = node; k >= 0 && parent[static_cast<size_t>(k)] >= 0;
         k = parent[static_cast<size_t>(k)])
      s.push_back(byte[static_cast<size_t>(k)]);
    std::reverse(s.begin(), s.end());
    return s;
  }
};

struct walk {
  uint32_t lattice_state;
  uint32_t grammar_state;
  int32_t node;
  int32_t wild;
  int32_t inside;
};

// Every match of the grammar along the lattice from every token: each goes
// to `found` (start, lattice state type, string, wild-card flag). Without
// wild cards the '*' byte is an ordinary letter.
void walk_lattice(FSOBJECT *lattice, int32_t n, FSOBJECT *grammar, bool wild_cards,
                  const std::function<void(int32_t, int32_t, const std::string &, int32_t)> &found) {
  if (lattice == nullptr || grammar == nullptr || n <= 0) return;
  const auto arcs = lattice_arcs(lattice);
  void *cursor = grammar->getTransX(grammar);
  int64_t steps = 0;
  for (int32_t t = 0; t < n && static_cast<uint32_t>(t) < lattice->nb_states; ++t) {
    path_tree tree;
    std::vector<walk> stack{{static_cast<uint32_t>(t), 0, tree.root(), 0, 0}};
    // The empty wild-card moves consume nothing: each is taken once per
    // lattice state, grammar state and path, so that '*' cycles of a grammar
    // end.
    std::set<std::tuple<uint32_t, uint32_t, int32_t>> empty_moves;
    while (!stack.empty()) {
      if (++steps > kMaxSteps) {
        kx_exception(KX_LEVEL_WARNING, "grammar matching stopped after 1000000 steps");
        grammar->freeTransX(grammar, cursor);
        return;
      }
      const walk w = stack.back();
      stack.pop_back();
      if (DEBUG_MODE != 0) {
        std::printf("has wild card: %d\n", w.wild);
        std::printf("match wild card only: %d\n", w.inside);
        std::printf("token fso state: %d\n", static_cast<int32_t>(w.lattice_state));
        std::printf("gram fso state: %d\n", static_cast<int32_t>(w.grammar_state));
        std::printf("match string: [%s]\n", tree.text(w.node).c_str());
      }
      const int32_t lattice_type = lattice->stateType(lattice, w.lattice_state);
      if (grammar->stateType(grammar, w.grammar_state) != 0 && lattice_type != 0) {
        const std::string match = tree.text(w.node);
        if (DEBUG_MODE != 0) std::printf("match rule: %s\n", match.c_str());
        found(t, lattice_type, match, w.wild);
      }
      const int64_t star =
          wild_cards ? step_mdic_o(grammar, cursor, w.grammar_state, '*') : -1;
      if (star >= 0 && !arcs[w.lattice_state].empty() &&
          empty_moves.emplace(w.lattice_state, static_cast<uint32_t>(star), w.node).second)
        stack.push_back({w.lattice_state, static_cast<uint32_t>(star), w.node, 1, 0});
      for (const auto &[label, arrival] : arcs[w.lattice_state]) {
        const char c = static_cast<char>(label);
        int32_t consumed = -1;
        if (w.inside == 0) {
          const int64_t next = step_mdic_o(grammar, cursor, w.grammar_state, label);
          if (next >= 0) {
            consumed = tree.child(w.node, c);
            stack.push_back({arrival, static_cast<uint32_t>(next), consumed, w.wild, 0});
          }
        }
        if (star < 0) continue;
        // The wild card consuming c and staying or ending (its empty match
        // was pushed above); it never takes a blank, ':' or '/'.
        if (c == ' ' || c == ':' || c == '/') continue;
        if (consumed < 0) consumed = tree.child(w.node, c);
        stack.push_back({arrival, w.grammar_state, consumed, 1, 1});
        stack.push_back({arrival, static_cast<uint32_t>(star), consumed, 1, 0});
      }
    }
  }
  grammar->freeTransX(grammar, cursor);
}

std::vector<std::string> split_blanks(const char *text) {
  std::vector<std::string> parts;
  std::string cur;
  for (const char *p = text; *p != 0; ++p) {
    if (*p == ' ') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(*p);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

}  // namespace

FSOBJECT *init_token_fso_kr_tagger(const d_strings *words, const d_strings *classes, int32_t n,
                                   const mdic_o *dictionary) {
  return token_lattice(words, classes, n, dictionary);
}

FSOBJECT *init_token_fso_def_tagger(const d_strings *words, int32_t n, const mdic_o *dictionary) {
  return token_lattice(words, nullptr, n, dictionary);
}

int32_t score_match_string_kr_tagger(const char *match) {
  int32_t words = 0, slashes = 0, root_bytes = 0;
  bool in_root = true;
  for (const char *p = match; *p != 0; ++p) {
    if (*p == ' ') {
      ++words;
      in_root = true;
    } else if (*p == ':' && in_root) {
      in_root = false;
    } else if (in_root) {
      if (*p == '/') ++slashes;
      else ++root_bytes;
    }
  }
  return 90000 - std::min(words, 9) * 10000 + 100 * slashes + root_bytes;
}

// ---------------------------------------------------------------------------
// Ranker

match_ranker *init_match_ranker() {
  auto *r = static_cast<match_ranker *>(kx_alloc0(sizeof(match_ranker)));
  if (r == nullptr) return nullptr;
  r->items = init_do_tab(16, sizeof(match_ranker_item));
  r->strings = init_d_strings(16);
  r->seen = init_hash_string(100000, 0);
  return r;
}

void free_match_ranker(match_ranker *ranker) {
  if (ranker == nullptr) return;
  free_do_tab(ranker->items);
  rm_d_strings(ranker->strings, 0);
  rm_hash_string(ranker->seen, 0);
  kx_free(ranker);
}

void clear_match_ranker(match_ranker *ranker) {
  if (ranker == nullptr) return;
  clear_do_tab(ranker->items);
  clear_d_strings(ranker->strings);
  clear_hash_string(ranker->seen);
  ranker->nb_items = ranker->nb_matches = ranker->nb_strings = 0;
}

void add_match_ranker(match_ranker *ranker, int32_t start, int32_t end, const char *match,
                      int32_t wild) {
  if (ranker == nullptr || match == nullptr) return;
  d_string *key = init_sprintf_d_string("%d.%d.%d.%s", wild, start, end, match);
  const bool seen = get_info_hash_string(key->buffer, ranker->seen) != 100000000;
  if (!seen) add_elt_hash_string(ranker->seen, key->buffer, 1);
  free_d_string(key);
  if (seen) return;
  const auto parts = split_blanks(match);
  if (static_cast<int64_t>(parts.size()) != static_cast<int64_t>(end) - start) {
    kx_exception(KX_LEVEL_WARNING, "info mismatched");
    return;
  }
  const int32_t score = (wild != 0 ? kWildCost : 0) + score_match_string_kr_tagger(match);
  for (size_t j = 0; j < parts.size(); ++j) {
    set_at_d_strings(ranker->strings, static_cast<uint32_t>(ranker->nb_strings), parts[j].c_str());
    const match_ranker_item item{ranker->nb_matches, start + static_cast<int32_t>(j),
                                 ranker->nb_strings, score};
    set_at_do_tab(ranker->items, static_cast<uint32_t>(ranker->nb_items), &item, sizeof item);
    ++ranker->nb_strings;
    ++ranker->nb_items;
  }
  ++ranker->nb_matches;
}

int compare_match(const void *a, const void *b) {
  const auto *x = static_cast<const match_ranker_item *>(a);
  const auto *y = static_cast<const match_ranker_item *>(b);
  if (x->score != y->score) return x->score < y->score ? -1 : 1;
  if (x->match != y->match) return x->match < y->match ? -1 : 1;
  return 0;
}

int32_t get_best_matches_match_ranker(dl_tab *positions, d_strings *strings,
                                      match_ranker *ranker) {
  if (ranker == nullptr || ranker->nb_items == 0) return 0;
  std::vector<match_ranker_item> items(static_cast<size_t>(ranker->nb_items));
  for (int32_t i = 0; i < ranker->nb_items; ++i)
    std::memcpy(&items[static_cast<size_t>(i)],
                get_at_do_tab(ranker->items, static_cast<uint32_t>(i)), sizeof(match_ranker_item));
  // A stable sort keeps each match's positions in order.
  std::stable_sort(items.begin(), items.end(), [](const auto &x, const auto &y) {
    return compare_match(&x, &y) < 0;
  });
  std::vector<std::string> chosen;
  auto at = [&](int32_t p) -> std::string & {
    if (chosen.size() <= static_cast<size_t>(p)) chosen.resize(static_cast<size_t>(p) + 1);
    return chosen[static_cast<size_t>(p)];
  };
  for (size_t i = 0; i < items.size();) {
    size_t j = i;
    while (j < items.size() && items[j].match == items[i].match) ++j;
    bool agrees = true;
    for (size_t k = i; k < j && agrees; ++k) {
      const std::string &held = at(items[k].position);
      const char *mine =
          get_at_d_strings(nullptr, ranker->strings, static_cast<uint32_t>(items[k].string_index));
      if (!held.empty() && held != mine) agrees = false;
    }
    if (agrees)
      for (size_t k = i; k < j; ++k)
        at(items[k].position) = get_at_d_strings(
            nullptr, ranker->strings, static_cast<uint32_t>(items[k].string_index));
    i = j;
  }
  clear_dl_tab(positions);
  clear_d_strings(strings);
  int32_t count = 0;
  for (size_t p = 0; p < chosen.size(); ++p) {
    if (chosen[p].empty()) continue;
    set_at_dl_tab(positions, static_cast<uint32_t>(count), static_cast<int32_t>(p));
    set_at_d_strings(strings, static_cast<uint32_t>(count), chosen[p].c_str());
    ++count;
  }
  return count;
}

int32_t match_token_with_grammar_kr_tagger(dl_tab *positions, d_strings *strings,
                                           FSOBJECT *lattice, int32_t n, FSOBJECT *grammar) {
  match_ranker *ranker = init_match_ranker();
  walk_lattice(lattice, n, grammar, true,
               [ranker](int32_t t, int32_t v, const std::string &match, int32_t wild) {
                 add_match_ranker(ranker, t, v, match.c_str(), wild);
               });
  const int32_t count = get_best_matches_match_ranker(positions, strings, ranker);
  free_match_ranker(ranker);
  return count;
}

// ---------------------------------------------------------------------------
// Selector

match_selector *init_match_selector() {
  auto *s = static_cast<match_selector *>(kx_alloc0(sizeof(match_selector)));
  if (s == nullptr) return nullptr;
  s->starts = init_dl_tab(16);
  s->ends = init_dl_tab(16);
  s->strings = init_d_strings(16);
  s->largest_end = -1;
  return s;
}

void free_match_selector(match_selector *selector) {
  if (selector == nullptr) return;
  free_dl_tab(selector->starts);
  free_dl_tab(selector->ends);
  rm_d_strings(selector->strings, 0);
  kx_free(selector);
}

void clear_match_selector(match_selector *selector) {
  if (selector == nullptr) return;
  clear_dl_tab(selector->starts);
  clear_dl_tab(selector->ends);
  clear_d_strings(selector->strings);
  selector->count = 0;
  selector->largest_end = -1;
}

void add_match_selector(match_selector *selector, int32_t start, int32_t end, const char *match) {
  if (selector == nullptr || start < 0 || end < start) return;
  const auto i = static_cast<uint32_t>(selector->count);
  set_at_dl_tab(selector->starts, i, start);
  set_at_dl_tab(selector->ends, i, end);
  set_at_d_strings(selector->strings, i, match != nullptr ? match : "");
  ++selector->count;
  selector->largest_end = std::max(selector->largest_end, end);
}

int32_t get_best_matches_match_selector(dl_tab *starts, dl_tab *ends, d_strings *strings,
                                        match_selector *selector) {
  clear_dl_tab(starts);
  clear_dl_tab(ends);
  clear_d_strings(strings);
  if (selector == nullptr || selector->count == 0) return 0;
  // Boundaries 0 .. largest end + 1: a skip edge over each token, and an
  // edge over the tokens of each match.
  const auto last = static_cast<size_t>(selector->largest_end) + 1;
  std::vector<std::vector<std::pair<size_t, int32_t>>> edges(last + 1);  // (arrival, match or -1)
  for (size_t p = 0; p < last; ++p) edges[p].emplace_back(p + 1, -1);
  std::vector<uint32_t> cost(static_cast<size_t>(selector->count));
  for (int32_t j = 0; j < selector->count; ++j) {
    const auto s = static_cast<size_t>(get_at_dl_tab(selector->starts, static_cast<uint32_t>(j)));
    const auto e = static_cast<size_t>(get_at_dl_tab(selector->ends, static_cast<uint32_t>(j)));
    edges[s].emplace_back(e + 1, j);
    cost[static_cast<size_t>(j)] = static_cast<uint32_t>(score_match_string_kr_tagger(
        get_at_d_strings(nullptr, selector->strings, static_cast<uint32_t>(j))));
  }
  std::vector<uint32_t> distance(last + 1, UINT32_MAX);
  std::vector<std::pair<size_t, int32_t>> previous(last + 1, {0, -1});
  using entry = std::pair<uint32_t, size_t>;
  std::priority_queue<entry, std::vector<entry>, std::greater<entry>> queue;
  distance[0] = 0;
  queue.push({0, 0});
  while (!queue.empty()) {
    const auto [d, p] = queue.top();
    queue.pop();
    if (d != distance[p]) continue;
    for (const auto &[q, j] : edges[p]) {
      const uint32_t w = j < 0 ? static_cast<uint32_t>(kSkipCost) : cost[static_cast<size_t>(j)];
      if (d + w < distance[q]) {
        distance[q] = d + w;
        previous[q] = {p, j};
        queue.push({distance[q], q});
      }
    }
  }
  std::vector<std::pair<size_t, size_t>> steps;  // (position, edge end)
  for (size_t q = last; q > 0; q = previous[q].first) steps.emplace_back(q, previous[q].first);
  std::reverse(steps.begin(), steps.end());
  int32_t count = 0;
  for (const auto &[q, p] : steps) {
    const int32_t j = previous[q].second;
    set_at_dl_tab(starts, static_cast<uint32_t>(count), static_cast<int32_t>(p));
    set_at_dl_tab(ends, static_cast<uint32_t>(count), static_cast<int32_t>(q) - 1);
    set_at_d_strings(strings, static_cast<uint32_t>(count),
                     j < 0 ? "" : get_at_d_strings(nullptr, selector->strings,
                                                   static_cast<uint32_t>(j)));
    ++count;
  }
  return count;
}

int32_t match_token_with_grammar_def_tagger(dl_tab *positions, d_strings *strings,
                                            FSOBJECT *lattice, int32_t n, FSOBJECT *grammar) {
  match_selector *selector = init_match_selector();
  walk_lattice(lattice, n, grammar, false,
               [selector](int32_t t, int32_t v, const std::string &match, int32_t) {
                 add_match_selector(selector, t, v - 1, match.c_str());
               });
  dl_tab *starts = init_dl_tab(16);
  dl_tab *ends = init_dl_tab(16);
  d_strings *steps = init_d_strings(16);
  const int32_t nb_steps = get_best_matches_match_selector(starts, ends, steps, selector);
  clear_dl_tab(positions);
  clear_d_strings(strings);
  int32_t count = 0;
  // Each match step gives its blank-separated parts to its positions.
  for (int32_t k = 0; k < nb_steps; ++k) {
    const char *step = get_at_d_strings(nullptr, steps, static_cast<uint32_t>(k));
    if (step[0] == 0) continue;
    const auto parts = split_blanks(step);
    const int32_t start = get_at_dl_tab(starts, static_cast<uint32_t>(k));
    for (size_t j = 0; j < parts.size(); ++j) {
      set_at_dl_tab(positions, static_cast<uint32_t>(count), start + static_cast<int32_t>(j));
      set_at_d_strings(strings, static_cast<uint32_t>(count), parts[j].c_str());
      ++count;
    }
  }
  free_dl_tab(starts);
  free_dl_tab(ends);
  rm_d_strings(steps, 0);
  free_match_selector(selector);
  return count;
}
