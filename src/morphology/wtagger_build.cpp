#include "morphology/wtagger_build.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/hooks.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "morphology/morph_io.h"

namespace {

struct node {
  std::map<uint32_t, std::pair<uint32_t, int64_t>> next;  // label -> (node, weight)
  bool final = false;
};

bool parse_weight(const std::string &text, int32_t *out) {
  errno = 0;
  char *end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

FSOBJECT *build_tag_automaton_wtagger(FILE *contexts, ALPH_O *labels) {
  ALPH_O *alph = labels != nullptr ? labels : init_default_alph_o(1000);
  ALPH_O *weights = init_alph_o_from_type(ALPH_KIND_INT);
  if (alph == nullptr || weights == nullptr) return nullptr;
  std::vector<node> tree(1);
  std::string line;
  uint32_t n = 0;
  bool ok = true;
  while (ok && morph_read_line(contexts, line)) {
    ++n;
    std::istringstream in(line);
    std::string first, label;
    if (!(in >> first) || first[0] == '#') continue;
    int32_t weight = 0;
    std::vector<uint32_t> path;
    while (in >> label) path.push_back(inAddString_alph_o(alph, label.c_str()));
    const char *problem = !parse_weight(first, &weight) ? "the weight is not an integer"
                          : path.empty()                ? "a context needs at least one label"
                                                        : nullptr;
    if (problem != nullptr) {
      morph_report(KX_LEVEL_ERROR, "line %u: %s\n", n, problem);
      ok = false;
      break;
    }
    uint32_t s = 0;
    for (size_t k = 0; k < path.size(); ++k) {
      auto it = tree[s].next.find(path[k]);
      if (it == tree[s].next.end()) {
        tree.emplace_back();
        it = tree[s].next.emplace(path[k], std::make_pair(static_cast<uint32_t>(tree.size() - 1),
                                                          int64_t{0}))
                 .first;
      }
      if (k + 1 == path.size()) it->second.second += weight;
      s = it->second.first;
    }
    tree[s].final = true;
  }
  FSOBJECT *aut = nullptr;
  if (ok) {
    ALPH_O *two[2] = {alph, weights};
    aut = init_fso_from_model(2, two, 1);
  }
  if (aut != nullptr) {
    for (size_t s = 0; s < tree.size(); ++s) aut->addState(aut);
    for (size_t s = 0; s < tree.size(); ++s) {
      if (tree[s].final) aut->setStateType(aut, static_cast<uint32_t>(s), 5);
      for (const auto &[label, to] : tree[s].next) {
        const uint32_t l[2] = {label, static_cast<uint32_t>(static_cast<int32_t>(to.second))};
        aut->addTrans(aut, static_cast<uint32_t>(s), l, to.first);
      }
    }
    // "?" stands for any label a state has no transition for.
    if (props *p = aut->props(aut); p != nullptr && p->dim > 0) {
      p->defaults[0] = inAddString_alph_o(alph, "?");
      p->default_band = 0;
    }
  }
  // What the automaton did not take goes; the caller's alphabet stays.
  if (labels == nullptr && alph->ref_count == 0) rm_alph_o(alph, 0);
  if (weights->ref_count == 0) rm_alph_o(weights, 0);
  return aut;
}
