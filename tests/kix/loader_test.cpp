// Index files and loaders: a saved index at the three load levels, its
// P.idx written again, sets, virtual servers, the option map, routers,
// and the refusals of broken or missing files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/at_val.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "kix/field_mapping.h"
#include "kix/kix.h"
#include "kix/kix_alph.h"
#include "kix/kix_docs.h"
#include "kix/kix_global.h"
#include "kix/kix_image.h"
#include "kix/kix_loader.h"
#include "kix/kix_postings.h"
#include "kix_fixture.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

using kix_fixture::documents;

const documents kDocs = {{"the", "cat", "sat"}, {"a", "cat", "and", "a", "dog"}, {"dog", "days"}};

std::vector<int32_t> docs_of(const kix *x, const char *term) {
  kix_alph *a = x->alph;
  std::string t = term;
  uint32_t id = get_id_kix_alph(a, t.data(), 0, 0, 0, nullptr);
  if (id == KIX_ABSENT) return {};
  dl_tab *doc = init_dl_tab(1), *hoc = init_dl_tab(1), *cid = init_dl_tab(1), *pid = init_dl_tab(1);
  uint32_t rows = decompress_toc_kix(hoc, cid, pid, doc, x, id);
  std::vector<int32_t> out;
  for (uint32_t i = 0; i < rows; ++i) {
    out.push_back(doc->cells[i]);
    out.push_back(hoc->cells[i]);
  }
  free_dl_tab(doc);
  free_dl_tab(hoc);
  free_dl_tab(cid);
  free_dl_tab(pid);
  return out;
}

kix *load(const std::string &prefix, int32_t level) {
  kix_loader *l = init_kix_loader();
  set_prefix_kix_loader(l, prefix.c_str());
  set_mmap_level_kix_loader(l, level);
  if (level == 2) set_salph_kix_loader(l, (prefix + ".salph").c_str(), nullptr);
  kix *x = load_from_loader_kix(l, nullptr, nullptr);
  rm_kix_loader(l, 0);
  return x;
}

struct KixLoad : ::testing::Test {
  std::filesystem::path dir;
  std::string prefix;
  void SetUp() override {
    dir = quv_test::scratch_dir("kix_load_");
    prefix = (dir / "idx").string();
  }
  void TearDown() override { if (!getenv("KEEP")) std::filesystem::remove_all(dir); }
  void save(const documents &docs, const std::string &p, bool images = true, int32_t level = 2,
            bool ccd = true) {
    kix_fixture::made m = kix_fixture::make(docs, level, ccd);
    ASSERT_TRUE(kix_fixture::save(m, p));
    if (images) {
      ASSERT_TRUE(kix_fixture::save_images(m, p));
    }
    rm_kix(m.index, 0);
  }
};

TEST_F(KixLoad, SavedIndexLoadsAtEveryLevelAndWritesItsFileAgain) {
  save(kDocs, prefix);
  const std::vector<unsigned char> idx = kix_fixture::file_bytes(prefix + ".idx");
  for (int32_t level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    kix *x = load(prefix, level);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->kind, KIX_LOCAL);
    EXPECT_EQ(get_nb_docs_kix(x), 3u);
    EXPECT_EQ(get_nb_vdocs_kix(x), 3u);
    EXPECT_EQ(get_context_level_kix(x), 2);
    EXPECT_EQ(docs_of(x, "cat"), (std::vector<int32_t>{0, 1, 1, 1}));
    EXPECT_EQ(docs_of(x, "a"), (std::vector<int32_t>{1, 0, 1, 3}));
    EXPECT_EQ(docs_of(x, "days"), (std::vector<int32_t>{2, 1}));
    std::string cat = "cat";
    EXPECT_EQ(get_ft_kix(x, get_id_kix_alph(x->alph, cat.data(), 0, 0, 0, nullptr)), 2u);
    EXPECT_STREQ(general_get_url_kix(x, 2), "doc2");
    EXPECT_EQ(get_std_field_id_field_mapping("body", x->mapping), 0u);
    ASSERT_NE(x->tokenizer, nullptr);
    if (level < 2) {
      // The loaded record writes the same P.idx.
      const std::string again = (dir / "again").string();
      ASSERT_EQ(save_kix(again.c_str(), x), 0);
      EXPECT_EQ(kix_fixture::file_bytes(again + ".idx"), idx);
    }
    rm_kix(x, 0);
  }
}

