// Queries of the classic inverted index beside Xapian and SQLite's FTS5,
// side by side in one run, over the fortune cookies (one file a fortune,
// ASCII lower-cased) repeated to 100,000 documents:
//   - ranked queries of 2, 4 and 15 words (query_kx_index, top 200) against
//     Xapian's BM25 top 200 (OR of the words) and FTS5's bm25 ranking
//     (ORDER BY rank LIMIT 200);
//   - a word OR a quoted two-word phrase (get_td_query_kx_index, every
//     matching document) against FTS5's MATCH of the same;
//   - a fielded search of three weighted sub-queries of two words each
//     against Xapian's weighted OR (OP_SCALE_WEIGHT under OP_OR).
// Each iteration answers one query of a fixed list of 64 drawn from the
// fortunes' own words (three or more letters, beginning with a letter).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>
#include <xapian.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench_classic_corpus.h"
#include "classic_index/builder.h"
#include "classic_index/documents.h"
#include "classic_index/file_collection.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_fsearch.h"
#include "classic_index/query_lists.h"
#include "classic_index/query_ranked.h"
#include "classic_index/query_result.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kDocs = 100000;
constexpr size_t kQueries = 64;

std::vector<std::string> words_of(const std::string &text) {
  std::vector<std::string> w;
  std::string cur;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80) {
      cur += static_cast<char>(c);
    } else if (!cur.empty()) {
      w.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) w.push_back(cur);
  return w;
}

bool query_word(const std::string &w) { return w.size() >= 3 && w[0] >= 'a' && w[0] <= 'z'; }

struct World {
  fs::path dir;
  std::vector<std::string> texts;
  kx_index *index = nullptr;
  Xapian::WritableDatabase *xapian = nullptr;
  sqlite3 *db = nullptr;
  std::vector<std::vector<std::string>> ranked[3];  // 2, 4 and 15 words
  std::vector<std::pair<std::string, std::string>> or_phrase;  // w1, "w2 w3"
  std::vector<std::vector<std::string>> fielded;  // 3 x 2 words

