// Category objects and the weighted-term categorizer beside their peers, in
// one run, over every package description (first lines of `apt-cache
// dumpavail`):
// - `match_mcatobj` with the object of one category per Section (term,
//   MIN, negative and boolean lines, as the real-data suite makes it),
//   beside Xapian (libxapian) indexing the same descriptions and answering
//   the same categories as boolean queries, index time counted;
// - `match_wcat` with a categorizer of 50 Sections x 200 weighted words,
//   beside scikit-learn's CountVectorizer transform and a sparse product
//   with the weight matrix (python3-sklearn, timed inside the peer).
#include <benchmark/benchmark.h>
#include <xapian.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "categories/mcatobj/category_compiler.h"
#include "categories/mcatobj/mcatobj.h"
#include "categories/mcatobj/mcatobj_match.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/wcat/wcat.h"
#include "foundation/hooks.h"
#include "fst/layouts/dicnum.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/tokenizer_o.h"
#include "../tests/categories/mcatobj/real_packages.h"

namespace fs = std::filesystem;
using namespace real_packages;

namespace {

void quiet(int32_t, const char *) {}

struct Fixture {
  fs::path dir;
  std::string tokenizer, semantic;
  mcatobj *object = nullptr;
  wcat *categorizer = nullptr;
  SectionCategories sections;
  std::string weights_reference;
  Fixture() {
    set_pcatch(quiet);
    set_no_dicnum_trace(1);
    set_trace_build_classifier(0);
    init_mcat();
    register_wcat_services();
    dir = fs::temp_directory_path() / ("bench_mcatobj_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path old = fs::current_path();
    fs::current_path(dir);  // the rule-set builder's log goes here
    tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-zA-Z0-9\xC0-\xFC]"));
    tokenizer = (dir / "words.tkz").string();
    save_tokenizer_o(tokenizer.c_str(), tk);
    tk->rm(tk, 0);
    std::string cs = "CASE_STANDARD\n";
    for (char c = 'A'; c <= 'Z'; ++c) cs += std::string(1, c) + static_cast<char>(c + 32) + "\n";
    semantic = (dir / "case.txt").string();
    std::ofstream(semantic) << cs << "\n";
    sections = section_categories();
    const std::string cats = (dir / "cats").string();
    std::ofstream(cats) << sections.file;
    object = build_from_config_mcatobj(cats.c_str(), tokenizer.c_str(), nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr,
                                       nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0,
                                       nullptr, nullptr, nullptr, 0, nullptr);
    // 50 Sections x 200 weighted words.
    const SectionWeights sw = section_weights();
    const std::string &weights = sw.file;
    weights_reference = sw.reference;
    const std::string terms = (dir / "terms").string();
    std::ofstream(terms) << weights;
    categorizer = build_from_file_wcat(terms.c_str(), tokenizer.c_str(), semantic.c_str());
    std::ofstream(dir / "weights") << weights_reference;
    std::ofstream docs(dir / "docs");
    for (const Package &p : packages()) docs << p.description << "\n";
    fs::current_path(old);
  }
  ~Fixture() { fs::remove_all(dir); }
};

Fixture &fixture() {
  static Fixture f;
  return f;
}

Xapian::Query term(const std::string &w) { return Xapian::Query(w); }

// The category's rule as a boolean query: MIN_2 of three as the OR of its
// pairs.
Xapian::Query query_of(const SectionCategory &c) {
  const auto &w = c.words;
  using Q = Xapian::Query;
  if (c.boolean)
    return Q(Q::OP_AND_NOT, Q(Q::OP_AND, term(w[0]), Q(Q::OP_OR, term(w[1]), term(w[2]))), term(w[3]));
  std::vector<Q> alternatives{Q(Q::OP_AND, term(w[0]), term(w[1])), term(w[2]),
                              Q(Q::OP_AND, term(w[3]), term(w[4])), Q(Q::OP_AND, term(w[3]), term(w[5])),
                              Q(Q::OP_AND, term(w[4]), term(w[5]))};
  Q q(Q::OP_OR, alternatives.begin(), alternatives.end());
  for (const std::string &n : c.negatives) q = Q(Q::OP_AND_NOT, q, term(n));
  return q;
}

void BM_MatchMcatobjEveryDescription(benchmark::State &state) {
  Fixture &f = fixture();
  if (!f.object) {
    state.SkipWithError("no category object");
    return;
  }
  mcatobj_result *result = init_mcatobj_result();
  mcatobj_input *input = init_mcatobj_input();
  mcatobj_context *context = init_mcatobj_context();
  mcatobj_engine *engine = init_mcatobj_engine();
  uint64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const Package &p : packages()) {
      set_type_mcatobj_input(input, "txt");
      set_string_mcatobj_input(input, p.description.c_str());
      found += match_mcatobj(result, input, f.object, context, engine);
    }
  }
  state.counters["categories_found"] = static_cast<double>(found);
  state.counters["descriptions"] = static_cast<double>(packages().size());
  rm_mcatobj_engine(engine, 0);
  rm_mcatobj_context(context, 0);
  rm_mcatobj_input(input, 0);
  rm_mcatobj_result(result, 0);
}

