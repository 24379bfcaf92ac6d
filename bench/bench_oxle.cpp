// Rule files (bench_oxle): the dictionary classifier's extraction against
// the peers of the same work, loading a rule file, building a trigger set.
//
//   ClassifierLists: extract_ox_classifier with 100,000 list entries
//     (miscfiles' proper names, iso-codes' country names, wamerican's
//     capitalised words, and two-word entries of a name and such a word)
//     over 10 MB of fortunes and licences, against pyahocorasick over the
//     same framed word string (every match; the time of the matching alone,
//     measured inside the Python process).
//   EntryAutomaton: extract_ox_classifier with the entry automaton of 20
//     expressions over the same text, against PCRE's JIT over one
//     alternation of the expressions (leftmost matches, one after another).
//   LoadOx: load_ox of the 100,000-entry rule file.
//   BuildTrigset: build_from_fso_ox_trigset on a 50,000-state automaton.
//   CompileRepetition: compile_oxle_text of a rule text whose one
//     expression is a{N}, at N = 8,000, 16,000 and 32,000 (the time should
//     grow as N).
//
// The untimed set-up builds the rule objects with oxletool's compiler and
// cuts the text into words once.
#include <benchmark/benchmark.h>

#include <pcre.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "oxle/oxle_corpus.h"
#include "oxletool_compile.h"
#include "twenty_expressions.h"

