// Flattening by the Earley closure without input (items keep input state 0).
#include "grammar/rtn/flatten_rtn.h"

#include <string>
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
