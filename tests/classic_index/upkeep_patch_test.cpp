// Index patches and type changes: a patch built from text, written, read
// back (every cut of its file refused) and folded into the index; the
// loader overlays P".patch" and applies P".modif"; single bits of the packed
// type fields set and cleared in the main or the auxiliary index.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/classic_fixture.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/kx_index_patch.h"
#include "classic_index/test_support.h"
#include "classic_index/upkeep_patch.h"
#include "foundation/d_string.h"
#include "foundation/g_hash.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;
using classic_test::Bytes;
using classic_test::MemoryFile;
using classic_test::ReportLog;

std::vector<int32_t> list_of(const kx_index *x, uint32_t doc) {
  dl_tab *out = init_dl_tab(8);
  const int32_t n = get_bt_kx_index(out, doc, x);
  std::vector<int32_t> v(out->cells, out->cells + n);
  free_dl_tab(out);
  return v;
}

MemoryFile *text(const std::string &s) { return new MemoryFile(Bytes(s.begin(), s.end())); }

// Two packed type fields of 3 and 6 bits in 2 bytes per document.
void give_type_fields(kx_index *x) {
  kx_index_docs *d = x->docs;
  d->nb_type_fields = 2;
  kx_free(d->type_widths);
  d->type_widths = static_cast<int32_t *>(kx_alloc0(2 * sizeof(int32_t)));
  d->type_widths[0] = 3;
  d->type_widths[1] = 6;
  d->type_stride = 2;
  free_d_string(d->type_bits);
  d->type_bits = init_d_string(d->n * 2 + 1);
  std::memset(d->type_bits->buffer, 0, d->type_bits->capacity);
  d->type_length = d->n * 2;
}

class Patches : public classic_test::FolderIndexes {
 protected:
  void SetUp() override { open_folder("classic_patch_", "[a-z]"); }
  kx_index *saved(const std::vector<std::string> &texts, const std::string &name) {
    return keep(classic_test::saved_and_loaded(classic_test::build_from_texts(dir_, texts, tk_, name), at(name)));
  }
};

TEST_F(Patches, BuiltWrittenReadAndApplied) {
  kx_index *x = saved({"a b", "b c", "c d"}, "p");
  ASSERT_NE(x, nullptr);
  const uint32_t high = x->highest_term_id;
  kx_index_patch *p = init_kx_index_patch();
  std::unique_ptr<MemoryFile> lines(text("2,1\n2,5\n2,5\n\n0," + std::to_string(high + 3) + "\n"));
  ASSERT_EQ(build_kx_index_patch(p, lines->stream(), x), 1);
  std::unique_ptr<MemoryFile> types(text("1,255\n0,7\n"));
  ASSERT_EQ(apply_type_to_kx_index_patch(p, types->stream(), x), 1);
  EXPECT_EQ(p->highest_term_id, high + 3);
  EXPECT_EQ(p->term_count, 3u);
  EXPECT_EQ(p->list_doc_count, 2u);
  // Written and read back: the same bytes again, maps frozen.
  MemoryFile out;
  ASSERT_EQ(write_kx_index_patch(out.stream(), p), 1);
  const Bytes bytes = out.bytes();
  kx_index_patch *q = init_kx_index_patch();
  MemoryFile in(bytes);
  ASSERT_EQ(read_kx_index_patch(q, in.stream()), 1);
  MemoryFile again;
  ASSERT_EQ(write_kx_index_patch(again.stream(), q), 1);
  EXPECT_EQ(again.bytes(), bytes);
  EXPECT_EQ(q->bool_terms->dynamic, nullptr);
  {
    ReportLog log;
    std::unique_ptr<MemoryFile> more(text("0,1\n"));
    EXPECT_EQ(build_kx_index_patch(q, more->stream(), x), 0);
    EXPECT_EQ(log.text(), "the index patch is read only\n");
  }
  // Overlaid, then folded in.
  x->patch = q;
  EXPECT_EQ(get_doc_type_kx_index(1, x), 255u);
  ASSERT_EQ(apply_patch_kx_index(x, q), 1);
  x->patch = nullptr;
  EXPECT_EQ(list_of(x, 2), (std::vector<int32_t>{1, 5}));  // 5 twice, once
  EXPECT_EQ(list_of(x, 0), (std::vector<int32_t>{static_cast<int32_t>(high + 3)}));
  EXPECT_EQ(list_of(x, 1), (std::vector<int32_t>{}));
  EXPECT_EQ(x->highest_term_id, high + 3);
  for (uint32_t t = high + 1; t <= high + 3; ++t) {
    EXPECT_EQ(get_at_dl_tab(x->ft, t), 0);
    EXPECT_EQ(get_at_dl_tab(x->tdpos, t), 100000000);
    EXPECT_EQ(get_at_dl_tab(x->lastdoc, t), 100000000);
  }
  EXPECT_EQ(is_a_bool_term_kx_index(5, x), 1);
  EXPECT_EQ(is_a_bool_term_kx_index(high + 3, x), 1);
  EXPECT_EQ(get_doc_type_kx_index(1, x), 255u);
  EXPECT_EQ(get_doc_type_kx_index(0, x), 7u);
  rm_kx_index_patch(p);
  rm_kx_index_patch(q);
}

