// The document table: its file form read and written byte for byte, the
// look-ups over it, the older version, damaged files, compressed
// information strings written so that they read back, boolean-term flags
// beyond the flags' length.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_patch.h"
#include "foundation/g_hash.h"
#include "classic_index/test_support.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/hf_ascii.h"

namespace {

using classic_test::Bytes;
using classic_test::MemoryFile;
using classic_test::ReportLog;

void put(Bytes &b, const std::vector<int32_t> &v) {
  const Bytes x = classic_test::ints_of(v);
  b.insert(b.end(), x.begin(), x.end());
}
void put_bytes(Bytes &b, const std::string &s) { b.insert(b.end(), s.begin(), s.end()); }
void put_float(Bytes &b, float f) {
  int32_t v;
  std::memcpy(&v, &f, 4);
  put(b, {v});
}

constexpr int32_t kAbsent = 100000000;

// A table of two documents, version 4: information strings "a" and "b",
// norms, token counts, no external or string ids, one type field, boolean
// terms (term 1 owned by document 0, with the string "xybt-title-x"),
// document 1 disabled, dates.
Bytes version4() {
  Bytes b;
  put(b, {39928373, 4, 2});
  put(b, {923434, 3, 0, 2, 4});
  put(b, {1, 5, 4});
  put_bytes(b, std::string("a\0b\0", 4));
  b.push_back(0);
  put(b, {4});
  put(b, {1});
  put_float(b, 1.5f);
  put_float(b, 2.5f);
  put(b, {7, 9});
  put(b, {kAbsent, kAbsent});
  put(b, {1, 3, 0, 1, 2});
  b.push_back(0xA0);
  b.push_back(0x40);
  b.push_back(5);
  b.push_back(6);
  put(b, {0, 1, 0, 1});
  put(b, {3});
  put_bytes(b, std::string("\0\1\0", 3));
  put(b, {0, 2});
  put(b, {3, 1, kAbsent, kAbsent});
  put(b, {2});
  put_bytes(b, std::string("\0\1", 2));
  put(b, {923434, 2, 20040105, kAbsent});
  put(b, {0});
  put(b, {1, 2, 0, 1, 14});
  put_bytes(b, std::string("\0xybt-title-x\0", 14));
  return b;
}

Bytes written(const kx_index_docs *d) {
  MemoryFile out;
  EXPECT_EQ(write_kx_index_docs(out.stream(), d), 1);
  return out.bytes();
}

struct IndexOver {
  explicit IndexOver(kx_index_docs *d) {
    index = init_kx_index();
    index->docs = d;
  }
  ~IndexOver() { rm_kx_index(index, 0); }
  kx_index *index;
};

TEST(DocumentTable, VersionFourReadsAndWritesBackByteForByte) {
  const Bytes file = version4();
  MemoryFile in(file);
  kx_index_docs *d = read_kx_index_docs(in.stream());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(written(d), file);
  IndexOver ix(d);
  kx_index *index = ix.index;
  d_string *s = init_d_string(10);
  get_string_info_kx_index(s, index, 1);
  EXPECT_STREQ(s->buffer, "b");
  get_string_info_kx_index(s, index, 2);  // beyond the table
  EXPECT_STREQ(s->buffer, "");
  EXPECT_FLOAT_EQ(d->norms[1], 2.5f);
  EXPECT_EQ(get_doc_type_kx_index(1, index), 6u);
  EXPECT_EQ(is_disabled_kx_index_docs(0, index), 0);
  EXPECT_NE(is_disabled_kx_index_docs(1, index), 0);
  EXPECT_NE(is_a_bool_term_kx_index(1, index), 0);
  EXPECT_EQ(is_a_bool_term_kx_index(2, index), 0);
  dl_tab *bt = init_dl_tab(4);
  ASSERT_EQ(get_bt_kx_index(bt, 0, index), 1);
  EXPECT_EQ(bt->cells[0], 1);
  EXPECT_EQ(get_bt_kx_index(bt, 1, index), 0);
  EXPECT_STREQ(get_boolean_term_string_kx_index_docs(index, 1), "xybt-title-x");
  EXPECT_EQ(get_boolean_term_string_kx_index_docs(index, 0), nullptr);
  ASSERT_EQ(get_boolean_term_field_kx_index_docs(s, index, 1), 1);
  EXPECT_STREQ(s->buffer, "title");
  EXPECT_EQ(get_extern_doc_id_kx_index(index, 2), 100000000u);
  free_dl_tab(bt);
  free_d_string(s);
}

TEST(DocumentTable, VersionTwoHasNoStringsAndStillServes) {
  Bytes b;
  put(b, {39928373, 2, 2});
  put(b, {0});                                      // info length
  put(b, {1});
  put_float(b, 1.5f);
  put_float(b, 2.5f);
  put(b, {7, 9});                                   // token counts
  put(b, {kAbsent, kAbsent});                       // no ids
  put(b, {1, 3, 0, 1, 2});
  b.push_back(0xA0);
  b.push_back(0x40);
  b.push_back(5);
  b.push_back(6);
  put(b, {3});
  put_bytes(b, std::string("\0\1\0", 3));
  put(b, {0, 2});
  put(b, {3, 1, kAbsent, kAbsent});
  put(b, {2});
  put_bytes(b, std::string("\0\1", 2));
  MemoryFile in(b);
  kx_index_docs *d = read_kx_index_docs(in.stream());
  ASSERT_NE(d, nullptr);
  IndexOver ix(d);
  d_string *s = init_d_string(10);
  get_string_info_kx_index(s, ix.index, 0);
  EXPECT_STREQ(s->buffer, "");
  EXPECT_EQ(get_boolean_term_string_kx_index_docs(ix.index, 1), nullptr);
  EXPECT_EQ(get_doc_type_kx_index(1, ix.index), 6u);
  EXPECT_NE(is_disabled_kx_index_docs(1, ix.index), 0);
  free_d_string(s);
}

TEST(DocumentTable, EveryShortenedFileIsRefused) {
  const Bytes file = version4();
  for (size_t cut = 0; cut < file.size(); ++cut) {
    ReportLog log;
    MemoryFile in(Bytes(file.begin(), file.begin() + static_cast<long>(cut)));
    kx_index_docs *d = read_kx_index_docs(in.stream());
    EXPECT_EQ(d, nullptr) << "cut at " << cut;
    if (d != nullptr) rm_kx_index_docs(d, 0);
  }
}

TEST(DocumentTable, CountsAndOffsetsBeyondTheFileAreRefused) {
  struct Case {
    size_t at;      // byte offset of an int32 to change
    int32_t value;
  } cases[] = {
      {8, -1},          // N
      {8, 1 << 28},     // N beyond the file
      {16, 1 << 28},    // info offsets count
      {20, 1 << 28},    // info offset beyond the buffer
      {32, 1 << 28},    // info buffer length
  };
  for (const Case &k : cases) {
    Bytes file = version4();
    const Bytes v = classic_test::ints_of({k.value});
    std::copy(v.begin(), v.end(), file.begin() + static_cast<long>(k.at));
    ReportLog log;
    MemoryFile in(file);
    kx_index_docs *d = read_kx_index_docs(in.stream());
    EXPECT_EQ(d, nullptr) << k.at << " " << k.value;
    if (d != nullptr) rm_kx_index_docs(d, 0);
  }
}

// A table holding its information strings compressed is written with them
// decoded, and every later field reads back where it was.
TEST(DocumentTable, CompressedInformationStringsAreWrittenDecoded) {
  ReportLog log;
  MemoryFile in(version4());
  kx_index_docs *d = read_kx_index_docs(in.stream());
  ASSERT_NE(d, nullptr);
  int32_t freq[256] = {};
  for (unsigned char c : std::string("url=x\nab")) freq[c] += 3;
  freq[0] = 2;
  hf_ascii *code = make_hf_code_hf_ascii(freq);
  ASSERT_NE(code, nullptr);
  bit_vector *bits = init_bit_vector(64);
  uint32_t position = 0;
  const std::vector<std::string> strings = {"url=x\nab", "ba"};
  for (uint32_t i = 0; i < 2; ++i) {
    set_at_dl_tab(d->info_offsets, i, static_cast<int32_t>(position));
    for (unsigned char c : strings[i]) position += encode_bv_hf_ascii(bits, position, c, code);
    position += encode_bv_hf_ascii(bits, position, 0, code);
  }
  d->info_compressed = 1;
  d->docs_per_info = 1;
  d->info_bits = bits;
  d->info_code = code;
  const Bytes out = written(d);
  rm_kx_index_docs(d, 0);
  MemoryFile again(out);
  kx_index_docs *r = read_kx_index_docs(again.stream());
  ASSERT_NE(r, nullptr);
  IndexOver ix(r);
  d_string *s = init_d_string(10);
  for (uint32_t i = 0; i < 2; ++i) {
    get_string_info_kx_index(s, ix.index, i);
    EXPECT_EQ(std::string(s->buffer), strings[i]);
  }
  EXPECT_EQ(r->token_counts->cells[1], 9);
  EXPECT_EQ(get_doc_type_kx_index(1, ix.index), 6u);
  EXPECT_STREQ(get_boolean_term_string_kx_index_docs(ix.index, 1), "xybt-title-x");
  free_d_string(s);
}

// Marking a term beyond the flags' length grows them, so that the flag is
// seen and saved.
TEST(DocumentTable, BooleanTermFlagBeyondTheLengthGrowsTheFlags) {
  MemoryFile in(version4());
  kx_index_docs *d = read_kx_index_docs(in.stream());
  ASSERT_NE(d, nullptr);
  set_bool_term_flag_kx_index_docs(d, 200000);
  EXPECT_EQ(d->bt_flags_length, 200001u);
  IndexOver ix(d);
  EXPECT_NE(is_a_bool_term_kx_index(200000, ix.index), 0);
  EXPECT_NE(is_a_bool_term_kx_index(1, ix.index), 0);
  EXPECT_EQ(is_a_bool_term_kx_index(199999, ix.index), 0);
  MemoryFile again(written(d));
  kx_index_docs *r = read_kx_index_docs(again.stream());
  ASSERT_NE(r, nullptr);
  IndexOver iy(r);
  EXPECT_NE(is_a_bool_term_kx_index(200000, iy.index), 0);
}

// An index patch overlays the table: a new type for a document, boolean
// terms added to a document ahead of its own, and those terms counted as
// boolean terms of the index.
TEST(DocumentTable, LookUpsConsultTheIndexPatch) {
  MemoryFile in(version4());
  kx_index_docs *d = read_kx_index_docs(in.stream());
  ASSERT_NE(d, nullptr);
  IndexOver ix(d);
  kx_index_patch patch{};
  patch.types = init_g_hash_long(4);
  add_elt_g_hash_long(patch.types, 1, 200);
  patch.bool_terms = init_g_hash_long(4);
  add_elt_g_hash_long(patch.bool_terms, 5, 1);
  patch.lists = init_g_hash_long(4);
  add_elt_g_hash_long(patch.lists, 0, 0);
  patch.list = init_dl_tab(4);
  patch.list->cells[0] = 5;
  patch.list->cells[1] = 100000000;
  patch.list_length = 2;
  ix.index->patch = &patch;
  EXPECT_EQ(get_doc_type_kx_index(1, ix.index), 200u);
  EXPECT_EQ(get_doc_type_kx_index(0, ix.index), 5u);  // its own type byte
  EXPECT_NE(is_a_bool_term_kx_index(5, ix.index), 0);
  dl_tab *bt = init_dl_tab(4);
  ASSERT_EQ(get_bt_kx_index(bt, 0, ix.index), 2);
  EXPECT_EQ(bt->cells[0], 5);
  EXPECT_EQ(bt->cells[1], 1);
  EXPECT_EQ(get_bt_kx_index(bt, 1, ix.index), 0);
  free_dl_tab(bt);
  ix.index->patch = nullptr;
  free_g_hash_long(patch.types);
  free_g_hash_long(patch.bool_terms);
  free_g_hash_long(patch.lists);
  free_dl_tab(patch.list);
}

}  // namespace
