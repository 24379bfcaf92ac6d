// The classic index built from files: postings, occurrences and norms of
// the builder, the index saved and loaded again, whole-list readers and
// cursors over the same lists, cursors sharing one postings stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/classic_fixture.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/postings.h"
#include "classic_index/test_support.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;
using classic_test::ReportLog;

struct Posting {
  int32_t doc, freq;
  bool operator==(const Posting &o) const { return doc == o.doc && freq == o.freq; }
};

class BuiltIndex : public classic_test::FolderIndexes {
 protected:
  void SetUp() override { open_folder("classic_build_", "[a-z]"); }
  // Builds from files holding the texts, in order.
  kx_index *build(const std::vector<std::string> &texts) {
    return keep(classic_test::build_from_texts(dir_, texts, tk_, "d", ".txt"));
  }
  kx_index *save_and_load(kx_index *index) {
    const std::string prefix = (dir_ / "ix").string();
    EXPECT_EQ(save_index_kx_index(prefix.c_str(), index), 1);
    return keep(load_kx_index(prefix.c_str()));
  }
  static uint32_t id_of(kx_index *index, const char *word) {
    return classic_test::term_id(index, word);
  }
  static std::vector<Posting> whole(kx_index *index, uint32_t term) {
    dl_tab *out = init_dl_tab(4);
    const uint32_t n = get_td_kx_index(out, term, index);
    std::vector<Posting> v;
    for (uint32_t k = 0; k < n; ++k)
      v.push_back({out->cells[k * index->posting_width], out->cells[k * index->posting_width + 1]});
    free_dl_tab(out);
    return v;
  }
  static std::vector<Posting> walked(kx_index *index, uint32_t term, uint32_t block) {
    td_list *c = init_td_list(block, 3);
    std::vector<Posting> v;
    if (get_first_td_list_kx_index(c, term, index) > 0)
      for (uint32_t k = 0; k < c->nb_postings; ++k) v.push_back({(int32_t)get_doc_td_list(c, k), (int32_t)get_freq_td_list(c, k)});
    rm_td_list(c);
    return v;
  }
};

TEST_F(BuiltIndex, OneDocumentGivesPostingsOccurrencesAndNorm) {
  kx_index *index = build({"a b a"});
  ASSERT_NE(index, nullptr);
  const uint32_t a = id_of(index, "a"), b = id_of(index, "b");
  ASSERT_LT(a, b);  // ids in order of first appearance
  EXPECT_EQ(index->ft->cells[a], 1);
  EXPECT_EQ(index->ft->cells[b], 1);
  EXPECT_EQ(index->collection_frequency->cells[a], 2);
  EXPECT_EQ(index->collection_frequency->cells[b], 1);
  EXPECT_EQ(index->posting_width, 3u);
  EXPECT_EQ(index->memory_posting_count, 2u);
  const int32_t *p = index->memory_postings->cells;
  EXPECT_EQ(std::vector<int32_t>(p, p + 6), (std::vector<int32_t>{0, 2, 0, 0, 1, 2}));
  EXPECT_EQ(index->tdpos->cells[a], 0);
  EXPECT_EQ(index->tdpos->cells[b], 3);
  const int32_t *o = index->memory_occurrences->cells;
  // Word starts are the tokenizer's word ordinals 0, 1, 2: a's, then b's.
  EXPECT_EQ(std::vector<int32_t>(o, o + 3), (std::vector<int32_t>{0, 2, 1}));
  EXPECT_EQ(index->occurrence_count, 3u);
  EXPECT_EQ(index->term_count, 3u);
  EXPECT_EQ(index->highest_term_id, b);
  EXPECT_EQ(index->lastdoc->cells[a], 0);
  ASSERT_EQ(get_nb_doc_kx_index(index), 1u);
  // Each term is in every one of the N = 1 documents: ln(2/1) x tf each.
  const double expect = std::sqrt(std::pow(std::log(2.0) * 2, 2) + std::pow(std::log(2.0), 2));
  EXPECT_NEAR(index->docs->norms[0], expect, 1e-6);
  EXPECT_EQ(index->docs->token_counts->cells[0], 3);
  EXPECT_EQ(get_extern_doc_id_kx_index(index, 0), 0u);
  EXPECT_EQ(get_internal_id_kx_index(0, index), 0u);
}

