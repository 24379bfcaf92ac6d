// oxletool: the rule text compiled into a rule object (statements, errors
// naming their line), the tool's compile and show, and on real data the
// classifier it builds against peers: list entries over the fortunes
// against pyahocorasick, regular expressions over the fortunes and licences
// against Python's re.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/static_d_strings.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/alph_o.h"
#include "fst/fso_io.h"
#include "fst/hash_string_alph_o.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_match.h"
#include "oxle/ox/ox_result.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "oxle_corpus.h"
#include "oxle_support.h"
#include "oxletool_compile.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

// A scratch folder of the test, removed afterwards.
struct ScratchDir {
  std::filesystem::path dir = quv_test::scratch_dir("oxletool_", true);
  ~ScratchDir() { std::filesystem::remove_all(dir); }
  std::string path() const { return dir.string(); }
};

std::string concept_name(const ox_classifier *c, uint32_t id) {
  return get_at_static_d_strings(id, c->concept_names);
}

struct Good {
  std::string name;
  std::string text;
  std::function<void(ox *)> check;
};

void PrintTo(const Good &g, std::ostream *os) { *os << g.name; }

class OxletoolCompiles : public testing::TestWithParam<Good> {};

TEST_P(OxletoolCompiles, IntoTheRuleObject) {
  RecordingHooks hooks;
  ox *rules = compile_oxle_text(GetParam().text, "");
  ASSERT_NE(rules, nullptr) << (hooks.count() ? hooks.reports()[0].text : "");
  EXPECT_EQ(hooks.count(), 0u);
  GetParam().check(rules);
  rm_ox(rules, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, OxletoolCompiles,
    testing::Values(
        Good{"placeholders_then_concepts", "tokenizer charset [a-z]\nlist city: paris\n",
             [](ox *r) {
               d_string *s = init_d_string(10);
               getDString_alph_o(r->alph, s, 17);
               EXPECT_STREQ(s->buffer, "#17");
               getDString_alph_o(r->alph, s, 43);
               EXPECT_STREQ(s->buffer, "city");
               free_d_string(s);
               EXPECT_NE(get_tkzo_ox(r), nullptr);
             }},
        Good{"entry_in_two_lists_has_both_concepts",
             "# comment\ntokenizer charset [A-Za-z]\nlist a: New York | Paris\n\nlist b: paris|Paris\n",
             [](ox *r) {
               const ox_classifier *c = r->classifier;
               ASSERT_EQ(c->nb_concept_sets, 3u);  // "/New/York/", "/Paris/", "/paris/"
               EXPECT_EQ(get_nb_concepts_for_concept_set_ox_classifier(c, 1), 2u);
               EXPECT_EQ(concept_name(c, get_concept_in_concept_set_ox_classifier(c, 1, 1)), "b");
               EXPECT_EQ(get_nb_concepts_for_concept_set_ox_classifier(c, 2), 1u);
             }},
        Good{"priorities_outputs_mode",
             "tokenizer charset [a-z]\nlist city: x\npriority city 20\noutput city other\nmode 1\n",
             [](ox *r) {
               EXPECT_EQ(get_concept_priority_ox_classifier(r->classifier, 43), 20u);
               EXPECT_EQ(get_concept_priority_ox_classifier(r->classifier, 44), 10u);
               EXPECT_EQ(r->restrict_output_labels, 1u);
               EXPECT_EQ(get_info_hash_long(44, r->output_labels), 1u);
               EXPECT_EQ(r->tokenization_mode, 1u);
             }},
        Good{"regex_lines_are_entries", "regex year: (19|20)[0-9][0-9]\nregex num: [0-9]+\n",
             [](ox *r) {
               const ox_classifier *c = r->classifier;
               EXPECT_EQ(c->nb_entries, 2u);
               EXPECT_EQ(c->nb_entry_sets, 2u);
               EXPECT_EQ(concept_name(c, get_concept_id_ox_classifier(c, 1)), "num");
               EXPECT_NE(c->entry_automaton, nullptr);
               EXPECT_EQ(c->concept_patterns, nullptr);
             }}),
    [](const auto &info) { return info.param.name; });

struct Bad {
  std::string name;
  std::string text;
  std::string message;
};

void PrintTo(const Bad &b, std::ostream *os) { *os << b.name; }

class OxletoolRefuses : public testing::TestWithParam<Bad> {};

TEST_P(OxletoolRefuses, NamingTheLine) {
  RecordingHooks hooks;
  EXPECT_EQ(compile_oxle_text(GetParam().text, "/nonexistent"), nullptr);
  EXPECT_TRUE(hooks.saw(GetParam().message)) << (hooks.count() ? hooks.reports()[0].text : "none");
}

INSTANTIATE_TEST_SUITE_P(
    Statements, OxletoolRefuses,
    testing::Values(
        Bad{"unknown_statement", "\nfrobnicate x\n", "line 2: unknown statement frobnicate"},
        Bad{"second_tokenizer", "tokenizer charset [a]\ntokenizer charset [b]\n",
            "line 2: a second tokenizer"},
        Bad{"bad_tokenizer_kind", "tokenizer words\n", "line 1: tokenizer charset SET or tokenizer file PATH"},
        Bad{"bad_mode", "mode 2\n", "line 1: mode 0 or mode 1"},
        Bad{"list_without_tokenizer", "list a: x\n", "line 1: list entries need a tokenizer statement"},
        Bad{"entry_without_words", "tokenizer charset [a-z]\nlist a: x | 42\n",
            "line 2: the entry \"42\" has no words"},
        Bad{"reserved_name", "list #3: x\n", "line 1: concept names may not begin with #: #3"},
        Bad{"missing_list_file", "list a < words.txt\n", "line 1: cannot open /nonexistent/words.txt"},
        Bad{"bad_priority", "priority a 1x\n", "line 1: bad number 1x"},
        Bad{"bad_regex", "regex a: (ab\n", "line 1: bad regular expression (ab"},
        Bad{"regex_without_pattern", "regex a:\n", "line 1: the regular expression is missing"},
        Bad{"missing_trigset", "trigset t.fso\n", "line 1: cannot read the automaton /nonexistent/t.fso"},
        Bad{"missing_tokenizer_file", "tokenizer file tk\n",
            "line 1: cannot read the tokenizer tk"}),
    [](const auto &info) { return info.param.name; });

TEST(OxletoolTrigsets, AutomatonLabelsAreRenumberedByText) {
  ScratchDir dir;
  hash_string *names = init_hash_string(10, 0);
  set_id_mapping_hash_string(names);
  ALPH_O *own = hash_string_to_alph_o(names);
  for (const char *s : {"city", "#2", "#3"}) inAddString_alph_o(own, s);
  AT_L44 *a = init_at_l44(4);
  for (int i = 0; i < 4; ++i) add_state_at_l44(a);
  add_tr_at_l44_ordered(a, 0, 1, 1);  // #2
  add_tr_at_l44_ordered(a, 1, 0, 2);  // city
  add_tr_at_l44_ordered(a, 2, 2, 3);  // #3
  a->state[3].type = 5;
  set_alph_o_at_l44(a, own);
  FSOBJECT *f = at_l44_to_fsobject(a);
  const std::string path = dir.path() + "/t.fso";
  ASSERT_EQ(save_fso(path.c_str(), f), 1);
  rm_fsobject(f);
  ox *rules = compile_oxle_text("tokenizer charset [a-z]\nlist city: paris\ntrigset t.fso\n", dir.path());
  ASSERT_NE(rules, nullptr);
  ASSERT_EQ(rules->nb_trigsets, 1u);
  const ox_trigset *t = rules->trigsets[0];
  EXPECT_EQ(get_arr_state_ox_trigset(t, 0, 2), 1u);
  EXPECT_EQ(get_arr_state_ox_trigset(t, 1, 43), 2u);
  EXPECT_EQ(get_arr_state_ox_trigset(t, 2, 3), 3u);
  rm_ox(rules, 0);
}

// The tool's exit status, its standard error stream into errors.
int tool(const std::string &args, std::string *errors = nullptr) {
  d_string *log = init_d_string(64);
  kx_tempfile(log, nullptr, nullptr);
  const std::string path = log->buffer;
  free_d_string(log);
  const int status = std::system((std::string(QUV_OXLETOOL) + " " + args + " 2>" + path).c_str());
  if (errors) *errors = oxle_corpus::read_file(path);
  std::remove(path.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OxletoolCommand, CompileThenShow) {
  ScratchDir dir;
  const std::string src = dir.path() + "/rules.txt", out = dir.path() + "/rules.ox";
  oxle_corpus::write_lines(src, {"tokenizer charset [A-Za-z]", "list city: New York | Paris",
                                 "regex year: (19|20)[0-9][0-9]"});
  ASSERT_EQ(tool("compile " + src + " " + out), 0);
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~([] { mode_t m = umask(0); umask(m); return m; })());
  const std::string shown = oxle_corpus::run(std::string(QUV_OXLETOOL) + " show " + out);
  EXPECT_NE(shown.find("classifier: 2 concepts, 2 concept sets, 1 entries, 1 entry sets"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("  concept 1: year"), std::string::npos);
  EXPECT_NE(shown.find("trigger sets: 0"), std::string::npos);
  ox *rules = load_ox(out.c_str());
  ASSERT_NE(rules, nullptr);
  rm_ox(rules, 0);
}

TEST(OxletoolCommand, AFailedCompileLeavesTheOldFile) {
  ScratchDir dir;
  const std::string src = dir.path() + "/rules.txt", out = dir.path() + "/rules.ox";
  oxle_corpus::write_lines(out, {"earlier"});
  oxle_corpus::write_lines(src, {"list city: Paris"});
  std::string errors;
  EXPECT_EQ(tool("compile " + src + " " + out, &errors), 1);
  EXPECT_EQ(errors, "ERROR: line 1: list entries need a tokenizer statement\n");
  EXPECT_EQ(oxle_corpus::read_file(out), "earlier\n");
  size_t files = 0;
  for (const auto &e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);
  EXPECT_EQ(tool("show " + out, &errors), 1);
  EXPECT_EQ(errors, "ERROR: " + out + " is not a rule file\n");
  EXPECT_EQ(tool("bogus"), 2);
}

TEST(OxletoolEntries, AnExpressionOpeningAGroupLeavesTheOthersTheirBytes) {
  // The union's start state offers the group of the first expression and
  // the letter of the second: both are followed.
  ox *rules = compile_oxle_text("tokenizer charset [a-z0-9]\nregex g: (ab)c\nregex d: a[0-9]\n", "");
  ASSERT_NE(rules, nullptr);
  oxle_corpus::Chunk chunk(get_tkzo_ox(rules), "abc a1");
  ox_classifier_results *r = init_ox_classifier_results();
  ox_classifier_engine *e = init_ox_classifier_engine();
  chunk.extract(r, rules->classifier, e);
  ASSERT_EQ(r->nb_entry_set_matches, 2u);
  EXPECT_EQ(get_entry_set_id_ox_classifier_result(r, 0), 0u);
  EXPECT_EQ(get_entry_set_id_ox_classifier_result(r, 1), 1u);
  EXPECT_EQ(get_at_dl_tab(r->entry_set_char_starts, 1), 4);
  rm_ox_classifier_results(r, 0);
  rm_ox_classifier_engine(e, 0);
  rm_ox(rules, 0);
}

TEST(OxletoolEntries, OnTheSameBytesTheEarlierExpressionWins) {
  // The expressions reach the same end by different paths (one through a
  // group): the earlier line still wins.
  for (const auto &[text, expected] : std::vector<std::pair<std::string, uint32_t>>{
           {"regex a: ab\nregex b: (ab)\n", 0}, {"regex b: (ab)\nregex a: ab\n", 0},
           {"regex a: a\nregex b: (ab)\n", 1}}) {
    ox *rules = compile_oxle_text("tokenizer charset [a-z]\n" + text, "");
    ASSERT_NE(rules, nullptr);
    oxle_corpus::Chunk chunk(get_tkzo_ox(rules), "ab");
    ox_classifier_results *r = init_ox_classifier_results();
    ox_classifier_engine *e = init_ox_classifier_engine();
    chunk.extract(r, rules->classifier, e);
    ASSERT_EQ(r->nb_entry_set_matches, 1u) << text;
    EXPECT_EQ(get_entry_set_id_ox_classifier_result(r, 0), expected) << text;
    rm_ox_classifier_results(r, 0);
    rm_ox_classifier_engine(e, 0);
    rm_ox(rules, 0);
  }
}

// A counted repetition of one expression: its automaton is a chain of a
// state per copy (at both sizes), and a word of exactly that many letters
// is its one match.
TEST(OxletoolEntries, ARepetitionGivesAChainOfItsCopies) {
  for (uint32_t n : {300u, 600u}) {
    ox *rules = compile_oxle_text("tokenizer charset [a-z]\nregex a: a{" + std::to_string(n) + "}\n", "");
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->classifier->entry_automaton->nb_states, n + 1);
    const std::string text = std::string(n - 1, 'a') + " " + std::string(n, 'a') + " " + std::string(n + 1, 'a');
    oxle_corpus::Chunk chunk(get_tkzo_ox(rules), text);
    ox_classifier_results *r = init_ox_classifier_results();
    ox_classifier_engine *e = init_ox_classifier_engine();
    chunk.extract(r, rules->classifier, e);
    ASSERT_EQ(r->nb_entry_set_matches, 1u) << n;
    EXPECT_EQ(get_at_dl_tab(r->entry_set_char_starts, 0), static_cast<int32_t>(n));
    rm_ox_classifier_results(r, 0);
    rm_ox_classifier_engine(e, 0);
    rm_ox(rules, 0);
  }
}

// Real data: proper names and country names over the fortunes.
TEST(OxletoolRealData, ListsFindWhatAhoCorasickFinds) {
  ScratchDir dir;
  const std::string names = dir.path() + "/names.txt", countries = dir.path() + "/countries.txt";
  oxle_corpus::write_lines(names, oxle_corpus::propernames());
  oxle_corpus::write_lines(countries, oxle_corpus::country_names());
  ox *rules = compile_oxle_text(
      "tokenizer charset [A-Za-z0-9]\nlist person < names.txt\nlist country < countries.txt\n",
      dir.path());
  ASSERT_NE(rules, nullptr);
  const ox_classifier *c = rules->classifier;
  oxle_corpus::Chunk chunk(get_tkzo_ox(rules), oxle_corpus::fortunes());
  ox_classifier_results *r = init_ox_classifier_results();
  ox_classifier_engine *e = init_ox_classifier_engine();
  chunk.extract(r, c, e);
  std::vector<std::string> ours;
  for (uint32_t i = 0; i < r->nb_concept_set_matches; ++i)
    ours.push_back(std::to_string(get_at_dl_tab(r->concept_set_ids, i)) + " " +
                   std::to_string(get_at_dl_tab(r->concept_set_start_words, i)) + " " +
                   std::to_string(get_at_dl_tab(r->concept_set_end_words, i)));
  const std::string framed = dir.path() + "/framed";
  {
    std::ofstream f(framed, std::ios::binary);
    f << chunk.framed();
  }
  const std::vector<std::string> peer = oxle_corpus::lines_of(oxle_corpus::run(
      "/usr/bin/python3 " QUV_SOURCE_DIR "/tests/oxle/oxle_peers.py lists " + framed + " " +
      names + " " + countries));
  const auto split = std::find(peer.begin(), peer.end(), "sets");
  ASSERT_NE(split, peer.end());
  std::vector<std::string> theirs(peer.begin(), split);
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  EXPECT_GT(theirs.size(), 5000u);
  EXPECT_EQ(ours, theirs);
  // The concept set of each pattern: the lists its entry is in.
  ASSERT_EQ(static_cast<size_t>(peer.end() - split - 1), c->nb_concept_sets);
  size_t both = 0;
  for (uint32_t u = 0; u < c->nb_concept_sets; ++u) {
    std::string lists;
    for (uint32_t k = 0; k < get_nb_concepts_for_concept_set_ox_classifier(c, u); ++k)
      lists += (k ? " " : "") + std::to_string(get_concept_in_concept_set_ox_classifier(c, u, k));
    EXPECT_EQ(lists, split[1 + u]) << u;
    both += get_nb_concepts_for_concept_set_ox_classifier(c, u) == 2;
  }
  EXPECT_GT(both, 0u);
  rm_ox_classifier_results(r, 0);
  rm_ox_classifier_engine(e, 0);
  rm_ox(rules, 0);
}

// Real data: years and version numbers over the fortunes and the licences.
TEST(OxletoolRealData, ExpressionsFindWhatPythonReFinds) {
  ScratchDir dir;
  const std::vector<std::string> expressions = {"(19|20)[0-9][0-9]", "[0-9]+(\\.[0-9]+)+",
                                                "[vV][0-9]+(\\.[0-9]+)*"};
  std::string text = "tokenizer charset [A-Za-z0-9]\n";
  for (size_t i = 0; i < expressions.size(); ++i)
    text += "regex e" + std::to_string(i) + ": " + expressions[i] + "\n";
  ox *rules = compile_oxle_text(text, "");
  ASSERT_NE(rules, nullptr);
  oxle_corpus::Chunk chunk(get_tkzo_ox(rules), oxle_corpus::fortunes() + oxle_corpus::licences());
  ox_classifier_results *r = init_ox_classifier_results();
  ox_classifier_engine *e = init_ox_classifier_engine();
  chunk.extract(r, rules->classifier, e);
  std::vector<std::string> ours;
  for (uint32_t i = 0; i < r->nb_entry_set_matches; ++i)
    ours.push_back(std::to_string(get_at_dl_tab(r->entry_set_ids, i)) + " " +
                   std::to_string(get_at_dl_tab(r->entry_set_start_words, i)) + " " +
                   std::to_string(get_at_dl_tab(r->entry_set_end_words, i)) + " " +
                   std::to_string(get_at_dl_tab(r->entry_set_char_starts, i)) + " " +
                   std::to_string(get_at_dl_tab(r->entry_set_char_ends, i)));
  const std::string text_path = dir.path() + "/text", words = dir.path() + "/words";
  {
    std::ofstream t(text_path, std::ios::binary);
    t << chunk.text;
    std::ofstream w(words);
    for (size_t k = 0; k < chunk.starts.size(); ++k) w << chunk.starts[k] << " " << chunk.ends[k] << "\n";
  }
  std::string command = "/usr/bin/python3 " QUV_SOURCE_DIR "/tests/oxle/oxle_peers.py regex " +
                        text_path + " " + words;
  for (const std::string &x : expressions) command += " '" + x + "'";
  const std::vector<std::string> theirs = oxle_corpus::lines_of(oxle_corpus::run(command));
  EXPECT_GT(theirs.size(), 1000u);
  EXPECT_EQ(ours, theirs);

  rm_ox_classifier_results(r, 0);
  rm_ox_classifier_engine(e, 0);
  rm_ox(rules, 0);
}

// A rule text whose trigger set, an automaton file over texts, holds the
// path 2, 4, New, York, 5, CITY, 3, 7, 29, 10: "New York" is a CITY.
std::string city_rules(const ScratchDir &dir) {
  hash_string *names = init_hash_string(10, 0);
  set_id_mapping_hash_string(names);
  ALPH_O *own = hash_string_to_alph_o(names);
  const std::vector<std::string> path = {"#2", "#4", "New", "York", "#5", "CITY", "#3", "#7", "#29", "#10"};
  AT_L44 *a = init_at_l44(static_cast<uint32_t>(path.size()) + 1);
  for (size_t i = 0; i <= path.size(); ++i) add_state_at_l44(a);
  for (size_t i = 0; i < path.size(); ++i)
    add_tr_at_l44_ordered(a, static_cast<uint32_t>(i), inAddString_alph_o(own, path[i].c_str()),
                          static_cast<uint32_t>(i + 1));
  a->state[path.size()].type = 5;
  set_alph_o_at_l44(a, own);
  FSOBJECT *f = at_l44_to_fsobject(a);
  EXPECT_EQ(save_fso((dir.path() + "/city.fso").c_str(), f), 1);
  rm_fsobject(f);
  const std::string src = dir.path() + "/city.txt", out = dir.path() + "/city.ox";
  oxle_corpus::write_lines(src, {"tokenizer charset [A-Za-z]", "list PLACE: York", "trigset city.fso"});
  EXPECT_EQ(tool("compile " + src + " " + out), 0);
  return out;
}

TEST(OxletoolMatch, EachConceptIsALineAndDisplayShowsTheResult) {
  ScratchDir dir;
  const std::string rules = city_rules(dir);
  const std::string one = dir.path() + "/one.txt", two = dir.path() + "/two.txt";
  {
    std::ofstream(one, std::ios::binary) << "I love New York";
    std::ofstream(two, std::ios::binary) << "New\tYork\\New York";
  }
  const std::string tool_path = QUV_OXLETOOL;
  EXPECT_EQ(oxle_corpus::run(tool_path + " match --display " + rules + " " + one),
            "1 concepts\nCONCEPT 0: [2(7)-4(14)] /CITY/: New York\n");
  // The driver's context: the CITY of priority 10 wins over the PLACE
  // inside it; texts are escaped.
  EXPECT_EQ(oxle_corpus::run(tool_path + " match " + rules + " " + one + " " + two),
            "CITY\t7\t14\tNew York\nCITY\t0\t7\tNew\\tYork\nCITY\t9\t16\tNew York\n");
  // Every item in item order, or nothing with an unknown type.
  EXPECT_EQ(oxle_corpus::run(tool_path + " match --match-type 0 " + rules + " " + one),
            "PLACE\t11\t14\tYork\nCITY\t7\t14\tNew York\n");
  EXPECT_EQ(oxle_corpus::run(tool_path + " match --match-type 5 " + rules + " " + one), "");
  // A chunk of 11 bytes cuts "I love New " from "York".
  EXPECT_EQ(oxle_corpus::run(tool_path + " match --chunk 11 " + rules + " " + one),
            "PLACE\t11\t14\tYork\n");
}

TEST(OxletoolMatch, BadArgumentsAndFilesFailTheCommand) {
  ScratchDir dir;
  const std::string rules = city_rules(dir);
  const std::string one = dir.path() + "/one.txt";
  std::ofstream(one, std::ios::binary) << "I love New York";
  for (const std::string &args : std::vector<std::string>{"match", "match " + rules, "match --chunk x " + rules + " " + one,
                                  "match --chunk -1 " + rules + " " + one,
                                  "match --frobnicate " + rules + " " + one,
                                  "match --longest " + rules + " " + one})
    EXPECT_EQ(tool(args), 2) << args;
  std::string errors;
  EXPECT_EQ(tool("match " + rules + " /nonexistent/text " + one, &errors), 1);
  EXPECT_EQ(errors, "ERROR: cannot open /nonexistent/text\n");
  EXPECT_EQ(tool("match " + one + " " + one, &errors), 1);
  EXPECT_EQ(errors, "ERROR: " + one + " is not a rule file\n");
}

// The same path written as a concept rule of the rule text.
TEST(OxletoolMatch, AConceptRuleMatchesAsItsPathDoes) {
  ScratchDir dir;
  const std::string src = dir.path() + "/city.txt", out = dir.path() + "/city.ox";
  oxle_corpus::write_lines(src, {"tokenizer charset [A-Za-z]", "concept CITY 10 = \"New\" \"York\""});
  ASSERT_EQ(tool("compile " + src + " " + out), 0);
  const std::string one = dir.path() + "/one.txt";
  std::ofstream(one, std::ios::binary) << "I love New York";
  EXPECT_EQ(oxle_corpus::run(std::string(QUV_OXLETOOL) + " match --display " + out + " " + one),
            "1 concepts\nCONCEPT 0: [2(7)-4(14)] /CITY/: New York\n");
}

// The default English entity rules the build compiles, over one sentence
// of every form they know.
TEST(OxletoolMatch, TheDefaultEnglishRulesFindEveryEntityForm) {
  ScratchDir dir;
  const std::string text = dir.path() + "/t.txt";
  std::ofstream(text, std::ios::binary)
      << "Mr John Smith of Acme Widget Corp paid $1,200.50 on June 12, 2023 and 50 euros on "
         "12 Jun 2023, EUR 50 on 2023-06-12. The big brown dog saw the old red house.\n"
         "Write to debian-policy@lists.debian.org or see https://www.debian.org/doc/debian-policy/ "
         "at 9:30 pm, www.example.com/x. Prices rose 5% or 12.5 percent in France and the "
         "United States at 10am.\n";
  EXPECT_EQ(oxle_corpus::run(std::string(QUV_OXLETOOL) + " match " QUV_BUILD_ROOT
                             "/misc/zxine/en-oxle-ne.ox " + text),
            // Highest priority first: addresses, amounts, dates, times and
            // shares, then names and places, then noun groups (none runs
            // over a sentence's end); a web address keeps its closing "/".
            "DATE\t105\t114\t2023-06-12\nDATE\t52\t64\tJune 12, 2023\n"
            "DATE\t82\t92\t12 Jun 2023\n"
            "INTERNET\t167\t196\tdebian-policy@lists.debian.org\n"
            "INTERNET\t259\t275\twww.example.com/x\n"
            "CURRENCY\t39\t47\t$1,200.50\nCURRENCY\t70\t77\t50 euros\n"
            "CURRENCY\t95\t100\tEUR 50\n"
            "INTERNET\t205\t245\thttps://www.debian.org/doc/debian-policy/\n"
            "TIME\t250\t256\t9:30 pm\n"
            "PERCENT\t290\t291\t5%\nPERCENT\t296\t307\t12.5 percent\n"
            "TIME\t344\t347\t10am\n"
            "PERSON\t0\t12\tMr John Smith\nORGANIZATION\t17\t32\tAcme Widget Corp\n"
            "LOCATION\t327\t339\tUnited States\nLOCATION\t312\t317\tFrance\n"
            "NOUN_GROUP\t121\t133\tbig brown dog\nNOUN_GROUP\t143\t155\told red house\n");
}

// On real data: the e-mail and web addresses that a plain regular
// expression finds in Debian's policy manuals (debian-policy) are INTERNET
// concepts of the shipped rules with their exact bytes.
TEST(OxletoolMatch, AddressesOfThePolicyManualsAreInternetConcepts) {
  const std::string docs = "/usr/share/doc/debian-policy";
  struct stat st{};
  if (stat(docs.c_str(), &st) != 0) GTEST_SKIP() << "debian-policy is not installed";
  ScratchDir dir;
  const std::string text = dir.path() + "/policy.txt";
  ASSERT_EQ(std::system(("for f in " + docs + "/*.txt.gz; do zcat \"$f\"; done > " + text).c_str()), 0);
  std::set<std::string> ours;
  for (const std::string &line : oxle_corpus::lines_of(oxle_corpus::run(
           std::string(QUV_OXLETOOL) + " match " QUV_BUILD_ROOT "/misc/zxine/en-oxle-ne.ox " + text))) {
    std::istringstream fields(line);
    std::string label, first, last;
    std::getline(fields, label, '\t');
    std::getline(fields, first, '\t');
    std::getline(fields, last, '\t');
    if (label == "INTERNET") ours.insert(first + " " + last);
  }
  const std::vector<std::string> theirs = oxle_corpus::lines_of(
      oxle_corpus::run("/usr/bin/python3 " QUV_SOURCE_DIR "/tests/oxle/oxle_address_peer.py " + text));
  size_t found = 0;
  std::string missed;
  for (const std::string &t : theirs) {
    if (ours.count(t)) ++found;
    else missed += t + "\n";
  }
  EXPECT_GT(theirs.size(), 50u);
  EXPECT_GE(found * 100, theirs.size() * 95) << found << " of " << theirs.size() << ", missed:\n" << missed;
}

// On real data: every date and amount of the rules' forms that Python's re
// finds in the licences and the fortunes is a DATE or CURRENCY concept of
// that span. The entity rules run without the tagger and the noun groups
// (the same lists, expressions and concept rules), so that the whole
// corpus stays quick; the shipped file itself runs over the licences.
TEST(OxletoolMatch, DatesAndAmountsOfTheCorpusAreFoundAsPythonFindsThem) {
  ScratchDir dir;
  const std::string work = std::string(QUV_BUILD_ROOT) + "/../resources/oxle";
  std::ifstream shipped(work + "/en-ne.rules");
  ASSERT_TRUE(shipped.good());
  std::vector<std::string> entity_lines;
  for (std::string line; std::getline(shipped, line);)
    if (line.rfind("tagger ", 0) != 0 && line.find("NOUN_GROUP =") == std::string::npos)
      entity_lines.push_back(line);
  const std::string src = work + "/en-entities.rules", out = dir.path() + "/entities.ox";
  oxle_corpus::write_lines(src, entity_lines);
  ASSERT_EQ(tool("compile " + src + " " + out), 0);
  std::remove(src.c_str());
  struct Corpus {
    std::string name, text, rules;
  };
  const std::vector<Corpus> corpora = {
      {"licences", oxle_corpus::licences(), QUV_BUILD_ROOT "/misc/zxine/en-oxle-ne.ox"},
      {"licences and fortunes", oxle_corpus::licences() + oxle_corpus::fortunes(), out}};
  for (const Corpus &c : corpora) {
    const std::string text = dir.path() + "/text";
    std::ofstream(text, std::ios::binary) << c.text;
    std::set<std::string> ours;
    for (const std::string &line :
         oxle_corpus::lines_of(oxle_corpus::run(std::string(QUV_OXLETOOL) + " match " + c.rules + " " + text))) {
      std::istringstream fields(line);
      std::string label, first, last;
      std::getline(fields, label, '\t');
      std::getline(fields, first, '\t');
      std::getline(fields, last, '\t');
      ours.insert(label + " " + first + " " + last);
    }
    const std::vector<std::string> theirs = oxle_corpus::lines_of(oxle_corpus::run(
        "/usr/bin/python3 " QUV_SOURCE_DIR "/tests/oxle/oxle_entity_peer.py " + text + " " + work +
        "/currency_codes.txt"));
    size_t found = 0;
    std::string missed;
    for (const std::string &t : theirs) {
      if (ours.count(t)) {
        ++found;
        continue;
      }
      std::istringstream fields(t);
      std::string label;
      size_t first = 0, last = 0;
      fields >> label >> first >> last;
      missed += t + " \"" + c.text.substr(first, last - first + 1) + "\"\n";
    }
    EXPECT_GT(theirs.size(), 10u) << c.name;
    EXPECT_GE(found * 100, theirs.size() * 98)
        << c.name << ": " << found << " of " << theirs.size() << ", missed:\n" << missed;
  }
}

// On real data against a second implementation: a rule text of every
// element kind in two stages, over miscfiles' lists and an expression,
// matched over the fortunes with the driver's context, gives exactly the
// concepts that tests/oxle/oxle_rules_reference.py finds by reading the
// rules for what they mean (its own words, items, matching and choice).
TEST(OxletoolMatch, FortunesGiveTheConceptsOfThePythonReference) {
  ScratchDir dir;
  oxle_corpus::write_lines(dir.path() + "/firstnames.txt", oxle_corpus::propernames());
  oxle_corpus::write_lines(dir.path() + "/connectives.txt",
                           oxle_corpus::lines_of(oxle_corpus::run("gzip -dc /usr/share/dict/connectives.gz")));
  oxle_corpus::write_lines(dir.path() + "/countries.txt",
                           oxle_corpus::lines_of(oxle_corpus::run(
                               "gzip -dc /usr/share/misc/countries.gz | grep -v '^#' | cut -d: -f4")));
  const std::string rules = dir.path() + "/reference.rules";
  const std::vector<std::string> outputs = {"PERSON", "SPEAKER", "PLACE", "WHEN",    "PHRASE", "TITLED",
                                            "HEADING", "MEETING", "DATED", "country", "year"};
  std::string output = "output";
  for (const std::string &o : outputs) output += " " + o;
  oxle_corpus::write_lines(
      rules, {"tokenizer charset [A-Za-z0-9]", "list firstname < firstnames.txt",
              "list connective < connectives.txt", "list country < countries.txt",
              "list title: Mr | Mrs | Ms | Dr | Sir | Lady | Lord", "regex year: (1[5-9]|20)[0-9][0-9]",
              "priority country 15", "priority year 12", output,
              // A list or a title, then one or two capitalised words.
              "concept PERSON 20 = (firstname | title) _cap _cap?",
              "concept SPEAKER 8 = {_cap} (\"said\" | \"says\")",
              "concept PLACE 18 = \"in\" {country}",
              "concept WHEN 16 = (\"in\" | \"of\" | \"since\") {year}",
              "concept PHRASE 6 = {\"the\" _w connective* \"and\"} _w",
              // No tagger: the tag never matches, the words do.
              "concept TITLED 7 = (:N | \"Mr\" | \"Mrs\") {_cap}",
              "concept HEADING 9 = \"The\" {_cap+}", "stage",
              "concept MEETING 25 = {PERSON \"and\" (PERSON | firstname)}",
              "concept DATED 24 = PERSON _w? WHEN"});
  ox *compiled = compile_oxle_text(oxle_corpus::read_file(rules), dir.path());
  ASSERT_NE(compiled, nullptr);
  const std::string text = dir.path() + "/fortunes", fortunes = oxle_corpus::fortunes();
  std::ofstream(text, std::ios::binary) << fortunes;
  auto escaped = [](const std::string &t) {
    std::string out;
    for (char b : t) {
      if (b == '\\' || b == '\t' || b == '\n' || b == '\r')
        out += std::string("\\") + (b == '\\' ? '\\' : b == '\t' ? 't' : b == '\n' ? 'n' : 'r');
      else
        out += b;
    }
    return out;
  };
  // The driver's context, and the lines `oxletool match` prints.
  std::vector<std::string> ours;
  {
    oxle_corpus::Driver driver(compiled);
    ox_result *r = driver.result;
    match_ox(r, fortunes.c_str(), compiled, driver.context, driver.engine);
    d_string *label = init_d_string(64), *matched = init_d_string(64);
    for (uint32_t k = 0; k < get_nb_concepts_ox_result(r); ++k) {
      uint32_t start = 0, end = 0, first = 0, last = 0;
      get_concept_ox_result(label, k, r, compiled);
      get_concept_pos_ox_result(&start, &end, &first, &last, k, r, compiled);
      get_concept_matching_string_ox_result(matched, k, r, compiled);
      ours.push_back(escaped(label->buffer) + "\t" + std::to_string(start) + "\t" + std::to_string(end) + "\t" +
                     escaped(matched->buffer));
    }
    free_d_string(label);
    free_d_string(matched);
  }
  rm_ox(compiled, 0);
  std::vector<std::string> theirs = oxle_corpus::lines_of(oxle_corpus::run(
      "/usr/bin/python3 " QUV_SOURCE_DIR "/tests/oxle/oxle_rules_reference.py " + rules + " " + text));
  // Every label is found, so every rule and item kind takes part.
  std::map<std::string, size_t> per_label;
  for (const std::string &line : theirs) ++per_label[line.substr(0, line.find('\t'))];
  for (const std::string &o : outputs) EXPECT_GT(per_label[o], 0u) << o;
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  EXPECT_GT(theirs.size(), 10000u);
  std::vector<std::string> only_ours, only_theirs;
  std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(only_ours));
  std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::back_inserter(only_theirs));
  auto first_of = [](const std::vector<std::string> &v) {
    std::string out;
    for (size_t i = 0; i < v.size() && i < 20; ++i) out += v[i] + "\n";
    return out;
  };
  EXPECT_TRUE(only_ours.empty()) << only_ours.size() << " only ours:\n" << first_of(only_ours);
  EXPECT_TRUE(only_theirs.empty()) << only_theirs.size() << " only the reference's:\n" << first_of(only_theirs);
}

}  // namespace
