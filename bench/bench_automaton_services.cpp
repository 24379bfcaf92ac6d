// Automaton services beside the system's text tools, in one run: the byte
// search over 10 MB of text against grep -F -o, 200 wildcard patterns over
// wamerican against grep -x, the wamerican dictionary transducer against
// fstcompile | fstdeterminize | fstminimize, and the compiled character map
// over 300,000 wfrench words against iconv. The tools run as processes;
// every measure is wall time.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/dicnum.h"
#include "fst/layouts/tr_l143.h"
#include "grammar/fso_algorithms/dictionary_transducers.h"
#include "grammar/fso_algorithms/string_search.h"
#include "grammar/fso_algorithms/word_wildcards.h"
#include "grammar/gene_map/gene_map.h"
#include "grammar/gene_map/gene_map_fso.h"

namespace {

const char *const kWamerican = "/usr/share/dict/american-english";
const char *const kFrench = "/usr/share/dict/french";

std::string scratch(const std::string &name) {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/bench_automaton_services_XXXXXX";
    const char *d = mkdtemp(tmpl);
    return std::string(d != nullptr ? d : "/tmp");
  }();
  return dir + "/" + name;
}

std::string read_whole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_whole(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

int run(const std::string &command) { return system(command.c_str()); }

// ---------------------------------------------------------------------------
// 10 MB of licence text

const std::string &text_file() {
  static const std::string path = [] {
    std::string one;
    if (DIR *d = opendir("/usr/share/common-licenses")) {
      while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') one += read_whole(std::string("/usr/share/common-licenses/") + e->d_name);
      closedir(d);
    }
    std::string text;
    while (!one.empty() && text.size() < 10u << 20) text += one;
    const std::string p = scratch("licences.txt");
    write_whole(p, text);
    return p;
  }();
  return path;
}

void BM_match_string_file(benchmark::State &state) {
  const std::string &path = text_file();
  uint32_t matches = 0;
  for (auto _ : state) {
    FILE *in = fopen(path.c_str(), "rb");
    FILE *out = fopen("/dev/null", "wb");
    matches = match_string_file(out, "software", in, 10);
    fclose(out);
    fclose(in);
  }
  state.counters["matches"] = matches;
}

void BM_grep_F_o(benchmark::State &state) {
  const std::string &path = text_file();
  for (auto _ : state) run("LC_ALL=C grep -F -o software " + path + " >/dev/null");
}

// ---------------------------------------------------------------------------
// Wildcards over wamerican

struct Wildcards {
  FSOBJECT *words = nullptr;
  std::vector<std::string> patterns;
  Wildcards() {
    std::ifstream in(kWamerican, std::ios::binary);
    std::vector<std::string> list;
    for (std::string w; std::getline(in, w);) list.push_back(w);
    FILE *f = fopen(kWamerican, "rb");
    if (f == nullptr) return;
    FILE *err = freopen("/dev/null", "w", stderr);
    (void)err;
    words = at_l13_to_fsobject(dicnum_aut(f, ',', 65536, 2));
    fclose(f);
    std::mt19937 random(51);
    while (patterns.size() < 200) {
      const std::string &w = list[random() % list.size()];
      if (w.size() < 4) continue;
      std::string p = w.substr(0, 2) + "*" + w.substr(w.size() - 2);
      p[1 + random() % 2] = '?';
      patterns.push_back(p);
    }
  }
};

Wildcards &wildcards() {
  static Wildcards w;
  return w;
}

void BM_star_word_fsobject(benchmark::State &state) {
  Wildcards &w = wildcards();
  d_string *out = init_d_string(1000);
  uint64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const auto &p : w.patterns) found += star_word_fsobject(out, p.c_str(), w.words);
  }
  state.counters["words"] = static_cast<double>(found);
  free_d_string(out);
}

void BM_grep_x(benchmark::State &state) {
  Wildcards &w = wildcards();
  std::string script;
  for (const auto &p : w.patterns) {
    std::string regex;
    for (char c : p) regex += c == '*' ? std::string(".*") : c == '?' ? std::string(".") : std::string(1, c);
    script += "grep -x -e '" + regex + "' " + kWamerican + " >/dev/null\n";
  }
  const std::string path = scratch("grep_x.sh");
  write_whole(path, script);
  for (auto _ : state) run("LC_ALL=C sh " + path);
}

// ---------------------------------------------------------------------------
// The wamerican dictionary transducer

const std::string &pair_lines() {
  static const std::string path = [] {
    std::ifstream in(kWamerican, std::ios::binary);
    std::string text;
    for (std::string w; std::getline(in, w);) {
      std::string upper = w;
      for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      text += w + "," + upper + "\n";
    }
    const std::string p = scratch("pairs.txt");
    write_whole(p, text);
    return p;
  }();
  return path;
}

