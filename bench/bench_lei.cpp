// Fact extraction's data side (bench_lei), in one run:
//
//   FactRules: apply_fso_rules_lei with 200 rules (the 200 commonest word
//     pairs of the lines, each a rule of two elements, the first an
//     argument) over the item graphs of 100,000 fortune lines; each graph
//     holds the line's words and its light-concept items (20 regular
//     expressions and 12 word classes, extract_light_concepts). Only the
//     rule application is timed; filling the graphs is not.
//   PyReRules: the same 200 pairs as one Python re alternation over each
//     line's words (runs of ASCII letters, digits and bytes above 127, as
//     the tokenizer cuts them) joined by '/', every start a pair matches (a lookahead,
//     so overlapping pairs count), timed inside the Python process. The
//     match counts of both sides agree.
//   BestPath / FindBestPath: best_path_tei (path and pruning) and
//     find_best_path_tei over the same graphs after the rules, their items
//     weighted 1 (words, concepts), 100 (arguments) and 1000 (facts).
//   NetworkxLongestPath: networkx's dag_longest_path over the same graphs
//     (one DiGraph per line, parallel edges kept at their heaviest), timed
//     inside Python.
//   LoadWordNetDatabase: load_ssem_db of the predicate database of
//     wordnet-base's noun and verb synsets (95,884 concepts).
//   ExtractLei / ExtractLeiSentences / ExtractLeiHistory: extract_lei of
//     each of the 100,000 lines with the object of light concepts FIRST
//     (miscfiles' proper names) and CAP (wamerican's capitalised words), the
//     database NAME(FIRST,CAP) and the rule FIRST-0 CAP-1: one sentence a
//     line; the lines cut into sentences; and cut, with the history pass and
//     DERIVED_FIRSTNAMES of the proper names.
//   NltkExtractRels: nltk's extract_rels over the same lines' words with
//     the same entity spans (bench/lei_rels_peer.py), timed inside Python.
//   TagLei: tag_lei of 10,000 lines with the English dictionary and 50
//     tagging rules.
//   BuildLei / LoadLei: build_lei of one configuration of every kind of key
//     against load_lei of the object it builds.
//
// The untimed set-up writes the lines, the rules and the graphs' edges once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fortunes_collection.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/fso_io.h"
#include "thesaurus/lei/best_path_tei.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_context.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_extract.h"
#include "thesaurus/lei/lei_files.h"
#include "thesaurus/lei/lei_result.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "thesaurus/lei/ssem_db.h"
#include "thesaurus/lei/tei.h"
#include "thesaurus/lei/tei_fso.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "thesaurus/light_concepts/light_concepts_builder.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/sent_info.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"
#include "twenty_expressions.h"

namespace {

constexpr size_t LINES = 100000;
constexpr size_t RULES = 200;

struct Files {
  std::string dir, lines, pairs, edges, peer_re, peer_nx, conf, db;
  std::vector<std::string> text;
  std::string rules_text;
};

std::vector<std::string> words_of(const std::string &line) {
  std::vector<std::string> out;
  std::string w;
  for (char c : line) {
    // The tokenizer's words: ASCII letters and digits and every byte above
    // 127.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || (u < 0x80 && std::isalnum(u))) {
      w += c;
    } else if (!w.empty()) {
      out.push_back(w);
      w.clear();
    }
  }
  if (!w.empty()) out.push_back(w);
  return out;
}