  World() {
    dir = fs::temp_directory_path() / ("bench_classic_query_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::vector<std::string> fortunes = bench_classic::closed_fortunes();
    std::vector<std::string> paths;
    for (size_t i = 0; i < kDocs && !fortunes.empty(); ++i) {
      texts.push_back(fortunes[i % fortunes.size()]);
      paths.push_back(bench_classic::fortune_file(dir, i));
      std::ofstream(paths.back(), std::ios::binary) << texts.back();
    }
    // Ours: built, saved and loaded (phrases read P.tocc).
    kx_index *built = bench_classic::build_from_files(paths);
    const std::string prefix = (dir / "ix").string();
    save_index_kx_index(prefix.c_str(), built);
    rm_kx_index(built, 0);
    index = load_kx_index(prefix.c_str());
    // Xapian: the same words, document i as docid i + 1.
    xapian = new Xapian::WritableDatabase((dir / "xapian").string(), Xapian::DB_CREATE_OR_OVERWRITE);
    for (const auto &t : texts) {
      Xapian::Document d;
      for (const auto &w : words_of(t))
        if (w.size() <= 240) d.add_term(w);  // the longest term Xapian stores
      xapian->add_document(d);
    }
    xapian->commit();
    // FTS5 in memory, rowid i.
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE VIRTUAL TABLE f USING fts5(body, tokenize='ascii'); BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO f(rowid, body) VALUES (?, ?)", -1, &ins, nullptr);
    for (size_t i = 0; i < texts.size(); ++i) {
      sqlite3_bind_int64(ins, 1, static_cast<sqlite3_int64>(i));
      sqlite3_bind_text(ins, 2, texts[i].data(), static_cast<int>(texts[i].size()), SQLITE_STATIC);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Queries from the fortunes' own words.
    std::mt19937 rng(2026);
    const size_t sizes[3] = {2, 4, 15};
    auto words_from = [&](size_t n) {
      std::vector<std::string> q;
      while (q.size() < n) {
        const auto w = words_of(fortunes[rng() % fortunes.size()]);
        for (const auto &x : w)
          if (query_word(x) && q.size() < n && std::find(q.begin(), q.end(), x) == q.end() && rng() % 3 == 0)
            q.push_back(x);
      }
      return q;
    };
    for (int s = 0; s < 3; ++s)
      for (size_t k = 0; k < kQueries; ++k) ranked[s].push_back(words_from(sizes[s]));
    while (or_phrase.size() < kQueries) {
      const auto w = words_of(fortunes[rng() % fortunes.size()]);
      std::vector<size_t> pairs;
      for (size_t i = 0; i + 1 < w.size(); ++i)
        if (query_word(w[i]) && query_word(w[i + 1])) pairs.push_back(i);
      if (pairs.empty()) continue;
      const size_t p = pairs[rng() % pairs.size()];
      or_phrase.push_back({words_from(1)[0], w[p] + " " + w[p + 1]});
    }
    for (size_t k = 0; k < kQueries; ++k) fielded.push_back(words_from(6));
  }
  ~World() {
    rm_kx_index(index, 0);
    delete xapian;
    sqlite3_close(db);
    fs::remove_all(dir);
  }
};

World &world() {
  static World w;
  return w;
}

std::string joined(const std::vector<std::string> &q, const char *sep) {
  std::string s;
  for (const auto &w : q) s += (s.empty() ? "" : sep) + ("\"" + w + "\"");
  return s;
}

void BM_ClassicRanked(benchmark::State &state) {
  World &w = world();
  const auto &queries = w.ranked[state.range(0)];
  std::vector<std::string> texts;
  for (const auto &q : queries) {
    std::string t;
    for (const auto &x : q) t += x + " ";
    texts.push_back(t);
  }
  query_result *r = init_query_result();
  query_context *c = init_query_context();
  query_engine *e = init_query_engine();
  size_t k = 0, hits = 0;
  for (auto _ : state) {
    clear_query_result(r);
    hits += static_cast<size_t>(query_kx_index(r, texts[k++ % texts.size()].c_str(), w.index, c, e));
  }
  state.counters["entries"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  rm_query_engine(e, nullptr, 0);
  rm_query_context(c, 0);
  rm_query_result(r, 0);
}

void BM_XapianBm25(benchmark::State &state) {
  World &w = world();
  const auto &queries = w.ranked[state.range(0)];
  Xapian::Enquire enquire(*w.xapian);
  enquire.set_weighting_scheme(Xapian::BM25Weight());
  size_t k = 0, hits = 0;
  for (auto _ : state) {
    const auto &q = queries[k++ % queries.size()];
    enquire.set_query(Xapian::Query(Xapian::Query::OP_OR, q.begin(), q.end()));
    hits += enquire.get_mset(0, 200).size();
  }
  state.counters["entries"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_Fts5Bm25(benchmark::State &state) {
  World &w = world();
  const auto &queries = w.ranked[state.range(0)];
  sqlite3_stmt *q = nullptr;
  sqlite3_prepare_v2(w.db, "SELECT rowid FROM f WHERE f MATCH ? ORDER BY rank LIMIT 200", -1, &q, nullptr);
  size_t k = 0, hits = 0;
  for (auto _ : state) {
    const std::string m = joined(queries[k++ % queries.size()], " OR ");
    sqlite3_bind_text(q, 1, m.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(q) == SQLITE_ROW) ++hits;
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
  state.counters["entries"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_ClassicOrPhrase(benchmark::State &state) {
  World &w = world();
  query_engine *e = init_query_engine();
  d_string *allowed = init_d_string(kDocs + 1);
  std::fill(allowed->buffer, allowed->buffer + kDocs, 1);
  dl_tab *out = init_dl_tab(1000);
  size_t k = 0, hits = 0;
  for (auto _ : state) {
    const auto &q = w.or_phrase[k++ % w.or_phrase.size()];
    const std::string text = q.first + " \"" + q.second + "\"";
    hits += get_td_query_kx_index(out, allowed, text.c_str(), w.index, nullptr, e);
  }
  state.counters["entries"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  free_dl_tab(out);
  free_d_string(allowed);
  rm_query_engine(e, nullptr, 0);
}

void BM_Fts5OrPhrase(benchmark::State &state) {
  World &w = world();
  sqlite3_stmt *q = nullptr;
  sqlite3_prepare_v2(w.db, "SELECT rowid FROM f WHERE f MATCH ?", -1, &q, nullptr);
  size_t k = 0, hits = 0;
  for (auto _ : state) {
    const auto &p = w.or_phrase[k++ % w.or_phrase.size()];
    const std::string m = "\"" + p.first + "\" OR \"" + p.second + "\"";
    sqlite3_bind_text(q, 1, m.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(q) == SQLITE_ROW) ++hits;
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
  state.counters["entries"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_ClassicFielded(benchmark::State &state) {
  World &w = world();
  std::vector<fsearch_parsed_query *> parsed;
  for (const auto &q : w.fielded) {
    fsearch_parsed_query *p = init_fsearch_parsed_query();
    p->nb_fields = 3;
    for (uint32_t f = 0; f < 3; ++f) {
      set_at_dl_tab(p->field_rank_starts, f, static_cast<int32_t>(2 * f));
      set_at_dl_tab(p->field_rank_counts, f, 2);
      set_at_df_tab(p->field_weights, f, 1.0f + static_cast<float>(f));
      for (uint32_t j = 0; j < 2; ++j)
        set_at_dl_tab(p->rank_terms, 2 * f + j,
                      static_cast<int32_t>(w.index->alph->inString(w.index->alph, q[2 * f + j].c_str(), nullptr)));
    }
    parsed.push_back(p);
  }
  query_result *r = init_query_result();
  query_context *c = init_query_context();
  query_engine *e = init_query_engine();
  size_t k = 0, hits = 0;
  for (auto _ : state) {
    clear_query_result(r);
    hits += static_cast<size_t>(fsearch_query_kx_index(r, parsed[k++ % parsed.size()], w.index, c, e));
  }
  state.counters["entries"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  rm_query_engine(e, nullptr, 0);
  rm_query_context(c, 0);
  rm_query_result(r, 0);
  for (auto *p : parsed) rm_fsearch_parsed_query(p);
}

void BM_XapianWeightedOr(benchmark::State &state) {
  World &w = world();
  Xapian::Enquire enquire(*w.xapian);
  enquire.set_weighting_scheme(Xapian::BM25Weight());
  size_t k = 0, hits = 0;
  for (auto _ : state) {
    const auto &q = w.fielded[k++ % w.fielded.size()];
    std::vector<Xapian::Query> subs;
    for (uint32_t f = 0; f < 3; ++f)
      subs.emplace_back(Xapian::Query::OP_SCALE_WEIGHT,
                        Xapian::Query(Xapian::Query::OP_OR, Xapian::Query(q[2 * f]), Xapian::Query(q[2 * f + 1])),
                        1.0 + f);
    enquire.set_query(Xapian::Query(Xapian::Query::OP_OR, subs.begin(), subs.end()));
    hits += enquire.get_mset(0, 1000).size();
  }
  state.counters["entries"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_ClassicRanked)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XapianBm25)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fts5Bm25)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClassicOrPhrase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fts5OrPhrase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClassicFielded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XapianWeightedOr)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