namespace {

constexpr size_t TEXT_BYTES = 10u << 20;

const std::vector<std::string> &EXPRESSIONS = twenty_expressions();

std::string scratch_path(const std::string &name) {
  static const std::string dir = [] {
    char pattern[] = "/tmp/bench_oxleXXXXXX";
    const char *made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return dir + "/" + name;
}

const std::string &text() {
  static const std::string t = [] {
    const std::string once = oxle_corpus::fortunes() + oxle_corpus::licences();
    std::string all;
    while (all.size() < TEXT_BYTES) all += once;
    all.resize(TEXT_BYTES);
    return all;
  }();
  return t;
}

// The list files of the 100,000 entries.
const std::vector<std::string> &list_files() {
  static const std::vector<std::string> files = [] {
    const auto names = oxle_corpus::propernames();
    const auto countries = oxle_corpus::country_names();
    const auto words = oxle_corpus::capitalised_words();
    std::vector<std::string> pairs;
    const size_t wanted = 100000 - names.size() - countries.size() - words.size();
    for (size_t i = 0; pairs.size() < wanted; ++i)
      pairs.push_back(names[i % names.size()] + " " + words[(i * 7919) % words.size()]);
    std::vector<std::string> out;
    for (const auto &[name, lines] :
         std::vector<std::pair<std::string, const std::vector<std::string> *>>{
             {"names", &names}, {"countries", &countries}, {"words", &words}, {"pairs", &pairs}}) {
      out.push_back(scratch_path(name + ".txt"));
      oxle_corpus::write_lines(out.back(), *lines);
    }
    return out;
  }();
  return files;
}

ox *compiled(const std::string &rule_text) {
  ox *rules = compile_oxle_text(rule_text, "");
  if (rules == nullptr) std::abort();
  return rules;
}

ox *list_rules() {
  static ox *rules = [] {
    std::string t = "tokenizer charset [A-Za-z0-9]\n";
    const char *concepts[] = {"person", "country", "word", "pair"};
    for (size_t i = 0; i < list_files().size(); ++i)
      t += std::string("list ") + concepts[i] + " < " + list_files()[i] + "\n";
    return compiled(t);
  }();
  return rules;
}

ox *regex_rules() {
  static ox *rules = [] {
    std::string t = "tokenizer charset [A-Za-z0-9]\n";
    for (size_t i = 0; i < EXPRESSIONS.size(); ++i)
      t += "regex e" + std::to_string(i) + ": " + EXPRESSIONS[i] + "\n";
    return compiled(t);
  }();
  return rules;
}

const oxle_corpus::Chunk &chunk() {
  static const oxle_corpus::Chunk c(get_tkzo_ox(list_rules()), text());
  return c;
}

void BM_ClassifierLists_ours(benchmark::State &state) {
  const oxle_corpus::Chunk &c = chunk();
  ox_classifier_results *r = init_ox_classifier_results();
  ox_classifier_engine *e = init_ox_classifier_engine();
  for (auto _ : state) {
    c.extract(r, list_rules()->classifier, e);
    benchmark::DoNotOptimize(r->nb_concept_set_matches);
  }
  state.counters["matches"] = r->nb_concept_set_matches;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
  rm_ox_classifier_results(r, 0);
  rm_ox_classifier_engine(e, 0);
}

void BM_ClassifierLists_pyahocorasick(benchmark::State &state) {
  const std::string framed = scratch_path("framed");
  std::ofstream(framed, std::ios::binary) << chunk().framed();
  std::string command = "/usr/bin/python3 " QUV_SOURCE_DIR "/tests/oxle/oxle_peers.py time-lists " + framed;
  for (const std::string &f : list_files()) command += " " + f;
  double matches = 0;
  for (auto _ : state) {
    FILE *p = popen(command.c_str(), "r");
    double seconds = 0;
    if (p == nullptr || std::fscanf(p, "%lf %lf", &seconds, &matches) != 2) {
      state.SkipWithError("python3-ahocorasick did not run");
      if (p) pclose(p);
      return;
    }
    pclose(p);
    state.SetIterationTime(seconds);
  }
  state.counters["matches"] = matches;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}

void BM_EntryAutomaton_ours(benchmark::State &state) {
  const oxle_corpus::Chunk &c = chunk();
  ox_classifier_results *r = init_ox_classifier_results();
  ox_classifier_engine *e = init_ox_classifier_engine();
  for (auto _ : state) {
    c.extract(r, regex_rules()->classifier, e);
    benchmark::DoNotOptimize(r->nb_entry_set_matches);
  }
  state.counters["matches"] = r->nb_entry_set_matches;
  state.counters["states"] = regex_rules()->classifier->entry_automaton->nb_states;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
  rm_ox_classifier_results(r, 0);
  rm_ox_classifier_engine(e, 0);
}

void BM_EntryAutomaton_pcre_jit(benchmark::State &state) {
  std::string alternation;
  for (const std::string &x : EXPRESSIONS) alternation += (alternation.empty() ? "(?:" : "|(?:") + x + ")";
  const char *reason = nullptr;
  int offset = 0;
  pcre *code = pcre_compile(alternation.c_str(), 0, &reason, &offset, nullptr);
  pcre_extra *extra = code ? pcre_study(code, PCRE_STUDY_JIT_COMPILE, &reason) : nullptr;
  if (code == nullptr) {
    state.SkipWithError("the alternation does not compile");
    return;
  }
  const std::string &t = text();
  const int n = static_cast<int>(t.size());
  int64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    int ov[30];
    for (int at = 0; at < n && pcre_exec(code, extra, t.data(), n, at, 0, ov, 30) >= 0;) {
      ++matches;
      at = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
    }
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
  pcre_free_study(extra);
  pcre_free(code);
}

void BM_LoadOx(benchmark::State &state) {
  const std::string path = scratch_path("lists.ox");
  if (!save_ox(path.c_str(), list_rules())) {
    state.SkipWithError("the rule file was not written");
    return;
  }
  for (auto _ : state) {
    ox *rules = load_ox(path.c_str());
    benchmark::DoNotOptimize(rules);
    rm_ox(rules, 0);
  }
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  state.counters["bytes"] = static_cast<double>(in.tellg());
}

// A deterministic automaton of 50,000 states: three transitions a state
// over lattice labels, one in eight states predicting (label 17).
FSOBJECT *large_automaton() {
  const uint32_t n = 50000;
  AT_L44 *a = init_at_l44(n);
  for (uint32_t s = 0; s < n; ++s) add_state_at_l44(a);
  for (uint32_t s = 0; s < n; ++s) {
    const uint32_t base = 43 + (s * 13) % 2000;
    for (uint32_t k = 0; k < 3; ++k) add_tr_at_l44_ordered(a, s, base + 700 * k, (s * 31 + k * 7 + 1) % n);
    if (s % 8 == 0) add_tr_at_l44_ordered(a, s, 17, (s + 1) % n);
  }
  a->state[n - 1].type = 5;
  return at_l44_to_fsobject(a);
}

void BM_BuildTrigset(benchmark::State &state) {
  FSOBJECT *f = large_automaton();
  uint32_t cells = 0;
  for (auto _ : state) {
    ox_trigset *t = build_from_fso_ox_trigset(f);
    if (t == nullptr) {
      state.SkipWithError("no trigger set");
      break;
    }
    cells = t->nb_label_cells;
    rm_ox_trigset(t, 0);
  }
  state.counters["states"] = f->nb_states;
  state.counters["table_cells"] = cells;
  rm_fsobject(f);
}

}  // namespace

void BM_CompileRepetition(benchmark::State &state) {
  const std::string text =
      "tokenizer charset [a-z]\nregex a: a{" + std::to_string(state.range(0)) + "}\noutput a\n";
  for (auto _ : state) {
    ox *rules = compile_oxle_text(text, "");
    if (rules == nullptr) {
      state.SkipWithError("the rule text did not compile");
      return;
    }
    rm_ox(rules, 0);
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_ClassifierLists_ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClassifierLists_pyahocorasick)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_EntryAutomaton_ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EntryAutomaton_pcre_jit)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadOx)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuildTrigset)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CompileRepetition)
    ->Unit(benchmark::kMillisecond)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
