#include "quvhost/stmt_parser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "host/dataset_routines.h"
#include "host/grammar_tables.h"
#include "quvhost/datasets.h"
#include "quvhost/step_inputs.h"

namespace quvhost {

namespace {

constexpr int kInf = 1 << 28;
constexpr int kMaxProductions = 4000;
constexpr int kMaxRhs = 200;
constexpr int kMaxActions = 2000;
constexpr int kMaxNonterminals = 1000;
constexpr size_t kMaxSteps = 2000000;
constexpr int kDeleteWindow = 12;   // tokens a single repair may delete
constexpr int kValidateTokens = 12;  // tokens a repair must let through, up to the statement end

std::string upper(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int GrammarView::inscost(int symbol) const {
  if (symbol < 1) return never;
  if (symbol <= nterm) return t[QUV_GT_INSCOST][symbol - 1];
  int n = symbol - first_nt;
  if (n < 0 || n >= nnt) return never;
  return ins_nt[n];
}

int GrammarView::delcost(int terminal) const {
  if (terminal < 1 || terminal > nterm) return 10;  // unknown characters
  return t[QUV_GT_DELCOST][terminal - 1];
}

int GrammarView::action_kind(int action) const {
  return quv_gt_i16(t[QUV_GT_ACTMAP], action - 1);
}

std::vector<int> GrammarView::action_args(int action) const {
  std::vector<int> out;
  int start = quv_gt_i16(t[QUV_GT_ARGNDX], action - 1);
  if (start < 0) return out;
  int count = quv_gt_i16(t[QUV_GT_ARGTBL], start);
  if (count < 0 || count > 32) return out;
  for (int i = 0; i < count; ++i) out.push_back(quv_gt_i16(t[QUV_GT_ARGTBL], start + 1 + i));
  return out;
}

std::vector<int> GrammarView::insertion_string(int nt) const {
  std::vector<int> out;
  if (nt < 0 || nt >= nnt) return out;
  int start = quv_gt_i16(t[QUV_GT_INSNDX], nt);
  if (start < 0 || start >= ninstbl) return out;
  int count = quv_gt_i16(t[QUV_GT_INSTBL], start);
  for (int i = 0; i < count && start + 1 + i < ninstbl; ++i)
    out.push_back(quv_gt_i16(t[QUV_GT_INSTBL], start + 1 + i));
  return out;
}

std::string GrammarView::symbol_name(int symbol) const {
  static const char *classes[] = {"",
                                  "\";\"",
                                  "a name",
                                  "a quoted string",
                                  "an integer",
                                  "a number",
                                  "a two-level name",
                                  "a format",
                                  "a date constant",
                                  "a time constant",
                                  "a date-time constant",
                                  "a missing value",
                                  "a name literal",
                                  "a catalogue name",
                                  "a data set name",
                                  "a reserved token",
                                  "a reserved token",
                                  "a reserved token",
                                  "a reserved token",
                                  "a reserved token"};
  if (symbol >= 1 && symbol <= 19) return classes[symbol];
  if (symbol == nterm) return "the end of the step";
  std::string name = keyword_name(symbol);
  if (name.empty()) return "symbol " + std::to_string(symbol);
  return "\"" + name + "\"";
}

std::string GrammarView::keyword_name(int symbol) const {
  for (int i = 0; i < nterm; ++i) {
    if (quv_gt_u16(t[QUV_GT_SYMMAP], i) != symbol) continue;
    int off = quv_gt_u16(t[QUV_GT_SYMNDX], i);
    int len = t[QUV_GT_SYMTBL][off];
    return std::string(reinterpret_cast<const char *>(t[QUV_GT_SYMTBL] + off + 1), len);
  }
  return {};
}

std::string GrammarView::choice_list(int nt) const {
  if (nt < 0 || nt >= static_cast<int>(choices.size())) return {};
  const auto &list = choices[nt];
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    const Choice &c = list[i];
    if (i > 0) out += i + 1 == list.size() ? " or " : ", ";
    if (c.symbol > 19) {
      out += keyword_name(c.symbol);
      continue;
    }
    out += symbol_name(c.symbol);
    auto arg = [&](size_t k) { return k < c.range.size() ? c.range[k] : 0; };
    char buf[96];
    if (c.range_kind == 20) {
      std::snprintf(buf, sizeof buf, " from %d to %d", arg(0), arg(1));
      out += buf;
    } else if (c.range_kind == 21) {
      std::snprintf(buf, sizeof buf, " of at least %d", arg(0));
      out += buf;
    } else if (c.range_kind == 22 && arg(1) && arg(3)) {
      std::snprintf(buf, sizeof buf, " from %g to %g", static_cast<double>(arg(0)) / arg(1),
                    static_cast<double>(arg(2)) / arg(3));
      out += buf;
    }
  }
  return out;
}

int GrammarView::predict(int nt, int terminal) const {
  if (nt < 0 || nt >= nnt) return -1;
  long idx = static_cast<long>(quv_gt_i16(t[QUV_GT_PRSNDX], nt)) + terminal;
  if (idx >= 0 && idx < nparse) {
    int e = quv_gt_u16(t[QUV_GT_PRSLST], idx);
    if (e > 0 && e - 1 < static_cast<int>(prods.size()) && prods[e - 1].lhs == nt) return e - 1;
  }
  if (eps_prod[nt] >= 0 && terminal >= 1 && terminal <= nterm && follow[nt][terminal])
    return eps_prod[nt];
  return -1;
}

int GrammarView::keyword(const std::string &name) const {
  auto it = std::lower_bound(keywords.begin(), keywords.end(), std::make_pair(name, 0));
  if (it != keywords.end() && it->first == name) return it->second;
  return 0;
}

int GrammarView::punctuation(const std::string &text) const { return keyword(text); }

GrammarView decode_grammar(const void *grammar) {
  GrammarView g;
  auto *h = static_cast<const unsigned char *>(grammar);
  if (!h) {
    g.error = "no grammar tables";
    return g;
  }
  if (quv_gt_u16(h, 0) != 1) {
    g.error = "unknown grammar table format";
    return g;
  }
  g.first_nt = quv_gt_u16(h, 1);
  g.nterm = quv_gt_u16(h, 2);
  g.nparse = quv_gt_u16(h, 3);
  g.never = quv_gt_u16(h, QUV_GRAMMAR_COSTS_OFFSET / 2);
  g.abandon = quv_gt_u16(h, QUV_GRAMMAR_COSTS_OFFSET / 2 + 1);
  g.ninstbl = quv_gt_u16(h, QUV_GRAMMAR_COSTS_OFFSET / 2 + 2);
  int classes = quv_gt_u16(h, QUV_GRAMMAR_CLASSES_OFFSET / 2);
  if (classes != 19 || g.nterm <= 23 || g.first_nt != g.nterm + 1 || g.nparse == 0) {
    g.error = "grammar header does not describe the host's token classes";
    return g;
  }
  for (int i = 0; i < QUV_GT_COUNT; ++i) {
    g.t[i] = quv_gt_address(h, i);
    if (!g.t[i]) {
      g.error = "grammar table " + std::to_string(i + 1) + " is missing";
      return g;
    }
  }
  // The productions are those the parse table names.
  std::vector<bool> used(kMaxProductions, false);
  int maxp = -1;
  for (int i = 0; i < g.nparse; ++i) {
    int e = quv_gt_u16(g.t[QUV_GT_PRSLST], i);
    if (e == 0) continue;
    if (e > kMaxProductions) {
      g.error = "parse table names production " + std::to_string(e - 1);
      return g;
    }
    used[e - 1] = true;
    maxp = std::max(maxp, e - 1);
  }
  g.prods.resize(maxp + 1);
  for (auto &p : g.prods) p.lhs = -1;
  for (int p = 0; p <= maxp; ++p) {
    if (!used[p]) continue;
    int lhs = quv_gt_i16(g.t[QUV_GT_LHSTBL], p);
    int start = quv_gt_u16(g.t[QUV_GT_PRDNDX], p);
    int count = quv_gt_i16(g.t[QUV_GT_PRDLST], start);
    if (lhs < 0 || lhs >= kMaxNonterminals || count < 0 || count > kMaxRhs) {
      g.error = "production " + std::to_string(p) + " is malformed";
      return g;
    }
    auto &prod = g.prods[p];
    prod.lhs = lhs;
    for (int i = count; i >= 1; --i) {
      int s = quv_gt_i16(g.t[QUV_GT_PRDLST], start + i);
      if (s == 0 || s < -kMaxActions || s > g.first_nt + kMaxNonterminals - 1) {
        g.error = "production " + std::to_string(p) + " names an unknown symbol";
        return g;
      }
      prod.rhs.push_back(s);
      if (s >= g.first_nt) g.nnt = std::max(g.nnt, s - g.first_nt + 1);
    }
    g.nnt = std::max(g.nnt, lhs + 1);
  }
  const int nnt = g.nnt, nterm = g.nterm;
  g.eps_prod.assign(nnt, -1);
  g.nullable.assign(nnt, false);
  g.first.assign(nnt, std::vector<bool>(nterm + 1, false));
  g.follow.assign(nnt, std::vector<bool>(nterm + 1, false));
  for (int p = 0; p <= maxp; ++p) {
    if (g.prods[p].lhs < 0) continue;
    bool empty = true;
    for (int s : g.prods[p].rhs)
      if (s > 0) empty = false;
    if (empty) g.eps_prod[g.prods[p].lhs] = p;
  }
  auto is_nt = [&](int s) { return s >= g.first_nt; };
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto &p : g.prods) {
      if (p.lhs < 0) continue;
      bool all_null = true;
      for (int s : p.rhs) {
        if (s < 0) continue;
        if (!is_nt(s)) {
          if (!g.first[p.lhs][s]) g.first[p.lhs][s] = changed = true;
          all_null = false;
          break;
        }
        int n = s - g.first_nt;
        for (int a = 1; a <= nterm; ++a)
          if (g.first[n][a] && !g.first[p.lhs][a]) g.first[p.lhs][a] = changed = true;
        if (!g.nullable[n]) {
          all_null = false;
          break;
        }
      }
      if (all_null && !g.nullable[p.lhs]) g.nullable[p.lhs] = changed = true;
    }
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto &p : g.prods) {
      if (p.lhs < 0) continue;
      for (size_t i = 0; i < p.rhs.size(); ++i) {
        int s = p.rhs[i];
        if (s < 0 || !is_nt(s)) continue;
        int n = s - g.first_nt;
        bool rest_null = true;
        for (size_t j = i + 1; j < p.rhs.size() && rest_null; ++j) {
          int r = p.rhs[j];
          if (r < 0) continue;
          if (!is_nt(r)) {
            if (!g.follow[n][r]) g.follow[n][r] = changed = true;
            rest_null = false;
          } else {
            int m = r - g.first_nt;
            for (int a = 1; a <= nterm; ++a)
              if (g.first[m][a] && !g.follow[n][a]) g.follow[n][a] = changed = true;
            rest_null = g.nullable[m];
          }
        }
        if (rest_null)
          for (int a = 1; a <= nterm; ++a)
            if (g.follow[p.lhs][a] && !g.follow[n][a]) g.follow[n][a] = changed = true;
      }
    }
  }
  g.ins_nt.assign(nnt, g.never);
  for (int n = 0; n < nnt; ++n) g.ins_nt[n] = g.t[QUV_GT_INSCOST][g.first_nt - 1 + n];
  // Cheapest prefix insertions.
  g.ecost.assign(nnt, std::vector<int>(nterm + 1, kInf));
  g.eprod.assign(nnt, std::vector<int>(nterm + 1, -1));
  for (bool changed = true; changed;) {
    changed = false;
    for (int pi = 0; pi <= maxp; ++pi) {
      const auto &p = g.prods[pi];
      if (p.lhs < 0) continue;
      for (int a = 1; a <= nterm; ++a) {
        int acc = 0, best = kInf;
        for (int s : p.rhs) {
          if (s < 0) continue;
          if (!is_nt(s)) {
            if (s == a) {
              best = std::min(best, acc);
              break;
            }
            acc += g.inscost(s);
          } else {
            int m = s - g.first_nt;
            if (g.ecost[m][a] < kInf) best = std::min(best, acc + g.ecost[m][a]);
            acc += g.ins_nt[m];
          }
          if (acc >= kInf) break;
        }
        if (best < g.ecost[p.lhs][a]) {
          g.ecost[p.lhs][a] = best;
          g.eprod[p.lhs][a] = pi;
          changed = true;
        }
      }
    }
  }
  for (int i = 0; i < nterm; ++i) {
    int off = quv_gt_u16(g.t[QUV_GT_SYMNDX], i);
    int len = g.t[QUV_GT_SYMTBL][off];
    int sym = quv_gt_u16(g.t[QUV_GT_SYMMAP], i);
    if (sym < 1 || sym > nterm) {
      g.error = "symbol map names symbol " + std::to_string(sym);
      return g;
    }
    std::string name(reinterpret_cast<const char *>(g.t[QUV_GT_SYMTBL] + off + 1), len);
    if (sym <= 19 || sym == nterm) continue;  // token classes and the end marker
    g.keywords.emplace_back(name, sym);
  }
  std::sort(g.keywords.begin(), g.keywords.end());
  // The nonterminals that list an option's values. A keyword is a terminal
  // past the token classes whose name starts with a letter (not "(" or "=").
  auto is_keyword = [&](int sym) {
    if (sym <= 19 || sym >= nterm) return false;
    std::string name = g.keyword_name(sym);
    return !name.empty() && std::isalpha(static_cast<unsigned char>(name[0]));
  };
  g.choices.assign(nnt, {});
  for (int n = 0; n < nnt; ++n) {
    if (g.nullable[n]) continue;
    std::vector<GrammarView::Choice> list;
    bool values = true, keyword = false;
    for (int pi = 0; pi <= maxp && values; ++pi) {
      const auto &p = g.prods[pi];
      if (p.lhs != n) continue;
      GrammarView::Choice c;
      for (int s : p.rhs) {
        if (s < 0) {
          int kind = g.action_kind(-s);
          if (kind == 20 || kind == 21 || kind == 22) {
            c.range_kind = kind;
            c.range = g.action_args(-s);
          }
          continue;
        }
        c.symbol = s;
        break;
      }
      if (c.symbol <= 0 || is_nt(c.symbol)) {
        values = false;
        break;
      }
      keyword |= is_keyword(c.symbol);
      list.push_back(std::move(c));
    }
    if (values && keyword) g.choices[n] = std::move(list);
  }
  g.ok = true;
  return g;
}