void BM_dictrans_tr_l143(benchmark::State &state) {
  const std::string &path = pair_lines();
  uint32_t states = 0;
  for (auto _ : state) {
    FILE *f = fopen(path.c_str(), "rb");
    FILE *err = freopen("/dev/null", "w", stderr);
    (void)err;
    TR_L143 *tr = dictrans_tr_l143(f, 65536, ',', 0);
    fclose(f);
    states = tr != nullptr ? tr->nb_states : 0;
    if (tr != nullptr) rm_tr_l143(tr, 0);
  }
  state.counters["states"] = states;
}

// The same pairs as the text form of a tree of encoded pair labels.
const std::string &pair_fst_text() {
  static const std::string path = [] {
    std::ifstream in(kWamerican, std::ios::binary);
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> trie;
    std::set<uint32_t> finals;
    uint32_t next = 1;
    for (std::string w; std::getline(in, w);) {
      uint32_t s = 0;
      for (unsigned char c : w) {
        const uint32_t label = c * 256u + static_cast<unsigned char>(std::toupper(c)) + 1;
        auto [it, added] = trie.emplace(std::make_pair(s, label), next);
        if (added) ++next;
        s = it->second;
      }
      finals.insert(s);
    }
    std::string text;
    for (const auto &[key, to] : trie)
      text += std::to_string(key.first) + "\t" + std::to_string(to) + "\t" + std::to_string(key.second) + "\n";
    for (uint32_t f : finals) text += std::to_string(f) + "\n";
    const std::string p = scratch("pairs.fst.txt");
    write_whole(p, text);
    return p;
  }();
  return path;
}

void BM_openfst_minimise(benchmark::State &state) {
  const std::string &path = pair_fst_text();
  for (auto _ : state)
    run("fstcompile --acceptor " + path + " | fstdeterminize | fstminimize >/dev/null");
}

// ---------------------------------------------------------------------------
// The compiled character map over 300,000 wfrench words

struct FrenchMap {
  gene_map_fso *map = nullptr;
  std::string words_path;
  std::vector<std::string> words;
  FrenchMap() {
    const std::string latin1 = scratch("french.latin1");
    const std::string plain = scratch("french.ascii");
    run(std::string("iconv -c -f UTF-8 -t ISO-8859-1 ") + kFrench + " >" + latin1);
    run("LC_ALL=C.UTF-8 iconv -f ISO-8859-1 -t ASCII//TRANSLIT " + latin1 + " >" + plain);
    std::ifstream a(latin1, std::ios::binary), b(plain, std::ios::binary);
    std::string examples, sample;
    size_t learnt = 0;
    for (std::string x, y; std::getline(a, x) && std::getline(b, y);) {
      if (x.size() != y.size() || x.empty()) continue;
      if (learnt < 10000 && x != y) {
        examples += x + " " + y + "\n";
        ++learnt;
      }
      words.push_back(x);
    }
    while (!words.empty() && words.size() < 300000) words.insert(words.end(), words.begin(), words.begin() + std::min<size_t>(words.size(), 300000 - words.size()));
    words.resize(std::min<size_t>(words.size(), 300000));
    for (const auto &w : words) sample += w + "\n";
    words_path = scratch("french300k.latin1");
    write_whole(words_path, sample);
    FILE *f = fmemopen(examples.data(), examples.size(), "r");
    gene_map *m = generalize_map_file(f, '0');
    fclose(f);
    map = gene_map_to_gene_map_fso(m);
    rm_gene_map(m, 0);
  }
};

FrenchMap &french() {
  static FrenchMap f;
  return f;
}

void BM_gene_map_fso_apply(benchmark::State &state) {
  FrenchMap &f = french();
  d_string *out = init_d_string(100);
  for (auto _ : state) {
    FILE *in = fopen(f.words_path.c_str(), "rb");
    FILE *sink = fopen("/dev/null", "wb");
    apply_to_file_gene_map_fso(sink, in, f.map, 1);
    fclose(sink);
    fclose(in);
  }
  free_d_string(out);
}

void BM_iconv_translit(benchmark::State &state) {
  FrenchMap &f = french();
  for (auto _ : state)
    run("LC_ALL=C.UTF-8 iconv -f ISO-8859-1 -t ASCII//TRANSLIT " + f.words_path + " >/dev/null");
}

}  // namespace

BENCHMARK(BM_match_string_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_grep_F_o)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_star_word_fsobject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_grep_x)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_dictrans_tr_l143)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_openfst_minimise)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_gene_map_fso_apply)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_iconv_translit)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
