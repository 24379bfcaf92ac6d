// quv_grammar_gen: compiles a procedure's statement grammar into the table
// set that the host's LL(1) statement parser reads.
//
//   quv_grammar_gen GRAMMAR OUTPUT.cpp
//
// The output defines `<prefix>_grammar_image`, a quv_grammar_image (see
// host/grammar_tables.h) whose tables are byte arrays with every 16-bit
// value stored little-endian. The generator refuses a grammar that is not
// LL(1) or that does not fit the sizes the grammar file declares; tables
// smaller than their declared size are padded with zero entries (unused
// nonterminals and productions get the "never" cost).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void die(const std::string &msg) {
  std::cerr << "quv_grammar_gen: " << msg << "\n";
  std::exit(1);
}

constexpr int kNever = 127;

struct Grammar {
  std::string prefix = "grammar";
  int first_nt = 0;
  int host_classes = 0;
  std::vector<int> header_extra;
  int declared_nts = 0;
  std::map<std::string, int> sizes;
  std::vector<std::string> terminals;  // index 0 = symbol 1
  std::map<std::string, int> term_index;
  std::vector<int> delcost, inscost_t;
  std::map<int, std::vector<int>> actions;  // number -> kind, args...
  std::vector<std::string> nt_names;
  std::map<std::string, int> nt_index;
  struct Prod {
    int lhs;                 // nonterminal index from 0
    std::vector<int> rhs;    // >0 symbol number, <0 action
  };
  std::vector<Prod> prods;
};

std::vector<std::string> split(const std::string &s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

int nt_symbol(Grammar &g, const std::string &name) {
  auto it = g.nt_index.find(name);
  if (it != g.nt_index.end()) return g.first_nt + it->second;
  int idx = static_cast<int>(g.nt_names.size());
  g.nt_names.push_back(name);
  g.nt_index[name] = idx;
  return g.first_nt + idx;
}

void parse_alternative(Grammar &g, int lhs, const std::vector<std::string> &words, int line) {
  Grammar::Prod p{lhs, {}};
  for (const auto &w : words) {
    if (w == "%empty") continue;
    if (w[0] == '@') {
      int a = std::stoi(w.substr(1));
      if (!g.actions.count(a)) die("line " + std::to_string(line) + ": undefined action " + w);
      p.rhs.push_back(-a);
    } else if (w[0] == '<') {
      p.rhs.push_back(nt_symbol(g, w));
    } else {
      auto it = g.term_index.find(w);
      if (it == g.term_index.end()) die("line " + std::to_string(line) + ": unknown terminal " + w);
      p.rhs.push_back(it->second);
    }
  }
  g.prods.push_back(p);
}

void set_cost(Grammar &g, std::vector<int> &table, const std::vector<std::string> &w) {
  int cost = std::stoi(w[1]);
  for (size_t i = 2; i < w.size(); ++i) {
    if (w[i] == "*") {
      std::fill(table.begin(), table.end(), cost);
      continue;
    }
    auto it = g.term_index.find(w[i]);
    if (it == g.term_index.end()) die("cost for unknown terminal " + w[i]);
    table[it->second - 1] = cost;
  }
}

Grammar read_grammar(const std::string &path) {
  std::ifstream in(path);
  if (!in) die("cannot read " + path);
  Grammar g;
  std::string line;
  int lineno = 0;
  bool in_grammar = false;
  int current_lhs = -1;
  std::vector<std::string> pending_cost_lines;
  std::vector<std::pair<std::string, int>> rule_lines;
  while (std::getline(in, line)) {
    ++lineno;
    auto hash = line.find('#');
    if (hash != std::string::npos && !(hash > 0 && line[hash - 1] != ' ' && line[hash - 1] != '\t'))
      line = line.substr(0, hash);
    auto w = split(line);
    if (w.empty()) continue;
    if (in_grammar) {
      rule_lines.emplace_back(line, lineno);
      continue;
    }
    const std::string &d = w[0];
    if (d == "%prefix") g.prefix = w.at(1);
    else if (d == "%first_nonterminal") g.first_nt = std::stoi(w.at(1));
    else if (d == "%host_classes") g.host_classes = std::stoi(w.at(1));
    else if (d == "%nonterminals") g.declared_nts = std::stoi(w.at(1));
    else if (d == "%header_extra") {
      for (size_t i = 1; i < w.size(); ++i) g.header_extra.push_back(std::stoi(w[i]));
    } else if (d == "%sizes") {
      for (size_t i = 1; i < w.size(); ++i) {
        auto eq = w[i].find('=');
        if (eq == std::string::npos) die("bad size " + w[i]);
        g.sizes[w[i].substr(0, eq)] = std::stoi(w[i].substr(eq + 1));
      }
    } else if (d == "%terminals") {
      for (size_t i = 1; i < w.size(); ++i) {
        g.terminals.push_back(w[i]);
        g.term_index[w[i]] = static_cast<int>(g.terminals.size());
      }
    } else if (d == "%delcost" || d == "%inscost") {
      pending_cost_lines.push_back(line);
    } else if (d == "%action") {
      std::vector<int> v;
      for (size_t i = 2; i < w.size(); ++i) v.push_back(std::stoi(w[i]));
      g.actions[std::stoi(w.at(1))] = v;
    } else if (d == "%grammar") {
      in_grammar = true;
    } else {
      die("line " + std::to_string(lineno) + ": unknown directive " + d);
    }
  }
  int nterm = static_cast<int>(g.terminals.size());
  if (g.first_nt != nterm + 1) die("first nonterminal must follow the last terminal");
  g.delcost.assign(nterm, 10);
  g.inscost_t.assign(nterm, 10);
  for (const auto &l : pending_cost_lines) {
    auto w = split(l);
    set_cost(g, w[0] == "%delcost" ? g.delcost : g.inscost_t, w);
  }
  // Rules: "<lhs> ::= alt | alt", continuation lines start with '|'.
  for (auto &[text, ln] : rule_lines) {
    auto w = split(text);
    size_t start = 0;
    if (w.size() >= 2 && w[0][0] == '<' && w[1] == "::=") {
      current_lhs = nt_symbol(g, w[0]) - g.first_nt;
      start = 2;
    } else if (current_lhs < 0) {
      die("line " + std::to_string(ln) + ": rule without a left side");
    }
    std::vector<std::string> alt;
    bool have = false;
    for (size_t i = start; i < w.size(); ++i) {
      if (w[i] == "|") {
        if (have || !alt.empty()) parse_alternative(g, current_lhs, alt, ln);
        alt.clear();
        have = true;  // an alternative follows
        continue;
      }
      alt.push_back(w[i]);
      have = true;
    }
    if (!alt.empty()) parse_alternative(g, current_lhs, alt, ln);
  }
  if (g.prods.empty()) die("no productions");
  return g;
}

struct Tables {
  std::vector<uint8_t> bytes(const std::vector<int> &v, int width) const {
    std::vector<uint8_t> out;
    for (int x : v) {
      uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(x));
      out.push_back(static_cast<uint8_t>(u & 0xFF));
      if (width == 2) out.push_back(static_cast<uint8_t>(u >> 8));
    }
    return out;
  }
};

