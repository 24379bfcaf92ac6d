// The LR machinery beside bison: parsing a million expression tokens (our
// table lexer and parse run against a bison parser of the same grammar with
// a hand-written scanner), and building canonical LR(1) tables for a grammar
// of many precedence levels (our builder against a run of bison with
// `%define lr.type canonical-lr`, which also writes its parser).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fst/fsobject.h"
#include "grammar/tlex/tlex.h"
#include "grammar/tlex/tlex_builder.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_engine.h"
#include "grammar/ty/ty_lri_builder.h"

extern "C" int lrb_parse_text(const char *text);

namespace {

using rules = std::vector<std::vector<std::string>>;

const rules kExpressions = {{"e", "e", "PLUS", "t"}, {"e", "t"},          {"t", "t", "TIMES", "f"},
                            {"t", "f"},              {"f", "LP", "e", "RP"}, {"f", "ID"}};

// About a million tokens: "a + b * ( c + d ) * e +" repeated, then "f".
const std::string &expression_text() {
  static const std::string text = [] {
    std::string s;
    for (int k = 0; k < 1000000 / 12; ++k) s += "a + b * ( c + d ) * e + ";
    return s + "f";
  }();
  return text;
}

ty_lri_builder *builder_of(const rules &g, tlex *lexer) {
  ty_lri_builder *b = init_ty_lri_builder();
  if (lexer != nullptr) set_tlex_ty_lri_builder(b, lexer);
  set_root_ty_lri_builder(b, g[0][0].c_str());
  for (size_t r = 0; r < g.size(); ++r) {
    set_head_ty_lri_builder(b, static_cast<int32_t>(r) + 1, g[r][0].c_str());
    for (size_t p = 1; p < g[r].size(); ++p)
      set_rule_term_ty_lri_builder(b, static_cast<int32_t>(r) + 1, static_cast<int32_t>(p),
                                   g[r][p].c_str());
  }
  return b;
}

tlex *expression_lexer() {
  tlex_builder *b = init_tlex_builder();
  set_state_tlex_builder(b, 0, 0);
  unsigned char scratch[256];
  add_regset_tlex_builder(b, 0, "[a-z]", 0, "ID", scratch);
  add_regset_tlex_builder(b, 0, "[ ]", 0, "__ignore", scratch);
  add_str_tlex_builder(b, 0, "+", 0, "PLUS", nullptr);
  add_str_tlex_builder(b, 0, "*", 0, "TIMES", nullptr);
  add_str_tlex_builder(b, 0, "(", 0, "LP", nullptr);
  add_str_tlex_builder(b, 0, ")", 0, "RP", nullptr);
  tlex *lexer = compile_tlex_tlex_builder(b);
  rm_tlex_builder(b, 0);
  return lexer;
}

void BM_ParseExpressions_Ours(benchmark::State &state) {
  tlex *lexer = expression_lexer();
  ty *parser = init_ty();
  parser->tables = build_from_num_rules_ty_lri(builder_of(kExpressions, lexer));
  ty_engine *engine = init_ty_engine();
  const std::string &text = expression_text();
  for (auto _ : state) {
    int accepted = parse_str_ty(nullptr, text.c_str(), parser, engine);
    if (!accepted) state.SkipWithError("not accepted");
    benchmark::DoNotOptimize(accepted);
  }
  state.counters["tokens"] = 1000000.0 / 12 * 12 + 1;
  rm_ty_engine(engine, 0);
  rm_ty(parser, 0);
  rm_tlex(lexer, 0);
}
BENCHMARK(BM_ParseExpressions_Ours)->Unit(benchmark::kMillisecond);

// The table lexer alone over the same text: the part of the parse run's
// time that is lexing.
void BM_LexExpressions_Ours(benchmark::State &state) {
  tlex *lexer = expression_lexer();
  tlex_token *token = init_tlex_token();
  const std::string &text = expression_text();
  for (auto _ : state) {
    int64_t n = 0;
    for (int32_t more = first_token_tlex(token, text.c_str(), lexer, nullptr); more;
         more = next_token_tlex(token, lexer, nullptr))
      ++n;
    benchmark::DoNotOptimize(n);
  }
  rm_tlex_token(token, 0);
  rm_tlex(lexer, 0);
}
BENCHMARK(BM_LexExpressions_Ours)->Unit(benchmark::kMillisecond);

void BM_ParseExpressions_Bison(benchmark::State &state) {
  const std::string &text = expression_text();
  for (auto _ : state) {
    int accepted = lrb_parse_text(text.c_str());
    if (!accepted) state.SkipWithError("not accepted");
    benchmark::DoNotOptimize(accepted);
  }
}
BENCHMARK(BM_ParseExpressions_Bison)->Unit(benchmark::kMillisecond);

// Binary operators on `levels` precedence levels (left-associative), unary
// minus, calls with argument lists, and statements over them.
rules precedence_grammar(int levels) {
  rules g = {{"program", "stmts"},
             {"stmts", "stmts", "stmt"},
             {"stmts", "stmt"},
             {"stmt", "ID", "ASSIGN", "e0", "SEMI"},
             {"stmt", "IF", "LP", "e0", "RP", "stmt", "ELSE", "stmt"},
             {"stmt", "WHILE", "LP", "e0", "RP", "stmt"},
             {"stmt", "LB", "stmts", "RB"}};
  for (int k = 0; k < levels; ++k) {
    std::string e = "e" + std::to_string(k), next = "e" + std::to_string(k + 1);
    g.push_back({e, e, "OP" + std::to_string(k), next});
    g.push_back({e, next});
  }
  std::string atom = "e" + std::to_string(levels);
  g.push_back({atom, "MINUS", atom});
  g.push_back({atom, "ID"});
  g.push_back({atom, "NUM"});
  g.push_back({atom, "LP", "e0", "RP"});
  g.push_back({atom, "ID", "LP", "args", "RP"});
  g.push_back({"args", "e0"});
  g.push_back({"args", "args", "COMMA", "e0"});
  return g;
}

constexpr int kLevels = 12;

void BM_BuildTables_Ours(benchmark::State &state) {
  rules g = precedence_grammar(kLevels);
  int64_t states = 0;
  for (auto _ : state) {
    ty_lri_builder *b = builder_of(g, nullptr);
    lr_z_kernel_ty_lri(b);
    states = b->nb_states;
    ty_lri *t = compile_ty_lri_builder(b);
    if (t == nullptr) state.SkipWithError("no tables");
    rm_ty_lri(t, 0);
  }
  state.counters["states"] = static_cast<double>(states);
}
BENCHMARK(BM_BuildTables_Ours)->Unit(benchmark::kMillisecond);

void BM_BuildTables_Bison(benchmark::State &state) {
  rules g = precedence_grammar(kLevels);
  char dir[] = "/tmp/bench_lrXXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no folder");
    return;
  }
  std::string base = dir, y = "%define lr.type canonical-lr\n%token";
  for (const auto &r : g)
    for (size_t p = 1; p < r.size(); ++p)
      if (r[p][0] >= 'A' && r[p][0] <= 'Z' && y.find(" " + r[p] + " ") == std::string::npos)
        y += " " + r[p] + " ";
  y += "\n%%\n";
  for (const auto &r : g) {
    y += r[0] + ":";
    for (size_t p = 1; p < r.size(); ++p) y += " " + r[p];
    y += ";\n";
  }
  FILE *f = fopen((base + "/g.y").c_str(), "w");
  fputs(y.c_str(), f);
  fclose(f);
  std::string cmd = std::string(BISON_PROGRAM) + " -Wnone -o " + base + "/g.c " + base + "/g.y";
  for (auto _ : state)
    if (system(cmd.c_str()) != 0) state.SkipWithError("bison failed");
  std::string rm = "rm -rf " + base;
  if (system(rm.c_str()) != 0) state.SkipWithError("cleanup failed");
}
BENCHMARK(BM_BuildTables_Bison)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
