// Document table and field mapping: filling, info look-ups, the file forms
// with their checks, unions, and the field names' ids.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "kix/field_mapping.h"
#include "kix/kix_docs.h"
#include "support/recording_hook.h"

namespace {

// vdocs with the given numbers of fields; field i has type i.
kix_docs *table_of(const std::vector<uint32_t> &fields, const char *prefix = "u", bool with_x = false) {
  kix_docs *d = init_kix_docs();
  d->has_x = with_x ? 1 : 0;
  const int32_t types[4] = {0, 1, 2, 3};
  for (size_t v = 0; v < fields.size(); ++v) {
    std::string url = std::string(prefix) + std::to_string(v);
    std::string info = "n=" + std::to_string(v);
    add_vdoc_kix_docs(d, url.c_str(), info.c_str(), static_cast<int32_t>(v + 1), types, fields[v], nullptr, 0);
  }
  return d;
}

std::vector<unsigned char> written(kix_docs *d) {
  FILE *f = tmpfile();
  write_kix_docs(d, f);
  std::vector<unsigned char> bytes(static_cast<size_t>(ftell(f)));
  rewind(f);
  size_t n = fread(bytes.data(), 1, bytes.size(), f);
  bytes.resize(n);
  fclose(f);
  return bytes;
}

kix_docs *read_back(const std::vector<unsigned char> &bytes) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  kix_docs *d = read_kix_docs(f);
  fclose(f);
  return d;
}

std::string info_field(const kix_docs *d, uint32_t v, const char *name, int32_t *found) {
  d_string *out = init_d_string(8);
  *found = get_info_field_kix_docs(out, d, v, name);
  std::string s(out->buffer, out->length);
  free_d_string(out);
  return s;
}

TEST(KixDocs, InfoFieldsAnswerOnlyTheirWholeName) {
  kix_docs *d = init_kix_docs();
  const int32_t type = 0;
  add_vdoc_kix_docs(d, "a", "title=Budget\ndate=2004", 0, &type, 1, nullptr, 0);
  add_vdoc_kix_docs(d, "b", "title=x\nflag", 0, &type, 1, nullptr, 0);
  struct row {
    uint32_t vdoc;
    const char *name;
    int32_t found;
    const char *value;
  };
  const row rows[] = {
      {0, "title", 1, "Budget"}, {0, "date", 1, "2004"}, {1, "tit", 0, ""},
      {1, "title", 1, "x"},      {1, "flag", 1, ""},     {1, "fla", 0, ""},
      {0, "size", 0, ""},        {5, "title", 0, ""},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    int32_t found = -1;
    EXPECT_EQ(info_field(d, r.vdoc, r.name, &found), r.value);
    EXPECT_EQ(found, r.found);
  }
  rm_kix_docs(d, 0);
}

TEST(KixDocs, TableRoundTripsAndBadCountsAreRefused) {
  kix_docs *d = table_of({2, 1, 3}, "u", true);
  std::vector<unsigned char> bytes = written(d);
  kix_docs *back = read_back(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_docs, 6u);
  EXPECT_EQ(back->nb_vdocs, 3u);
  EXPECT_EQ(back->first_doc_id[2], 3);
  EXPECT_EQ(back->info_id[5], 2);
  EXPECT_STREQ(get_url_kix_docs(back, 1), "u1");
  EXPECT_STREQ(get_info_kix_docs(back, 2), "n=2");
  EXPECT_EQ(back->has_x, 1);
  EXPECT_EQ(written(back), bytes);
  rm_kix_docs(back, 0);

  // N, then V, then the vdoc of each document: a vdoc not below V, a
  // document count the file cannot hold, and a cut file.
  std::vector<unsigned char> vdoc_out = bytes;
  vdoc_out[8] = 9;
  std::vector<unsigned char> huge = bytes;
  huge[3] = 0x7F;
  std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
  for (const auto &bad : {vdoc_out, huge, cut}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_back(bad), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "corrupted document table\n");
  }
  rm_kix_docs(d, 0);
}

