// The indexer's command line into an option map: values as typed, the
// multi-value forms, numbered plug-in and recognizer groups, the process
// settings, and the vectors that lack arguments.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "foundation/at_val.h"
#include "foundation/d_string.h"
#include "kix/flatsite.h"
#include "kix/ig_doc.h"
#include "kix/kix_args.h"
#include "kix/kix_services.h"

namespace {

using Map = std::map<std::string, std::string>;

struct Parsed {
  int32_t result;
  Map map;
};

Map map_of(const at_val *options) {
  Map m;
  d_string *name = init_d_string(16), *value = init_d_string(16);
  for (uint32_t i = 0; i < nb_attributes_at_val(options); ++i) {
    get_at_at_val(name, value, options, i);
    m[name->buffer] = value->buffer;
  }
  free_d_string(name);
  free_d_string(value);
  return m;
}

// Parses the arguments after a program name into a fresh map, or into
// `options` when given.
Parsed parse(std::vector<std::string> args, at_val *options = nullptr) {
  args.insert(args.begin(), "kix");
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  at_val *own = options != nullptr ? options : init_at_val();
  Parsed p;
  p.result = parse_kix_args(own, static_cast<int32_t>(args.size()), argv.data());
  p.map = map_of(own);
  if (options == nullptr) rm_at_val(own, 0);
  return p;
}

struct Case {
  const char *what;
  std::vector<std::string> args;
  int32_t result;
  Map map;
};

class ParseKixArgs : public ::testing::TestWithParam<Case> {};

TEST_P(ParseKixArgs, StoresWhatTheVectorSays) {
  const Case &c = GetParam();
  Parsed p = parse(c.args);
  EXPECT_EQ(p.result, c.result) << c.what;
  EXPECT_EQ(p.map, c.map) << c.what;
}

const Case kCases[] = {
    {"no arguments", {}, 1, {}},
    {"a repeated option keeps the last value", {"-prefix", "idx", "-prefix", "other"}, 1,
     {{"-prefix", "other"}}},
    {"a value option last fails, earlier entries stay", {"-build", "-prefix"}, 0,
     {{"-build", "-"}}},
    {"a value may begin with a dash", {"-prefix", "-build"}, 1, {{"-prefix", "-build"}}},
    {"flags store a dash", {"-build", "-tqx", "-h"}, 1,
     {{"-build", "-"}, {"-tqx", "-"}, {"-h", "-"}}},
    {"names match whole and case-sensitively", {"-Prefix", "a", "-prefixx", "b", "-build"}, 1,
     {{"-build", "-"}}},
    {"an unknown argument is passed over", {"stray", "-ctx", "2"}, 1, {{"-ctx", "2"}}},
    {"two values, a blank before each", {"-main_aux_prefix", "a", "b"}, 1,
     {{"-main_aux_prefix", " a b"}}},
    {"two values repeated replace", {"-main_aux_prefix", "a", "b", "-main_aux_prefix", "c", "d"},
     1, {{"-main_aux_prefix", " c d"}}},
    {"two values short", {"-main_builder_prefix", "a"}, 0, {}},
    {"counted list", {"-multi_prefix", "2", "p1", "p2"}, 1, {{"-multi_prefix", "2 p1 p2"}}},
    {"counted list short", {"-multi_prefix", "3", "p1", "p2"}, 0, {}},
    {"counted list of zero", {"-multi_prefix", "0", "-build"}, 1,
     {{"-multi_prefix", "0"}, {"-build", "-"}}},
    {"counted list negative", {"-multi_prefix", "-1", "p1"}, 0, {}},
    {"counted list without its count", {"-multi_prefix"}, 0, {}},
    {"counted list with a huge count", {"-multi_prefix", "2147483647", "p1"}, 0, {}},
    {"counted list with a count past 64 bits", {"-vsvr", "99999999999999999999999", "h", "1"},
     0, {}},
    {"pairs", {"-vsvr", "2", "h1", "1", "h2", "2"}, 1, {{"-vsvr", "2 h1 1 h2 2"}}},
    {"pairs short", {"-vsvr", "2", "h1", "1"}, 0, {}},
    {"pairs of a count near the 32-bit limit", {"-vsvr", "1073741824", "h", "1"}, 0, {}},
    {"extension list, each followed by a blank",
     {"-ext", "txt", "text/plain", "html", "html/xml", "-prefix", "x"}, 1,
     {{"-ext", "txt text/plain html html/xml "}, {"-prefix", "x"}}},
    {"extension list empty", {"-ext", "-prefix", "x"}, 1, {{"-ext", ""}, {"-prefix", "x"}}},
    {"extension list to the end", {"-ext", "pdf", "pdf"}, 1, {{"-ext", "pdf pdf "}}},
    {"extension list last", {"-ext"}, 0, {}},
    {"plug-in group",
     {"-preprocessor_plugin", "pdf", "doc", ";", "conv", "-build"},
     1,
     {{"preprocessor_plugin_0_ext_0", "pdf"},
      {"preprocessor_plugin_0_ext_1", "doc"},
      {"preprocessor_plugin_0_number_of_exts", "2"},
      {"preprocessor_plugin_0_command_line", "conv"},
      {"number_of_preprocessor_plugins", "1"},
      {"-build", "-"}}},
    {"plug-in groups are numbered",
     {"-preprocessor_plugin", "pdf", "doc", ";", "conv", "-preprocessor_plugin", "ps", ";",
      "/bin/ps2 -q"},
     1,
     {{"preprocessor_plugin_0_ext_0", "pdf"},
      {"preprocessor_plugin_0_ext_1", "doc"},
      {"preprocessor_plugin_0_number_of_exts", "2"},
      {"preprocessor_plugin_0_command_line", "conv"},
      {"preprocessor_plugin_1_ext_0", "ps"},
      {"preprocessor_plugin_1_number_of_exts", "1"},
      {"preprocessor_plugin_1_command_line", "/bin/ps2 -q"},
      {"number_of_preprocessor_plugins", "2"}}},
    {"plug-in group without a command line",
     {"-preprocessor_plugin", "pdf", ";"},
     0,
     {{"preprocessor_plugin_0_ext_0", "pdf"}, {"preprocessor_plugin_0_number_of_exts", "1"}}},
    {"plug-in group without a semicolon",
     {"-preprocessor_plugin", "pdf", "conv"},
     0,
     {{"preprocessor_plugin_0_ext_0", "pdf"},
      {"preprocessor_plugin_0_ext_1", "conv"},
      {"preprocessor_plugin_0_number_of_exts", "2"}}},
    {"plug-in option last", {"-preprocessor_plugin"}, 0, {}},
    {"phrase recognizers are numbered",
     {"-phrase_recognizer", "english", "a.pr", "-phrase_recognizer", "french", "b.pr"},
     1,
     {{"phrase_recognizer_language_0", "english"},
      {"phrase_recognizer_filename_0", "a.pr"},
      {"phrase_recognizer_language_1", "french"},
      {"phrase_recognizer_filename_1", "b.pr"},
      {"number_of_phrase_recognizers", "2"}}},
    {"phrase recognizer short", {"-phrase_recognizer", "english"}, 0, {}},
    {"two wildcard expanders", {"-union_wildcard_expander", "a", "b"}, 1,
     {{"-expo1", "a"}, {"-expo2", "b"}, {"-union_wildcard_expander", "-"}}},
    {"two wildcard expanders short", {"-union_wildcard_expander", "a"}, 0, {}},
    {"the wildcard matcher is a flag", {"-match_wildcard_expander", "-in", "w"}, 1,
     {{"-match_wildcard_expander", "-"}, {"-in", "w"}}},
    {"the concept type builder takes its file", {"-build_concept_types", "h.txt"}, 1,
     {{"-build_concept_types", "h.txt"}}},
    {"the separator stores nothing", {"-boolean_term_separator", ";;"}, 1, {}},
    {"the separator without a value", {"-boolean_term_separator"}, 0, {}},
    {"the tag switch stores nothing", {"-preserve_flatsite_tags", "0"}, 1, {}},
    {"the tag switch without a value", {"-preserve_flatsite_tags"}, 0, {}},
    {"the inexact switch stores nothing and takes no value",
     {"-tis_allow_inexact_matches", "-build"}, 1, {{"-build", "-"}}},
};

INSTANTIATE_TEST_SUITE_P(Vectors, ParseKixArgs, ::testing::ValuesIn(kCases));

TEST(ParseKixArgsProgramName, IsSkippedAndAloneLeavesTheMapUntouched) {
  at_val *options = init_at_val();
  set_info_at_val(options, "-prefix", "kept");
  char name[] = "-build";
  char *argv[] = {name, nullptr};
  EXPECT_EQ(parse_kix_args(options, 1, argv), 1);
  EXPECT_EQ(map_of(options), (Map{{"-prefix", "kept"}}));
  EXPECT_EQ(parse_kix_args(options, 0, argv), 1);
  EXPECT_EQ(map_of(options), (Map{{"-prefix", "kept"}}));
  rm_at_val(options, 0);
}

TEST(ParseKixArgsMerge, ASecondVectorAddsAndReplacesInPlace) {
  at_val *options = init_at_val();
  parse({"-prefix", "a", "-preprocessor_plugin", "pdf", ";", "c1"}, options);
  Parsed p = parse({"-build", "-prefix", "b", "-preprocessor_plugin", "ps", ";", "c2"}, options);
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.map["-prefix"], "b");
  EXPECT_EQ(p.map["preprocessor_plugin_1_ext_0"], "ps");
  EXPECT_EQ(p.map["number_of_preprocessor_plugins"], "2");
  d_string *first = init_d_string(8), *value = init_d_string(8);
  get_at_at_val(first, value, options, 0);
  EXPECT_STREQ(first->buffer, "-prefix");  // replaced where it was first stored
  free_d_string(first);
  free_d_string(value);
  rm_at_val(options, 0);
}

