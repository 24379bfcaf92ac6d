// Category rules side by side with peers: parsing rule lines made from
// Debian's package descriptions against a flex/bison parser of the same
// forms; building a rule set of 20,000 rules (three phrases each) against a
// pyahocorasick automaton of its token keys; loading the stored set against
// unpickling that automaton.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "categories/mcatrules/field_manager.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/mcatrules_build.h"
#include "categories/mcatrules/rule_macros.h"
#include "categories/mcatrules/rule_parser.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/pools.h"
#include "foundation/stacks.h"
#include "foundation/tables.h"
#include "fst/layouts/dicnum.h"
#include "mcat_rules_peer.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/tokenizer_o.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::vector<std::string>> description_words() {
  std::vector<std::vector<std::string>> out;
  FILE *p = popen("apt-cache dumpavail 2>/dev/null", "r");
  if (!p) return out;
  char buffer[8192];
  while (fgets(buffer, sizeof buffer, p)) {
    if (std::strncmp(buffer, "Description: ", 13) != 0) continue;
    std::vector<std::string> words;
    std::string cur;
    for (const char *c = buffer + 13; *c; ++c) {
      if (std::isalnum(static_cast<unsigned char>(*c))) {
        cur += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
      } else if (!cur.empty()) {
        words.push_back(cur);
        cur.clear();
      }
    }
    if (words.size() >= 6) out.push_back(words);
  }
  pclose(p);
  return out;
}

const std::vector<std::vector<std::string>> &words() {
  static const auto w = description_words();
  return w;
}

// 100,000 rule lines of nested operators over quoted and fielded terms.
const std::vector<std::string> &parse_lines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    const auto &w = words();
    if (w.empty()) return out;
    for (size_t i = 0; i < 100000; ++i) {
      const auto &d = w[i % w.size()];
      out.push_back(std::to_string(i) + ":(AND,\"" + d[0] + " " + d[1] + "\",\"" + d[2] +
                    "\",(OR,\"" + d[3] + "\",_title:\"" + d[4] + "\"),(MIN_1,\"" + d[5] + "\"))");
    }
    return out;
  }();
  return lines;
}

// The peer's actions: the same code and texts.
std::vector<int> g_code, g_count_slot, g_children, g_stack;
std::string g_texts;
int g_next_term = 0;
bool g_failed = false;

}  // namespace

extern "C" {
int mcat_peer_keyword(const char *text) {
  static const struct { const char *k; int code; } table[] = {
      {"AND", 1}, {"OR", 2}, {"NOT", 3}, {"MIN", 4}, {"DIST", 5}, {"SENT", 6}, {"PAR", 7}};
  for (const auto &e : table)
    if (std::strncmp(text, e.k, std::strlen(e.k)) == 0 &&
        (text[std::strlen(e.k)] == 0 || text[std::strlen(e.k)] == '_'))
      return e.code;
  return 0;
}
int mcat_peer_open(int code, int argument) {
  if (!g_stack.empty()) ++g_children[g_stack.back()];
  g_code.push_back(code);
  if (argument >= 0) g_code.push_back(argument);
  const int node = static_cast<int>(g_count_slot.size());
  g_count_slot.push_back(code == 3 ? -1 : static_cast<int>(g_code.size()));
  if (code != 3) g_code.push_back(0);
  g_children.push_back(0);
  g_stack.push_back(node);
  return node;
}
void mcat_peer_close(int at) {
  if (g_count_slot[at] >= 0) g_code[g_count_slot[at]] = g_children[at];
  g_stack.pop_back();
}
void mcat_peer_term(void) {
  g_code.push_back(1000 + g_next_term++);
  if (!g_stack.empty()) ++g_children[g_stack.back()];
}
void mcat_peer_text(const char *text, int length) {
  g_texts.append(text, static_cast<size_t>(length));
  g_texts.push_back('\0');
}
void mcat_peer_failed(void) { g_failed = true; }
}