namespace {

class Parser {
 public:
  Parser(Session &s, StepContext &step, const GrammarView &g)
      : ss_(s), step_(step), g_(g), toks_(scan_step(step.statements)) {
    join_dollar_keywords();
    mark_secrets();
  }

  int32_t run();

 private:
  using Stack = std::vector<int>;

  Session &ss_;
  StepContext &step_;
  const GrammarView &g_;
  std::vector<Token> toks_;
  size_t pos_ = 0;
  Stack stack_;
  int32_t errors_ = 0;

  // Action state.
  quv_stmt *record_ = nullptr;
  quv_stmt *last_record_ = nullptr;
  bool name_next_ = false;
  bool next_is_procedure_ = false;
  int store_slot_ = 0, store_kind_ = 0;
  int append_slot_ = 0;
  bool fileref_next_ = false;
  bool fileref_ready_ = false;
  Token fileref_;
  bool var_next_ = false;
  Token last_var_;
  int varlist_slot_ = 0;
  bool dsname_next_ = false;
  Token dsname_;
  bool ds_capture_ = false;
  std::string ds_options_;
  bool ds_has_options_ = false;
  bool range_ = false;
  std::map<std::pair<quv_stmt *, int>, std::vector<quv_stmt_item>> lists_;
  // Ranges: 20 integer bounds, 21 a lower bound only, 22 real bounds.
  int range_kind_ = 0;
  double range_lo_ = 0, range_hi_ = 0;
  // Integer lists: the slot being filled and the numbers of every list.
  int number_slot_ = 0;
  bool append_number_ = false;
  std::map<std::pair<quv_stmt *, int>, std::vector<double>> numbers_;
  // Variables looked up in a data set of the procedure statement once the
  // whole step is read (the data set may be named after the variable).
  struct VariableRef {
    quv_stmt *record;
    int slot, dataset_slot, type;
  };
  int var_dataset_slot_ = 0, var_type_ = 0;
  std::vector<VariableRef> variables_;
  int screen_kind_ = 0;
  // Tokens that are passwords: never written to the log.
  std::vector<bool> secret_;

