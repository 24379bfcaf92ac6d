// The host's statement parser: an LL(1) parser driven by the table set a
// procedure hands over. It repairs syntax errors by deleting and inserting
// symbols at the costs the tables give, reports each repair as a statement
// error with its line, and runs the grammar's actions into parsed-statement
// records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quvhost/session.h"
#include "quvhost/stmt_lexer.h"

namespace quvhost {

// A decoded, checked view of a table set.
struct GrammarView {
  bool ok = false;
  std::string error;  // why the table set was refused
  int first_nt = 0, nterm = 0, nparse = 0, never = 127, abandon = 63, ninstbl = 0;
  int nnt = 0;
  const unsigned char *t[15] = {};
  struct Production {
    int lhs = 0;            // nonterminal index
    std::vector<int> rhs;   // natural order; actions negative
  };
  std::vector<Production> prods;  // by production number (gaps have lhs -1)
  std::vector<int> eps_prod;      // per nonterminal, or -1
  std::vector<std::vector<bool>> first, follow;  // per nonterminal, by terminal
  std::vector<bool> nullable;
  std::vector<int> ins_nt;        // insertion cost per nonterminal
  // Cheapest cost of inserting a prefix of nonterminal N so that terminal a
  // can follow it, and the production that starts that prefix.
  std::vector<std::vector<int>> ecost, eprod;
  std::vector<std::pair<std::string, int>> keywords;  // upper-case name -> symbol
  // The values an option takes, for a nonterminal whose every alternative
  // starts with a terminal and at least one with a keyword (YES | NO,
  // NONE | LOG ...), in the grammar's order; empty for other nonterminals.
  // A value of a token class carries the range action before it, if any.
  struct Choice {
    int symbol = 0;
    int range_kind = 0;  // 0, or the range action's kind (20, 21, 22)
    std::vector<int> range;  // its arguments
  };
  std::vector<std::vector<Choice>> choices;  // per nonterminal

  int inscost(int symbol) const;
  int delcost(int terminal) const;
  int action_kind(int action) const;
  std::vector<int> action_args(int action) const;
  std::vector<int> insertion_string(int nt) const;
  std::string symbol_name(int symbol) const;
  // A keyword as the grammar spells it ("YES"), without quotes.
  std::string keyword_name(int symbol) const;
  // "YES or NO", "NONE, BIN, BINARY or LOG": the values `choices[nt]` names.
  std::string choice_list(int nt) const;
  int predict(int nt, int terminal) const;  // production or -1
  int keyword(const std::string &upper) const;
  int punctuation(const std::string &text) const;
};

// Decodes a table set; `view.ok` is false (with a reason) for a table set
// whose header or tables do not hold together.
GrammarView decode_grammar(const void *header);

// Parses the step's statements against the grammar. Records go into
// `step`; every repair is logged. Returns the number of statement errors.
int32_t parse_statements(Session &session, StepContext &step, const void *grammar);
// The same with a table set decoded beforehand (view.ok must be true).
int32_t parse_statements(Session &session, StepContext &step, const GrammarView &view);

}  // namespace quvhost
