// The text index beside Xapian and SQLite's FTS5 on the fortunes repeated
// to $KIX_BENCH_MB megabytes of text (100 unless set), one document per
// fortune, the tokens lower-cased runs of ASCII letters and digits:
//   - decoding every term's postings and positions, against iterating
//     Xapian's postlist and positionlist of every term;
//   - opening the index at load levels 0, 1 and 2, against opening the
//     Xapian database;
//   - the one-line snippets of 100 answers of a term, against FTS5's
//     snippet() over the same 100 answers.
// The three stores are built once, before the first benchmark, in a
// scratch folder that is removed at exit.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <xapian.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "foundation/trie.h"
#include "kix/kix.h"
#include "kix/kix_alph.h"
#include "kix/kix_concordance.h"
#include "kix/kix_engine.h"
#include "kix/kix_loader.h"
#include "kix/kix_postings.h"
#include "kix/kix_services.h"
#include "kix/kix_fixture.h"

namespace {

namespace fs = std::filesystem;

struct stores {
  fs::path dir;
  std::string prefix, xapian_path, sqlite_path;
  std::vector<std::string> texts;
  size_t bytes = 0, tokens = 0;
  std::vector<int32_t> answers;  // the first 100 documents of the snippet term
  ~stores() {
    if (!dir.empty()) fs::remove_all(dir);
  }
};

const char *kTerm = "life";

std::vector<std::string> fortunes() {
  std::vector<std::string> out;
  std::ifstream in("/usr/share/games/fortunes/fortunes", std::ios::binary);
  std::string line, text;
  while (std::getline(in, line)) {
    if (line == "%") {
      if (!text.empty()) out.push_back(text);
      text.clear();
    } else {
      text += line + "\n";
    }
  }
  if (!text.empty()) out.push_back(text);
  return out;
}

std::vector<std::string> tokens_of(const std::string &text) {
  std::vector<std::string> tokens;
  std::string cur;
  for (char ch : text + " ") {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) cur += ch;
    else if (c >= 'A' && c <= 'Z') cur += static_cast<char>(c - 'A' + 'a');
    else if (!cur.empty()) {
      tokens.push_back(cur);
      cur.clear();
    }
  }
  return tokens;
}

stores &the_stores() {
  static stores s = [] {
    stores s;
    const char *mb = getenv("KIX_BENCH_MB");
    const size_t target = (mb != nullptr ? std::strtoul(mb, nullptr, 10) : 100) << 20;
    const std::vector<std::string> base = fortunes();
    kix_fixture::documents docs;
    while (s.bytes < target && !base.empty())
      for (const std::string &f : base) {
        s.texts.push_back(f);
        docs.push_back(tokens_of(f));
        s.bytes += f.size();
        s.tokens += docs.back().size();
      }
    s.dir = fs::temp_directory_path() / ("bench_kix_" + std::to_string(getpid()));
    fs::create_directories(s.dir);
    s.prefix = (s.dir / "idx").string();
    // Ours: postings, concordance, images.
    kix_fixture::made m = kix_fixture::make(docs, 0, true, 16);
    kix_fixture::save(m, s.prefix);
    kix_fixture::save_images(m, s.prefix);
    rm_kix(m.index, 0);
    // Xapian: the same tokens at the same positions (from 1).
    s.xapian_path = (s.dir / "xapian").string();
    {
      Xapian::WritableDatabase db(s.xapian_path, Xapian::DB_CREATE_OR_OVERWRITE);
      for (const auto &d : docs) {
        Xapian::Document doc;
        for (size_t p = 0; p < d.size(); ++p) doc.add_posting(d[p], static_cast<Xapian::termpos>(p + 1));
        db.add_document(doc);
      }
      db.commit();
    }
    // FTS5: the texts.
    s.sqlite_path = (s.dir / "fts.db").string();
    sqlite3 *db = nullptr;
    sqlite3_open(s.sqlite_path.c_str(), &db);
    sqlite3_exec(db, "CREATE VIRTUAL TABLE t USING fts5(body); BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(rowid, body) VALUES(?, ?)", -1, &insert, nullptr);
    for (size_t i = 0; i < s.texts.size(); ++i) {
      sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(i + 1));
      sqlite3_bind_text(insert, 2, s.texts[i].c_str(), -1, SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    for (size_t i = 0; i < docs.size() && s.answers.size() < 100; ++i)
      for (const auto &t : docs[i])
        if (t == kTerm) {
          s.answers.push_back(static_cast<int32_t>(i));
          break;
        }
    return s;
  }();
  return s;
}

kix *open_index(int32_t level) {
  stores &s = the_stores();
  kix_loader *l = init_kix_loader();
  set_prefix_kix_loader(l, s.prefix.c_str());
  set_mmap_level_kix_loader(l, level);
  if (level == 2) set_salph_kix_loader(l, (s.prefix + ".salph").c_str(), nullptr);
  kix *x = load_from_loader_kix(l, nullptr, nullptr);
  rm_kix_loader(l, 0);
  return x;
}

void label(benchmark::State &state) {
  stores &s = the_stores();
  state.counters["MB"] = static_cast<double>(s.bytes) / (1 << 20);
  state.counters["docs"] = static_cast<double>(s.texts.size());
  state.counters["tokens"] = static_cast<double>(s.tokens);
}

void BM_kix_decode_all(benchmark::State &state) {
  kix *x = open_index(1);
  dl_tab *doc = init_dl_tab(1 << 16), *hoc = init_dl_tab(1 << 16), *cid = init_dl_tab(1), *pid = init_dl_tab(1);
  uint64_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (uint32_t t = 0; t < x->nb_terms; ++t) rows += decompress_toc_kix(hoc, cid, pid, doc, x, t);
    benchmark::DoNotOptimize(rows);
  }
  state.counters["occurrences"] = static_cast<double>(rows);
  label(state);
  free_dl_tab(doc);
  free_dl_tab(hoc);
  free_dl_tab(cid);
  free_dl_tab(pid);
  rm_kix(x, 0);
}
BENCHMARK(BM_kix_decode_all)->Unit(benchmark::kMillisecond);