const Files &files() {
  static const Files f = [] {
    Files out;
    char pattern[] = "/tmp/bench_leiXXXXXX";
    const char *made = mkdtemp(pattern);
    out.dir = made ? made : "/tmp";
    // The scratch folder goes at exit, before the names of its files do.
    static const std::string scratch = made ? made : "";
    std::atexit([] {
      if (!scratch.empty()) std::system(("rm -rf " + scratch).c_str());
    });
    out.lines = out.dir + "/lines";
    out.pairs = out.dir + "/pairs";
    out.edges = out.dir + "/edges";
    out.peer_re = out.dir + "/rules_peer.py";
    out.peer_nx = out.dir + "/paths_peer.py";
    out.conf = out.dir + "/lc.conf";
    out.db = out.dir + "/wordnet.ssem";
    std::vector<std::string> once;
    for (const std::string &fortune : fortunes_bench::fortunes()) {
      std::istringstream in(fortune);
      for (std::string l; std::getline(in, l);)
        if (!words_of(l).empty()) once.push_back(l);
    }
    // $LEI_BENCH_LINES: fewer lines, for a run under callgrind.
    size_t wanted = LINES;
    if (const char *n = std::getenv("LEI_BENCH_LINES"); n != nullptr && std::strtoul(n, nullptr, 10) > 0)
      wanted = std::min<size_t>(LINES, std::strtoul(n, nullptr, 10));
    while (!once.empty() && out.text.size() < wanted)
      for (size_t i = 0; i < once.size() && out.text.size() < wanted; ++i) out.text.push_back(once[i]);
    std::ofstream lines(out.lines, std::ios::binary);
    std::map<std::pair<std::string, std::string>, size_t> counts;
    for (const std::string &l : out.text) {
      lines << l << "\n";
      const auto w = words_of(l);
      for (size_t i = 0; i + 1 < w.size(); ++i) ++counts[{w[i], w[i + 1]}];
    }
    std::vector<std::pair<size_t, std::pair<std::string, std::string>>> ranked;
    for (const auto &[pair, n] : counts) ranked.push_back({n, pair});
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::ofstream pairs(out.pairs);
    for (size_t i = 0; i < RULES && i < ranked.size(); ++i) {
      const auto &[a, b] = ranked[i].second;
      out.rules_text += "P" + std::to_string(i % 10) + ": " + a + "=W-0 " + b + "\n";
      pairs << a << "/" << b << "\n";
    }
    std::ofstream conf(out.conf);
    const std::vector<std::string> &ex = twenty_expressions();
    for (size_t i = 0; i < ex.size(); ++i) conf << "REGEX:X" << i << ":" << ex[i] << "\n";
    for (const char *w : {"he", "she", "you", "man", "woman", "God", "day", "time", "life", "love", "world", "people"})
      conf << "CLASSIFIER:C_" << w << ":" << w << "\n";
    std::ofstream(out.peer_re) <<
        "import re,sys,time\n"
        "W=re.compile(r'[A-Za-z0-9\\x80-\\xff]+')\n"
        "lines=open(sys.argv[1],'rb').read().decode('latin-1').split('\\n')[:-1]\n"
        "pairs=open(sys.argv[2],'rb').read().decode('latin-1').split('\\n')[:-1]\n"
        "seqs=['/'+'/'.join(W.findall(l))+'/' for l in lines]\n"
        "R=re.compile('/(?=(?:'+'|'.join(re.escape(p) for p in pairs)+')/)')\n"
        "t0=time.perf_counter();n=0\n"
        "for s in seqs:\n"
        " for _ in R.finditer(s): n+=1\n"
        "print(time.perf_counter()-t0,n)\n";
    std::ofstream(out.peer_nx) <<
        "import sys,time\n"
        "import networkx as nx\n"
        "data=open(sys.argv[1]).read().split('\\n')\n"
        "graphs=[];i=0\n"
        "while i<len(data) and data[i]:\n"
        " s,e=map(int,data[i].split());i+=1\n"
        " g=nx.DiGraph();g.add_nodes_from(range(s))\n"
        " for k in range(e):\n"
        "  u,v,w=map(int,data[i+k].split())\n"
        "  if not g.has_edge(u,v) or g[u][v]['weight']<w: g.add_edge(u,v,weight=w)\n"
        " i+=e;graphs.append(g)\n"
        "t0=time.perf_counter();n=0\n"
        "for g in graphs: n+=len(nx.dag_longest_path(g,weight='weight'))\n"
        "print(time.perf_counter()-t0,n)\n";
    return out;
  }();
  return f;
}

// A line's graph content: word texts and concept items.
struct Item {
  std::string label;
  uint32_t start, end;
};
struct LineGraph {
  std::vector<Item> items;  // the words first
  uint32_t words = 0;
};

