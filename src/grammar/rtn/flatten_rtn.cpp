// Flattening by the Earley closure without input (items keep input state 0).
#include "grammar/rtn/flatten_rtn.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/hooks.h"
#include "fst/fso_from_model.h"
#include "fst/props.h"
#include "fst/edit_fso.h"
#include "grammar/rtn/earley_pass.h"

using namespace rtn_detail;

namespace {
int32_t trace_flattern_rtn = 0;
uint32_t flatten_limit = 1000000;

// Whether a network the root reaches calls, after reading at least one
// word, a network that calls it back (itself included): the flat states
// then nest calling contexts without end, each holding the origin of the
// one before, and flattening can only stop at its bound. A call made before
// anything is read (left recursion) adds no context. Decided on the
// network's tables in time linear in their size per pass of the fixpoint,
// before a single flat state is made.
bool recurses_after_reading(const earley_view &v, const rtn *net, uint32_t root) {
  std::vector<uint32_t> networks;
  std::unordered_map<uint32_t, uint32_t> index;  // network -> its place in networks
  for (const auto &[x, entry] : v.entry) {
    (void)entry;
    index.emplace(x, static_cast<uint32_t>(networks.size()));
    networks.push_back(x);
  }
  const size_t n = networks.size();
  // Whether each network can end without reading, and after reading.
  std::vector<uint8_t> empty(n, 0), nonempty(n, 0);
  // Per state, 1: reached with nothing read, 2: reached after reading.
  std::vector<uint8_t> reached(v.states, 0);
  std::vector<uint32_t> todo, touched;
  auto walk = [&](uint32_t network, auto on_call) {
    for (uint32_t s : touched) reached[s] = 0;
    touched.clear();
    todo.clear();
    uint32_t entry = v.entry_of(network);
    auto reach = [&](uint32_t s, uint8_t how) {
      if (reached[s] & how) return;
      if (reached[s] == 0) touched.push_back(s);
      reached[s] |= how;
      todo.push_back(s * 2 + (how == 2));
    };
    reach(entry, 1);
    uint8_t ends = 0;
    while (!todo.empty()) {
      uint32_t q = todo.back() / 2;
      uint8_t how = todo.back() % 2 ? 2 : 1;
      todo.pop_back();
      if (v.final_state[q]) ends |= how;
      for (uint32_t t = v.begin[q]; t < v.begin[q + 1]; ++t) {
        uint32_t x = v.label[t];
        if (is_terminal_rtn(net, x)) {
          reach(v.target[t], 2);
          continue;
        }
        auto callee = index.find(x);
        if (callee == index.end()) continue;
        on_call(callee->second, how == 2);
        if (empty[callee->second]) reach(v.target[t], how);
        if (nonempty[callee->second]) reach(v.target[t], 2);
      }
    }
    return ends;
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < n; ++i) {
      uint8_t ends = walk(networks[i], [](uint32_t, bool) {});
      if ((ends & 1) && !empty[i]) empty[i] = 1, changed = true;
      if ((ends & 2) && !nonempty[i]) nonempty[i] = 1, changed = true;
    }
  }
  // The calls each network makes, marked when made after reading.
  std::vector<std::vector<std::pair<uint32_t, bool>>> calls(n);
  for (size_t i = 0; i < n; ++i)
    walk(networks[i], [&](uint32_t callee, bool after_reading) { calls[i].emplace_back(callee, after_reading); });
  // Strongly connected parts of the calls from the root (Tarjan, kept
  // iterative for deep call chains).
  auto start = index.find(root);
  if (start == index.end()) return false;
  std::vector<uint32_t> order(n, ABSENT), low(n, 0), part(n, ABSENT), stack;
  std::vector<uint8_t> on_stack(n, 0);
  std::vector<std::pair<uint32_t, size_t>> frames = {{start->second, 0}};
  uint32_t counter = 0, parts = 0;
  order[start->second] = low[start->second] = counter++;
  stack.push_back(start->second);
  on_stack[start->second] = 1;
  while (!frames.empty()) {
    auto &[u, next] = frames.back();
    if (next < calls[u].size()) {
      uint32_t w = calls[u][next++].first;
      if (order[w] == ABSENT) {
        order[w] = low[w] = counter++;
        stack.push_back(w);
        on_stack[w] = 1;
        frames.emplace_back(w, 0);
      } else if (on_stack[w]) {
        low[u] = std::min(low[u], order[w]);
      }
      continue;
    }
    const uint32_t done = u;
    frames.pop_back();
    if (!frames.empty()) low[frames.back().first] = std::min(low[frames.back().first], low[done]);
    if (low[done] == order[done]) {
      for (uint32_t w = ABSENT; w != done;) {
        w = stack.back();
        stack.pop_back();
        on_stack[w] = 0;
        part[w] = parts;
      }
      ++parts;
    }
  }
  for (size_t i = 0; i < n; ++i)
    for (auto [callee, after_reading] : calls[i])
      if (after_reading && part[i] != ABSENT && part[i] == part[callee]) return true;
  return false;
}

}  // namespace

void set_trace_flatten_rtn(int32_t flag) { trace_flattern_rtn = flag; }
void set_flatten_limit_rtn(uint32_t states) { flatten_limit = states; }
uint32_t get_flatten_limit_rtn() { return flatten_limit; }