TEST_F(Patches, RefusedPatchesChangeNothing) {
  kx_index *x = saved({"a", "b"}, "p");
  ASSERT_NE(x, nullptr);
  kx_index_patch *p = init_kx_index_patch();
  {
    ReportLog log;
    std::unique_ptr<MemoryFile> lines(text("0,1\n9,1\n"));
    EXPECT_EQ(build_kx_index_patch(p, lines->stream(), x), 0);
    EXPECT_EQ(log.text(), "unknow doc id in the patch\n");
    std::unique_ptr<MemoryFile> types(text("7,1\n"));
    EXPECT_EQ(apply_type_to_kx_index_patch(p, types->stream(), x), 0);
  }
  std::unique_ptr<MemoryFile> types(text("1,256\n"));
  ASSERT_EQ(apply_type_to_kx_index_patch(p, types->stream(), x), 1);
  const std::vector<int32_t> before = list_of(x, 0);
  {
    ReportLog log;
    EXPECT_EQ(apply_patch_kx_index(x, p), 0);
    EXPECT_EQ(log.text(), "wrong type in applying patch to index doc=1\n");
  }
  EXPECT_EQ(get_doc_type_kx_index(1, x), 0u);
  EXPECT_EQ(list_of(x, 0), before);
  // Every cut of a patch file is refused and leaves the patch as it was.
  MemoryFile out;
  ASSERT_EQ(write_kx_index_patch(out.stream(), p), 1);
  const Bytes good = out.bytes();
  for (size_t cut = 0; cut < good.size(); ++cut) {
    kx_index_patch *q = init_kx_index_patch();
    MemoryFile in(Bytes(good.begin(), good.begin() + static_cast<long>(cut)));
    ReportLog log;
    EXPECT_EQ(read_kx_index_patch(q, in.stream()), 0) << cut;
    EXPECT_NE(q->bool_terms->dynamic, nullptr);
    rm_kx_index_patch(q);
  }
  rm_kx_index_patch(p);
}

