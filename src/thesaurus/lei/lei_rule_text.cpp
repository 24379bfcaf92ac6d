// The rule-source text of thstool rules: one rule a line, "PREDICATE:" then
// blank-separated elements "label" or "label=output". Each predicate's rules
// make a two-band tree from state 0 (final type 5), expanded for it; the
// expansions are united in one four-band automaton.
#include <map>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "thesaurus/lei/lei_fst_rules.h"

namespace {

constexpr int32_t RULE_END_TYPE = 5;

struct element {
  std::string label, output;
};
struct rule {
  std::string predicate;
  std::vector<element> elements;
};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The rules of the text, or false with the line's complaint.
bool parse(const std::string &text, std::vector<rule> *rules, std::string *error) {
  size_t pos = 0;
  uint32_t line_no = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++line_no;
    std::vector<std::string> words;
    for (size_t i = 0; i < line.size();) {
      while (i < line.size() && blank(line[i])) ++i;
      size_t j = i;
      while (j < line.size() && !blank(line[j])) ++j;
      if (j > i) words.push_back(line.substr(i, j - i));
      i = j;
    }
    if (words.empty()) continue;
    auto fail = [&](const char *why) {
      *error = "line " + std::to_string(line_no) + ": " + why;
      return false;
    };
    const std::string &head = words[0];
    if (head.size() < 2 || head.back() != ':') return fail("a rule starts with PREDICATE:");
    if (words.size() < 2) return fail("a rule has at least one element");
    rule r{head.substr(0, head.size() - 1), {}};
    if (r.predicate.find('|') != std::string::npos) return fail("a predicate name holds no '|'");
    for (size_t k = 1; k < words.size(); ++k) {
      const std::string &w = words[k];
      // A label may itself begin with '='; the output follows the first
      // '=' after its first byte.
      const size_t eq = w.find('=', 1);
      element e{w.substr(0, eq), eq == std::string::npos ? w : w.substr(eq + 1)};
      if (e.output.empty()) return fail("an element's output after '=' is empty");
      r.elements.push_back(e);
    }
    rules->push_back(r);
    if (nl == text.size()) break;
  }
  if (rules->empty()) {
    *error = "no rule";
    return false;
  }
  return true;
}

FSOBJECT *tree_of(const std::vector<const rule *> &rules, ALPH_O *band0) {
  ALPH_O *alphs[2] = {band0, init_default_alph_o(1000)};
  FSOBJECT *t = init_fso_from_model(2, alphs, 1);
  if (t == nullptr) return nullptr;
  ALPH_O *band1 = t->getAlph(t, 1);
  t->addState(t);
  std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint32_t> next;  // (state, label, output) -> state
  for (const rule *r : rules) {
    uint32_t s = 0;
    for (const element &e : r->elements) {
      uint32_t labels[2] = {inAddString_alph_o(band0, e.label.c_str()), inAddString_alph_o(band1, e.output.c_str())};
      auto key = std::make_tuple(s, labels[0], labels[1]);
      auto it = next.find(key);
      if (it == next.end()) {
        const uint32_t to = t->addState(t) - 1;
        t->addTrans(t, s, labels, to);
        it = next.emplace(key, to).first;
      }
      s = it->second;
    }
    t->setStateType(t, s, RULE_END_TYPE);
  }
  return t;
}

std::string text_of(ALPH_O *a, uint32_t n) {
  d_string *s = init_d_string(32);
  getDString_alph_o(a, s, n);
  std::string out(s->buffer == nullptr ? "" : s->buffer, s->length);
  free_d_string(s);
  return out;
}

// Appends `part` to `all`, state 0 onto state 0.
void unite(FSOBJECT *all, FSOBJECT *part) {
  const uint32_t base = nbStates_fsobject(all);
  const uint32_t states = nbStates_fsobject(part);
  for (uint32_t i = 1; i < states; ++i) all->addState(all);
  auto at = [&](uint32_t s) { return s == 0 ? 0 : base + s - 1; };
  ALPH_O *from1 = part->getAlph(part, 1), *to1 = all->getAlph(all, 1);
  uint32_t labels[8] = {0};
  void *cursor = part->getTransX(part);
  for (uint32_t i = 0; i < states; ++i) {
    int32_t type = part->stateType(part, i);
    if (type != 0) all->setStateType(all, at(i), type);
    for (void *c = part->firstTransX(part, cursor, i); c != nullptr; c = part->nextTransX(part, c)) {
      part->labelsX(part, labels, c);
      labels[1] = inAddString_alph_o(to1, text_of(from1, labels[1]).c_str());
      all->addTrans(all, at(i), labels, at(part->arrStateX(part, c)));
    }
  }
  part->freeTransX(part, cursor);
}

}  // namespace

FSOBJECT *build_lei_rules_fso(const char *text, d_string *error) {
  std::vector<rule> rules;
  std::string why;
  if (!parse(text == nullptr ? "" : text, &rules, &why)) {
    if (error != nullptr) strcpy_d_string(error, why.c_str());
    return nullptr;
  }
  std::vector<std::string> order;
  std::map<std::string, std::vector<const rule *>> by_predicate;
  for (const rule &r : rules) {
    auto &v = by_predicate[r.predicate];
    if (v.empty()) order.push_back(r.predicate);
    v.push_back(&r);
  }
  ALPH_O *band0 = init_default_alph_o(1000);
  ALPH_O *alphs[4] = {band0, init_default_alph_o(1000), init_alph_o_from_type(ALPH_KIND_INT),
                      init_alph_o_from_type(ALPH_KIND_INT)};
  FSOBJECT *all = init_fso_from_model(4, alphs, 1);
  if (all == nullptr) return nullptr;
  all->addState(all);
  for (const std::string &p : order) {
    FSOBJECT *tree = tree_of(by_predicate[p], band0);
    FSOBJECT *expanded = tree == nullptr ? nullptr : expand_fso_lei_build(tree, p.c_str());
    if (expanded != nullptr) unite(all, expanded);
    rm_fsobject(expanded);
    rm_fsobject(tree);
  }
  return all;
}