void BM_XapianIndexAndCategoryQueries(benchmark::State &state) {
  Fixture &f = fixture();
  std::vector<Xapian::Query> queries;
  for (const SectionCategory &c : f.sections.categories) queries.push_back(query_of(c));
  uint64_t found = 0;
  for (auto _ : state) {
    Xapian::WritableDatabase db(std::string(), Xapian::DB_BACKEND_INMEMORY);
    for (const Package &p : packages()) {
      Xapian::Document doc;
      for (const std::string &w : description_words(p.description)) doc.add_boolean_term(w);
      db.add_document(doc);
    }
    Xapian::Enquire enquire(db);
    enquire.set_weighting_scheme(Xapian::BoolWeight());
    found = 0;
    for (const Xapian::Query &q : queries) {
      enquire.set_query(q);
      found += enquire.get_mset(0, db.get_doccount()).size();
    }
  }
  state.counters["categories_found"] = static_cast<double>(found);
}

void BM_MatchWcatEveryDescription(benchmark::State &state) {
  Fixture &f = fixture();
  if (!f.categorizer) {
    state.SkipWithError("no categorizer");
    return;
  }
  mcat_result *result = init_mcat_result();
  wcat_engine *e = init_wcat_engine();
  mcat_engine *re = init_mcat_engine();
  uint64_t reached = 0;
  for (auto _ : state) {
    reached = 0;
    for (const Package &p : packages()) {
      clear_mcat_result(result);
      result->rule_count = 0;
      result->match_count = 0;
      reached += match_wcat(result, p.description.c_str(), 0, f.categorizer, e, re);
    }
  }
  state.counters["categories_reached"] = static_cast<double>(reached);
  rm_mcat_engine(re, 0);
  rm_wcat_engine(e, 0);
  rm_mcat_result(result, 0);
}

// The peer's own timing of transform and product (best of three runs).
void BM_CountVectorizerTransformAndProduct(benchmark::State &state) {
  Fixture &f = fixture();
  const std::string command = "/usr/bin/python3 " + std::string(QUV_SOURCE_DIR) +
                              "/bench/sklearn_transform_peer.py " + (f.dir / "docs").string() + " " +
                              (f.dir / "weights").string();
  for (auto _ : state) {
    FILE *p = popen(command.c_str(), "r");
    double seconds = 0;
    long reached = 0;
    if (!p || fscanf(p, "%lf %ld", &seconds, &reached) != 2) {
      if (p) pclose(p);
      state.SkipWithError("python3-sklearn did not run");
      return;
    }
    pclose(p);
    state.SetIterationTime(seconds);
    state.counters["categories_reached"] = static_cast<double>(reached);
  }
}

}  // namespace

BENCHMARK(BM_MatchMcatobjEveryDescription)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_XapianIndexAndCategoryQueries)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MatchWcatEveryDescription)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CountVectorizerTransformAndProduct)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_MAIN();