void BM_xapian_decode_all(benchmark::State &state) {
  Xapian::Database db(the_stores().xapian_path);
  uint64_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (auto term = db.allterms_begin(); term != db.allterms_end(); ++term)
      for (auto p = db.postlist_begin(*term); p != db.postlist_end(*term); ++p)
        for (auto q = p.positionlist_begin(); q != p.positionlist_end(); ++q) {
          benchmark::DoNotOptimize(*q);
          ++rows;
        }
    benchmark::DoNotOptimize(rows);
  }
  state.counters["occurrences"] = static_cast<double>(rows);
  label(state);
}
BENCHMARK(BM_xapian_decode_all)->Unit(benchmark::kMillisecond);

void BM_kix_open(benchmark::State &state) {
  const int32_t level = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    kix *x = open_index(level);
    benchmark::DoNotOptimize(get_nb_docs_kix(x));
    rm_kix(x, 0);
  }
  label(state);
}
BENCHMARK(BM_kix_open)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_xapian_open(benchmark::State &state) {
  for (auto _ : state) {
    Xapian::Database db(the_stores().xapian_path);
    benchmark::DoNotOptimize(db.get_doccount());
  }
  label(state);
}
BENCHMARK(BM_xapian_open)->Unit(benchmark::kMillisecond);

kix_snippet_settings g_settings;
int32_t settings_of(const kix_query *, kix_snippet_settings *out) {
  *out = g_settings;
  return 1;
}

void BM_kix_snippets_100(benchmark::State &state) {
  stores &s = the_stores();
  kix *x = open_index(1);
  get_kix_services()->snippet_settings = settings_of;
  kix_engine *e = init_kix_engine();
  trie *terms = init_trie(10);
  std::string t = kTerm;
  uint32_t id = get_id_kix_alph(x->alph, t.data(), 0, 0, 0, nullptr);
  add_long_path_trie(terms, &id, 1);
  g_settings = {};
  g_settings.display = 1;
  g_settings.prev_words = 5;
  g_settings.next_words = 5;
  g_settings.terms = terms;
  g_settings.nb_terms = 1;
  d_string *out = init_d_string(1000);
  const auto *query = reinterpret_cast<const kix_query *>(&g_settings);
  uint64_t written = 0;
  for (auto _ : state) {
    written = 0;
    for (int32_t v : s.answers) written += get_concordance_kix_concordance(out, static_cast<uint32_t>(v), x, query, e);
    benchmark::DoNotOptimize(written);
  }
  state.counters["answers"] = static_cast<double>(s.answers.size());
  state.counters["bytes"] = static_cast<double>(written);
  label(state);
  free_d_string(out);
  rm_trie(terms, 0);
  rm_kix_engine(e, nullptr, 0);
  get_kix_services()->snippet_settings = nullptr;
  rm_kix(x, 0);
}
BENCHMARK(BM_kix_snippets_100)->Unit(benchmark::kMillisecond);

void BM_fts5_snippets_100(benchmark::State &state) {
  stores &s = the_stores();
  sqlite3 *db = nullptr;
  sqlite3_open_v2(s.sqlite_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt *q = nullptr;
  sqlite3_prepare_v2(db, "SELECT snippet(t, 0, '<b>', '</b>', ' ... ', 11) FROM t WHERE t MATCH ? AND rowid = ?", -1,
                     &q, nullptr);
  uint64_t written = 0;
  for (auto _ : state) {
    written = 0;
    for (int32_t v : s.answers) {
      sqlite3_bind_text(q, 1, kTerm, -1, SQLITE_STATIC);
      sqlite3_bind_int64(q, 2, v + 1);
      if (sqlite3_step(q) == SQLITE_ROW) written += static_cast<uint64_t>(sqlite3_column_bytes(q, 0));
      sqlite3_reset(q);
    }
    benchmark::DoNotOptimize(written);
  }
  state.counters["answers"] = static_cast<double>(s.answers.size());
  state.counters["bytes"] = static_cast<double>(written);
  label(state);
  sqlite3_finalize(q);
  sqlite3_close(db);
}
BENCHMARK(BM_fts5_snippets_100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