  int end_symbol() const { return g_.nterm; }
  int base_symbol(const Token &t) const {
    if (t.cls == TK_END_MARK) return end_symbol();
    if (t.cls == TK_NONE) return g_.punctuation(t.text);
    return t.cls;
  }
  int keyword_symbol(const Token &t) const {
    if (t.cls != TK_NAMEX) return 0;
    return g_.keyword(upper(t.text));
  }
  bool acceptable(const Stack &st, int a) const;
  int classify(const Stack &st, const Token &t) const;
  int insert_cost(const Stack &st, int a) const;
  void insert_until(Stack &st, int a, bool dry, const Token &before);
  bool dry_parse(Stack st, size_t from, int count) const;
  void repair();
  bool refuse_value(int nt);
  void report(int number, const Token &at, const std::string &a, const std::string &b = "");

  void consume(const Token &t, int symbol);
  void action(int number);
  quv_stmt_slot *slot(int n);
  void open_record(int nslots);
  void finish();
  void resolve_variable(const VariableRef &v);
  bool in_range(double v, const Token &t);
  void join_dollar_keywords();
  void mark_secrets();
  void statement_error() { ++errors_; }
};

bool Parser::acceptable(const Stack &st, int a) const {
  if (a <= 0) return false;
  for (auto it = st.rbegin(); it != st.rend(); ++it) {
    int s = *it;
    if (s < 0) continue;
    if (s <= g_.nterm) return s == a;
    int n = s - g_.first_nt;
    if (n < 0 || n >= g_.nnt) return false;
    if (g_.first[n][a]) return true;
    if (!g_.nullable[n]) return false;
  }
  return false;
}

int Parser::classify(const Stack &st, const Token &t) const {
  int kw = keyword_symbol(t);
  int base = base_symbol(t);
  if (!kw) return base;
  if (acceptable(st, kw)) return kw;
  if (acceptable(st, base)) return base;
  return kw;
}

int Parser::insert_cost(const Stack &st, int a) const {
  if (a <= 0) return kInf;
  int acc = 0;
  for (auto it = st.rbegin(); it != st.rend(); ++it) {
    int s = *it;
    if (s < 0) continue;
    if (s <= g_.nterm) {
      if (s == a) return acc;
      int c = g_.inscost(s);
      if (c >= g_.never) return kInf;
      acc += c;
      continue;
    }
    int n = s - g_.first_nt;
    if (n < 0 || n >= g_.nnt) return kInf;
    if (g_.first[n][a]) return acc;
    if (g_.ecost[n][a] < kInf) return acc + g_.ecost[n][a];
    if (g_.ins_nt[n] >= g_.never && !g_.nullable[n]) return kInf;
    if (!g_.nullable[n]) acc += g_.ins_nt[n];
  }
  return kInf;
}

// Inserts symbols from the top of the stack until `a` can be read.
void Parser::insert_until(Stack &st, int a, bool dry, const Token &before) {
  for (size_t guard = 0; !st.empty() && guard < 100000; ++guard) {
    int s = st.back();
    if (s < 0) {
      st.pop_back();
      if (!dry) action(-s);
      continue;
    }
    if (s <= g_.nterm) {
      if (s == a) return;
      st.pop_back();
      if (!dry) {
        report(21, before, g_.symbol_name(s));
        Token fake;
        fake.inserted = true;
        fake.line = before.line;
        consume(fake, s);
      }
      continue;
    }
    int n = s - g_.first_nt;
    if (g_.predict(n, a) >= 0) return;
    if (g_.ecost[n][a] < kInf && g_.eprod[n][a] >= 0) {
      st.pop_back();
      const auto &rhs = g_.prods[g_.eprod[n][a]].rhs;
      for (auto it = rhs.rbegin(); it != rhs.rend(); ++it) st.push_back(*it);
      continue;
    }
    st.pop_back();
    if (!dry) {
      std::string what;
      for (int sym : g_.insertion_string(n)) {
        if (!what.empty()) what += " ";
        what += g_.symbol_name(sym);
      }
      if (!what.empty()) report(21, before, what);
    }
  }
}

// Whether `count` tokens from `from` parse on a copy of the stack.
bool Parser::dry_parse(Stack st, size_t from, int count) const {
  size_t p = from;
  int read = 0;
  for (size_t guard = 0; guard < 100000; ++guard) {
    if (p >= toks_.size() || read >= count) return true;
    if (st.empty()) return false;
    int a = classify(st, toks_[p]);
    int s = st.back();
    if (s < 0) {
      st.pop_back();
      continue;
    }
    if (s <= g_.nterm) {
      if (s != a) return false;
      st.pop_back();
      // A repair that carries the parse to the end of its statement is good.
      if (toks_[p].cls == TK_END_MARK || toks_[p].cls == TK_ENDJB) return true;
      ++p;
      ++read;
      continue;
    }
    int pr = g_.predict(s - g_.first_nt, a);
    if (pr < 0) return false;
    st.pop_back();
    const auto &rhs = g_.prods[pr].rhs;
    for (auto it = rhs.rbegin(); it != rhs.rend(); ++it) st.push_back(*it);
  }
  return false;
}

void Parser::report(int number, const Token &at, const std::string &a, const std::string &b) {
  statement_error();
  bool secret = false;
  if (!toks_.empty() && &at >= &toks_.front() && &at <= &toks_.back())
    secret = secret_[static_cast<size_t>(&at - &toks_.front())];
  std::string where = at.cls == TK_END_MARK ? "the end of the step"
                      : at.cls == TK_ENDJB  ? "\";\""
                      : secret              ? "a password"
                                            : "\"" + at.text + "\"";
  switch (number) {
    case 20: ss_.log.message(175, 20, at.line, where.c_str()); break;
    case 21: ss_.log.message(175, 21, at.line, a.c_str(), where.c_str()); break;
    case 22: ss_.log.message(175, 22, at.line, where.c_str()); break;
    default: ss_.log.message(175, number, at.line, a.c_str(), b.c_str()); break;
  }
}

void Parser::repair() {
  struct Candidate {
    int k = -1, total = kInf;
    bool valid = false;
  } best;
  int del = 0;
  for (int k = 0; k <= kDeleteWindow && pos_ + k < toks_.size(); ++k) {
    if (k > 0) {
      const Token &gone = toks_[pos_ + k - 1];
      if (gone.cls == TK_END_MARK) break;
      int sym = keyword_symbol(gone);
      del += g_.delcost(sym ? sym : base_symbol(gone));
    }
    int a = classify(stack_, toks_[pos_ + k]);
    int c = insert_cost(stack_, a);
    if (c >= kInf) continue;
    int total = del + c;
    Stack copy = stack_;
    insert_until(copy, a, true, toks_[pos_ + k]);
    bool valid = dry_parse(copy, pos_ + k, kValidateTokens);
    bool better = best.k < 0 || (valid && !best.valid) ||
                  (valid == best.valid && total < best.total);
    if (better) best = {k, total, valid};
  }
  if (best.k < 0 || best.total > g_.abandon) {
    // Nothing cheap mends it: drop the rest of the statement.
    const Token &at = toks_[pos_];
    if (at.cls == TK_END_MARK) {
      // Only insertions are left; take them whatever they cost.
      insert_until(stack_, end_symbol(), false, at);
      return;
    }
    report(22, at, "");
    if (at.cls == TK_ENDJB) {
      ++pos_;
      return;
    }
    while (pos_ < toks_.size() && toks_[pos_].cls != TK_ENDJB && toks_[pos_].cls != TK_END_MARK)
      ++pos_;
    return;
  }
  for (int j = 0; j < best.k; ++j) {
    report(20, toks_[pos_], "");
    ++pos_;
  }
  int a = classify(stack_, toks_[pos_]);
  insert_until(stack_, a, false, toks_[pos_]);
}

// An option whose values the grammar lists (TAGGING= YES | NO) meets a
// value that is not one of them: the error names the option and its
// values, the value is dropped and the option with it, and the parse goes
// on after it. Guessing a repair here ("YES" was expected and assumed)
// would only hide what the user has to change. False, changing nothing,
// where `nt` lists no values or the value does not follow "OPTION =".
bool Parser::refuse_value(int nt) {
  if (nt < 0 || nt >= static_cast<int>(g_.choices.size()) || g_.choices[nt].empty()) return false;
  if (pos_ < 2 || pos_ >= toks_.size()) return false;
  const Token &eq = toks_[pos_ - 1], &option = toks_[pos_ - 2];
  if (eq.cls != TK_NONE || eq.text != "=" || option.cls != TK_NAMEX) return false;
  const Token &at = toks_[pos_];
  const std::string name = upper(option.text) + "=";
  const std::string values = g_.choice_list(nt);
  statement_error();
  stack_.pop_back();
  if (at.cls == TK_ENDJB || at.cls == TK_END_MARK) {
    ss_.log.message(175, 74, at.line, name.c_str(), values.c_str());
    return true;
  }
  const std::string what = secret_[pos_]      ? "a password"
                           : at.cls == TK_QS ? "the quoted string \"" + at.text + "\""
                                             : "\"" + at.text + "\"";
  ss_.log.message(175, 73, at.line, name.c_str(), values.c_str(), what.c_str());
  // A word that goes on the statement (the next option) stays; the bad
  // value goes.
  if (!acceptable(stack_, classify(stack_, at))) ++pos_;
  return true;
}

quv_stmt_slot *Parser::slot(int n) {
  if (!record_ || n < 1 || n > record_->nslots) return nullptr;
  return &record_->slots[n];
}

void Parser::open_record(int nslots) {
  if (nslots < 1 || nslots > 4096) nslots = 4;
  auto *r = static_cast<quv_stmt *>(step_.keep_zeroed(sizeof(quv_stmt)));
  std::memset(r->name, ' ', sizeof r->name);
  r->nslots = nslots;
  r->slots = static_cast<quv_stmt_slot *>(
      step_.keep_zeroed(sizeof(quv_stmt_slot) * static_cast<size_t>(nslots + 1)));
  r->line = pos_ < toks_.size() ? toks_[pos_].line : 0;
  if (next_is_procedure_ && step_.first_stmt) {
    // The procedure statement always leads the list.
    r->next = step_.first_stmt;
    step_.first_stmt = r;
  } else if (!step_.first_stmt) {
    step_.first_stmt = r;
  } else {
    last_record_->next = r;
  }
  if (!r->next) last_record_ = r;
  next_is_procedure_ = false;
  record_ = r;
  name_next_ = true;
  varlist_slot_ = 0;
}

void Parser::action(int number) {
  if (number < 1) return;
  int kind = g_.action_kind(number);
  std::vector<int> args = g_.action_args(number);
  auto arg = [&](size_t i) { return i < args.size() ? args[i] : 0; };
  switch (kind) {
    case 1: next_is_procedure_ = true; break;
    case 2: open_record(4); break;
    case 3: open_record(arg(0)); break;
    case 4:
      store_slot_ = append_slot_ = number_slot_ = 0;
      append_number_ = false;
      fileref_next_ = fileref_ready_ = var_next_ = dsname_next_ = ds_capture_ = range_ = false;
      break;
    case 5:
      if (record_ && arg(0) >= 0 && arg(0) < QUV_STMT_FLAG_BYTES * 8)
        record_->flags[arg(0) / 8] |= static_cast<uint8_t>(0x80 >> (arg(0) % 8));
      break;
    case 6:
      if (arg(1) == QUV_SLOT_FILEREF && fileref_ready_) {
        fileref_ready_ = false;
        if (auto *s = slot(arg(0))) {
          s->given = 1;
          s->kind = QUV_SLOT_FILEREF;
          std::string name = upper(fileref_.text);
          s->text = step_.keep(name);
          s->value.count = static_cast<int64_t>(name.size());
          s->line = fileref_.line;
        }
      } else {
        store_slot_ = arg(0);
        store_kind_ = arg(1);
      }
      break;
    case 7: append_slot_ = arg(0); break;
    case 8:
      varlist_slot_ = arg(0);
      if (auto *s = slot(varlist_slot_)) {
        s->given = 1;
        s->kind = QUV_SLOT_VARLIST;
        s->reserved = arg(1);
        s->line = pos_ < toks_.size() ? toks_[pos_].line : 0;
        lists_[{record_, varlist_slot_}];
      }
      break;
    case 9: var_next_ = true; break;
    case 10:
      if (!last_var_.inserted && !last_var_.text.empty() && record_ && varlist_slot_ > 0) {
        lists_[{record_, varlist_slot_}].push_back(
            {step_.keep(last_var_.text), static_cast<int32_t>(last_var_.text.size()),
             last_var_.line});
      }
      last_var_ = Token{};
      break;
    case 15: dsname_next_ = true; break;
    case 16: fileref_next_ = true; break;
    case 17:
    case 18: {
      auto *s = slot(arg(0));
      if (!s) break;
      std::string name;
      int cls = TK_NAMEX;
      int line = dsname_.line;
      if (kind == 17) {
        if (dsname_.inserted || dsname_.text.empty()) break;
        name = dsname_.text;
        cls = dsname_.cls;
      } else {
        // The default data set: the most recent one, when there is one.
        if (s->given || ss_.last_dataset.empty()) break;
        name = ss_.last_dataset;
        line = record_ ? record_->line : 0;
      }
      auto *ds = static_cast<quv_dsref *>(step_.keep_zeroed(sizeof(quv_dsref)));
      ds->name = step_.keep(name);
      ds->mode = arg(1);
      ds->name_class = cls;
      if (cls != TK_QS) {
        std::string lib = "WORK", mem = upper(name);
        auto dot = mem.find('.');
        if (dot != std::string::npos) {
          lib = mem.substr(0, dot);
          mem = mem.substr(dot + 1);
        }
        if (lib.size() > 8 || mem.size() > 32) {
          Token at;
          at.line = line;
          report(24, at, name);
        }
        std::snprintf(ds->libref, sizeof ds->libref, "%s", lib.substr(0, 8).c_str());
        std::snprintf(ds->member, sizeof ds->member, "%s", mem.substr(0, 32).c_str());
        // Mode 1 reads; 2 writes, 5 updates or makes.
        const std::string key = std::string(ds->libref) + "." + ds->member;
        if (arg(1) == 1) step_reads(step_, key);
        else if (arg(1) == 2 || arg(1) == 5) step_writes(step_, key);
      }
      if (kind == 17 && ds_has_options_) ds->options = step_.keep(ds_options_);
      s->given = 1;
      s->kind = QUV_SLOT_DATASET;
      s->value.dataset = ds;
      s->line = line;
      break;
    }
    case 11:
      // The next number joins the integer list being read.
      append_number_ = number_slot_ > 0;
      break;
    case 12:
      // An integer list starts: a list given again replaces the earlier one.
      number_slot_ = arg(0);
      if (auto *s = slot(number_slot_)) {
        s->given = 1;
        s->kind = QUV_SLOT_NUMLIST;
        s->line = pos_ < toks_.size() ? toks_[pos_].line : 0;
        numbers_[{record_, number_slot_}].clear();
      }
      break;
    case 13:
      // A statement that adds to the procedure statement's record.
      record_ = step_.first_stmt;
      name_next_ = false;
      varlist_slot_ = 0;
      break;
    case 14:
      store_slot_ = arg(0);
      store_kind_ = QUV_SLOT_VARNUM;
      var_dataset_slot_ = arg(1);
      var_type_ = arg(2);
      break;
    case 19:
      store_slot_ = arg(0);
      store_kind_ = QUV_SLOT_NAMES;
      screen_kind_ = arg(1);
      break;
    case 20:
    case 21:
      range_ = true;
      range_kind_ = kind;
      range_lo_ = arg(0);
      range_hi_ = arg(1);
      break;
    case 22:
      range_ = true;
      range_kind_ = kind;
      range_lo_ = arg(1) ? static_cast<double>(arg(0)) / arg(1) : 0.0;
      range_hi_ = arg(3) ? static_cast<double>(arg(2)) / arg(3) : 0.0;
      break;
    case 30:
      if (arg(0) == 208) {
        dsname_ = Token{};
        ds_options_.clear();
        ds_has_options_ = false;
      } else if (arg(0) == 118) {
        ds_capture_ = false;
      }
      break;
    case 33:
      if (auto *s = slot(arg(0))) {
        s->given = 1;
        s->kind = QUV_SLOT_CHOICE;
        s->value.number = arg(1);
        s->line = pos_ < toks_.size() ? toks_[pos_].line : 0;
      }
      break;
    case 36:
      if (arg(0) == 2) {
        ds_capture_ = true;
        ds_has_options_ = true;
      }
      break;
    default: break;  // kinds with no effect in this host
  }
}

void Parser::consume(const Token &t, int symbol) {
  if (name_next_) {
    name_next_ = false;
    if (record_ && !t.inserted) {
      std::string n = upper(t.text);
      std::memset(record_->name, ' ', sizeof record_->name);
      std::memcpy(record_->name, n.data(), std::min<size_t>(n.size(), 8));
      record_->line = t.line;
    }
  }
  if (ds_capture_ && symbol != g_.punctuation(")")) {
    if (!ds_options_.empty()) ds_options_ += ' ';
    ds_options_ += t.cls == TK_QS ? "'" + t.text + "'" : t.text;
  }
  if (dsname_next_) {
    dsname_next_ = false;
    dsname_ = t;
  }
  if (fileref_next_) {
    fileref_next_ = false;
    fileref_ = t;
    fileref_ready_ = !t.inserted;
  }
  if (var_next_) {
    var_next_ = false;
    last_var_ = t;
  }
  if (store_slot_) {
    int n = store_slot_, kind = store_kind_;
    store_slot_ = 0;
    bool ranged = range_;
    range_ = false;
    quv_stmt_slot *s = slot(n);
    if (s && !t.inserted) {
      s->line = t.line;
      if (kind == QUV_SLOT_INTEGER) {
        double v = std::strtod(t.text.c_str(), nullptr);
        if (!ranged || in_range(v, t)) {
          s->given = 1;
          s->kind = QUV_SLOT_INTEGER;
          s->value.number = v;
        }
      } else if (kind == QUV_SLOT_VARNUM) {
        s->given = 1;
        s->kind = QUV_SLOT_VARNUM;
        s->text = step_.keep(t.text);
        s->value.number = 0;
        variables_.push_back({record_, n, var_dataset_slot_, var_type_});
      } else if (kind == QUV_SLOT_NAMES) {
        s->given = 1;
        if (step_.screen) {
          s->kind = QUV_SLOT_NAMES;
          if (step_.screen(s, t.text.data(), static_cast<int32_t>(t.text.size()), screen_kind_) != 0)
            statement_error();
        } else {
          // Without a hook the name is kept as written.
          s->kind = QUV_SLOT_STRING;
          s->text = step_.keep(t.text);
          s->value.count = static_cast<int64_t>(t.text.size());
        }
      } else {
        std::string v = kind == QUV_SLOT_FILEREF ? upper(t.text) : t.text;
        s->given = 1;
        s->kind = static_cast<uint8_t>(kind == QUV_SLOT_FILEREF ? QUV_SLOT_FILEREF : QUV_SLOT_STRING);
        s->text = step_.keep(v);
        s->value.count = static_cast<int64_t>(v.size());
      }
    }
  }
  if (append_number_) {
    append_number_ = false;
    if (slot(number_slot_) && !t.inserted)
      numbers_[{record_, number_slot_}].push_back(std::strtod(t.text.c_str(), nullptr));
  }
  if (append_slot_) {
    int n = append_slot_;
    append_slot_ = 0;
    if (slot(n) && !t.inserted) {
      auto *s = slot(n);
      s->given = 1;
      s->kind = QUV_SLOT_STRING;
      s->line = s->line ? s->line : t.line;
      lists_[{record_, n}].push_back(
          {step_.keep(t.text), static_cast<int32_t>(t.text.size()), t.line});
    }
  }
  if (symbol == TK_ENDJB) {
    store_slot_ = append_slot_ = number_slot_ = 0;
    append_number_ = false;
    fileref_next_ = fileref_ready_ = var_next_ = dsname_next_ = ds_capture_ = range_ = false;
    name_next_ = false;
  }
}

bool Parser::in_range(double v, const Token &t) {
  bool ok = v >= range_lo_ && (range_kind_ == 21 || v <= range_hi_);
  if (ok) return true;
  if (range_kind_ == 21)
    ss_.log.message(175, 27, t.line, t.text.c_str(), static_cast<int>(range_lo_));
  else if (range_kind_ == 22)
    ss_.log.message(175, 28, t.line, t.text.c_str(), range_lo_, range_hi_);
  else
    ss_.log.message(175, 23, t.line, t.text.c_str(), static_cast<int>(range_lo_),
                    static_cast<int>(range_hi_));
  statement_error();
  return false;
}

// The number of a variable in a data set of the procedure statement; 0
// when the data set is not named or does not exist, or has no such
// variable. A variable that must be character and is not is an error.
void Parser::resolve_variable(const VariableRef &v) {
  quv_stmt_slot &s = v.record->slots[v.slot];
  quv_stmt *proc = step_.first_stmt;
  const quv_stmt_slot *d = quv_stmt_get_slot(proc, v.dataset_slot);
  if (!d || !d->given || d->kind != QUV_SLOT_DATASET || !d->value.dataset || !s.text) return;
  const quv_dsref *ref = d->value.dataset;
  if (!ref->member[0] || !ss_.datasets->exists(ref->libref, ref->member)) return;
  std::string spec = std::string(ref->libref) + "." + ref->member;
  if (ref->options && *ref->options) spec += std::string("(") + ref->options + ")";
  quv_dataset *ds = nullptr;
  if (ss_.datasets->open(spec, QUV_DS_INPUT, &ds) != 0 || !ds) return;
  quv_dataset_routines *r = DatasetStore::routines();
  int32_t n = r->var_find(ds, s.text, static_cast<int32_t>(std::strlen(s.text)));
  quv_var_info info{};
  if (n > 0 && v.type == QUV_VAR_CHARACTER && r->var_info(ds, n, &info) == 0 &&
      info.type != QUV_VAR_CHARACTER) {
    ss_.log.message(175, 29, s.line, s.text, (std::string(ref->libref) + "." + ref->member).c_str());
    statement_error();
    n = 0;
  }
  r->close(ds, QUV_DS_CLOSE_KEEP);
  s.value.number = n;
}

// Keywords that end in "$" are scanned as a name and a "$": they are
// joined again wherever the pair spells a keyword of the grammar.
void Parser::join_dollar_keywords() {
  std::vector<Token> out;
  out.reserve(toks_.size());
  for (size_t i = 0; i < toks_.size(); ++i) {
    if (toks_[i].cls == TK_NAMEX && i + 1 < toks_.size() && toks_[i + 1].cls == TK_NONE &&
        toks_[i + 1].text == "$" && g_.keyword(upper(toks_[i].text + "$"))) {
      Token t = toks_[i];
      t.text += "$";
      out.push_back(t);
      ++i;
      continue;
    }
    out.push_back(toks_[i]);
  }
  toks_.swap(out);
}

// Passwords: the value after READ= or PROTECT=, and every value inside
// parentheses that hold READ or PROTECT (a password typed in the wrong
// place is still a password).
void Parser::mark_secrets() {
  secret_.assign(toks_.size(), false);
  auto is = [&](size_t i, const char *text) {
    return toks_[i].cls == TK_NONE && toks_[i].text == text;
  };
  auto password_word = [&](size_t i) {
    if (toks_[i].cls != TK_NAMEX) return false;
    std::string w = upper(toks_[i].text);
    return w == "READ" || w == "PROTECT";
  };
  for (size_t i = 2; i < toks_.size(); ++i)
    if (is(i - 1, "=") && password_word(i - 2)) secret_[i] = true;
  for (size_t i = 0; i < toks_.size(); ++i) {
    if (!is(i, "(")) continue;
    size_t end = i + 1;
    bool passwords = false;
    while (end < toks_.size() && !is(end, ")") && toks_[end].cls != TK_ENDJB &&
           toks_[end].cls != TK_END_MARK)
      passwords |= password_word(end++);
    if (!passwords) continue;
    for (size_t k = i + 1; k < end; ++k)
      if (!password_word(k) && !is(k, "=")) secret_[k] = true;
  }
}

void Parser::finish() {
  for (auto &[key, values] : numbers_) {
    quv_stmt_slot &s = key.first->slots[key.second];
    s.value.count = static_cast<int64_t>(values.size());
    if (values.empty()) continue;
    auto *arr = static_cast<double *>(step_.keep_zeroed(sizeof(double) * values.size()));
    std::copy(values.begin(), values.end(), arr);
    s.numbers = arr;
  }
  for (const auto &v : variables_) resolve_variable(v);
  for (auto &[key, items] : lists_) {
    quv_stmt_slot &s = key.first->slots[key.second];
    s.value.count = static_cast<int64_t>(items.size());
    if (items.empty()) continue;
    auto *arr = static_cast<quv_stmt_item *>(step_.keep_zeroed(sizeof(quv_stmt_item) * items.size()));
    std::copy(items.begin(), items.end(), arr);
    s.items = arr;
  }
}

int32_t Parser::run() {
  stack_.push_back(g_.first_nt);  // the start symbol
  size_t steps = 0;
  int cur = classify(stack_, toks_[0]);
  while (!stack_.empty() && pos_ < toks_.size()) {
    if (++steps > kMaxSteps) {
      ss_.log.message(175, 25);
      ++errors_;
      break;
    }
    int s = stack_.back();
    if (s < 0) {
      stack_.pop_back();
      action(-s);
      continue;
    }
    if (s <= g_.nterm) {
      if (s == cur) {
        stack_.pop_back();
        consume(toks_[pos_], s);
        if (toks_[pos_].cls == TK_END_MARK) break;
        ++pos_;
        if (pos_ < toks_.size()) cur = classify(stack_, toks_[pos_]);
        continue;
      }
    } else {
      int p = g_.predict(s - g_.first_nt, cur);
      if (p >= 0) {
        stack_.pop_back();
        const auto &rhs = g_.prods[p].rhs;
        for (auto it = rhs.rbegin(); it != rhs.rend(); ++it) stack_.push_back(*it);
        continue;
      }
      if (refuse_value(s - g_.first_nt)) {
        if (pos_ < toks_.size()) cur = classify(stack_, toks_[pos_]);
        continue;
      }
    }
    repair();
    if (pos_ < toks_.size()) cur = classify(stack_, toks_[pos_]);
  }
  finish();
  return errors_;
}

}  // namespace

int32_t parse_statements(Session &session, StepContext &step, const void *grammar) {
  GrammarView g = decode_grammar(grammar);
  if (!g.ok) {
    session.log.message(175, 26, g.error.c_str());
    return 1;
  }
  return parse_statements(session, step, g);
}

int32_t parse_statements(Session &session, StepContext &step, const GrammarView &g) {
  step.first_stmt = nullptr;
  Parser p(session, step, g);
  int32_t errors = p.run();
  step.statement_errors += errors;
  return errors;
}

}  // namespace quvhost
