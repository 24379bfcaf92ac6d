// Memory images of an index: images written whole and piece by piece load
// to the same index as the parsed load, missing and damaged images are
// refused with their message, absent pieces stay empty, and an image in a
// shared segment attaches.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/classic_fixture.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_image.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/postings.h"
#include "classic_index/test_support.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;
using classic_test::info;
using classic_test::Bytes;
using classic_test::ReportLog;

Bytes file_bytes(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put_bytes(const fs::path &p, const Bytes &b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::vector<int32_t> cells(const dl_tab *t) {
  return t != nullptr ? std::vector<int32_t>(t->cells, t->cells + t->size) : std::vector<int32_t>{};
}

std::vector<int32_t> postings(const kx_index *x, uint32_t term) {
  dl_tab *out = init_dl_tab(16);
  const uint32_t n = get_td_kx_index(out, term, x);
  std::vector<int32_t> v(out->cells, out->cells + static_cast<size_t>(n) * x->posting_width);
  free_dl_tab(out);
  return v;
}

std::vector<std::string> words(tokenizer_o *tk, const char *text) {
  std::vector<std::string> out;
  token *t = getToken_tokenizer_o(tk);
  for (token *k = first_token_tokenizer_o(tk, t, text); k != nullptr; k = next_token_tokenizer_o(tk, t, text))
    out.emplace_back(text + k->start, static_cast<size_t>(k->end - k->start + 1));
  rmToken_tokenizer_o(tk, t, 0);
  return out;
}

// What an image must give back of an index: counts, per-term tables, the
// document table's contents, every term's postings.
void expect_same_index(const kx_index *want, const kx_index *got) {
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->owner_tag, -1);
  EXPECT_EQ(get_nb_doc_kx_index(got), get_nb_doc_kx_index(want));
  EXPECT_EQ(got->highest_term_id, want->highest_term_id);
  EXPECT_EQ(got->posting_width, want->posting_width);
  EXPECT_EQ(cells(got->ft), cells(want->ft));
  EXPECT_EQ(cells(got->tdpos), cells(want->tdpos));
  EXPECT_EQ(cells(got->lastdoc), cells(want->lastdoc));
  EXPECT_EQ(cells(got->docs->extern_ids), cells(want->docs->extern_ids));
  EXPECT_EQ(cells(got->docs->token_counts), cells(want->docs->token_counts));
  for (uint32_t i = 0; i < get_nb_doc_kx_index(want); ++i) {
    EXPECT_EQ(info(got, i), info(want, i)) << i;
    const uint32_t e = get_external_id_kx_index(i, want);
    EXPECT_EQ(get_internal_id_kx_index(e, got), i);
  }
  for (uint32_t t = 0; t <= want->highest_term_id; ++t) EXPECT_EQ(postings(got, t), postings(want, t)) << t;
  if (got->tokenizer != nullptr && want->tokenizer != nullptr) {
    EXPECT_EQ(words(got->tokenizer, "sea and sky"), words(want->tokenizer, "sea and sky"));
  }
  EXPECT_EQ(got->tokenizer == nullptr, want->tokenizer == nullptr);
}

class IndexImages : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("classic_image_");
    tk_ = classic_test::counting_tokenizer("[a-z]");
    const std::vector<std::string> texts = {"the sea and the sky", "sky blue", "a sea of words, the end"};
    loaded_ = classic_test::saved_and_loaded(classic_test::build_from_texts(dir_, texts, tk_), prefix());
    ASSERT_NE(loaded_, nullptr);
  }
  void TearDown() override {
    rm_kx_index(loaded_, 0);
    rm_tokenizer_o(tk_, 0);
    fs::remove_all(dir_);
  }
  std::string prefix() const { return (dir_ / "ix").string(); }
  std::string sidx() const { return prefix() + ".sidx"; }
  fs::path dir_;
  tokenizer_o *tk_ = nullptr;
  kx_index *loaded_ = nullptr;
};