struct World {
  tokenizer_o *tk = nullptr;
  light_concepts *lc = nullptr;
  lei *object = nullptr;
  lei_engine *engine = nullptr;
  std::vector<LineGraph> graphs;
  World() {
    const Files &f = files();
    tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
    lc = build_from_conf_light_concepts(f.conf.c_str(), tk);
    FSOBJECT *rules = build_lei_rules_fso(f.rules_text.c_str(), nullptr);
    object = init_lei();
    if (rules != nullptr) {
      object->fst_rules = fso_to_lei_fst_rules(rules, nullptr, nullptr);
      object->fst_rules->ref_count = 1;
    }
    engine = init_lei_engine();
    light_concepts_results *r = init_light_concepts_results();
    light_concepts_engine *le = init_light_concepts_engine();
    sent_info *si = init_sent_info();
    d_string *name = init_d_string(32);
    for (const std::string &l : f.text) {
      LineGraph g;
      clear_sent_info(si);
      const uint32_t n = tokenize_to_sent_info(si, l.c_str(), tk);
      for (uint32_t i = 0; i < n; ++i) g.items.push_back({si_word(si, i), i, i + 1});
      g.words = n;
      if (lc != nullptr) {
        extract_light_concepts(r, l.c_str(), lc, le, 0);
        for (int32_t k = 0; k < r->nb_matches; ++k) {
          const auto s = static_cast<uint32_t>(get_at_dl_tab(r->word_starts, static_cast<uint32_t>(k)));
          const auto e = static_cast<uint32_t>(get_at_dl_tab(r->word_ends, static_cast<uint32_t>(k)));
          if (e < n) g.items.push_back({get_at_d_strings(name, r->names, static_cast<uint32_t>(k)), s, e + 1});
        }
      }
      graphs.push_back(std::move(g));
    }
    free_d_string(name);
    rm_sent_info(si, tk, 0);
    rm_light_concepts_engine(le, 0);
    rm_light_concepts_results(r, 0);
  }
  // The line's graph, filled afresh.
  tei *fill(size_t i) {
    tei *g = engine->graph;
    clear_tei(g);
    const LineGraph &lg = graphs[i];
    for (size_t k = 0; k < lg.items.size(); ++k) {
      const Item &it = lg.items[k];
      tei_item *x = get_new_item_tei(g);
      x->kind = k < lg.words ? ITEM_TOKEN : ITEM_CONCEPT;
      x->label = inAddString_alph_o(g->alph, it.label.c_str());
      x->weight = 1;
      set_fixed_range_tei_item(x, it.start, it.end);
      add_item_tei(g, x);
    }
    return g;
  }
};

World &world() {
  static World w;
  if (w.engine->graph->alph == nullptr && w.object->fst_rules != nullptr)
    set_alph_tei(w.engine->graph, get_alph_lei(w.object), w.engine);
  return w;
}

