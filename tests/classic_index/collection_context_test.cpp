// The collection context: its configuration file read and written back,
// entries set once, extensions and content types with their parsers, the
// getters' ranges, clearing, and what the index upkeep reads of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "classic_index/collection_context.h"
#include "classic_index/test_support.h"
#include "classic_index/upkeep_context.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "readers/doc_xml.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using classic_test::MemoryFile;
using classic_test::ReportLog;

std::string written(const collection_context *c) {
  MemoryFile out;
  display_collection_context(out.stream(), c);
  const auto b = out.bytes();
  return std::string(b.begin(), b.end());
}

class Context : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = quv_test::scratch_dir("classic_context_"); }
  void TearDown() override { fs::remove_all(dir_); }
  collection_context *load(const std::string &text) {
    std::ofstream(dir_ / "config", std::ios::binary) << text;
    return load_config_collection_context((dir_ / "config").c_str());
  }
  fs::path dir_;
};

TEST_F(Context, ConfigurationReadAndWrittenBack) {
  const std::string text = "std:TITLE:title,headline;DEFAULT=\"none\"\nbol:lang;DEFAULT=\"en\"\ninfo:pdate\n";
  collection_context *c = load(text + "info:pdate\n# a comment\nSTD:x:y\n");
  ASSERT_NE(c, nullptr);
  d_string *s = init_d_string(16);
  EXPECT_EQ(get_nb_index_field_collection_context(c), 1);
  EXPECT_EQ(get_index_field_collection_context(s, 0, c), 1);
  EXPECT_STREQ(s->buffer, "TITLE");
  EXPECT_EQ(get_nb_std_fields_in_type_collection_context(c, 0), 2);
  EXPECT_EQ(get_std_field_in_type_collection_context(s, c, 0, 1), 1);
  EXPECT_STREQ(s->buffer, "headline");
  EXPECT_EQ(get_std_field_in_type_collection_context(s, c, 0, 2), 0);
  EXPECT_EQ(get_default_text_for_type_collection_context(s, c, 0, 0), 0);
  EXPECT_STREQ(s->buffer, "");
  EXPECT_EQ(get_default_text_for_type_collection_context(s, c, 0, 1), 1);
  EXPECT_STREQ(s->buffer, "none");
  EXPECT_EQ(get_default_text_for_type_collection_context(s, c, 0, 5), 0);
  EXPECT_EQ(get_nb_bln_fields_collection_context(c), 1);
  EXPECT_EQ(get_default_text_for_bln_field_collection_context(s, c, 0), 1);
  EXPECT_STREQ(s->buffer, "en");
  EXPECT_EQ(get_nb_info_fields_collection_context(c), 1);  // added twice, stored once
  EXPECT_EQ(written(c), text);
  free_d_string(s);
  rm_collection_context(c, 0);
}

TEST_F(Context, LinesTheFormatLeavesOpen) {
  struct Case {
    std::string line;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"std:BODY", "std:BODY:\n"},                                      // no fields
      {"std:A:x;y,z", "std:A:x,z\n"},                                   // ";" ends the name
      {"std:A:x;DEFAULT=\"d\",z;DEFAULT=\"e", "std:A:x;DEFAULT=\"d\",z;DEFAULT=\"e\"\n"},  // unclosed quote
      {"bol:src", "bol:src\n"},
      {"bol:src;DEFAULT=\"\"", "bol:src\n"},
  };
  for (const Case &c : cases) {
    collection_context *x = load(c.line + "\ninfo:after\n");
    ASSERT_NE(x, nullptr) << c.line;
    EXPECT_EQ(written(x), c.written + "info:after\n") << c.line;
    rm_collection_context(x, 0);
  }
  ReportLog log;
  EXPECT_EQ(load_config_collection_context((dir_ / "missing").c_str()), nullptr);
  EXPECT_EQ(log.text(), (dir_ / "missing").string() + ": cannot open file\n");
}

TEST_F(Context, ExtensionsContentTypesAndParsers) {
  collection_context *c = init_collection_context();
  collection_context_parsers &parsers = collection_context_parser_table();
  const collection_context_parsers saved = parsers;
  int html_parser = 0;
  parsers.simple_html = &html_parser;
  d_strings *types = init_d_strings(4), *extensions = init_d_strings(4);
  d_strings_add_str(types, "HTML");
  d_strings_add_str(extensions, "html");
  d_strings_add_str(types, "OTHER");
  d_strings_add_str(extensions, "xyz");
  d_strings_add_str(types, "HTML");
  d_strings_add_str(extensions, "htm");
  options_xml *options = init_options_xml();
  set_content_type_collection_context(types, extensions, options, c);
  EXPECT_EQ(options->require_header, 0);
  struct Case {
    const char *path;
    int found, entry;
    const char *type;
  };
  for (const Case &k : std::vector<Case>{{"report.final.html", 1, 0, "HTML"}, {"a.xyz", 1, 1, "OTHER"},
                                         {"a.htm", 1, 2, "HTML"}, {"html", 1, 0, "HTML"}, {"a.HTML", 0, -1, ""},
                                         {"page", 0, -1, ""}}) {
    int32_t entry = -1;
    d_string *type = init_d_string(8);
    EXPECT_EQ(check_file_type_collection_context(&entry, type, k.path, c), k.found) << k.path;
    EXPECT_EQ(entry, k.entry) << k.path;
    EXPECT_STREQ(type->buffer, k.type) << k.path;
    free_d_string(type);
  }
  EXPECT_EQ(get_at_dp_tab(c->parsers, 0), &html_parser);
  EXPECT_EQ(get_at_dp_tab(c->parsers, 2), &html_parser);
  EXPECT_EQ(get_at_dp_tab(c->parsers, 1), nullptr);
  EXPECT_EQ(get_at_dp_tab(c->parser_options, 0), options);
  EXPECT_GE(c->parser_count, 2);
  // Clearing keeps the index and boolean fields.
  set_index_field_collection_context(c, "BODY");
  set_index_field_collection_context(c, "BODY");
  set_info_field_collection_context(c, "pdate");
  set_dir_collection_context(c, "/docs");
  set_dir_collection_context(c, "/docs");
  EXPECT_EQ(c->directory_count, 1);
  set_file_list_collection_context(c, "list");
  clear_collection_context(c);
  EXPECT_EQ(get_nb_index_field_collection_context(c), 1);
  EXPECT_EQ(get_nb_info_fields_collection_context(c), 0);
  EXPECT_EQ(c->extension_count, 0);
  EXPECT_EQ(check_file_type_collection_context(nullptr, nullptr, "a.html", c), 0);
  parsers = saved;
  free_options_xml(options);
  rm_d_strings(types, 0);
  rm_d_strings(extensions, 0);
  rm_collection_context(c, 0);
}

TEST_F(Context, UpkeepReadsItsIndexFields) {
  collection_context *c = load("std:TITLE:title\nstd:BODY:p\nstd:DATE:d\n");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(index_field_count_kx_upkeep(c), 3u);
  EXPECT_EQ(index_field_count_kx_upkeep(nullptr), 1u);
  const kx_upkeep_context_services &s = kx_upkeep_context_service_table();
  ASSERT_NE(s.index_field_number, nullptr);
  EXPECT_EQ(s.index_field_number(c, "BODY"), 1);
  EXPECT_EQ(s.index_field_number(c, "body"), -1);
  rm_collection_context(c, 0);
}

}  // namespace