TEST_F(IndexImages, WrittenWholeAndPieceByPieceLoadToTheParsedIndex) {
  uint64_t size = 0;
  ASSERT_EQ(create_mmapfile_kx_index(loaded_, sidx().c_str(), &size), 1);
  EXPECT_EQ(size, mem_kx_index(loaded_));
  EXPECT_EQ(fs::file_size(sidx()), size);
  const Bytes whole = file_bytes(sidx());
  {
    kx_index *m = load_mmap_kx_index(prefix().c_str());
    expect_same_index(loaded_, m);
    EXPECT_NE(m->alph, nullptr);
    free_mmap_kx_index(m);
  }
  ASSERT_EQ(create_mmapfile_direct_kx_index(loaded_, sidx().c_str()), 1);
  const Bytes direct = file_bytes(sidx());
  EXPECT_EQ(direct.size(), whole.size());
  // The direct image records base 0; the whole one its buffer's address.
  EXPECT_EQ(std::vector<unsigned char>(direct.begin() + 8, direct.begin() + 16), Bytes(8, 0));
  {
    kx_index *m = load_mmap_kx_index(prefix().c_str());
    expect_same_index(loaded_, m);
    free_mmap_kx_index(m);
  }
  {
    kx_index *m = load_td_mmap_kx_index(prefix().c_str(), nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->mapped_postings, nullptr);
    EXPECT_EQ(m->mapped_postings_length, fs::file_size(prefix() + ".td"));
    expect_same_index(loaded_, m);
    free_mmap_kx_index(m);
  }
}

TEST_F(IndexImages, BufferImageMovedElsewhereIsRelocated) {
  const uint64_t n = mem_kx_index(loaded_);
  void *a = am_image_buffer(n);
  void *b = am_image_buffer(n);
  ASSERT_EQ(serialize_kx_index(a, loaded_), n);
  std::memcpy(b, a, n);
  std::memset(a, 0xEE, n);  // nothing may still point into the first buffer
  plmr *region = init_plmr(65536);
  kx_index *x = deserialize_kx_index(static_cast<const kx_index *>(b), region);
  ASSERT_NE(x, nullptr);
  // Postings need the stream: lend the parsed index's.
  x->postings_file = loaded_->postings_file;
  x->postings_file_size = loaded_->postings_file_size;
  x->postings_in_file = loaded_->postings_in_file;
  expect_same_index(loaded_, x);
  free_plmr(region);
  kx_free(a);
  kx_free(b);
}

TEST_F(IndexImages, AbsentPiecesStayEmpty) {
  const uint64_t full = mem_kx_index(loaded_);
  ASSERT_NE(loaded_->tokenizer, nullptr);
  tokenizer_o *tk = loaded_->tokenizer;
  dl_tab *doc_ft = loaded_->doc_ft;
  loaded_->tokenizer = nullptr;
  if (doc_ft == nullptr) loaded_->doc_ft = init_dl_tab(loaded_->highest_term_id + 1);
  const uint64_t with_doc_ft = mem_kx_index(loaded_);
  free_dl_tab(doc_ft == nullptr ? loaded_->doc_ft : nullptr);
  loaded_->doc_ft = nullptr;
  const uint64_t bare = mem_kx_index(loaded_);
  EXPECT_LT(bare, full);
  EXPECT_LT(bare, with_doc_ft);
  ASSERT_EQ(create_mmapfile_direct_kx_index(loaded_, sidx().c_str()), 1);
  EXPECT_EQ(fs::file_size(sidx()), bare);
  kx_index *m = load_mmap_kx_index(prefix().c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->tokenizer, nullptr);
  EXPECT_EQ(m->doc_ft, nullptr);
  EXPECT_EQ(m->docs->norms, nullptr);
  EXPECT_EQ(m->memory_postings, nullptr);
  expect_same_index(loaded_, m);
  free_mmap_kx_index(m);
  loaded_->tokenizer = tk;
  loaded_->doc_ft = doc_ft;
}

