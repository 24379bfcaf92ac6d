// Rules into automata: each rule becomes a path of operator codes and item
// labels (a concept: 2, 4, elements, 5, NAME, 3, 7, 29, N with 4 and 5
// around its braced part; a fact: 2, elements with 4 ... 5 ARG around each
// argument, 3, 10, NAME, 7, 28, N), the paths of one stage a
// nondeterministic automaton with empty moves, determinised by subsets and
// minimised.
#include "oxletool_rules.h"

#include <cctype>
#include <map>
#include <set>

#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "oxle/ox/ox_trigset.h"

namespace oxletool {

namespace {

// ------------------------------------------------------------------ parsing

bool name_char(char c) {
  return !std::isspace(static_cast<unsigned char>(c)) && std::string("()|?*+{}\":").find(c) == std::string::npos;
}

// Parentheses and repetitions nest at most this deep, so that the
// recursive steps below stay within the stack whatever the text.
constexpr int MAX_DEPTH = 200;

struct Parser {
  const std::string &s;
  size_t at = 0;
  std::string error;
  int depth = 0;

  void blanks() {
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
  }
  bool fails(const std::string &what) {
    if (error.empty()) error = what;
    return false;
  }
  std::string name() {
    const size_t from = at;
    while (at < s.size() && name_char(s[at])) ++at;
    return s.substr(from, at - from);
  }

  // Items up to the end, a ')', a '|' or a '}'; at the top of a rule also
  // up to a '{'.
  bool sequence(Element &out, bool top = false) {
    out.kind = Element::SEQUENCE;
    while (true) {
      blanks();
      if (at >= s.size() || s[at] == ')' || s[at] == '|' || s[at] == '}') return true;
      if (s[at] == '{') return top || fails("braces stand only at the top of a rule");
      Element e;
      if (!item(e)) return false;
      out.parts.push_back(std::move(e));
    }
  }

  bool item(Element &out) {
    if (!primary(out)) return false;
    for (int nested = depth; at < s.size() && (s[at] == '?' || s[at] == '*' || s[at] == '+');) {
      if (++nested > MAX_DEPTH) return fails("the elements nest too deeply");
      Element inner = std::move(out);
      out = Element{};
      out.kind = s[at] == '?' ? Element::OPTIONAL : s[at] == '*' ? Element::STAR : Element::PLUS;
      out.parts.push_back(std::move(inner));
      ++at;
    }
    return true;
  }

  bool primary(Element &out) {
    const char c = s[at];
    if (c == '"') {
      const size_t end = s.find('"', at + 1);
      if (end == std::string::npos) return fails("a quoted word is not closed");
      out.kind = Element::LABEL;
      out.text = s.substr(at + 1, end - at - 1);
      if (out.text.empty()) return fails("an empty quoted word");
      for (char w : out.text)
        if (std::isspace(static_cast<unsigned char>(w)))
          return fails("a quoted word holds one word: \"" + out.text + "\"");
      at = end + 1;
      return true;
    }
    if (c == '(') {
      ++at;
      if (++depth > MAX_DEPTH) return fails("the elements nest too deeply");
      out.kind = Element::ALTERNATIVE;
      while (true) {
        Element branch;
        if (!sequence(branch)) return false;
        if (branch.parts.empty()) return fails("an empty alternative");
        out.parts.push_back(std::move(branch));
        if (at >= s.size()) return fails("a '(' is not closed");
        if (s[at] == ')') {
          ++at;
          --depth;
          return true;
        }
        if (s[at] != '|') return fails(std::string("unexpected '") + s[at] + "'");
        ++at;
      }
    }
    if (c == ':') {
      ++at;
      const std::string tag = name();
      if (tag.empty()) return fails("a tag name is missing after ':'");
      out.kind = Element::LABEL;
      out.text = ":" + tag;
      return true;
    }
    const std::string n = name();
    if (n.empty()) return fails(std::string("unexpected '") + c + "'");
    out.kind = Element::LABEL;
    out.text = n;
    out.name = n != "_w" && n != "_cap";
    return true;
  }