void BM_FactRules(benchmark::State &state) {
  World &w = world();
  if (w.object->fst_rules == nullptr || w.lc == nullptr) {
    state.SkipWithError("no rules or light concepts (fortunes missing?)");
    return;
  }
  double matches = 0;
  for (auto _ : state) {
    double seconds = 0;
    matches = 0;
    for (size_t i = 0; i < w.graphs.size(); ++i) {
      tei *g = w.fill(i);
      const auto t0 = std::chrono::steady_clock::now();
      apply_fso_rules_lei(g, w.object, 0, w.engine);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      matches += w.engine->fs_matches->nb_matches;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["matches"] = matches;
  state.counters["lines"] = static_cast<double>(w.graphs.size());
}
BENCHMARK(BM_FactRules)->UseManualTime()->Unit(benchmark::kMillisecond);

// A Python peer's "SECONDS COUNT" line.
bool run_peer(const std::string &command, double *seconds, double *count) {
  *seconds = -1;
  if (FILE *p = popen((command + " 2>/dev/null").c_str(), "r")) {
    if (std::fscanf(p, "%lf %lf", seconds, count) != 2) *seconds = -1;
    pclose(p);
  }
  return *seconds >= 0;
}

void BM_PyReRules(benchmark::State &state) {
  const Files &f = files();
  for (auto _ : state) {
    double seconds = 0, matches = 0;
    if (!run_peer("/usr/bin/python3 " + f.peer_re + " " + f.lines + " " + f.pairs, &seconds, &matches)) {
      state.SkipWithError("python3 did not run");
      return;
    }
    state.counters["matches"] = matches;
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_PyReRules)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// The graphs after the rules, weighted, timed around `step` alone.
template <typename Step> void over_ruled_graphs(benchmark::State &state, Step step) {
  World &w = world();
  if (w.object->fst_rules == nullptr) {
    state.SkipWithError("no rules");
    return;
  }
  dl_tab *path = init_dl_tab(100);
  double items = 0;
  for (auto _ : state) {
    double seconds = 0;
    items = 0;
    for (size_t i = 0; i < w.graphs.size(); ++i) {
      tei *g = w.fill(i);
      apply_fso_rules_lei(g, w.object, 0, w.engine);
      const auto t0 = std::chrono::steady_clock::now();
      items += step(path, g, w.engine);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.SetIterationTime(seconds);
  }
  state.counters["path_items"] = items;
  free_dl_tab(path);
}

void BM_FindBestPath(benchmark::State &state) {
  over_ruled_graphs(state, [](dl_tab *p, tei *g, lei_engine *e) {
    return static_cast<double>(find_best_path_tei(p, g, e));
  });
}
BENCHMARK(BM_FindBestPath)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BestPath(benchmark::State &state) {
  over_ruled_graphs(state, [](dl_tab *, tei *g, lei_engine *e) { return static_cast<double>(best_path_tei(g, e)); });
}
BENCHMARK(BM_BestPath)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_NetworkxLongestPath(benchmark::State &state) {
  World &w = world();
  const Files &f = files();
  static bool written = false;
  if (!written && w.object->fst_rules != nullptr) {
    std::ofstream out(f.edges);
    for (size_t i = 0; i < w.graphs.size(); ++i) {
      tei *g = w.fill(i);
      apply_fso_rules_lei(g, w.object, 0, w.engine);
      std::ostringstream edges;
      uint32_t count = 0;
      for (uint32_t s = 0; s < g->view->nb_states; ++s)
        for (uint32_t t = first_trans_tei_fso(g->store, s); t != TEI_FSO_NONE; t = next_trans_tei_fso(g->store, t)) {
          const tei_item *it = get_item_tei(g, label_tei_fso(g->store, t, 1));
          edges << s << " " << target_tei_fso(g->store, t) << " " << (it == nullptr ? 0 : it->weight) << "\n";
          ++count;
        }
      out << g->view->nb_states << " " << count << "\n" << edges.str();
    }
    written = true;
  }
  for (auto _ : state) {
    double seconds = 0, nodes = 0;
    if (!run_peer("/usr/bin/python3 " + f.peer_nx + " " + f.edges, &seconds, &nodes)) {
      state.SkipWithError("python3-networkx did not run");
      return;
    }
    state.counters["path_nodes"] = nodes;
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_NetworkxLongestPath)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The predicate database of wordnet-base's noun and verb synsets, written
// once.
bool wordnet_database(const std::string &path) {
  std::string text, relations;
  for (const char *pos : {"noun", "verb"}) {
    std::ifstream in(std::string("/usr/share/wordnet/data.") + pos);
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == ' ') continue;
      std::istringstream f(line);
      std::string offset, lex, type, hex;
      f >> offset >> lex >> type >> hex;
      const std::string name = pos[0] + offset;
      text += "CONCEPT:" + name + "\n";
      unsigned words = std::stoul(hex, nullptr, 16);
      for (unsigned k = 0; k < 2 * words; ++k) f >> hex;
      unsigned pointers = 0;
      f >> pointers;
      std::string args;
      for (unsigned k = 0; k < pointers; ++k) {
        std::string symbol, target, tpos, st;
        f >> symbol >> target >> tpos >> st;
        if (symbol == "@" || symbol == "@i") args += ":" + std::string(1, tpos[0]) + target;
      }
      if (!args.empty()) relations += "RELPRIORITY:" + lex + "\nRELTYPE:" + name + args + "\n";
    }
  }
  if (text.empty()) return false;
  const std::string text_path = path + ".txt";
  std::ofstream(text_path) << text << relations;
  ssem_db *db = build_ssem_db(text_path.c_str());
  if (db == nullptr) return false;
  save_ssem_db(path.c_str(), db);
  rm_ssem_db(db, 0);
  return true;
}

void BM_LoadWordNetDatabase(benchmark::State &state) {
  const Files &f = files();
  static const bool made = wordnet_database(f.db);
  if (!made) {
    state.SkipWithError("no wordnet-base");
    return;
  }
  double concepts = 0;
  for (auto _ : state) {
    ssem_db *db = load_ssem_db(f.db.c_str());
    concepts = db == nullptr ? 0 : db->nb_concepts;
    rm_ssem_db(db, 0);
  }
  state.counters["concepts"] = concepts;
}
BENCHMARK(BM_LoadWordNetDatabase)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the running side

// The real-data object's parts, written once: the light concepts, the
// database, the rule, the derived first names, the tagging rules and the
// configurations over them.
struct RealData {
  std::string first, cap, conf, conf_history, conf_all, tag_conf, saved;
  bool ok = false, tagging = false;
};

std::vector<std::string> command_words(const std::string &command) {
  std::vector<std::string> out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, p) != nullptr) {
      std::string w = line;
      while (!w.empty() && (w.back() == '\n' || w.back() == '\r')) w.pop_back();
      if (!w.empty()) out.push_back(w);
    }
    pclose(p);
  }
  return out;
}