namespace {

void BM_ParseRules(benchmark::State &state) {
  const auto &lines = parse_lines();
  if (lines.empty()) return state.SkipWithError("no package descriptions");
  dl_tab *code = init_dl_tab(64), *terms = init_dl_tab(16), *types = init_dl_tab(16),
         *fields = init_dl_tab(16), *values = init_dl_tab(1 << 20), *offsets = init_dl_tab(1 << 20),
         *rule_values = init_dl_tab(1 << 17);
  df_tab *weights = init_df_tab(16);
  d_string *texts = init_d_string(256), *positions = init_d_string(1 << 20),
           *outputs = init_d_string(1 << 20), *pool = init_d_string(64), *error = init_d_string(64);
  lstack *stack = init_lstack(32);
  dl_engine *tables = init_dl_engine();
  ds_engine *strings = init_ds_engine();
  hash_string *seen = init_hash_string(100, 0);
  hash_long *limits = init_hash_long(100);
  mcat_field_manager *fm = init_field_manager();
  mcat_rule_macros *macros = init_mcat_rule_macros();
  for (auto _ : state) {
    int32_t next = 0, pool_length = 0;
    for (const std::string &l : lines) {
      int32_t length, count, nodes, all_or, pos;
      parse_rule_mcatrules(code, &length, terms, &count, &next, weights, types, &nodes, texts,
                           fields, fm, macros, &all_or, l.c_str(), stack, tables, strings, nullptr,
                           values, positions, outputs, offsets, pool, rule_values, &pool_length,
                           seen, limits, error, &pos);
    }
    benchmark::DoNotOptimize(next);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
  for (dl_tab *t : {code, terms, types, fields, values, offsets, rule_values}) free_dl_tab(t);
  free_df_tab(weights);
  for (d_string *s : {texts, positions, outputs, pool, error}) free_d_string(s);
  free_lstack(stack);
  rm_dl_engine(tables, 0);
  rm_ds_engine(strings, 0);
  free_hash_string(seen);
  free_hash_long(limits);
  rm_mcat_field_manager(fm, 0);
  rm_mcat_rule_macros(macros, 0);
}

void BM_BisonParseRules(benchmark::State &state) {
  const auto &lines = parse_lines();
  if (lines.empty()) return state.SkipWithError("no package descriptions");
  for (auto _ : state) {
    g_next_term = 0;
    for (const std::string &l : lines) {
      g_code.clear();
      g_count_slot.clear();
      g_children.clear();
      g_stack.clear();
      g_texts.clear();
      mcat_peer_scan(l.c_str());
    }
    benchmark::DoNotOptimize(g_next_term);
  }
  if (g_failed) state.SkipWithError("the peer refused a line");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}

// The rule set of the build benchmark and its files.
struct BuildFiles {
  fs::path dir;
  std::string rules, tokenizer, stored, keys, pickled, peer;
  bool ok = false;
};

const BuildFiles &build_files() {
  static BuildFiles f = [] {
    BuildFiles b;
    const auto &w = words();
    if (w.empty()) return b;
    b.dir = fs::temp_directory_path() / ("bench_mcat_" + std::to_string(getpid()));
    fs::create_directories(b.dir);
    b.rules = (b.dir / "rules").string();
    b.tokenizer = (b.dir / "words.tkz").string();
    b.stored = (b.dir / "set.bin").string();
    b.keys = (b.dir / "keys").string();
    b.pickled = (b.dir / "keys.pickle").string();
    b.peer = (b.dir / "peer.py").string();
    std::ofstream rules(b.rules), keys(b.keys);
    std::set<std::string> distinct;
    for (size_t i = 0; i < 20000; ++i) {
      const auto &d = w[(i * 7) % w.size()];
      rules << i << ":(OR,\"" << d[0] << " " << d[1] << "\",\"" << d[2] << " " << d[3] << "\",\""
            << d[4] << " " << d[5] << "\")\n";
      for (int k = 0; k < 6; k += 2) distinct.insert("/" + d[k] + "/" + d[k + 1] + "/");
    }
    for (const std::string &k : distinct) keys << k << "\n";
    rules.close();
    keys.close();
    tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-zA-Z0-9]"));
    save_tokenizer_o(b.tokenizer.c_str(), tk);
    tk->rm(tk, 0);
    std::ofstream(b.peer) << "import ahocorasick,pickle,sys,time\n"
                             "mode,keys,out=sys.argv[1],sys.argv[2],sys.argv[3]\n"
                             "words=open(keys).read().split()\n"
                             "if mode=='build':\n"
                             " t=time.perf_counter()\n"
                             " A=ahocorasick.Automaton()\n"
                             " for i,k in enumerate(words): A.add_word(k,i)\n"
                             " A.make_automaton()\n"
                             " e=time.perf_counter()-t\n"
                             " pickle.dump(A,open(out,'wb'))\n"
                             "else:\n"
                             " t=time.perf_counter()\n"
                             " A=pickle.load(open(out,'rb'))\n"
                             " e=time.perf_counter()-t\n"
                             "print(e)\n";
    b.ok = true;
    return b;
  }();
  return f;
}

mcatrules *build_once(const BuildFiles &b) {
  const fs::path old = fs::current_path();
  fs::current_path(b.dir);
  mcatrules *r = build_from_config_mcatrules(b.rules.c_str(), b.tokenizer.c_str(), nullptr, 0,
                                             nullptr, nullptr, 0, 2, nullptr, nullptr, 0, nullptr,
                                             nullptr, 0, nullptr);
  fs::current_path(old);
  return r;
}

double peer_seconds(const BuildFiles &b, const char *mode) {
  FILE *p = popen(("/usr/bin/python3 " + b.peer + " " + mode + " " + b.keys + " " + b.pickled).c_str(), "r");
  if (!p) return -1;
  double seconds = -1;
  if (fscanf(p, "%lf", &seconds) != 1) seconds = -1;
  return pclose(p) == 0 ? seconds : -1;
}

void BM_BuildRuleSet(benchmark::State &state) {
  const BuildFiles &b = build_files();
  if (!b.ok) return state.SkipWithError("no package descriptions");
  set_no_dicnum_trace(1);
  set_trace_build_classifier(0);
  for (auto _ : state) {
    mcatrules *r = build_once(b);
    if (!r) return state.SkipWithError("the build failed");
    state.counters["terms"] = r->term_count;
    rm_mcatrules(r, 0);
  }
}

void BM_PyAhoBuild(benchmark::State &state) {
  const BuildFiles &b = build_files();
  if (!b.ok) return state.SkipWithError("no package descriptions");
  for (auto _ : state) {
    const double s = peer_seconds(b, "build");
    if (s < 0) return state.SkipWithError("python3-ahocorasick did not run");
    state.SetIterationTime(s);
  }
}

void BM_LoadRuleSet(benchmark::State &state) {
  const BuildFiles &b = build_files();
  if (!b.ok) return state.SkipWithError("no package descriptions");
  set_no_dicnum_trace(1);
  set_trace_build_classifier(0);
  mcatrules *r = build_once(b);
  if (!r) return state.SkipWithError("the build failed");
  FILE *f = fopen(b.stored.c_str(), "wb");
  write_file_type(f, 1, MCATRULES_TYPE);
  write_mcatrules(f, r);
  fclose(f);
  rm_mcatrules(r, 0);
  for (auto _ : state) {
    mcatrules *back = load_mcatrules(b.stored.c_str());
    if (!back) return state.SkipWithError("the set did not load");
    rm_mcatrules(back, 0);
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(b.stored));
}

void BM_PyUnpickle(benchmark::State &state) {
  const BuildFiles &b = build_files();
  if (!b.ok) return state.SkipWithError("no package descriptions");
  if (peer_seconds(b, "build") < 0) return state.SkipWithError("python3-ahocorasick did not run");
  for (auto _ : state) {
    const double s = peer_seconds(b, "load");
    if (s < 0) return state.SkipWithError("python3-ahocorasick did not run");
    state.SetIterationTime(s);
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(b.pickled));
}

}  // namespace

BENCHMARK(BM_ParseRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BisonParseRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildRuleSet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PyAhoBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadRuleSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PyUnpickle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const BuildFiles &b = build_files();
  if (b.ok) fs::remove_all(b.dir);
  return 0;
}
