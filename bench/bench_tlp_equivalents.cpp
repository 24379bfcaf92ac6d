// The morphological equivalents of the fortunes' words (docs/language-
// packages.md): the English package with a Noun and Verb context against
// apertium-eng-spa's lt-proc, which analyses the words and then generates
// the forms of their noun and verb lemmas (two runs of the program over the
// whole list, the queries made between them). Both sides get every distinct
// lower-cased word of the fortunes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "thesaurus/tlp/language_pkg.h"
#include "thesaurus/tlp/language_pkg_context.h"

namespace {

const char *kApertium = "/usr/share/apertium/apertium-eng-spa/";
const char *kFortunes = "/usr/share/games/fortunes";

struct Data {
  std::vector<std::string> words;
  std::string dir = (std::filesystem::temp_directory_path() / ("bench_tlp_" + std::to_string(getpid()))).string();
  Data() {
    std::set<std::string> seen;
    for (const auto &e : std::filesystem::directory_iterator(kFortunes)) {
      const std::string name = e.path().filename().string();
      if (!e.is_regular_file() || e.is_symlink() || e.path().has_extension() || name == "chinese" ||
          name == "tang300" || name == "song100")
        continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::string word;
      for (char c; in.get(c);) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c >= 'a' && c <= 'z') {
          word.push_back(c);
        } else if (!word.empty()) {
          seen.insert(word);
          word.clear();
        }
      }
      if (!word.empty()) seen.insert(word);
    }
    words.assign(seen.begin(), seen.end());
    std::filesystem::create_directories(dir);
    std::ofstream list(dir + "/words.txt");
    for (const std::string &w : words) list << w << '\n';
    std::ofstream(dir + "/tlp.context") << "English: Noun, Verb\n";
  }
  ~Data() { std::filesystem::remove_all(dir); }
};

Data &data() {
  static Data d;
  return d;
}

void BM_PackageEquivalents(benchmark::State &state) {
  const std::string package = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.tlp";
  language_pkg *p = load_language_pkg(package.c_str());
  if (p == nullptr) {
    state.SkipWithError("en.utf8.tlp is needed");
    return;
  }
  language_pkg_context *c = load_txt_language_pkg_context((data().dir + "/tlp.context").c_str());
  language_pkg_mem_engine *e = init_language_pkg_mem_engine(p);
  d_string *out = init_d_string(256);
  int64_t forms = 0;
  for (auto _ : state) {
    forms = 0;
    for (const std::string &w : data().words) forms += generate_morpho_equivalent_language_pkg(out, w.c_str(), c, p, e);
    benchmark::DoNotOptimize(forms);
  }
  state.counters["words"] = static_cast<double>(data().words.size());
  state.counters["forms"] = static_cast<double>(forms);
  free_d_string(out);
  rm_language_pkg_mem_engine(e, p);
  rm_language_pkg_context(c, 0);
  rm_language_pkg(p, 0);
}

std::string run(const std::string &command) {
  std::string out;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

void BM_LtProcAnalysisAndGeneration(benchmark::State &state) {
  if (!std::filesystem::exists(std::string(kApertium) + "eng-spa.automorf.bin")) {
    state.SkipWithError("apertium-eng-spa is needed");
    return;
  }
  const std::string &dir = data().dir;
  const std::vector<std::string> noun = {"<n><sg>", "<n><pl>"};
  const std::vector<std::string> verb = {"<vblex><inf>", "<vblex><pres>", "<vblex><pri><p3><sg>",
                                         "<vblex><past>", "<vblex><pp>",   "<vblex><ger>"};
  size_t generated = 0;
  for (auto _ : state) {
    const std::string analyses =
        run("lt-proc " + std::string(kApertium) + "eng-spa.automorf.bin <" + dir + "/words.txt");
    std::set<std::string> queries;
    static const std::regex reading(R"(/([^/<$^*#+]+)<(n|vblex)>)");
    for (auto it = std::sregex_iterator(analyses.begin(), analyses.end(), reading); it != std::sregex_iterator(); ++it) {
      const std::string lemma = (*it)[1], kind = (*it)[2];
      for (const std::string &t : kind == "n" ? noun : verb) queries.insert("^" + lemma + t + "$");
    }
    {
      std::ofstream q(dir + "/queries.txt");
      for (const std::string &line : queries) q << line << '\n';
    }
    const std::string forms =
        run("lt-proc -g " + std::string(kApertium) + "spa-eng_US.autogen.bin <" + dir + "/queries.txt");
    generated = queries.size();
    benchmark::DoNotOptimize(forms.size());
  }
  state.counters["words"] = static_cast<double>(data().words.size());
  state.counters["queries"] = static_cast<double>(generated);
}

}  // namespace

BENCHMARK(BM_PackageEquivalents)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LtProcAnalysisAndGeneration)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
