// Collection configuration: the fields file's declarations, writing them
// back, extensions and their kinds, the setters' duplicates, the binary form.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "kix/coll_context.h"
#include "kix/ig_doc.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

class CollContext : public testing::Test {
 protected:
  void SetUp() override { dir_ = quv_test::scratch_dir("kix_coll_"); }
  void TearDown() override {
    for (coll_context *cc : made_) rm_coll_context(cc, 0);
    std::filesystem::remove_all(dir_);
  }
  coll_context *load(const std::string &text) {
    const std::string path = (dir_ / "fields.cfg").string();
    std::ofstream(path, std::ios::binary) << text;
    coll_context *cc = load_config_coll_context(path.c_str());
    if (cc != nullptr) made_.push_back(cc);
    return cc;
  }
  static std::string displayed(const coll_context *cc) {
    FILE *f = tmpfile();
    display_coll_context(f, cc);
    std::string s(static_cast<size_t>(ftell(f)), '\0');
    rewind(f);
    s.resize(fread(s.data(), 1, s.size(), f));
    fclose(f);
    return s;
  }
  static std::string field(const coll_context *cc, int t, int i) {
    d_string *s = init_d_string(10);
    const int r = get_std_field_in_type_coll_context(s, cc, t, i);
    std::string name = r == 1 ? std::string(s->buffer) : "<none>";
    free_d_string(s);
    return name;
  }
  static std::string type_default(const coll_context *cc, int t, int i) {
    d_string *s = init_d_string(10);
    get_default_text_for_type_coll_context(s, cc, t, i);
    std::string text(s->buffer);
    free_d_string(s);
    return text;
  }
  std::filesystem::path dir_;
  std::vector<coll_context *> made_;
};

TEST_F(CollContext, FieldsFileDeclaresTypesBooleansInfoAndUrl) {
  coll_context *cc = load(
      "std:body:title;DEFAULT=\"none\",text\r\nbol:category\nignored line\ninfo:pdate\nurl:link\n");
  ASSERT_NE(cc, nullptr);
  EXPECT_EQ(get_nb_index_field_coll_context(cc), 1);
  EXPECT_STREQ(get_index_field_coll_context(cc, 0), "body");
  EXPECT_EQ(get_nb_std_fields_in_type_coll_context(cc, 0), 2);
  EXPECT_EQ(field(cc, 0, 0), "title");
  EXPECT_EQ(type_default(cc, 0, 0), "none");
  EXPECT_EQ(field(cc, 0, 1), "text");
  EXPECT_EQ(type_default(cc, 0, 1), "");
  EXPECT_EQ(field(cc, 0, 2), "<none>");
  EXPECT_EQ(get_nb_boolean_field_coll_context(cc), 1);
  EXPECT_STREQ(get_boolean_field_coll_context(cc, 0), "category");
  EXPECT_EQ(get_nb_info_field_coll_context(cc), 1);
  EXPECT_STREQ(get_info_field_coll_context(cc, 0), "pdate");
  EXPECT_STREQ(cc->url_field->buffer, "link");
  EXPECT_EQ(displayed(cc), "std:body:title;DEFAULT=\"none\",text\nbol:category\ninfo:pdate\nurl:link\n");
}

struct list_case {
  const char *line;
  std::vector<std::pair<std::string, std::string>> fields;  // name, default
};

class FieldListCases : public CollContext, public testing::WithParamInterface<list_case> {};