void emit_array(std::ostream &out, const std::string &name, const std::vector<uint8_t> &b) {
  out << "static const unsigned char " << name << "[" << std::max<size_t>(b.size(), 1) << "] = {";
  for (size_t i = 0; i < b.size(); ++i) {
    if (i % 16 == 0) out << "\n  ";
    out << static_cast<int>(b[i]) << ",";
  }
  if (b.empty()) out << "0";
  out << "\n};\n";
}

void pad_to(std::vector<int> &v, const Grammar &g, const std::string &key, int fill = 0) {
  auto it = g.sizes.find(key);
  if (it == g.sizes.end()) return;
  if (static_cast<int>(v.size()) > it->second)
    die(key + " needs " + std::to_string(v.size()) + " entries, more than the declared " +
        std::to_string(it->second));
  v.resize(it->second, fill);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) die("usage: quv_grammar_gen GRAMMAR OUTPUT.cpp");
  Grammar g = read_grammar(argv[1]);
  const int nterm = static_cast<int>(g.terminals.size());
  const int nnt_used = static_cast<int>(g.nt_names.size());
  const int nnt = std::max(nnt_used, g.declared_nts);
  if (g.declared_nts && nnt_used > g.declared_nts) die("too many nonterminals");
  const int nprod = static_cast<int>(g.prods.size());
  auto is_nt = [&](int s) { return s >= g.first_nt; };

  // Nullable and FIRST sets over terminals.
  std::vector<bool> nullable(nnt, false);
  std::vector<std::set<int>> first(nnt);
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto &p : g.prods) {
      bool all_null = true;
      for (int s : p.rhs) {
        if (s < 0) continue;
        if (!is_nt(s)) {
          changed |= first[p.lhs].insert(s).second;
          all_null = false;
          break;
        }
        int n = s - g.first_nt;
        for (int t : first[n]) changed |= first[p.lhs].insert(t).second;
        if (!nullable[n]) {
          all_null = false;
          break;
        }
      }
      if (all_null && !nullable[p.lhs]) nullable[p.lhs] = changed = true;
    }
  }
  std::vector<std::set<int>> follow(nnt);
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto &p : g.prods) {
      for (size_t i = 0; i < p.rhs.size(); ++i) {
        int s = p.rhs[i];
        if (s < 0 || !is_nt(s)) continue;
        int n = s - g.first_nt;
        bool rest_null = true;
        for (size_t j = i + 1; j < p.rhs.size() && rest_null; ++j) {
          int r = p.rhs[j];
          if (r < 0) continue;
          if (!is_nt(r)) {
            changed |= follow[n].insert(r).second;
            rest_null = false;
          } else {
            for (int t : first[r - g.first_nt]) changed |= follow[n].insert(t).second;
            rest_null = nullable[r - g.first_nt];
          }
        }
        if (rest_null)
          for (int t : follow[p.lhs]) changed |= follow[n].insert(t).second;
      }
    }
  }

  // LL(1) table: row per nonterminal, entry = production + 1.
  std::vector<std::map<int, int>> rows(nnt);
  for (int pi = 0; pi < nprod; ++pi) {
    const auto &p = g.prods[pi];
    std::set<int> firsts;
    bool all_null = true;
    for (int s : p.rhs) {
      if (s < 0) continue;
      if (!is_nt(s)) {
        firsts.insert(s);
        all_null = false;
        break;
      }
      int n = s - g.first_nt;
      firsts.insert(first[n].begin(), first[n].end());
      if (!nullable[n]) {
        all_null = false;
        break;
      }
    }
    if (all_null) firsts.insert(follow[p.lhs].begin(), follow[p.lhs].end());
    for (int t : firsts) {
      auto [it, fresh] = rows[p.lhs].emplace(t, pi + 1);
      if (!fresh && it->second != pi + 1)
        die("not LL(1): " + g.nt_names[p.lhs] + " on " + g.terminals[t - 1] + " (productions " +
            std::to_string(it->second - 1) + " and " + std::to_string(pi) + ")");
    }
  }

  // An empty production is chosen by the host whenever the lookahead may
  // follow its nonterminal (the host derives FOLLOW from the productions),
  // so the table keeps one entry of it, enough for the host to find it,
  // and drops the rest: the lists of options would otherwise repeat every
  // option keyword in the rows of every nonterminal that may end an option.
  for (int pi = 0; pi < nprod; ++pi) {
    bool empty = true;
    for (int s : g.prods[pi].rhs)
      if (s > 0) empty = false;
    if (!empty) continue;
    auto &row = rows[g.prods[pi].lhs];
    bool kept = false;
    for (auto it = row.begin(); it != row.end();) {
      if (it->second == pi + 1 && kept) it = row.erase(it);
      else {
        if (it->second == pi + 1) kept = true;
        ++it;
      }
    }
  }

  // Row displacement packing. The host checks an entry by the left side of
  // the production it names, so rows may share cells they leave empty.
  // Displacements may be negative: the host bounds every index by the
  // number of parse entries in the header. First-fit is tried over several
  // row orders (dense rows first, then fixed-seed shuffles) and the
  // shortest packing is kept, so the output is deterministic.
  auto pack = [&](const std::vector<int> &order, std::vector<int> &lst, std::vector<int> &ndx) {
    lst.clear();
    ndx.assign(nnt, 0);
    for (int n : order) {
      if (rows[n].empty()) continue;
      int tmin = rows[n].begin()->first, tmax = rows[n].rbegin()->first;
      for (int d = -tmin;; ++d) {
        bool ok = true;
        for (auto &[t, e] : rows[n]) {
          int at = d + t;
          if (at < static_cast<int>(lst.size()) && lst[at] != 0) {
            ok = false;
            break;
          }
        }
        if (!ok) continue;
        if (static_cast<int>(lst.size()) < d + tmax + 1) lst.resize(d + tmax + 1, 0);
        for (auto &[t, e] : rows[n]) lst[d + t] = e;
        ndx[n] = d;
        break;
      }
    }
  };
  std::vector<int> prslst;
  std::vector<int> prsndx(nnt, 0);
  {
    std::vector<int> order(nnt_used);
    for (int i = 0; i < nnt_used; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return rows[a].size() > rows[b].size(); });
    pack(order, prslst, prsndx);
    std::mt19937 rng(12345);
    std::vector<int> lst, ndx;
    for (int attempt = 0; attempt < 3000; ++attempt) {
      // Keep the densest rows first, shuffle the rest.
      std::vector<int> o = order;
      std::shuffle(o.begin() + std::min<int>(2, nnt_used), o.end(), rng);
      pack(o, lst, ndx);
      if (lst.size() < prslst.size()) prslst = lst, prsndx = ndx;
    }
  }
  // An empty entry must never look valid for another row: every filled
  // entry names a production whose left side the host compares.
  pad_to(prslst, g, "prslst");

  // Productions.
  std::vector<int> prdlst, prdndx, lhstbl;
  for (const auto &p : g.prods) {
    prdndx.push_back(static_cast<int>(prdlst.size()));
    lhstbl.push_back(p.lhs);
    prdlst.push_back(static_cast<int>(p.rhs.size()));
    for (auto it = p.rhs.rbegin(); it != p.rhs.rend(); ++it) prdlst.push_back(*it);
  }
  // Padding productions are empty and belong to no used nonterminal.
  {
    int declared = g.sizes.count("lhstbl") ? g.sizes["lhstbl"] : nprod;
    if (nprod > declared) die("too many productions: " + std::to_string(nprod));
    int spare_nt = nnt_used < nnt ? nnt_used : -1;
    int empty_at = -1;
    while (static_cast<int>(lhstbl.size()) < declared) {
      if (spare_nt < 0) die("no spare nonterminal to pad productions");
      if (empty_at < 0) {
        empty_at = static_cast<int>(prdlst.size());
        prdlst.push_back(0);
      }
      prdndx.push_back(empty_at);
      lhstbl.push_back(spare_nt);
    }
  }
  pad_to(prdlst, g, "prdlst");

  // Insertion costs: terminals as declared, nonterminals the cost of their
  // cheapest expansion; the start symbol and unused ones are never inserted.
  std::vector<int> ntcost(nnt, kNever * 100);
  std::vector<int> ntbest(nnt, -1);
  for (bool changed = true; changed;) {
    changed = false;
    for (int pi = 0; pi < nprod; ++pi) {
      const auto &p = g.prods[pi];
      int c = 0;
      for (int s : p.rhs) {
        if (s < 0) continue;
        c += is_nt(s) ? ntcost[s - g.first_nt] : g.inscost_t[s - 1];
      }
      if (c < ntcost[p.lhs]) {
        ntcost[p.lhs] = c;
        ntbest[p.lhs] = pi;
        changed = true;
      }
    }
  }
  std::vector<int> inscost(g.inscost_t);
  for (int n = 0; n < nnt; ++n) {
    int c = (n == 0 || n >= nnt_used) ? kNever : std::min(ntcost[n], kNever);
    inscost.push_back(c);
  }
  // Cheapest insertion strings, fully expanded into terminals.
  std::vector<int> instbl, insndx(nnt, 0);
  std::map<std::vector<int>, int> seen;
  std::function<void(int, std::vector<int> &)> expand = [&](int n, std::vector<int> &out) {
    if (ntbest[n] < 0) return;
    for (int s : g.prods[ntbest[n]].rhs) {
      if (s < 0) continue;
      if (is_nt(s)) expand(s - g.first_nt, out);
      else out.push_back(s);
    }
  };
  for (int n = 0; n < nnt; ++n) {
    std::vector<int> str;
    if (n > 0 && n < nnt_used) expand(n, str);
    auto it = seen.find(str);
    if (it != seen.end()) {
      insndx[n] = it->second;
      continue;
    }
    insndx[n] = static_cast<int>(instbl.size());
    seen[str] = insndx[n];
    instbl.push_back(static_cast<int>(str.size()));
    instbl.insert(instbl.end(), str.begin(), str.end());
  }
  pad_to(instbl, g, "instbl");
  // Without a third repair value the header carries the instbl count.
  if (g.header_extra.size() == 2) g.header_extra.push_back(static_cast<int>(instbl.size()));

  // Actions, with identical argument lists shared.
  int nact = g.sizes.count("actions") ? g.sizes["actions"] : g.actions.rbegin()->first;
  if (g.actions.rbegin()->first > nact) die("action number beyond the declared count");
  std::vector<int> actmap(nact, 0), argndx(nact, -1), argtbl;
  std::map<std::vector<int>, int> argseen;
  for (auto &[num, v] : g.actions) {
    actmap[num - 1] = v.at(0);
    if (v.size() < 2) continue;
    std::vector<int> args(v.begin() + 1, v.end());
    auto it = argseen.find(args);
    if (it != argseen.end()) {
      argndx[num - 1] = it->second;
      continue;
    }
    argndx[num - 1] = static_cast<int>(argtbl.size());
    argseen[args] = argndx[num - 1];
    argtbl.push_back(static_cast<int>(args.size()));
    argtbl.insert(argtbl.end(), args.begin(), args.end());
  }
  pad_to(argtbl, g, "argtbl");

  // Symbol names in byte order for binary search; symndx gives each name's
  // offset, symmap its symbol number.
  std::vector<int> sorted(nterm);
  for (int i = 0; i < nterm; ++i) sorted[i] = i + 1;
  std::sort(sorted.begin(), sorted.end(),
            [&](int a, int b) { return g.terminals[a - 1] < g.terminals[b - 1]; });
  std::vector<uint8_t> symtbl;
  std::vector<int> symndx, symmap;
  for (int s : sorted) {
    const std::string &name = g.terminals[s - 1];
    if (name.size() > 255) die("symbol name too long");
    symndx.push_back(static_cast<int>(symtbl.size()));
    symmap.push_back(s);
    symtbl.push_back(static_cast<uint8_t>(name.size()));
    symtbl.insert(symtbl.end(), name.begin(), name.end());
  }
  if (g.sizes.count("symtbl")) {
    if (static_cast<int>(symtbl.size()) > g.sizes["symtbl"]) die("symtbl too large");
    symtbl.resize(g.sizes["symtbl"], 0);
  }

  // Header template: addresses are filled in at run time.
  std::vector<uint8_t> header(336, 0);
  auto put16 = [&](int at, int v) {
    header[at] = static_cast<uint8_t>(v & 0xFF);
    header[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  };
  put16(0, 1);
  put16(2, g.first_nt);
  put16(4, nterm);
  put16(6, static_cast<int>(prslst.size()));
  for (size_t i = 0; i < g.header_extra.size(); ++i) put16(128 + 2 * static_cast<int>(i), g.header_extra[i]);
  put16(192, g.host_classes);

  Tables tb;
  std::ofstream out(argv[2]);
  if (!out) die(std::string("cannot write ") + argv[2]);
  out << "// Generated by tools/quv_grammar_gen from " << argv[1] << "; do not edit.\n";
  out << "#include \"host/grammar_tables.h\"\n\nnamespace {\n";
  emit_array(out, "header", header);
  emit_array(out, "prdlst", tb.bytes(prdlst, 2));
  emit_array(out, "prdndx", tb.bytes(prdndx, 2));
  emit_array(out, "lhstbl", tb.bytes(lhstbl, 2));
  emit_array(out, "prslst", tb.bytes(prslst, 2));
  emit_array(out, "prsndx", tb.bytes(prsndx, 2));
  emit_array(out, "actmap", tb.bytes(actmap, 2));
  emit_array(out, "argndx", tb.bytes(argndx, 2));
  emit_array(out, "argtbl", tb.bytes(argtbl, 2));
  emit_array(out, "symtbl", symtbl);
  emit_array(out, "symndx", tb.bytes(symndx, 2));
  emit_array(out, "symmap", tb.bytes(symmap, 2));
  emit_array(out, "delcost", tb.bytes(g.delcost, 1));
  emit_array(out, "inscost", tb.bytes(inscost, 1));
  emit_array(out, "insndx", tb.bytes(insndx, 2));
  emit_array(out, "instbl", tb.bytes(instbl, 2));
  out << "}  // namespace\n\n";
  out << "extern const quv_grammar_image " << g.prefix << "_grammar_image = {\n  header,\n  {";
  for (const char *n : {"prdlst", "prdndx", "lhstbl", "prslst", "prsndx", "actmap", "argndx",
                        "argtbl", "symtbl", "symndx", "symmap", "delcost", "inscost", "insndx",
                        "instbl"})
    out << n << ", ";
  out << "},\n  {" << prdlst.size() << ", " << prdndx.size() << ", " << lhstbl.size() << ", "
      << prslst.size() << ", " << prsndx.size() << ", " << actmap.size() << ", " << argndx.size()
      << ", " << argtbl.size() << ", " << symtbl.size() << ", " << symndx.size() << ", "
      << symmap.size() << ", " << g.delcost.size() << ", " << inscost.size() << ", "
      << insndx.size() << ", " << instbl.size() << "},\n};\n";
  std::cerr << "quv_grammar_gen: " << g.prefix << ": " << nterm << " terminals, " << nnt_used
            << " nonterminals, " << nprod << " productions, " << g.actions.size()
            << " actions; prslst " << prslst.size() << "\n";
  return 0;
}