TEST_F(KixLoad, MissingFilesGiveTheirMessageAndNone) {
  save(kDocs, prefix);
  struct row {
    const char *remove;
    int32_t level;
    const char *message;
  };
  const row rows[] = {
      {".idx", 0, "can't find idx file\n"},
      {".idx", 1, "can't fine idx file\n"},
      {".toc", 0, "can't find toc file\n"},
      {".tkzo", 2, "can't load tokenizer, check the prefix option, and the file prefix.tkzo\n"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.message);
    save(kDocs, prefix);
    std::filesystem::remove(prefix + r.remove);
    RecordingHooks hooks;
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(prefix, r.level), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), r.message);
  }
  save(kDocs, prefix);
  testing::internal::CaptureStderr();
  EXPECT_EQ(load(prefix, 3), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "unsupport mmap level\n");
  // An image without its alphabet image.
  kix_loader *l = init_kix_loader();
  set_prefix_kix_loader(l, prefix.c_str());
  set_mmap_level_kix_loader(l, 2);
  {
    RecordingHooks hooks;
    EXPECT_EQ(load_from_loader_kix(l, nullptr, nullptr), nullptr);
    EXPECT_TRUE(hooks.saw("A serialized alphabet file (.salph) must be specified"));
  }
  rm_kix_loader(l, 0);
}

// A concordance text of the wrong size fails the load at every level.
TEST_F(KixLoad, BadConcordanceTextFailsEveryLevel) {
  save(kDocs, prefix);
  std::vector<unsigned char> ccd = kix_fixture::file_bytes(prefix + ".ccd");
  ASSERT_GT(ccd.size(), 2u);
  ccd.pop_back();
  kix_fixture::put_file(prefix + ".ccd", ccd);
  for (int32_t level : {0, 1, 2})
    for (int32_t mapped : {1, 0}) {
      SCOPED_TRACE(level * 10 + mapped);
      kix_loader *l = init_kix_loader();
      set_prefix_kix_loader(l, prefix.c_str());
      set_mmap_level_kix_loader(l, level);
      set_load_concordance_kix_loader(l, mapped);
      if (level == 2) set_salph_kix_loader(l, (prefix + ".salph").c_str(), nullptr);
      RecordingHooks hooks;
      testing::internal::CaptureStderr();
      EXPECT_EQ(load_from_loader_kix(l, nullptr, nullptr), nullptr);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "error in concordance\n");
      rm_kix_loader(l, 0);
    }
}

TEST_F(KixLoad, BrokenIndexFilesAreRefused) {
  save(kDocs, prefix, false);
  const std::vector<unsigned char> idx = kix_fixture::file_bytes(prefix + ".idx");
  // n, then n last documents, n counts, n 64-bit offsets.
  const uint32_t n = idx[0];
  auto at_tocpos = [&](uint32_t t) { return 4 + 8 * n + 8 * t; };
  std::vector<unsigned char> descending = idx;
  descending[at_tocpos(1)] = 0xFF;  // term 1's list after term 2's
  std::vector<unsigned char> past_end = idx;
  past_end[at_tocpos(n - 1) + 3] = 0x10;  // beyond the postings file
  std::vector<unsigned char> last_doc = idx;
  last_doc[4] = 9;  // term 0's last document not below N
  std::vector<unsigned char> cut(idx.begin(), idx.begin() + static_cast<long>(idx.size() - 3));
  int i = 0;
  for (const auto &bad : {descending, past_end, last_doc, cut}) {
    SCOPED_TRACE(i++);
    kix_fixture::put_file(prefix + ".idx", bad);
    for (int32_t level : {0, 1}) {
      RecordingHooks hooks;
      testing::internal::CaptureStderr();
      EXPECT_EQ(load(prefix, level), nullptr);
      EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    }
  }
}

TEST_F(KixLoad, SaveReportsAnIndexFileItCannotWrite) {
  kix_fixture::made m = kix_fixture::make(kDocs);
  // P.idx is a folder: it cannot be replaced.
  std::filesystem::create_directories(prefix + ".idx");
  testing::internal::CaptureStderr();
  EXPECT_EQ(save_kix(prefix.c_str(), m.index), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "can't write idx file\n");
  EXPECT_TRUE(std::filesystem::is_directory(prefix + ".idx"));
  rm_kix(m.index, 0);
}