TEST_F(IndexImages, MissingImageOrPostingsAreReported) {
  struct Case {
    const char *what;
    bool write_image;
    bool remove_td;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no image", false, false, sidx() + ": cannot open file\n"},
      {"no postings", true, true, prefix() + ".td: cannot open file\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(sidx());
    if (c.write_image) {
      ASSERT_EQ(create_mmapfile_kx_index(loaded_, sidx().c_str(), nullptr), 1);
    }
    if (c.remove_td) fs::remove(prefix() + ".td");
    ReportLog log;
    EXPECT_EQ(load_mmap_kx_index(prefix().c_str()), nullptr);
    EXPECT_EQ(log.text(), c.message);
  }
  fs::remove(sidx());
  ReportLog log;
  EXPECT_EQ(get_mmap_kx_index(sidx().c_str()), nullptr);
  EXPECT_EQ(create_mmapfile_kx_index(loaded_, (dir_ / "no" / "x.sidx").c_str(), nullptr), 0);
  EXPECT_NE(log.text().find("x.sidx: cannot open file for writing\n"), std::string::npos);
}

// Every cut of the image, and every 8-byte word made to point far away or
// a little off, is refused or gives a usable index; never a crash.
TEST_F(IndexImages, DamagedImagesAreRefusedWithTheLoadError) {
  ASSERT_EQ(create_mmapfile_direct_kx_index(loaded_, sidx().c_str()), 1);
  const Bytes good = file_bytes(sidx());
  auto attempt = [&](const Bytes &b) {
    put_bytes(sidx(), b);
    ReportLog log;
    kx_index *m = get_mmap_kx_index(sidx().c_str());
    if (m == nullptr) {
      EXPECT_NE(log.text().find("mmap() load error\n"), std::string::npos);
      return false;
    }
    for (uint32_t i = 0; i < get_nb_doc_kx_index(m); ++i) (void)info(m, i);
    free_mmap_kx_index(m);
    return true;
  };
  for (size_t cut = 8; cut < good.size(); cut += 8) {
    EXPECT_FALSE(attempt(Bytes(good.begin(), good.begin() + static_cast<long>(cut)))) << cut;
  }
  for (size_t at = 0; at + 8 <= good.size(); at += 8) {
    for (uint64_t v : {uint64_t{1} << 40, static_cast<uint64_t>(good.size()) - 8, uint64_t{4}}) {
      Bytes b = good;
      const uint64_t old = kx_get_le64(&b[at]);
      if (old == 0) continue;
      kx_put_le64(&b[at], v);
      attempt(b);
    }
  }
  EXPECT_TRUE(attempt(good));
}

TEST_F(IndexImages, SharedSegmentAttaches) {
  const int32_t key = static_cast<int32_t>(0x51560000 + (::getpid() & 0xFFFF));
  uint64_t size = 0;
  void *segment = share_mem_kx_index(loaded_, key, &size);
  ASSERT_NE(segment, nullptr);
  EXPECT_EQ(size, mem_kx_index(loaded_));
  const int id = shmget(static_cast<key_t>(key), 0, 0);
  ASSERT_GE(id, 0);
  struct shmid_ds st;
  ASSERT_EQ(shmctl(id, IPC_STAT, &st), 0);
  EXPECT_EQ(st.shm_perm.mode & 0777, 0600u);
  kx_index *x = get_shmem_kx_index(key);
  ASSERT_NE(x, nullptr);
  EXPECT_NE(x->region, nullptr);
  x->postings_file = loaded_->postings_file;
  x->postings_file_size = loaded_->postings_file_size;
  expect_same_index(loaded_, x);
  free_plmr(x->region);
  {
    ReportLog log;
    EXPECT_EQ(share_mem_kx_index(loaded_, key, nullptr), nullptr);  // exclusive creation
    EXPECT_EQ(log.text(), "Cannot create shared memory segment\n");
  }
  shmdt(segment);
  shmctl(id, IPC_RMID, nullptr);
  ReportLog log;
  EXPECT_EQ(get_shmem_kx_index(key), nullptr);
  EXPECT_EQ(log.text(), "Cannot access shared memory segment\n");
}

}  // namespace