bool only_letters(const std::string &w, bool capitalised) {
  if (w.empty()) return false;
  for (size_t i = 0; i < w.size(); ++i) {
    const auto c = static_cast<unsigned char>(w[i]);
    if (!std::isalpha(c) || c >= 0x80) return false;
    if (capitalised && (i == 0 ? !std::isupper(c) : !std::islower(c))) return false;
  }
  return true;
}

// The English dictionary of the ready tree, or $LEI_BENCH_MDIC.
std::string english_dictionary() {
  if (const char *d = std::getenv("LEI_BENCH_MDIC")) return d;
  return QUV_BUILD_ROOT "/misc/zxine/en.utf8.AnaInfTagFas.mdic";
}

// 50 tagging rules over the dictionary's commonest tags: 25 that weigh a
// tag after another, 25 that add a phrase item over a pair.
std::string fifty_tagging_rules() {
  const char *tags[] = {"Det", "N", "V", "A", "Adv", "Prep", "Pro", "PN", "Npl", "C"};
  std::string out;
  for (int k = 0; k < 50; ++k) {
    const char *a = tags[k % 10], *b = tags[(k / 10 + k + 1) % 10];
    out += k < 25 ? std::string(":") + a + "/// :" + b + "//ADDW/1\n"
                  : std::string(":") + a + "/P" + std::to_string(k) + "/[ADD/2 :" + b + "//ADD]/\n";
  }
  return out;
}

