// The classic index of real text against an independent inverted index:
// the fortune cookies (one file a fortune, ASCII lower-cased) indexed with
// the character class [A-Za-z0-9\x80-\xFF] must give, for every term, the
// document frequency, collection frequency, documents and frequencies that
// SQLite's FTS5 vocabulary tables give with its "ascii" tokenizer (which
// keeps bytes above 127 in words), before and after a save and load, by
// whole-list reads and by cursors; the norms follow from FTS5's counts; a
// Huffman table over the token stream costs the optimal number of bits.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <queue>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/documents.h"
#include "classic_index/file_collection.h"
#include "classic_index/fortunes_reference.h"
#include "classic_index/hufftab.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_image.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/upkeep_documents.h"
#include "classic_index/postings.h"
#include "foundation/hash_long.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;

using classic_test::fortunes;
using classic_test::kFortuneDir;
using classic_test::Vocabulary;

Vocabulary fts5_vocabulary(const std::vector<std::string> &texts) {
  sqlite3 *db = classic_test::fts5_of(texts);
  Vocabulary v = classic_test::vocabulary_of(db, texts.size());
  sqlite3_close(db);
  return v;
}

// Optimal Huffman cost in bits of symbols with these counts.
uint64_t optimal_bits(const std::vector<uint64_t> &counts) {
  if (counts.size() < 2) return counts.empty() ? 0 : counts[0];
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> q(counts.begin(), counts.end());
  uint64_t cost = 0;
  while (q.size() > 1) {
    const uint64_t a = q.top();
    q.pop();
    const uint64_t b = q.top();
    q.pop();
    cost += a + b;
    q.push(a + b);
  }
  return cost;
}

class Fortunes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    texts_ = new std::vector<std::string>(fortunes());
    if (texts_->empty()) return;
    vocabulary_ = new Vocabulary(fts5_vocabulary(*texts_));
    dir_ = new fs::path(fs::temp_directory_path() / ("classic_fortunes_" + std::to_string(::getpid())));
    fs::remove_all(*dir_);
    fs::create_directories(*dir_);
    built_ = classic_test::build_fortune_index(*dir_, *texts_);
    const std::string prefix = (*dir_ / "ix").string();
    if (built_ != nullptr && save_index_kx_index(prefix.c_str(), built_) == 1) loaded_ = load_kx_index(prefix.c_str());
  }
  static void TearDownTestSuite() {
    if (built_) rm_kx_index(built_, 0);
    if (loaded_) rm_kx_index(loaded_, 0);
    if (dir_) fs::remove_all(*dir_);
    delete dir_;
    delete vocabulary_;
    delete texts_;
    built_ = loaded_ = nullptr;
  }
  void SetUp() override {
    if (texts_->empty()) GTEST_SKIP() << "no fortune files in " << kFortuneDir;
    ASSERT_NE(built_, nullptr);
    ASSERT_NE(loaded_, nullptr);
  }
  // Every term's postings, read whole and by cursors of 7 a block, agree
  // with the vocabulary.
  static void check_every_term(kx_index *index, bool with_cf) {
    dl_tab *out = init_dl_tab(16);
    td_list *c = init_td_list(7, index->posting_width);
    uint32_t terms_with_postings = 0;
    for (uint32_t t = 0; t <= index->highest_term_id; ++t)
      if (get_ft_kx_index(t, index) > 0) ++terms_with_postings;
    EXPECT_EQ(terms_with_postings, vocabulary_->postings.size());
    for (const auto &[term, docs] : vocabulary_->postings) {
      const uint32_t id = index->alph->inString(index->alph, term.c_str(), nullptr);
      ASSERT_NE(id, 100000000u) << term;
      ASSERT_EQ(get_ft_kx_index(id, index), docs.size()) << term;
      int64_t cf = 0;
      for (const auto &d : docs) cf += d.second;
      if (with_cf) {
        EXPECT_EQ(index->collection_frequency->cells[id], cf) << term;
      }
      const uint32_t n = get_td_kx_index(out, id, index);
      ASSERT_EQ(n, docs.size()) << term;
      ASSERT_EQ(get_first_td_list_kx_index(c, id, index), std::min<uint32_t>(7, n)) << term;
      uint32_t k = 0;
      for (const auto &[doc, freq] : docs) {
        const uint32_t w = index->posting_width;
        ASSERT_EQ(out->cells[k * w], doc) << term;
        ASSERT_EQ(out->cells[k * w + 1], freq) << term;
        ASSERT_EQ(get_doc_td_list(c, k), static_cast<uint32_t>(doc)) << term << " " << k;
        ASSERT_EQ(get_freq_td_list(c, k), static_cast<uint32_t>(freq)) << term << " " << k;
        ++k;
      }
    }
    rm_td_list(c);
    free_dl_tab(out);
  }
  static std::vector<std::string> *texts_;
  static Vocabulary *vocabulary_;
  static fs::path *dir_;
  static kx_index *built_, *loaded_;
};

std::vector<std::string> *Fortunes::texts_ = nullptr;
Vocabulary *Fortunes::vocabulary_ = nullptr;
fs::path *Fortunes::dir_ = nullptr;
kx_index *Fortunes::built_ = nullptr;
kx_index *Fortunes::loaded_ = nullptr;

TEST_F(Fortunes, EveryTermAgreesWithTheIndependentVocabularyBeforeAndAfterLoading) {
  ASSERT_EQ(get_nb_doc_kx_index(built_), texts_->size());
  ASSERT_EQ(get_nb_doc_kx_index(loaded_), texts_->size());
  check_every_term(built_, true);
  check_every_term(loaded_, false);
}

