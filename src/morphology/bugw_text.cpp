// The text forms of a grammar's top and sub automata.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/hooks.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/transduce_fso.h"
#include "grammar/fso_set/fso_set.h"
#include "morphology/bugw.h"
#include "morphology/morph_io.h"

namespace {

constexpr uint32_t kNone = 100000000;

struct item {
  std::string label, value;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The line's name and items, or false when the line breaks the form.
bool parse_line(const std::string &line, std::string *name, std::vector<item> *items) {
  size_t i = 0;
  while (i < line.size() && !is_blank(line[i])) ++i;
  *name = line.substr(0, i);
  for (;;) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) return true;
    item it;
    size_t start = i;
    while (i < line.size() && line[i] != '/' && !is_blank(line[i])) ++i;
    if (i >= line.size() || line[i] != '/') return false;
    it.label = line.substr(start, i - start);
    start = ++i;
    while (i < line.size() && line[i] != '/' && !is_blank(line[i])) ++i;
    if (i < line.size() && line[i] == '/') return false;
    it.value = line.substr(start, i - start);
    items->push_back(std::move(it));
  }
}

bool parse_weight(const std::string &text, uint32_t *out) {
  if (text.empty()) return false;
  errno = 0;
  char *end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<uint32_t>(static_cast<int32_t>(v));
  return true;
}

void syntax_error(const std::string &line) {
  morph_report(KX_LEVEL_ERROR, "Incorrect syntax:\n----\n  %s\n----\n", line.c_str());
}

// Reads the lines into automata by rule number, then the set. `weights`:
// top automata (band 1 an integer), else sub automata (band 1 a label).
int32_t add_fsos(BOTUP_GRAM_WORD *g, FSOBJECT *names, FILE *text, bool weights, fso_set **target) {
  int32_t ok = 1;
  std::vector<FSOBJECT *> automata;
  ALPH_O *second = weights ? init_alph_o_from_type(ALPH_KIND_INT) : g->alph;
  std::string line;
  while (morph_read_line(text, line)) {
    if (line.empty()) continue;
    std::string name;
    std::vector<item> items;
    uint32_t rule = kNone;
    bool good = parse_line(line, &name, &items);
    if (good) rule = transduce_string_to_long_fso(name.c_str(), ' ', names, 0, 1);
    // A rule number the set cannot hold is as wrong as an unknown name.
    good = good && rule != kNone && rule < (1u << 20);
    std::vector<uint32_t> values;
    for (size_t k = 0; good && k < items.size(); ++k) {
      uint32_t v = 0;
      if (weights) good = parse_weight(items[k].value, &v);
      else v = inAddString_alph_o(g->alph, items[k].value.c_str());
      values.push_back(v);
    }
    if (!good) {
      syntax_error(line);
      ok = 0;
      continue;
    }
    ALPH_O *alphs[2] = {g->alph, second};
    FSOBJECT *a = init_fso_from_model(2, alphs, 1);
    if (a == nullptr) {
      ok = 0;
      continue;
    }
    a->addState(a);
    for (size_t k = 0; k < items.size(); ++k) {
      const uint32_t labels[2] = {inAddString_alph_o(g->alph, items[k].label.c_str()), values[k]};
      a->addState(a);
      const uint32_t next = a->nb_states - 1;
      a->addTrans(a, next - 1, labels, next);
    }
    a->setStateType(a, a->nb_states - 1, 5);
    if (rule >= automata.size()) automata.resize(rule + 1, nullptr);
    if (automata[rule] != nullptr) rm_fsobject(automata[rule]);
    automata[rule] = a;
  }
  std::fclose(text);
  // The chains hold the weight alphabet; it goes when none took it.
  if (weights && second != nullptr && second->ref_count == 0) rm_alph_o(second, 0);
  fso_set *set = build_from_tab_fso_fso_set(static_cast<uint32_t>(automata.size()), automata.data());
  for (FSOBJECT *a : automata)
    if (a != nullptr) rm_fsobject(a);
  if (set == nullptr) return 0;
  if (*target != nullptr) rm_fso_set(*target, 0);
  *target = set;
  return ok;
}

}  // namespace

int32_t add_top_fsos_bugw(BOTUP_GRAM_WORD *g, FSOBJECT *names, FILE *text) {
  return add_fsos(g, names, text, true, &g->top);
}

int32_t add_sub_fsos_bugw(BOTUP_GRAM_WORD *g, FSOBJECT *names, FILE *text) {
  return add_fsos(g, names, text, false, &g->sub);
}