const RealData &real_data() {
  static const RealData r = [] {
    RealData out;
    const std::string dir = files().dir;
    const auto first = command_words("zcat /usr/share/dict/propernames.gz 2>/dev/null");
    std::vector<std::string> cap;
    for (const std::string &w : command_words("cat /usr/share/dict/american-english 2>/dev/null"))
      if (only_letters(w, true)) cap.push_back(w);
    if (first.empty() || cap.empty()) return out;
    out.first = dir + "/first.txt";
    out.cap = dir + "/cap.txt";
    std::ofstream fl(out.first), cl(out.cap), lc(dir + "/names.conf"), derived(dir + "/derived.txt");
    for (const std::string &w : first) {
      fl << w << "\n";
      lc << "CLASSIFIER:FIRST:" << w << "\n";
      derived << w << "," << w << "\n";
    }
    for (const std::string &w : cap) {
      cl << w << "\n";
      lc << "CLASSIFIER:CAP:" << w << "\n";
    }
    fl.close(), cl.close(), lc.close(), derived.close();
    tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z]"));
    light_concepts *names = build_from_conf_light_concepts((dir + "/names.conf").c_str(), tk);
    if (names == nullptr || save_light_concepts((dir + "/names.lc").c_str(), names) == 0) return out;
    rm_light_concepts(names, 0);
    std::ofstream(dir + "/name.db.txt") << "CONCEPT:FIRST\nCONCEPT:CAP\nRELTYPE:NAME:FIRST:CAP\n";
    ssem_db *db = build_ssem_db((dir + "/name.db.txt").c_str());
    if (db == nullptr) return out;
    save_ssem_db((dir + "/name.ssem").c_str(), db);
    rm_ssem_db(db, 0);
    FSOBJECT *rule = build_lei_rules_fso("NAME: FIRST=FIRST-0 CAP=CAP-1\n", nullptr);
    if (rule == nullptr || save_fso((dir + "/name.fso").c_str(), rule) == 0) return out;
    rm_fsobject(rule);
    set_trace_build_classifier(0);
    classifier *dn = build_classifier_with_strings((dir + "/derived.txt").c_str(), 0, ',', 0);
    if (dn == nullptr || save_classifier((dir + "/derived.cl").c_str(), dn) == 0) return out;
    rm_classifier(dn, 0);
    std::ofstream(dir + "/tag.gram") << fifty_tagging_rules();
    const std::string base = "TOKENIZER=charset:[A-Za-z]\nLIGHT_CONCEPTS=names.lc\nSSEMDB=name.ssem\nFSRULES=name.fso\n";
    const std::string dictionary = english_dictionary();
    out.tagging = std::filesystem::exists(dictionary);
    const std::string tagging = "GRAM=tag.gram\nMDIC=" + dictionary + "\n";
    out.conf = dir + "/name.conf";
    out.conf_history = dir + "/history.conf";
    out.conf_all = dir + "/all.conf";
    out.tag_conf = dir + "/tag.conf";
    out.saved = dir + "/all.lei";
    std::ofstream(out.conf) << base;
    std::ofstream(out.conf_history) << base << "DERIVED_FIRSTNAMES=derived.cl\n";
    std::ofstream(out.conf_all) << base << "DERIVED_FIRSTNAMES=derived.cl\n" << (out.tagging ? tagging : "");
    std::ofstream(out.tag_conf) << "TOKENIZER=charset:[A-Za-z]\n" << tagging;
    out.ok = true;
    return out;
  }();
  return r;
}

lei *built(const std::string &conf) {
  lei_config *c = load_lei_config(conf.c_str());
  if (c == nullptr) return nullptr;
  lei *o = build_lei(c);
  rm_lei_config(c);
  return o;
}

// One sentence a line, or the lines cut by the sentence tokenizer of the
// object's tokenizer, with or without the history pass (which runs over
// sentences only).
enum class Pass { OneSentence, Sentences, History };