  bool rule(bool fact, Rule &r) {
    while (true) {
      blanks();
      if (at >= s.size()) break;
      Piece p;
      if (s[at] == '{') {
        ++at;
        blanks();
        if (fact) {
          p.kind = Piece::ARGUMENT;
          p.argument = name();
          blanks();
          if (p.argument.empty() || at >= s.size() || s[at] != ':')
            return fails("an argument is {ARG: ELEMENTS}");
          ++at;
        } else {
          p.kind = Piece::COVERED;
          for (const Piece &q : r.pieces)
            if (q.kind == Piece::COVERED) return fails("a concept has one braced part");
        }
        if (!sequence(p.elements)) return false;
        if (at >= s.size() || s[at] != '}') return fails("a '{' is not closed");
        ++at;
        if (p.elements.parts.empty()) return fails("empty braces");
      } else {
        if (!sequence(p.elements, true)) return false;
        if (at < s.size() && s[at] != '{') return fails(std::string("unexpected '") + s[at] + "'");
      }
      r.pieces.push_back(std::move(p));
    }
    if (r.pieces.empty()) return fails("the rule has no elements");
    if (fact) {
      bool any = false;
      for (const Piece &p : r.pieces) any = any || p.kind == Piece::ARGUMENT;
      if (!any) return fails("a fact needs an argument {ARG: ELEMENTS}");
    }
    return true;
  }
};

// ---------------------------------------------------------------- automata

constexpr uint32_t EMPTY = 0xffffffffu;
// Subsets beyond this make the stage refused rather than the tool stall.
constexpr size_t MAX_STATES = 200000;

struct Nfa {
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> moves;
  std::set<uint32_t> finals;
  uint32_t state() {
    moves.emplace_back();
    return static_cast<uint32_t>(moves.size() - 1);
  }
  void move(uint32_t from, uint32_t label, uint32_t to) { moves[from].emplace_back(label, to); }
};

struct Builder {
  Nfa &nfa;
  const std::function<uint32_t(const std::string &)> &label;

  // A fragment from `from`; its end state.
  uint32_t element(const Element &e, uint32_t from) {
    switch (e.kind) {
      case Element::LABEL: {
        const uint32_t to = nfa.state();
        nfa.move(from, label(e.text), to);
        return to;
      }
      case Element::SEQUENCE:
        for (const Element &p : e.parts) from = element(p, from);
        return from;
      case Element::ALTERNATIVE: {
        const uint32_t to = nfa.state();
        for (const Element &p : e.parts) {
          const uint32_t start = nfa.state();
          nfa.move(from, EMPTY, start);
          nfa.move(element(p, start), EMPTY, to);
        }
        return to;
      }
      default: {
        const uint32_t start = nfa.state();
        nfa.move(from, EMPTY, start);
        const uint32_t end = element(e.parts[0], start);
        const uint32_t to = nfa.state();
        nfa.move(end, EMPTY, to);
        if (e.kind != Element::PLUS) nfa.move(from, EMPTY, to);
        if (e.kind != Element::OPTIONAL) nfa.move(end, EMPTY, start);
        return to;
      }
    }
  }

  uint32_t codes(uint32_t from, std::initializer_list<uint32_t> values) {
    for (uint32_t v : values) {
      const uint32_t to = nfa.state();
      nfa.move(from, v, to);
      from = to;
    }
    return from;
  }

