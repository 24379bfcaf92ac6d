// Main-index patches: built from deletion, addition and removal files named
// by address, written and read back (every cut refused), merged, turned
// around, loaded next to the index and folded into it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/classic_fixture.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/test_support.h"
#include "classic_index/upkeep_bool.h"
#include "classic_index/upkeep_context.h"
#include "classic_index/upkeep_mip.h"
#include "foundation/d_string.h"
#include "foundation/g_hash.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;
using classic_test::list_of;
using classic_test::set_infos;
using classic_test::Bytes;
using classic_test::MemoryFile;
using classic_test::ReportLog;
using List = std::vector<int32_t>;

int32_t three_fields(const collection_context *) { return 3; }

List patched(const kx_index_main_index_patch *p, uint32_t doc) {
  const uint32_t start = get_info_g_hash_long(doc, p->lists);
  List v;
  if (start == 100000000u) return {-1};
  for (uint32_t k = start; get_at_dl_tab(p->list, k) != 100000000; ++k) v.push_back(get_at_dl_tab(p->list, k));
  return v;
}

std::vector<int32_t> deleted(const kx_index_main_index_patch *p) {
  std::vector<int32_t> v(p->deleted->cells, p->deleted->cells + p->deleted_count);
  std::sort(v.begin(), v.end());
  return v;
}

class MainPatches : public classic_test::UpkeepIndex {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(load("classic_mip_", std::vector<std::string>(12, "word")));
    kx_index_docs *d = x_->docs;
    // Document 2 carries term 0 ("word"); document 5's lists are document 4's.
    const int32_t word[] = {0, 100000000};
    add_bt_kx_index_docs(word, 2, 2, d);
    set_at_dl_tab(d->bt_owners, 5, 4);
  }
  uint32_t id(const std::string &term) const { return x_->alph->inString(x_->alph, term.c_str(), nullptr); }
  // A patch from the three files' texts.
  kx_index_main_index_patch *built(const std::string &del, const std::string &add, const std::string &rm) {
    kx_index_main_index_patch *p = init_kx_index_main_index_patch();
    EXPECT_EQ(build_kx_index_main_index_patch(p, file("del", del).c_str(), file("add", add).c_str(),
                                              file("rm", rm).c_str(), x_, nullptr),
              1);
    return p;
  }
};

TEST_F(MainPatches, DeletionsTakeEveryUnitOfTheInputDocument) {
  kx_upkeep_context_service_table().index_field_count = three_fields;
  const auto *context = reinterpret_cast<const collection_context *>(this);
  kx_index_main_index_patch *p = init_kx_index_main_index_patch();
  ASSERT_EQ(build_kx_index_main_index_patch(p, file("del", "u9\nnowhere\nu9\n").c_str(), nullptr, at("none").c_str(), x_,
                                            context),
            1);
  EXPECT_EQ(deleted(p), (std::vector<int32_t>{7, 8, 9}));
  EXPECT_EQ(p->doc_count, 12u);
  {
    ReportLog log;
    EXPECT_EQ(build_kx_index_main_index_patch(p, file("del2", "u1\n").c_str(), nullptr, nullptr, x_, context), 0);
    EXPECT_EQ(log.text(), "mip corrupt\n");
  }
  rm_kx_index_main_index_patch(p);
}

TEST_F(MainPatches, ListsAddedToAndRemovedFrom) {
  const std::string news = boolean_term_kx_upkeep("cat", "news"), sport = boolean_term_kx_upkeep("cat", "sport");
  const uint32_t before = x_->highest_term_id;
  kx_index_main_index_patch *p = built("", "u3 <== cat:news\nu3 <== cat:news\nu5 <== cat:sport\nu2 <== cat:news\n",
                                       "u6 <== cat:news\nu2 <== cat:absent\n");
  const int32_t tn = static_cast<int32_t>(id(news)), ts = static_cast<int32_t>(id(sport));
  EXPECT_EQ(patched(p, 3), (List{tn}));       // added twice, once
  EXPECT_EQ(patched(p, 4), (List{ts}));       // document 5's owner
  EXPECT_EQ(patched(p, 5), (List{-1}));
  EXPECT_EQ(patched(p, 2), (List{0, tn}));    // in increasing order
  EXPECT_EQ(patched(p, 6), (List{-1}));       // news was new when removal ran: no such term yet
  EXPECT_EQ(p->highest_new_term_id, static_cast<uint32_t>(std::max(tn, ts)));
  EXPECT_GT(static_cast<uint32_t>(tn), before);
  // Removing a term a document does not carry registers it unchanged.
  kx_index_main_index_patch *q = built("", "", "u7 <== cat:news\nu3 <== cat:news\n");
  EXPECT_EQ(patched(q, 7), (List{}));
  EXPECT_EQ(patched(q, 3), (List{}));
  rm_kx_index_main_index_patch(p);
  rm_kx_index_main_index_patch(q);
}