void extraction(benchmark::State &state, Pass pass) {
  const RealData &r = real_data();
  lei *o = r.ok ? built(pass == Pass::History ? r.conf_history : r.conf) : nullptr;
  if (o == nullptr || o->light == nullptr || o->fst_rules == nullptr) {
    state.SkipWithError("no real-data object (fortunes, miscfiles or wamerican missing?)");
    rm_lei(o, 0);
    return;
  }
  if (pass != Pass::OneSentence) o->sentence_tokenizer = build_sentence_tkzo(o->tokenizer);
  lei_context *context = init_lei_context(0);
  set_no_sentence_tk_lei_context(context, pass == Pass::OneSentence ? 1 : 0);
  set_do_history_lei_context(context, pass == Pass::History ? 1 : 0);
  lei_engine *engine = init_lei_engine();
  lei_result *result = init_lei_result();
  const std::vector<std::string> &lines = files().text;
  double facts = 0;
  for (auto _ : state) {
    facts = 0;
    for (const std::string &l : lines) {
      extract_lei(result, l.c_str(), o, context, engine);
      facts += get_nb_facts_lei_result(result);
    }
  }
  // $LEI_BENCH_FACTS: every line's facts written once, untimed, so that two
  // builds' answers can be compared whole; the cut passes write beside it.
  if (const char *dump = std::getenv("LEI_BENCH_FACTS"); dump != nullptr) {
    const std::string path = std::string(dump) + (pass == Pass::OneSentence ? ""
                                                  : pass == Pass::Sentences  ? ".sentences"
                                                                             : ".history");
    if (FILE *out = std::fopen(path.c_str(), "w")) {
      for (const std::string &l : lines) {
        extract_lei(result, l.c_str(), o, context, engine);
        display_facts_lei_result(out, result, l.c_str(), o);
      }
      std::fclose(out);
    }
  }
  state.counters["facts"] = facts;
  state.counters["lines"] = static_cast<double>(lines.size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
  rm_lei_result(result, 0);
  rm_lei_engine(engine, o, 0);
  rm_lei_context(context, 0);
  rm_lei(o, 0);
}

void BM_ExtractLei(benchmark::State &state) { extraction(state, Pass::OneSentence); }
BENCHMARK(BM_ExtractLei)->Unit(benchmark::kMillisecond);

void BM_ExtractLeiSentences(benchmark::State &state) { extraction(state, Pass::Sentences); }
BENCHMARK(BM_ExtractLeiSentences)->Unit(benchmark::kMillisecond);

void BM_ExtractLeiHistory(benchmark::State &state) { extraction(state, Pass::History); }
BENCHMARK(BM_ExtractLeiHistory)->Unit(benchmark::kMillisecond);

void BM_NltkExtractRels(benchmark::State &state) {
  const RealData &r = real_data();
  if (!r.ok) {
    state.SkipWithError("no real-data lists");
    return;
  }
  const std::string peer = QUV_SOURCE_DIR_TEXT "/bench/lei_rels_peer.py";
  double seconds = 0, relations = 0, pairs = 0;
  for (auto _ : state) {
    seconds = -1;
    const std::string command = "/usr/bin/python3 " + peer + " " + files().lines + " " + r.first + " " + r.cap;
    if (FILE *p = popen((command + " 2>/dev/null").c_str(), "r")) {
      if (std::fscanf(p, "%lf %lf %lf", &seconds, &relations, &pairs) != 3) seconds = -1;
      pclose(p);
    }
    if (seconds < 0) {
      state.SkipWithError("python3-nltk did not run");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["relations"] = relations;
  state.counters["rule_pairs"] = pairs;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files().text.size()));
}
BENCHMARK(BM_NltkExtractRels)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

constexpr size_t TAGGED_LINES = 10000;

void BM_TagLei(benchmark::State &state) {
  const RealData &r = real_data();
  lei *o = r.ok && r.tagging ? built(r.tag_conf) : nullptr;
  if (o == nullptr || o->dictionary == nullptr || get_alph_lei(o) == nullptr) {
    state.SkipWithError("no English dictionary (build mdic_resources_en, or set LEI_BENCH_MDIC)");
    rm_lei(o, 0);
    return;
  }
  lei_engine *engine = init_lei_engine();
  const std::vector<std::string> &lines = files().text;
  const size_t n = std::min(TAGGED_LINES, lines.size());
  double tagged = 0;
  for (auto _ : state) {
    tagged = 0;
    for (size_t i = 0; i < n; ++i) {
      set_string_tei(engine->graph, lines[i].c_str());
      tag_lei(engine->graph, o, engine);
      tagged += engine->graph->nb_words;
    }
  }
  state.counters["words"] = tagged;
  state.counters["sentences_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate);
  rm_lei_engine(engine, o, 0);
  rm_lei(o, 0);
}
BENCHMARK(BM_TagLei)->Unit(benchmark::kMillisecond);

void BM_BuildLei(benchmark::State &state) {
  const RealData &r = real_data();
  if (!r.ok) {
    state.SkipWithError("no real-data lists");
    return;
  }
  for (auto _ : state) {
    lei *o = built(r.conf_all);
    benchmark::DoNotOptimize(o);
    rm_lei(o, 0);
  }
  state.counters["with_dictionary"] = r.tagging ? 1 : 0;
}
BENCHMARK(BM_BuildLei)->Unit(benchmark::kMillisecond);

void BM_LoadLei(benchmark::State &state) {
  const RealData &r = real_data();
  static const bool saved = [&] {
    lei *o = r.ok ? built(r.conf_all) : nullptr;
    const bool done = o != nullptr && save_lei(r.saved.c_str(), o) != 0;
    rm_lei(o, 0);
    return done;
  }();
  if (!saved) {
    state.SkipWithError("no object to load");
    return;
  }
  for (auto _ : state) {
    lei *o = load_lei(r.saved.c_str());
    benchmark::DoNotOptimize(o);
    rm_lei(o, 0);
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(r.saved));
}
BENCHMARK(BM_LoadLei)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