TEST_F(KixLoad, SetMembersShareOneAlphabetAndAreWholeOrNone) {
  std::filesystem::create_directories(dir / "idx");
  const std::string a = (dir / "idx" / "a").string(), b = (dir / "idx" / "b").string();
  // b is built on a's alphabet, as the builder of a set does.
  kix_fixture::made ma = kix_fixture::make(kDocs);
  kix_fixture::made mb = kix_fixture::make({{"cat", "cat"}, {"bird"}}, 0, false, 4, ma.index->alph);
  ASSERT_TRUE(kix_fixture::save(mb, b));
  ASSERT_TRUE(kix_fixture::save(ma, a));
  rm_kix(mb.index, 0);
  rm_kix(ma.index, 0);
  // The prefixes are relative, as on a command line run in the folder.
  struct back_home {
    std::filesystem::path was = std::filesystem::current_path();
    ~back_home() { std::filesystem::current_path(was); }
  } home;
  std::filesystem::current_path(dir);
  kix_loader *l = init_kix_loader();
  set_multi_prefix_kix_loader(l, "2 idx/a idx/b");
  kix *set = load_from_loader_kix(l, nullptr, nullptr);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->kind, KIX_SET);
  ASSERT_EQ(set->nb_members, 2u);
  EXPECT_EQ(set->members[0]->alph, set->members[1]->alph);
  EXPECT_EQ(l->kind, KIX_LOAD_SET);
  // The set's statistics: every member counts the documents of both.
  std::string cat = "cat";
  uint32_t id = get_id_kix_alph(set->members[0]->alph, cat.data(), 0, 0, 0, nullptr);
  ASSERT_NE(set->members[1]->global_ft, nullptr);
  EXPECT_EQ(set->members[0]->global_ft[id], 3);
  EXPECT_EQ(set->members[1]->global_ft[id], 3);
  EXPECT_EQ(set->members[0]->docs->global_nb_docs, 5);
  // The router: the member with most terms gives the alphabet.
  kix_router *r = get_router_kix(set);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->alph, set->members[0]->alph);
  rm_kix_router(r, 0);
  rm_kix(set, 0);
  rm_kix_loader(l, 0);

  // A member that does not load fails the set.
  std::filesystem::remove(b + ".toc");
  l = init_kix_loader();
  set_multi_prefix_kix_loader(l, "2 idx/a idx/b");
  testing::internal::CaptureStderr();
  EXPECT_EQ(load_from_loader_kix(l, nullptr, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "can't find toc file\n");
  rm_kix_loader(l, 0);
}

TEST_F(KixLoad, RouterTakesTheMemberWithMostTerms) {
  kix_fixture::made small = kix_fixture::make({{"x", "y"}});
  kix_fixture::made big = kix_fixture::make(kDocs);
  kix *set = init_kix();
  set->kind = KIX_SET;
  set->members = static_cast<kix **>(kx_alloc0(2 * sizeof(kix *)));
  set->nb_members = 2;
  set->members[0] = small.index;
  set->members[1] = big.index;
  kix_router *r = get_router_kix(set);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->alph, big.index->alph);
  rm_kix_router(r, 0);
  set->members[0] = big.index;
  set->members[1] = small.index;
  r = get_router_kix(set);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->alph, big.index->alph);
  rm_kix_router(r, 0);

  // Its file: alphabet, field mapping and tokenizer read back.
  const std::string path = (dir / "r.router").string();
  ASSERT_EQ(build_from_kix_kix_router(path.c_str(), big.index), 1);
  kix_router *back = load_kix_router(path.c_str());
  ASSERT_NE(back, nullptr);
  std::string dog = "dog";
  EXPECT_EQ(get_id_kix_alph(back->alph, dog.data(), 0, 0, 0, nullptr),
            get_id_kix_alph(big.index->alph, dog.data(), 0, 0, 0, nullptr));
  EXPECT_EQ(get_std_field_id_field_mapping("body", back->mapping), 0u);
  EXPECT_NE(back->tokenizer, nullptr);
  rm_kix_router(back, 0);
  const std::vector<unsigned char> whole = kix_fixture::file_bytes(path);
  for (size_t keep : {whole.size() - 2, whole.size() / 2, size_t{3}}) {
    SCOPED_TRACE(keep);
    kix_fixture::put_file(path, std::vector<unsigned char>(whole.begin(), whole.begin() + static_cast<long>(keep)));
    // A cut part may be reported by its own reader as well.
    RecordingHooks hooks;
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_kix_router(path.c_str()), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("corrupted router file\n"), std::string::npos);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(build_from_kix_kix_router(path.c_str(), set), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "router can only build from local kix\n");

  set->nb_members = 0;
  rm_kix(set, 0);
  rm_kix(small.index, 0);
  rm_kix(big.index, 0);
}