TEST_F(Patches, TypeBitsSetAndClearedByTheTypeChangeFile) {
  kx_index *x = saved({"a", "b", "c"}, "p");
  kx_index *aux = saved({"d", "e"}, "q");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(aux, nullptr);
  give_type_fields(x);
  give_type_fields(aux);
  // The auxiliary index's second document has external id 50.
  free_g_hash_long(aux->docs->extern_to_intern);
  aux->docs->extern_to_intern = init_g_hash_long(4);
  add_elt_g_hash_long(aux->docs->extern_to_intern, 50, 1);
  switch_aux_kx_index(x, aux);
  struct Case {
    const char *what;
    std::string lines;
    std::vector<std::pair<int, int>> main_bytes;  // (byte, value) of the main type bytes
    int aux_byte3;
  };
  const std::vector<Case> cases = {
      {"field 0 bit 0", "1\t0\t0\t1\n", {{2, 0x80}}, 0},
      {"field 1 bit 2: bit 5", "1\t1\t2\t1\n", {{2, 0x84}}, 0},
      {"field 1 bit 5: second byte", "2\t1\t5\t9\n", {{2, 0x84}, {5, 0x80}}, 0},
      {"cleared; comment and bad lines ignored", "# 1\t0\t0\t0\n1\t0\t0\t0\n1\t0\t3\t1\n1\t2\t0\t1\n9\t0\t0\t1\n1\t0\t0\n",
       {{2, 0x04}, {5, 0x80}}, 0},
      {"only in the auxiliary index", "50\t0\t2\t1\n", {{2, 0x04}, {5, 0x80}}, 0x20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir_ / "modif", std::ios::binary) << c.lines;
    load_type_change_kx_index_type(x, at("modif").c_str());
    std::vector<int> want(6, 0);
    for (auto [b, v] : c.main_bytes) want[static_cast<size_t>(b)] = v;
    for (int b = 0; b < 6; ++b) EXPECT_EQ(static_cast<unsigned char>(x->docs->type_bits->buffer[b]), want[b]) << b;
    EXPECT_EQ(static_cast<unsigned char>(aux->docs->type_bits->buffer[2]), c.aux_byte3);
  }
  EXPECT_EQ(get_type_value_kx_index_type(x, 1, 1, 2), 1);
  EXPECT_EQ(set_type_value_kx_index_type(x, "0", 1, 0, 1), 1);
  EXPECT_EQ(get_type_value_kx_index_type(x, 0, 1, 0), 1);
  EXPECT_EQ(set_type_value_kx_index_type(x, "3", 1, 0, 1), 0);
  EXPECT_EQ(set_type_value_kx_index_type(x, "x", 1, 0, 1), 0);
  EXPECT_EQ(set_type_value_with_externid_kx_index_type(x, 77, 0, 0, 1), 0);
  load_type_change_kx_index_type(x, at("missing").c_str());
  // Unloading drops the index's pointer, not the holding switch_aux_kx_index
  // took: that is given back here.
  unload_aux_idx_kx_index(x);
  rm_kx_index(aux, 0);
}

TEST_F(Patches, LoaderOverlaysThePatchAndAppliesTheTypeChanges) {
  kx_index *x = saved({"a b", "c"}, "p");
  ASSERT_NE(x, nullptr);
  kx_index_patch *p = init_kx_index_patch();
  std::unique_ptr<MemoryFile> lines(text("1,0\n"));
  ASSERT_EQ(build_kx_index_patch(p, lines->stream(), x), 1);
  std::unique_ptr<MemoryFile> types(text("0,3\n"));
  ASSERT_EQ(apply_type_to_kx_index_patch(p, types->stream(), x), 1);
  FILE *f = std::fopen((at("p") + ".patch").c_str(), "wb");
  ASSERT_EQ(write_kx_index_patch(f, p), 1);
  std::fclose(f);
  rm_kx_index_patch(p);
  kx_index *loaded = load_kx_index(at("p").c_str());
  ASSERT_NE(loaded, nullptr);
  indexes_.push_back(loaded);
  ASSERT_NE(loaded->patch, nullptr);
  EXPECT_EQ(list_of(loaded, 1), (std::vector<int32_t>{0}));
  EXPECT_EQ(get_doc_type_kx_index(0, loaded), 3u);
  EXPECT_EQ(is_a_bool_term_kx_index(0, loaded), 1);
  // A damaged patch file: reported, the index loads without it.
  std::ofstream(at("p") + ".patch", std::ios::binary) << "xy";
  ReportLog log;
  kx_index *damaged = load_kx_index(at("p").c_str());
  ASSERT_NE(damaged, nullptr);
  indexes_.push_back(damaged);
  EXPECT_EQ(log.text(), "Bad index patch in file.\n");
  EXPECT_EQ(list_of(damaged, 1), (std::vector<int32_t>{}));
}

}  // namespace