TEST_F(MainPatches, WrittenReadMergedAndTurnedAround) {
  kx_index_main_index_patch *p = built("u1\nu10\n", "u3 <== cat:news\nu0 <== cat:sport\n", "u2 <== cat:none\n");
  MemoryFile out;
  ASSERT_EQ(write_kx_index_main_index_patch(out.stream(), p), 1);
  const Bytes good = out.bytes();
  kx_index_main_index_patch *r = init_kx_index_main_index_patch();
  {
    MemoryFile in(good);
    ASSERT_EQ(read_kx_index_main_index_patch(r, in.stream()), 1);
    MemoryFile again;
    ASSERT_EQ(write_kx_index_main_index_patch(again.stream(), r), 1);
    EXPECT_EQ(again.bytes(), good);
  }
  for (size_t cut = 0; cut < good.size(); cut += 3) {
    kx_index_main_index_patch *q = init_kx_index_main_index_patch();
    MemoryFile in(Bytes(good.begin(), good.begin() + static_cast<long>(cut)));
    ReportLog log;
    EXPECT_EQ(read_kx_index_main_index_patch(q, in.stream()), 0) << cut;
    EXPECT_NE(log.text().find("Bad main-index patch in file.\n"), std::string::npos) << log.text();
    EXPECT_EQ(q->string_length, 1u);
    rm_kx_index_main_index_patch(q);
  }
  // Union with itself keeps each list once.
  kx_index_main_index_patch *u = union_kx_index_main_index_patch(r, r);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->list_doc_count, r->list_doc_count);
  EXPECT_EQ(u->deleted_count, r->deleted_count);
  for (uint32_t d : {0u, 3u}) EXPECT_EQ(patched(u, d), patched(r, d));
  // Reversed twice: the first patch's numbers and lists.
  kx_index_main_index_patch *once = reverse_patch_kx_index_main_index_patch(r);
  kx_index_main_index_patch *twice = reverse_patch_kx_index_main_index_patch(once);
  EXPECT_EQ(deleted(once), (std::vector<int32_t>{1, 10}));
  EXPECT_EQ(patched(once, 8), patched(r, 3));
  EXPECT_EQ(deleted(twice), deleted(r));
  for (uint32_t d : {0u, 3u}) EXPECT_EQ(patched(twice, d), patched(r, d));
  MemoryFile t;
  ASSERT_EQ(write_kx_index_main_index_patch(t.stream(), twice), 1);
  EXPECT_EQ(t.bytes(), good);
  // Different document counts do not merge.
  once->doc_count = 11;
  {
    ReportLog log;
    EXPECT_EQ(union_kx_index_main_index_patch(r, once), nullptr);
    EXPECT_EQ(log.text(), "can't union two patch without the same document sets\n");
  }
  for (auto *x : {p, r, u, once, twice}) rm_kx_index_main_index_patch(x);
}

TEST_F(MainPatches, LoadedNextToTheIndexAndFoldedIn) {
  const std::string news = boolean_term_kx_upkeep("cat", "news");
  kx_index_main_index_patch *p = built("u11\n", "u3 <== cat:news\nu1 <== cat:news\n", "");
  FILE *f = std::fopen((at("p") + ".mip").c_str(), "wb");
  ASSERT_EQ(write_kx_index_main_index_patch(f, p), 1);
  std::fclose(f);
  EXPECT_EQ(load_kx_index_main_index_patch_kx_index(x_, at("none").c_str()), 0);
  ASSERT_EQ(load_kx_index_main_index_patch_kx_index(x_, at("p").c_str()), 1);
  const auto *loaded = static_cast<const kx_index_main_index_patch *>(x_->main_index_patch);
  EXPECT_EQ(loaded->deleted_flags->buffer[11], 1);
  EXPECT_EQ(loaded->deleted_flags->buffer[10], 0);
  // Building on the loaded patch takes its lists as the current ones.
  kx_index_main_index_patch *more = built("", "", "u3 <== cat:news\n");
  EXPECT_EQ(patched(more, 3), (List{}));
  rm_kx_index_main_index_patch(more);
  // The patch's own term strings: the alphabet is rebuilt from the index
  // files, so the new term's id is the patch's.
  const uint32_t tn = id(news);
  apply_patch_kx_index_main_index_patch(x_, nullptr, loaded);
  EXPECT_EQ(is_disabled_kx_index_docs(11, x_), 1);
  EXPECT_EQ(list_of(x_, 3), (List{static_cast<int32_t>(tn)}));
  // Listed after document 3, document 1 was passed: it keeps its old list.
  EXPECT_EQ(list_of(x_, 1), (List{}));
  EXPECT_EQ(list_of(x_, 2), (List{0}));
  EXPECT_EQ(x_->highest_term_id, tn);
  EXPECT_EQ(get_at_dl_tab(x_->tdpos, tn), 100000000);
  EXPECT_EQ(get_at_dl_tab(x_->ft, tn), 0);
  EXPECT_STREQ(get_boolean_term_string_kx_index_docs(x_, tn), news.c_str());
  EXPECT_EQ(is_a_bool_term_kx_index(tn, x_), 1);
  // A patch built for another document count is refused.
  p->doc_count = 5;
  f = std::fopen((at("p") + ".mip").c_str(), "wb");
  ASSERT_EQ(write_kx_index_main_index_patch(f, p), 1);
  std::fclose(f);
  ReportLog log;
  EXPECT_EQ(load_kx_index_main_index_patch_kx_index(x_, at("p").c_str()), 0);
  EXPECT_EQ(log.text(), "the patch and the index mismatch\n");
  rm_kx_index_main_index_patch(p);
}

}  // namespace