void aff_earley_flatten_state(FILE *stream, const int32_t *packed, ALPH_O *alph, int32_t self) {
  for (const int32_t *it = packed; *it != static_cast<int32_t>(END); it += 3) {
    std::string name = text_of(alph, static_cast<uint32_t>(it[0])).substr(0, 999);
    if (it[2] == self)
      fprintf(stream, "[%s,%d, SELF] ", name.c_str(), it[1]);
    else
      fprintf(stream, "[%s,%d,%d] ", name.c_str(), it[1], it[2]);
  }
  fprintf(stream, "\n");
}

FSOBJECT *flatten_rtn(rtn *net, int32_t end_marker, p_engine *) {
  FSOBJECT *result = init_fso_from_fso_model(net->fso, 1);
  if (result == nullptr) return nullptr;
  ALPH_O *alph = net->fso->getAlph(net->fso, 0);
  earley_parse_dag_rtn_l44_engine *e = init_earley_parse_dag_rtn_l44_engine(alph);
  e->view->load(net);
  const earley_view &v = *e->view;
  pass ps{e, v, net, false};
  uint32_t root = static_cast<uint32_t>(net->root);
  uint32_t q1 = v.entry_of(root);
  bool any_final = false, bounded = false;
  if (q1 != ABSENT && recurses_after_reading(v, net, root)) {
    bounded = true;
    q1 = ABSENT;
  }
  if (q1 != ABSENT) {
    ps.add(root, q1, 0, 0);
    ps.close();
    bool fresh;
    ps.store(&fresh);
    std::vector<int32_t> current, three;
    // Flat states whose sets keep growing (each call context adds items)
    // cost the square of their number: the items walked are bounded too.
    const uint64_t item_limit = uint64_t(flatten_limit) * 16;
    uint64_t items = 0;
    for (uint32_t s = 0; s < e->sets->nb_seqs; ++s) {
      current.clear();
      for (const int32_t *p = elt_lset(e->sets, s); *p != static_cast<int32_t>(END); ++p) current.push_back(*p);
      items += current.size() / ITEM;
      result->addState(result);
      if (trace_flattern_rtn) {
        three.clear();
        for (size_t i = 0; i + ITEM <= current.size(); i += ITEM) three.insert(three.end(), current.begin() + i, current.begin() + i + 3);
        three.push_back(static_cast<int32_t>(END));
        fprintf(stderr, "---------  STATE S%d ------------\n", static_cast<int>(s));
        aff_earley_flatten_state(stderr, three.data(), alph, static_cast<int32_t>(SELF));
      }
      std::vector<std::pair<uint32_t, uint32_t>> moves;
      for (size_t i = 0; i + ITEM <= current.size(); i += ITEM) {
        uint32_t h = static_cast<uint32_t>(current[i]), q = static_cast<uint32_t>(current[i + 1]);
        uint32_t o = static_cast<uint32_t>(current[i + 2]);
        if (h == root && v.final_state[q]) {
          result->setStateType(result, s, 5);
          any_final = true;
        }
        for (uint32_t t = v.begin[q]; t < v.begin[q + 1]; ++t) {
          uint32_t x = v.label[t];
          if (!is_terminal_rtn(net, x)) continue;
          clear_lset(e->work);
          ps.add(h, v.target[t], o == SELF ? s : o, 0);
          ps.close();
          uint32_t to = ps.store(&fresh);
          clear_lset(e->work);
          if (to == ABSENT) continue;
          moves.emplace_back(x, to);
        }
      }
      for (auto [x, to] : moves) result->addTrans(result, s, &x, to);
      if (trace_flattern_rtn) {
        for (auto [x, to] : moves) fprintf(stderr, "- %s -> %d,", text_of(alph, x).c_str(), static_cast<int>(to));
        fprintf(stderr, "\n");
      }
      if (e->sets->nb_seqs > flatten_limit || items > item_limit) {
        bounded = true;
        break;
      }
    }
  }
  uint32_t made = e->sets->nb_seqs;
  free_earley_parse_dag_rtn_l44_engine(e);
  if (bounded) {
    std::string text = "The network " + text_of(alph, root) + " does not flatten to a finite automaton.\n";
    pup_exeption(0, text.c_str());
    any_final = false;
  }
  if (!any_final) {
    result->clear(result);
    return result;
  }
  // States made for sets not yet visited (none when the walk finished).
  while (result->nb_states < made) result->addState(result);
  result->props(result)->tree = PROP_UNKNOWN;
  if (end_marker) {
    uint32_t dollar = find_text(alph, "$");
    if (dollar != ABSENT) {
      cursor c(result);
      std::vector<uint32_t> make_final;
      for (uint32_t s = 0; s < result->nb_states; ++s) {
        bool has = false, to_final = false;
        c.each(s, [&](uint32_t x, uint32_t to) {
          if (x == dollar) {
            has = true;
            if (result->stateType(result, to) != 0) to_final = true;
          }
          return true;
        });
        if (has) {
          remove_transitions_with_let_fsobject(result, s, dollar, 0);
          if (to_final) make_final.push_back(s);
        }
      }
      for (uint32_t s : make_final) result->setStateType(result, s, 5);
    }
  }
  return result;
}