TEST(KixDocs, UnionPutsTheSecondTablesVdocsAfterTheFirst) {
  kix_docs *a = table_of({1, 2, 1}, "a");
  kix_docs *b = table_of({2, 1}, "b");
  kix_docs *u = union_kix_docs(a, b);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->nb_vdocs, 5u);
  EXPECT_EQ(u->nb_docs, 7u);
  EXPECT_EQ(u->first_doc_id[3], 4);  // b's first vdoc is vdoc 3, its first document 4
  EXPECT_EQ(u->info_id[4], 3);
  EXPECT_EQ(u->info_id[6], 4);
  EXPECT_STREQ(get_url_kix_docs(u, 3), "b0");
  EXPECT_STREQ(get_info_kix_docs(u, 4), "n=1");
  EXPECT_EQ(check_kix_docs(u), 1);
  rm_kix_docs(u, 0);

  // b lacks a's x column (and the other way round): refused.
  kix_docs *ax = table_of({1}, "a", true);
  for (auto pair : {std::make_pair(ax, b), std::make_pair(b, ax)}) {
    RecordingHooks hooks;
    EXPECT_EQ(union_kix_docs(pair.first, pair.second), nullptr);
    EXPECT_TRUE(hooks.saw("can't merge two index with different configruation\n"));
  }
  rm_kix_docs(ax, 0);
  rm_kix_docs(a, 0);
  rm_kix_docs(b, 0);
}

TEST(KixDocs, BooleanTermsReadAsFieldAndValue) {
  d_string *out = init_d_string(8);
  EXPECT_EQ(get_boolean_string_ig_doc(out, "xybt-lang-x101x110"), 1);
  EXPECT_STREQ(out->buffer, "lang:en");
  EXPECT_EQ(get_boolean_string_ig_doc(out, "stbt-src-x65"), 2);
  EXPECT_STREQ(out->buffer, "src:A");
  EXPECT_EQ(get_boolean_string_ig_doc(out, "plain"), 0);
  EXPECT_EQ(out->length, 0u);
  free_d_string(out);
}

TEST(FieldMapping, NamesGetTheirPositionsAndSurviveTheFile) {
  field_mapping *m = init_field_mapping();
  EXPECT_EQ(add_std_field_field_mapping(m, "title"), 0u);
  EXPECT_EQ(add_std_field_field_mapping(m, "body"), 1u);
  EXPECT_EQ(add_std_field_field_mapping(m, "body"), 100000000u);
  EXPECT_EQ(add_int_field_field_mapping(m, "year"), 0u);
  FILE *f = tmpfile();
  ASSERT_EQ(write_field_mapping(f, m), 1);
  std::vector<unsigned char> bytes(static_cast<size_t>(ftell(f)));
  rewind(f);
  ASSERT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  // The standard count, then the generic hash in its frozen form.
  auto i32 = [&](size_t at) {
    int32_t v;
    memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  EXPECT_EQ(i32(0), 2);
  EXPECT_EQ(i32(4), 823432141);
  EXPECT_EQ(i32(8), 100000000);
  EXPECT_EQ(i32(12), 2987832);
  rewind(f);
  field_mapping *back = read_field_mapping(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(get_std_field_id_field_mapping("body", back), 1u);
  EXPECT_EQ(get_std_field_id_field_mapping("Body", back), 100000000u);
  EXPECT_EQ(get_std_field_id_field_mapping("title", back), 0u);
  EXPECT_EQ(get_int_field_id_field_mapping("year", back), 0u);
  EXPECT_EQ(get_int_field_id_field_mapping("body", back), 100000000u);
  // Frozen: no more names.
  EXPECT_EQ(add_std_field_field_mapping(back, "date"), 100000000u);
  rm_field_mapping(back, 0);
  rm_field_mapping(m, 0);

  // A hash that is not the generic string hash.
  std::vector<unsigned char> bad = bytes;
  bad[4] = 0;
  FILE *g = tmpfile();
  fwrite(bad.data(), 1, bad.size(), g);
  rewind(g);
  {
    RecordingHooks hooks;
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_field_mapping(g), nullptr);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(!hooks.reports().empty() || log == "corrupted field mapping\n") << log;
  }
  fclose(g);
}

}  // namespace