TEST_F(Fortunes, MappedImageAnswersEveryTermsPostingsAsTheParsedLoad) {
  const std::string prefix = (*dir_ / "ix").string();
  ASSERT_EQ(create_mmapfile_direct_kx_index(loaded_, (prefix + ".sidx").c_str()), 1);
  for (bool map_postings : {false, true}) {
    SCOPED_TRACE(map_postings ? "mapped postings" : "postings stream");
    kx_index *m = map_postings ? load_td_mmap_kx_index(prefix.c_str(), nullptr) : load_mmap_kx_index(prefix.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(get_nb_doc_kx_index(m), texts_->size());
    check_every_term(m, false);
    free_mmap_kx_index(m);
  }
  std::filesystem::remove(prefix + ".sidx");
}

TEST_F(Fortunes, DeletingEveryThirdFortuneGivesTheVocabularyOfTheRest) {
  const std::string prefix = (*dir_ / "ix").string();
  kx_index *x = load_kx_index(prefix.c_str());
  ASSERT_NE(x, nullptr);
  const std::string ids = (*dir_ / "every_third").string();
  std::vector<std::string> kept;
  {
    std::ofstream out(ids);
    for (size_t i = 0; i < texts_->size(); ++i) {
      if (i % 3 == 0)
        out << i << "\n";
      else
        kept.push_back((*texts_)[i]);
    }
  }
  disable_document_with_id_kx_index(x, nullptr, ids.c_str(), nullptr);
  ASSERT_EQ(delete_disabled_documents_kx_index(x, (*dir_ / "deleted").c_str()), 1);
  ASSERT_EQ(get_nb_doc_kx_index(x), kept.size());
  const Vocabulary v = fts5_vocabulary(kept);
  uint32_t with_postings = 0;
  for (uint32_t t = 0; t <= x->highest_term_id; ++t)
    if (get_ft_kx_index(t, x) > 0) ++with_postings;
  EXPECT_EQ(with_postings, v.postings.size());
  dl_tab *out = init_dl_tab(16);
  for (const auto &[term, docs] : v.postings) {
    const uint32_t id = x->alph->inString(x->alph, term.c_str(), nullptr);
    ASSERT_NE(id, 100000000u) << term;
    ASSERT_EQ(get_td_kx_index(out, id, x), docs.size()) << term;
    uint32_t k = 0;
    for (const auto &[doc, freq] : docs) {
      ASSERT_EQ(out->cells[k * x->posting_width], doc) << term;
      ASSERT_EQ(out->cells[k * x->posting_width + 1], freq) << term;
      ++k;
    }
  }
  free_dl_tab(out);
  rm_kx_index(x, 0);
}

TEST_F(Fortunes, ReversingTwiceGivesTheFirstPostingsByteForByte) {
  const std::string prefix = (*dir_ / "ix").string();
  kx_index *x = load_kx_index(prefix.c_str());
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(reverse_kx_index(x, (*dir_ / "once").c_str()), 1);
  ASSERT_EQ(reverse_kx_index(x, (*dir_ / "twice").c_str()), 1);
  auto bytes = [](const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(bytes(*dir_ / "twice.td"), bytes(*dir_ / "ix.td"));
  EXPECT_EQ(bytes(*dir_ / "twice.tocc"), bytes(*dir_ / "ix.tocc"));
  EXPECT_NE(bytes(*dir_ / "once.td"), bytes(*dir_ / "ix.td"));
  rm_kx_index(x, 0);
}

TEST_F(Fortunes, NormsFollowFromTheVocabularyCounts) {
  const double m = static_cast<double>(texts_->size()) + 1;
  std::vector<double> sums(texts_->size(), 0);
  for (const auto &[term, docs] : vocabulary_->postings)
    for (const auto &[doc, tf] : docs) {
      const double w = std::log(m / static_cast<double>(docs.size())) * tf;
      sums[static_cast<size_t>(doc)] += w * w;
    }
  for (size_t i = 0; i < sums.size(); ++i) {
    const double want = std::sqrt(sums[i]);
    ASSERT_NEAR(built_->docs->norms[i], want, 1e-6 * std::max(1.0, want)) << i;
    ASSERT_NEAR(loaded_->docs->norms[i], want, 1e-6 * std::max(1.0, want)) << i;
  }
}

TEST_F(Fortunes, HuffmanTableOfTheTokenStreamIsOptimal) {
  std::unordered_map<std::string, int32_t> ids;
  std::vector<int32_t> stream;
  std::vector<uint64_t> counts;
  for (const auto &doc : vocabulary_->stream)
    for (const auto &t : doc) {
      auto [it, added] = ids.emplace(t, static_cast<int32_t>(ids.size()));
      if (added) counts.push_back(0);
      counts[static_cast<size_t>(it->second)]++;
      stream.push_back(it->second);
    }
  hufftab *h = init_hufftab(static_cast<uint32_t>(ids.size()) + 16);
  ASSERT_EQ(build_from_values_hufftab(stream.data(), stream.size(), h), 1);
  uint64_t bits = 0;
  for (size_t v = 0; v < counts.size(); ++v) {
    const uint32_t sym = get_info_hash_long(static_cast<uint32_t>(v), h->map);
    ASSERT_NE(sym, 100000000u) << v;
    bits += counts[v] * static_cast<uint64_t>(h->lengths->cells[sym]);
  }
  EXPECT_EQ(bits, optimal_bits(counts));
  rm_hufftab(h);
}

}  // namespace
