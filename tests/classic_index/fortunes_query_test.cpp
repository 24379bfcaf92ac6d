// Queries over the classic index of the fortune cookies (one file a
// fortune, ASCII lower-cased, words of [A-Za-z0-9\x80-\xFF]) against
// SQLite FTS5 with its "ascii" tokenizer: the OR of a word and a quoted
// two-word phrase gives FTS5's documents, and ranked queries of two or
// three words give the documents and relevances of an independent
// term-at-a-time reference over FTS5's postings, inside FTS5's OR set.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/documents.h"
#include "classic_index/file_collection.h"
#include "classic_index/fortunes_reference.h"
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
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;

using classic_test::fortunes;
using classic_test::kFortuneDir;

class FortuneQueries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    texts_ = new std::vector<std::string>(fortunes());
    if (texts_->empty()) return;
    db_ = classic_test::fts5_of(*texts_);
    classic_test::Vocabulary v = classic_test::vocabulary_of(db_, texts_->size());
    streams_ = new std::vector<std::vector<std::string>>(std::move(v.stream));
    postings_ = new std::map<std::string, std::map<int32_t, int32_t>>(std::move(v.postings));
    dir_ = new fs::path(fs::temp_directory_path() / ("classic_fortune_queries_" + std::to_string(::getpid())));
    fs::remove_all(*dir_);
    fs::create_directories(*dir_);
    kx_index *built = classic_test::build_fortune_index(*dir_, *texts_);
    const std::string prefix = (*dir_ / "ix").string();
    if (built != nullptr && save_index_kx_index(prefix.c_str(), built) == 1) index_ = load_kx_index(prefix.c_str());
    if (built != nullptr) rm_kx_index(built, 0);
  }
  static void TearDownTestSuite() {
    if (index_) rm_kx_index(index_, 0);
    index_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    if (dir_) fs::remove_all(*dir_);
    delete dir_;
    delete texts_;
    delete streams_;
    delete postings_;
  }
  void SetUp() override {
    if (texts_->empty()) GTEST_SKIP() << "no fortune files in " << kFortuneDir;
    ASSERT_NE(index_, nullptr);
  }
  static bool is_word(const std::string &t) {
    return t.size() >= 3 && std::isalpha(static_cast<unsigned char>(t[0])) != 0 &&
           static_cast<unsigned char>(t[0]) < 0x80;
  }
  static std::set<int32_t> fts(const std::string &match) {
    std::set<int32_t> out;
    sqlite3_stmt *q = nullptr;
    sqlite3_prepare_v2(db_, "SELECT rowid FROM f WHERE f MATCH ?", -1, &q, nullptr);
    sqlite3_bind_text(q, 1, match.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(q) == SQLITE_ROW) out.insert(sqlite3_column_int(q, 0));
    sqlite3_finalize(q);
    return out;
  }
  static std::vector<std::string> *texts_;
  static std::vector<std::vector<std::string>> *streams_;
  static std::map<std::string, std::map<int32_t, int32_t>> *postings_;
  static sqlite3 *db_;
  static fs::path *dir_;
  static kx_index *index_;
};

std::vector<std::string> *FortuneQueries::texts_ = nullptr;
std::vector<std::vector<std::string>> *FortuneQueries::streams_ = nullptr;
std::map<std::string, std::map<int32_t, int32_t>> *FortuneQueries::postings_ = nullptr;
sqlite3 *FortuneQueries::db_ = nullptr;
fs::path *FortuneQueries::dir_ = nullptr;
kx_index *FortuneQueries::index_ = nullptr;

TEST_F(FortuneQueries, WordOrPhraseGivesTheSameDocumentsAsFts5) {
  std::mt19937 rng(93);
  d_string *out = init_d_string(100);
  int asked = 0, same = 0;
  while (asked < 300) {
    const auto &s = (*streams_)[rng() % streams_->size()];
    if (s.size() < 3) continue;
    std::vector<size_t> words, pairs;
    for (size_t i = 0; i < s.size(); ++i) {
      if (is_word(s[i])) words.push_back(i);
      if (i + 1 < s.size() && is_word(s[i]) && is_word(s[i + 1])) pairs.push_back(i);
    }
    if (words.empty() || pairs.empty()) continue;
    const std::string w1 = s[words[rng() % words.size()]];
    const size_t p = pairs[rng() % pairs.size()];
    const std::string query = w1 + " \"" + s[p] + " " + s[p + 1] + "\"";
    query_boolean_kx_index(out, query.c_str(), index_);
    std::set<int32_t> got;
    const char *at = out->buffer;
    while (*at != '\0') {
      got.insert(std::atoi(at));
      at = std::strchr(at, '\n') + 1;
    }
    const std::set<int32_t> want = fts("\"" + w1 + "\" OR \"" + s[p] + " " + s[p + 1] + "\"");
    ++asked;
    if (got == want) ++same;
    else ADD_FAILURE() << query << ": " << got.size() << " vs " << want.size();
  }
  EXPECT_GE(same, 297);  // at least 99 %
  free_d_string(out);
}