  void rule(const Rule &r, uint32_t start) {
    uint32_t at = codes(start, {OP_GROUP_OPEN});
    const uint32_t name = label(r.name);
    bool covered = false;
    for (const Piece &p : r.pieces) covered = covered || p.kind == Piece::COVERED;
    if (!r.fact && !covered) at = codes(at, {OP_CAPTURE_OPEN});
    for (const Piece &p : r.pieces) {
      if (p.kind == Piece::PLAIN) {
        at = element(p.elements, at);
        continue;
      }
      at = codes(at, {OP_CAPTURE_OPEN});
      at = element(p.elements, at);
      at = codes(at, {OP_CAPTURE_CLOSE, p.kind == Piece::ARGUMENT ? label(p.argument) : name});
    }
    if (r.fact)
      at = codes(at, {OP_GROUP_CLOSE, OP_PUSH_LABEL, name, OP_ACTION, OX_ACTION_FACT, r.priority});
    else if (covered)
      at = codes(at, {OP_GROUP_CLOSE, OP_ACTION, OX_ACTION_CONCEPT_SEQUENCE, r.priority});
    else
      at = codes(at, {OP_CAPTURE_CLOSE, name, OP_GROUP_CLOSE, OP_ACTION,
                      OX_ACTION_CONCEPT_SEQUENCE, r.priority});
    nfa.finals.insert(at);
  }
};

std::vector<uint32_t> closure(const Nfa &nfa, std::vector<uint32_t> states) {
  std::set<uint32_t> seen(states.begin(), states.end());
  for (size_t i = 0; i < states.size(); ++i)
    for (const auto &[l, to] : nfa.moves[states[i]])
      if (l == EMPTY && seen.insert(to).second) states.push_back(to);
  return {seen.begin(), seen.end()};
}

}  // namespace

bool parse_rule(const std::string &text, bool fact, int line, Rule &rule, std::string &error) {
  rule.line = line;
  rule.fact = fact;
  Parser p{text, 0, {}, 0};
  if (!p.rule(fact, rule)) {
    error = p.error;
    return false;
  }
  return true;
}

bool matches_nothing(const Element &e) {
  switch (e.kind) {
    case Element::LABEL:
      return false;
    case Element::SEQUENCE:
      for (const Element &p : e.parts)
        if (!matches_nothing(p)) return false;
      return true;
    case Element::ALTERNATIVE:
      for (const Element &p : e.parts)
        if (matches_nothing(p)) return true;
      return false;
    case Element::PLUS:
      return matches_nothing(e.parts[0]);
    default:
      return true;
  }
}

FSOBJECT *compile_rules(const std::vector<Rule> &rules,
                        const std::function<uint32_t(const std::string &)> &label,
                        std::string &error) {
  Nfa nfa;
  const uint32_t start = nfa.state();
  Builder b{nfa, label};
  for (const Rule &r : rules) {
    const uint32_t s = nfa.state();
    nfa.move(start, EMPTY, s);
    b.rule(r, s);
  }
  // Subsets of NFA states, numbered as they are met; 0 is the start.
  std::map<std::vector<uint32_t>, uint32_t> ids;
  std::vector<std::vector<uint32_t>> subsets;
  std::vector<std::map<uint32_t, uint32_t>> moves;
  subsets.push_back(closure(nfa, {start}));
  ids.emplace(subsets[0], 0);
  for (size_t i = 0; i < subsets.size(); ++i) {
    std::map<uint32_t, std::vector<uint32_t>> by_label;
    for (uint32_t q : subsets[i])
      for (const auto &[l, to] : nfa.moves[q])
        if (l != EMPTY) by_label[l].push_back(to);
    moves.emplace_back();
    for (auto &[l, targets] : by_label) {
      std::vector<uint32_t> next = closure(nfa, targets);
      auto [it, added] = ids.emplace(next, static_cast<uint32_t>(subsets.size()));
      if (added) {
        if (subsets.size() >= MAX_STATES) {
          error = "the rules of the stage make too large a trigger set";
          return nullptr;
        }
        subsets.push_back(std::move(next));
      }
      moves[i][l] = it->second;
    }
  }
  AT_L44 *dfa = init_at_l44(static_cast<uint32_t>(subsets.size()));
  for (size_t i = 0; i < subsets.size(); ++i) add_state_at_l44(dfa);
  for (size_t i = 0; i < subsets.size(); ++i) {
    for (uint32_t q : subsets[i])
      if (nfa.finals.count(q)) dfa->state[i].type = 5;
    for (const auto &[l, to] : moves[i]) add_tr_at_l44_ordered(dfa, static_cast<uint32_t>(i), l, to);
  }
  FSOBJECT *whole = at_l44_to_fsobject(dfa);
  FSOBJECT *minimal = gmnm_standard_fsobject(whole);
  if (minimal == nullptr) return whole;
  whole->rmO(whole, 0);
  return minimal;
}

}  // namespace oxletool
