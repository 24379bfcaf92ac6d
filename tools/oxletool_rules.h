// The rule statements of the oxletool text: `concept NAME N = ELEMENTS`,
// `fact NAME N = ELEMENTS`, parsed into element trees and compiled into
// trigger-set paths; the rules of one stage become one deterministic,
// minimal automaton.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FSOBJECT;

namespace oxletool {

// One element of a rule: a label (a word, `_w`, `_cap`, an item label or
// a tag ":TAG"), a sequence, an alternative, or a repetition of one.
struct Element {
  enum Kind { LABEL, SEQUENCE, ALTERNATIVE, OPTIONAL, STAR, PLUS } kind = SEQUENCE;
  std::string text;     // LABEL: the label's text
  bool name = false;    // LABEL: a NAME (an item label that must be known)
  std::vector<Element> parts;
};

// A top-level piece of a rule: plain elements, the braced part of a
// concept, or an argument of a fact.
struct Piece {
  enum Kind { PLAIN, COVERED, ARGUMENT } kind = PLAIN;
  std::string argument;  // ARGUMENT: its label
  Element elements;
};

struct Rule {
  int line = 0;
  bool fact = false;
  std::string name;
  uint32_t priority = 0;
  std::vector<Piece> pieces;
};

// The rule of a `concept` or `fact` statement (its text after the
// keyword); the message of a failure in `error`.
bool parse_rule(const std::string &text, bool fact, int line, Rule &rule, std::string &error);
// True when the elements can match without any item.
bool matches_nothing(const Element &e);

// The trigger-set automaton of the rules (one band, state 0 the start,
// final states of type 5), labels through `label`; null with `error` when
// the union grows past its limit. The caller releases it.
FSOBJECT *compile_rules(const std::vector<Rule> &rules,
                        const std::function<uint32_t(const std::string &)> &label,
                        std::string &error);

}  // namespace oxletool