TEST_P(FieldListCases, GiveOneDefaultEntryPerField) {
  coll_context *cc = load(std::string(GetParam().line) + "\n");
  ASSERT_NE(cc, nullptr);
  ASSERT_EQ(get_nb_index_field_coll_context(cc), 1);
  const auto &want = GetParam().fields;
  ASSERT_EQ(get_nb_std_fields_in_type_coll_context(cc, 0), static_cast<int>(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(field(cc, 0, static_cast<int>(i)), want[i].first) << i;
    EXPECT_EQ(type_default(cc, 0, static_cast<int>(i)), want[i].second) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FieldListCases,
    testing::Values(list_case{"std:t:a,a", {{"a", ""}, {"a", ""}}},
                    list_case{"std:t:a,,b", {{"a", ""}, {"", ""}, {"b", ""}}},
                    list_case{"std:t:a;DEFAULT=\"x,y\",b", {{"a", "x,y"}, {"b", ""}}},
                    list_case{"std:t:a;DEFAULT=\"open", {{"a", "open"}}},
                    list_case{"std:t:a;junk,b", {{"a", ""}, {"b", ""}}},
                    list_case{"std:t:a;junk", {{"a", ""}}},
                    list_case{"std:t:", {{"", ""}}},
                    list_case{"std:t:a,", {{"a", ""}, {"", ""}}},
                    list_case{"tqx:t:a;b,c", {{"a", ""}, {"b", ""}, {"c", ""}}},
                    list_case{"tqx:t:a;DEFAULT=\"x\"", {{"a", ""}, {"DEFAULT=\"x\"", ""}}}));

TEST_F(CollContext, StdLineWithoutSecondColonCountsAnEmptyType) {
  coll_context *cc = load("std:nocolon\n");
  ASSERT_NE(cc, nullptr);
  EXPECT_EQ(get_nb_index_field_coll_context(cc), 1);
  EXPECT_STREQ(get_index_field_coll_context(cc, 0), "");
  EXPECT_EQ(get_nb_std_fields_in_type_coll_context(cc, 0), 0);
}

TEST_F(CollContext, BooleanAndInfoDefaultsOnlyDirectlyAfterTheName) {
  coll_context *cc = load(
      "bol:cat;DEFAULT=\"misc\"\nbol:tag;x;DEFAULT=\"no\"\ninfo:lang;DEFAULT=\"en\nint:n;x\n");
  ASSERT_NE(cc, nullptr);
  d_string *s = init_d_string(10);
  get_default_text_for_bln_field_coll_context(s, cc, 0);
  EXPECT_STREQ(s->buffer, "misc");
  get_default_text_for_bln_field_coll_context(s, cc, 1);
  EXPECT_STREQ(s->buffer, "");
  EXPECT_STREQ(get_boolean_field_coll_context(cc, 1), "tag");
  get_default_text_for_info_field_coll_context(s, cc, 0);
  EXPECT_STREQ(s->buffer, "en");
  free_d_string(s);
  EXPECT_EQ(cc->nb_int_fields, 1);
  EXPECT_EQ(displayed(cc), "bol:cat;DEFAULT=\"misc\"\nbol:tag\ninfo:lang;DEFAULT=\"en\"\n");
}

TEST_F(CollContext, TqxTypesAndWildcardsAreMarkedButShownAsStd) {
  coll_context *cc = load("wildcard:b\nstd:a:x\ntqx:b:y;z\nwildcard:b\nwildcard:none\n");
  ASSERT_NE(cc, nullptr);
  ASSERT_EQ(get_nb_index_field_coll_context(cc), 2);
  EXPECT_EQ(cc->tqx_types->buffer[0], 0);
  EXPECT_EQ(cc->tqx_types->buffer[1], '1');
  EXPECT_EQ(is_wildcard_field_coll_context(cc, 0), 0);
  EXPECT_EQ(is_wildcard_field_coll_context(cc, 1), 1);
  EXPECT_EQ(is_wildcard_field_coll_context(cc, 2), 0);
  EXPECT_EQ(cc->nb_wildcard_types, 1);
  EXPECT_EQ(displayed(cc), "std:a:x\nstd:b:y,z\n");
}

TEST_F(CollContext, UnopenableFileIsReportedAndGivesNothing) {
  RecordingHooks hooks;
  const std::string path = (dir_ / "missing.cfg").string();
  EXPECT_EQ(load_config_coll_context(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open " + path + "."));
}

struct extension_case {
  const char *path;
  int accepted;
  int index;
};

class ExtensionCases : public CollContext, public testing::WithParamInterface<extension_case> {};

TEST_P(ExtensionCases, AreTheTextAfterTheLastDot) {
  coll_context *cc = init_coll_context();
  made_.push_back(cc);
  set_extension_coll_context(cc, "html", "html");
  set_extension_coll_context(cc, "txt", "txt");
  set_extension_coll_context(cc, "html", "xml");  // known: nothing changes
  set_extension_coll_context(cc, "README", "txt");
  set_extension_coll_context(cc, "d/file", "txt");
  int32_t index = -1;
  d_string *kind = init_d_string(10);
  EXPECT_EQ(check_file_type_coll_context(&index, kind, GetParam().path, cc), GetParam().accepted)
      << GetParam().path;
  if (GetParam().accepted == 1) {
    EXPECT_EQ(index, GetParam().index);
    EXPECT_STREQ(kind->buffer, GetParam().index == 0 ? "html" : "txt");
  }
  free_d_string(kind);
}

INSTANTIATE_TEST_SUITE_P(Paths, ExtensionCases,
                         testing::Values(extension_case{"a.b.html", 1, 0},
                                         extension_case{"notes.txt", 1, 1},
                                         extension_case{"README", 1, 2},
                                         extension_case{"x.d/file", 1, 3},
                                         extension_case{"a.pdf", 0, 0},
                                         extension_case{"a.HTML", 0, 0},
                                         extension_case{"a.", 0, 0}));

TEST_F(CollContext, AllTakesEveryPath) {
  coll_context *cc = init_coll_context();
  made_.push_back(cc);
  set_extension_coll_context(cc, "txt", "txt");
  set_extension_coll_context(cc, "all", "xml");
  EXPECT_EQ(cc->nb_exts, 1);
  for (const char *path : {"a.txt", "dotless", "x.pdf"}) {
    int32_t index = -1;
    EXPECT_EQ(check_file_type_coll_context(&index, nullptr, path, cc), 1) << path;
    EXPECT_EQ(index, 0);
  }
}

int32_t some_parser(ig_doc *, const char *, const char *, void *) { return 1; }

TEST_F(CollContext, ParsersGoToEveryExtensionOfTheKind) {
  coll_context *cc = init_coll_context();
  made_.push_back(cc);
  set_extension_coll_context(cc, "htm", "html");
  set_extension_coll_context(cc, "txt", "txt");
  set_extension_coll_context(cc, "html", "html");
  int data = 0;
  set_parser_coll_context(cc, "html", some_parser, &data);
  EXPECT_EQ(cc->nb_parsers, 2);
  EXPECT_EQ(get_at_dp_tab(cc->parsers, 0), reinterpret_cast<void *>(some_parser));
  EXPECT_EQ(get_at_dp_tab(cc->parsers, 1), nullptr);
  EXPECT_EQ(get_at_dp_tab(cc->parser_data, 2), &data);
}

TEST_F(CollContext, SettersAddANameOnlyOnce) {
  coll_context *cc = init_coll_context();
  made_.push_back(cc);
  set_dir_coll_context(cc, "/d");
  set_dir_coll_context(cc, "/d");
  set_dir_coll_context(cc, "/e");
  EXPECT_EQ(cc->nb_dirs, 2);
  set_info_field_coll_context(cc, "lang");
  set_info_field_coll_context(cc, "lang");
  EXPECT_EQ(get_nb_info_field_coll_context(cc), 1);
  set_index_field_coll_context(cc, "body");
  set_index_field_coll_context(cc, "body");
  EXPECT_EQ(get_nb_index_field_coll_context(cc), 1);
  set_extension_coll_context(cc, "txt", "txt");
  clear_coll_context(cc);
  EXPECT_EQ(cc->nb_dirs, 0);
  EXPECT_EQ(cc->nb_exts, 0);
  EXPECT_EQ(get_nb_index_field_coll_context(cc), 1);  // types stay
}

TEST_F(CollContext, BinaryFormCarriesTheTypeNames) {
  coll_context *cc = load("std:body:a\nstd:title:b\nbol:x\n");
  ASSERT_NE(cc, nullptr);
  FILE *f = tmpfile();
  ASSERT_EQ(write_coll_context(f, cc), 1);
  const long size = ftell(f);
  rewind(f);
  coll_context *back = read_coll_context(f);
  ASSERT_NE(back, nullptr);
  made_.push_back(back);
  EXPECT_EQ(get_nb_index_field_coll_context(back), 2);
  EXPECT_STREQ(get_index_field_coll_context(back, 1), "title");
  EXPECT_EQ(get_nb_boolean_field_coll_context(back), 0);
  // Every cut of the stream is refused without a crash.
  RecordingHooks hooks;
  for (long cut = 0; cut < size; ++cut) {
    rewind(f);
    std::string bytes(static_cast<size_t>(size), '\0');
    ASSERT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    FILE *g = tmpfile();
    fwrite(bytes.data(), 1, static_cast<size_t>(cut), g);
    rewind(g);
    coll_context *part = read_coll_context(g);
    EXPECT_EQ(part, nullptr) << cut;
    if (part != nullptr) rm_coll_context(part, 0);
    fclose(g);
  }
  fclose(f);
  coll_context *copy = init_coll_context();
  made_.push_back(copy);
  copy_coll_context(copy, cc);
  EXPECT_STREQ(get_index_field_coll_context(copy, 0), "body");
}

TEST_F(CollContext, ExtraReferencesAreDroppedFirst) {
  coll_context *cc = init_coll_context();
  cc->ref_count = 1;
  rm_coll_context(cc, 0);
  EXPECT_EQ(cc->ref_count, 0);
  made_.push_back(cc);
}

}  // namespace