TEST_F(BuiltIndex, NoDocumentsGiveAnEmptyIndex) {
  kx_index *index = build({});
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(get_nb_doc_kx_index(index), 0u);
  EXPECT_EQ(index->memory_posting_count, 0u);
  kx_index *loaded = save_and_load(index);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(get_nb_doc_kx_index(loaded), 0u);
}

TEST_F(BuiltIndex, SavedAndLoadedIndexServesTheSameListsToReadersAndCursors) {
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) {
    std::string t = "common";
    if (i % 3 == 0) t += " three three";
    if (i % 7 == 0) t += " seven";
    if (i == 39) t += " last";
    texts.push_back(t);
  }
  kx_index *built = build(texts);
  ASSERT_NE(built, nullptr);
  const std::vector<std::string> words = {"common", "three", "seven", "last"};
  std::vector<std::vector<Posting>> expected;
  for (const auto &w : words) {
    std::vector<Posting> e;
    for (int i = 0; i < 40; ++i) {
      const int f = w == "common" ? 1 : w == "three" ? (i % 3 == 0 ? 2 : 0)
                  : w == "seven" ? (i % 7 == 0) : (i == 39);
      if (f > 0) e.push_back({i, f});
    }
    expected.push_back(e);
    EXPECT_EQ(whole(built, id_of(built, w.c_str())), e) << w;
    EXPECT_EQ(walked(built, id_of(built, w.c_str()), 7), e) << w;
  }
  kx_index *loaded = save_and_load(built);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->postings_in_file, 1u);
  EXPECT_EQ(loaded->occurrences_in_file, 1u);
  ASSERT_EQ(get_nb_doc_kx_index(loaded), 40u);
  for (size_t k = 0; k < words.size(); ++k) {
    const uint32_t t = id_of(loaded, words[k].c_str());
    ASSERT_NE(t, 100000000u);
    EXPECT_EQ(whole(loaded, t), expected[k]) << words[k];
    EXPECT_EQ(walked(loaded, t, 7), expected[k]) << words[k];
    EXPECT_EQ(walked(loaded, t, 40), expected[k]) << words[k];
  }
  for (uint32_t i = 0; i < 40; ++i) EXPECT_FLOAT_EQ(loaded->docs->norms[i], built->docs->norms[i]);
}

// Named for the thread-sanitizer run, which takes the tests named Threads*.
class ThreadsOfCursors : public BuiltIndex {};

TEST_F(ThreadsOfCursors, EightOnOneStreamReadAsOne) {
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) texts.push_back(std::string("w") + char('a' + i % 26) + " z" + char('a' + i % 5) + " all");
  for (auto &t : texts)
    for (char &c : t)
      if (c == 'w' || c == 'z') c = (c == 'w') ? 'q' : 'x';
  kx_index *loaded = save_and_load(build(texts));
  ASSERT_NE(loaded, nullptr);
  const uint32_t n = loaded->highest_term_id + 1;
  std::vector<std::vector<Posting>> one(n);
  for (uint32_t t = 0; t < n; ++t) one[t] = walked(loaded, t, 7);
  std::vector<std::vector<std::vector<Posting>>> got(8, std::vector<std::vector<Posting>>(n));
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&, k] {
      for (int round = 0; round < 5; ++round)
        for (uint32_t t = 0; t < n; ++t) got[k][(t + k) % n] = walked(loaded, (t + k) % n, 7);
    });
  for (auto &th : threads) th.join();
  for (int k = 0; k < 8; ++k) EXPECT_EQ(got[k], one) << "thread " << k;
}

}  // namespace