TEST_F(KixLoad, OptionMapAndVirtualServers) {
  at_val *options = init_at_val();
  kix_loader *l = make_kix_loader(nullptr, options, nullptr);
  EXPECT_EQ(l->kind, KIX_LOAD_NOTHING);
  EXPECT_EQ(load_from_loader_kix(l, nullptr, nullptr), nullptr);
  rm_kix_loader(l, 0);

  set_info_at_val(options, "-multi_prefix", "2 p q");
  set_info_at_val(options, "-mmap", "1");
  l = make_kix_loader(nullptr, options, nullptr);
  EXPECT_EQ(l->kind, KIX_LOAD_SET);
  EXPECT_EQ(l->nb_set_prefixes, 2);
  EXPECT_EQ(get_mmap_level_kix_loader(l), 1);
  rm_kix_loader(l, 0);
  rm_at_val(options, 0);

  // A virtual server without remote servers, and one whose configuration
  // has a bad line, load none.
  l = init_kix_loader();
  set_vserver_kix_loader(l, "0");
  EXPECT_EQ(l->kind, KIX_LOAD_VSERVER);
  EXPECT_EQ(load_from_loader_kix(l, nullptr, nullptr), nullptr);
  set_vserver_kix_loader(l, "2 h1 7001 h2 7002");
  const std::string conf = (dir / "vs.conf").string();
  kix_fixture::put_file(conf, {'0', ':', 'a', '\n', '\n', '1', ':', 'b', '\n'});
  set_vserver_config_kix_loader(l, conf.c_str());
  kix *vs = load_from_loader_kix(l, nullptr, nullptr);
  ASSERT_NE(vs, nullptr);
  ASSERT_EQ(vs->nb_members, 2u);
  EXPECT_EQ(vs->members[1]->kind, KIX_REMOTE);
  EXPECT_EQ(vs->members[1]->port, 7002);
  EXPECT_EQ(vs->nb_vs_entries, 2u);
  rm_kix(vs, 0);
  kix_fixture::put_file(conf, {'x', ':', 'i', 'd', 'x', '\n'});
  {
    RecordingHooks hooks;
    set_vserver_config_kix_loader(l, conf.c_str());
    EXPECT_TRUE(hooks.saw("wrong format configuration for virtal server"));
  }
  EXPECT_EQ(load_from_loader_kix(l, nullptr, nullptr), nullptr);
  rm_kix_loader(l, 0);
}

}  // namespace

namespace {

// An image keeps the counts of the records it was made from; the copies a
// process maps have one holder each, whatever those counts were.
TEST_F(KixLoad, ImagesOfSharedRecordsLoadWithOneHolder) {
  kix_fixture::made m = kix_fixture::make(kDocs);
  m.index->ref_count = 2;
  m.index->mapping->ref_count = 2;
  m.index->alph->ref_count = 3;
  ASSERT_TRUE(kix_fixture::save_images(m, prefix));
  m.index->ref_count = 0;
  m.index->mapping->ref_count = 0;
  m.index->alph->ref_count = 1;
  rm_kix(m.index, 0);
  kix *x = get_mmap_kix((prefix + ".sidx").c_str());
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->ref_count, 0);
  EXPECT_EQ(x->mapping->ref_count, 0);
  rm_kix(x, 0);
  kix_alph *a = get_mmap_kix_alph((prefix + ".salph").c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->ref_count, 1);
  rm_kix_alph(a, 0);
}

}  // namespace