// The ranked lookup's scores, computed independently from FTS5's postings:
// terms in query order, each adding (ln((N + 1) / df))^2 x frequency to at
// most 1000 documents held in document order (the first term's first 1000
// postings; a later term's new document only while the list has room).
std::map<int32_t, double> reference(const std::vector<std::string> &terms, size_t n_docs,
                                    const std::map<std::string, std::map<int32_t, int32_t>> &postings) {
  std::vector<std::pair<int32_t, double>> cur;
  const size_t limit = 1000;
  for (size_t t = 0; t < terms.size(); ++t) {
    auto it = postings.find(terms[t]);
    if (it == postings.end()) continue;
    const double l = std::log(static_cast<double>(n_docs + 1) / static_cast<double>(it->second.size()));
    const double w = l * l;
    std::vector<std::pair<int32_t, int32_t>> list(it->second.begin(), it->second.end());
    if (t == 0 && list.size() > limit) list.resize(limit);
    std::vector<std::pair<int32_t, double>> next;
    size_t i = 0, k = 0;
    while (i < cur.size() || k < list.size()) {
      const int64_t dc = i < cur.size() ? cur[i].first : INT64_MAX;
      const int64_t dp = k < list.size() ? list[k].first : INT64_MAX;
      if (dc < dp) {
        next.push_back(cur[i++]);
      } else if (dc == dp) {
        next.push_back({cur[i].first, cur[i].second + w * list[k++].second});
        ++i;
      } else {
        if (next.size() + (cur.size() - i) < limit) next.push_back({list[k].first, w * list[k].second});
        ++k;
      }
    }
    cur.swap(next);
  }
  return std::map<int32_t, double>(cur.begin(), cur.end());
}

TEST_F(FortuneQueries, RankedQueriesMatchTheReference) {
  std::mt19937 rng(105);
  query_result *r = init_query_result();
  query_context *c = init_query_context();
  query_engine *e = init_query_engine();
  for (int q = 0; q < 200; ++q) {
    const auto &s = (*streams_)[rng() % streams_->size()];
    std::vector<std::string> words;
    for (const auto &t : s)
      if (is_word(t)) words.push_back(t);
    if (words.size() < 3) continue;
    std::vector<std::string> terms;
    const size_t count = 2 + rng() % 2;
    while (terms.size() < count) {
      const std::string &w = words[rng() % words.size()];
      if (std::find(terms.begin(), terms.end(), w) == terms.end()) terms.push_back(w);
      if (terms.size() < count && std::set<std::string>(words.begin(), words.end()).size() < count) break;
    }
    std::string text;
    for (const auto &t : terms) text += t + " ";
    clear_query_result(r);
    const int32_t n = query_kx_index(r, text.c_str(), index_, c, e);
    const auto ref = reference(terms, texts_->size(), *postings_);
    std::string match;
    for (const auto &t : terms) match += (match.empty() ? "\"" : " OR \"") + t + "\"";
    const std::set<int32_t> any = fts(match);
    std::vector<double> scores;
    for (const auto &[d, sc] : ref) scores.push_back(sc);
    std::sort(scores.rbegin(), scores.rend());
    ASSERT_EQ(static_cast<size_t>(n), std::min<size_t>(200, ref.size())) << text;
    const double cut = scores.size() > 200 ? scores[199] : -1.0;
    std::set<int32_t> above;
    for (const auto &[d, sc] : ref)
      if (sc > cut * (1 + 1e-6)) above.insert(d);
    std::set<int32_t> got;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t d = get_at_dl_tab(r->internal_ids, static_cast<uint32_t>(i));
      float rel;
      get_doc_cosine_query_result(r, static_cast<uint32_t>(i), &rel);
      got.insert(d);
      ASSERT_TRUE(ref.count(d)) << text << " " << d;
      EXPECT_NEAR(rel, ref.at(d), 1e-6 * std::max(1.0, ref.at(d))) << text << " " << d;
      EXPECT_TRUE(any.count(d)) << text << " " << d;
    }
    for (int32_t d : above) EXPECT_TRUE(got.count(d)) << text << " " << d;
  }
  rm_query_engine(e, nullptr, 0);
  rm_query_context(c, 0);
  rm_query_result(r, 0);
}

TEST_F(FortuneQueries, FieldedEveryTermGivesFts5sAndSetAndItsTotal) {
  std::mt19937 rng(122);
  query_result *r = init_query_result();
  query_context *c = init_query_context();
  query_engine *e = init_query_engine();
  int asked = 0;
  while (asked < 100) {
    const auto &s = (*streams_)[rng() % streams_->size()];
    std::vector<std::string> words;
    for (const auto &t : s)
      if (is_word(t) && std::find(words.begin(), words.end(), t) == words.end()) words.push_back(t);
    if (words.size() < 3) continue;
    std::shuffle(words.begin(), words.end(), rng);
    words.resize(2 + rng() % 2);
    fsearch_parsed_query *parsed = init_fsearch_parsed_query();
    parsed->match_mode = 2;
    parsed->wanted = static_cast<uint32_t>(texts_->size()) + 1;  // every candidate: an exact answer
    parsed->nb_fields = 1;
    std::string match;
    for (uint32_t i = 0; i < words.size(); ++i) {
      set_at_dl_tab(parsed->rank_terms, i,
                    static_cast<int32_t>(index_->alph->inString(index_->alph, words[i].c_str(), nullptr)));
      match += (i == 0 ? "\"" : " AND \"") + words[i] + "\"";
    }
    set_at_dl_tab(parsed->field_rank_counts, 0, static_cast<int32_t>(words.size()));
    set_at_df_tab(parsed->field_weights, 0, 1.0f);
    clear_query_result(r);
    const int32_t n = fsearch_query_kx_index(r, parsed, index_, c, e);
    std::set<int32_t> got;
    for (int32_t i = 0; i < n; ++i) got.insert(get_at_dl_tab(r->internal_ids, static_cast<uint32_t>(i)));
    const std::set<int32_t> want = fts(match);
    EXPECT_EQ(got, want) << match;
    EXPECT_EQ(r->total_hits, static_cast<int32_t>(want.size())) << match;
    rm_fsearch_parsed_query(parsed);
    ++asked;
  }
  rm_query_engine(e, nullptr, 0);
  rm_query_context(c, 0);
  rm_query_result(r, 0);
}

}  // namespace