int inexact_calls = 0;
int inexact_value = 0;
void record_inexact(int32_t v) {
  ++inexact_calls;
  inexact_value = v;
}

TEST(ParseKixArgsSettings, ChangeTheProcessWideSwitches) {
  const char separator = get_boolean_term_separator_ig_doc();
  const int32_t preserve = get_preserve_flatsite_tags();
  kix_services *services = get_kix_services();
  auto *saved = services->set_allow_inexact_matches_tis_router;
  services->set_allow_inexact_matches_tis_router = record_inexact;

  EXPECT_EQ(parse({"-boolean_term_separator", ",x"}).result, 1);
  EXPECT_EQ(get_boolean_term_separator_ig_doc(), ',');
  EXPECT_EQ(parse({"-preserve_flatsite_tags", "7"}).result, 1);
  EXPECT_EQ(get_preserve_flatsite_tags(), 7);
  EXPECT_EQ(parse({"-preserve_flatsite_tags", "99999999999"}).result, 1);
  EXPECT_EQ(get_preserve_flatsite_tags(), INT32_MAX);
  inexact_calls = 0;
  EXPECT_EQ(parse({"-tis_allow_inexact_matches"}).result, 1);
  EXPECT_EQ(inexact_calls, 1);
  EXPECT_EQ(inexact_value, 1);

  services->set_allow_inexact_matches_tis_router = nullptr;
  EXPECT_EQ(parse({"-tis_allow_inexact_matches"}).result, 1);  // no entry: nothing happens
  services->set_allow_inexact_matches_tis_router = saved;
  set_boolean_term_separator_ig_doc(separator);
  set_preserve_flatsite_tags(preserve);
}

}  // namespace
