// Dictionary-only pattern sets from word-list automata and from single-word
// and multi-word dictionary files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "builder_fixtures.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/tr_d143.h"
#include "support/recording_hook.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_builders.h"
#include "tokenize/fpat_words.h"
#include "tokenize/tokenizer_o.h"

namespace {

tokenizer_o *charset(const char *set) {
  return charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize(set));
}

struct Found {
  int first_word;
  int end_word;
  std::string word;
  std::string info;
  bool operator==(const Found &o) const {
    return first_word == o.first_word && end_word == o.end_word && word == o.word && info == o.info;
  }
};

std::ostream &operator<<(std::ostream &os, const Found &f) {
  return os << f.first_word << '-' << f.end_word << ' ' << f.word << " [" << f.info << ']';
}

// The dictionary matches of the text with each one's text information.
std::vector<Found> found(fpat *f, const std::string &text, bool single_words) {
  dl_tab *w = init_dl_tab(4), *b = init_dl_tab(4), *v = init_dl_tab(4);
  fpat_engine *e = init_fpat_engine();
  const int n = single_words
                    ? match_fword_string_fpat(w, b, nullptr, v, text.c_str(), 0, f, nullptr)
                    : match_word_string_fpat(w, b, nullptr, v, text.c_str(), 0, f, e);
  std::vector<Found> out;
  d_string *info = init_d_string(10);
  for (int k = 0; k < n; ++k) {
    strcpy_d_string(info, "-");
    get_info_fpat(info, v->cells[k], f);
    out.push_back({w->cells[2 * k], w->cells[2 * k + 1],
                   text.substr(static_cast<size_t>(b->cells[2 * k]),
                               static_cast<size_t>(b->cells[2 * k + 1] - b->cells[2 * k])),
                   info->buffer});
  }
  free_d_string(info);
  for (dl_tab *t : {w, b, v}) free_dl_tab(t);
  rm_fpat_engine(e, 0);
  return out;
}

using DictionaryOnlySets = BuilderTest;

TEST_F(DictionaryOnlySets, SingleWordDictionaryKeepsTheLastTextOfAKey) {
  const std::string in = file("words", "apple,fruit\npear\napple,tree\n");
  for (int huffman : {0, 1}) {
    fpat *f = build_sf_from_sw_dic_fpat(in.c_str(), charset("[a-z]"), nullptr, huffman, 0, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->dictionary_only, 1);
    EXPECT_EQ(f->failure_tab, nullptr);
    EXPECT_EQ(f->reverse_aut, nullptr);
    EXPECT_EQ(f->forward_fso->type, FSO_TYPE_TR_D143);
    EXPECT_EQ(found(f, "a pear, apple", true),
              (std::vector<Found>{{1, 1, "pear", "-"}, {2, 2, "apple", "tree"}}));
    rm_fpat(f, 0);
  }
  expect_no_working_files({"words"});
}

TEST_F(DictionaryOnlySets, EscapedCommaIsPartOfTheKey) {
  const std::string in = file("words", "a\\,b,x\n");
  fpat *f = build_sf_from_sw_dic_fpat(in.c_str(), charset("[a-z,]"), nullptr, 0, 0, 0);
  ASSERT_NE(f, nullptr);
  // The information line is looked up under "a\" and gives no text.
  EXPECT_EQ(found(f, "a,b", true), (std::vector<Found>{{0, 0, "a,b", "-"}}));
  rm_fpat(f, 0);
}

TEST_F(DictionaryOnlySets, InsensitiveSingleWordsAreLowerCased) {
  const std::string in = file("words", "Apple,fruit\n");
  fpat *f = build_sf_from_dic_fpat_insensitive(in.c_str(), charset("[A-Za-z]"), nullptr, 0, 1, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->case_insensitive, 1);
  const auto lower = [&](const std::string &text) {
    dl_tab *w = init_dl_tab(4), *b = init_dl_tab(4), *v = init_dl_tab(4);
    const int n =
        match_fword_string_fpat_insensitive(w, b, nullptr, v, text.c_str(), 0, f, nullptr);
    for (dl_tab *t : {w, b, v}) free_dl_tab(t);
    return n;
  };
  EXPECT_EQ(lower("APPLE"), 1);
  EXPECT_TRUE(found(f, "Apple", true).empty());
  EXPECT_EQ(found(f, "apple", true), (std::vector<Found>{{0, 0, "apple", "fruit"}}));
  rm_fpat(f, 0);
}

TEST_F(DictionaryOnlySets, MultiWordKeysAreNormalised) {
  const std::string in =
      file("phrases", "new  york ,state\nnew york,city\nnew,n\n\tred\twine\t,drink\n");
  fpat *f = build_sf_from_mw_dic_fpat(in.c_str(), charset("[a-z]"), nullptr, 0, 0, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(found(f, "new york and red wine, new", false),
            (std::vector<Found>{
                {0, 2, "new york", "state"}, {3, 5, "red wine", "drink"}, {5, 6, "new", "n"}}));
  rm_fpat(f, 0);
  fpat *chosen = build_sf_from_dic_fpat(in.c_str(), charset("[a-z]"), nullptr, 0, 0, 0);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(found(chosen, "new york", false).size(), 1u);
  rm_fpat(chosen, 0);
  expect_no_working_files({"phrases"});
}

TEST_F(DictionaryOnlySets, KeyOfSeparatorsOnlyIsWarnedAndTakenEmpty) {
  const std::string in = file("phrases", "  ,x\nnew york,city\n");
  RecordingHooks hooks;
  fpat *f = build_sf_from_mw_dic_fpat(in.c_str(), charset("[a-z]"), nullptr, 0, 0, 0);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, 1);
  EXPECT_EQ(hooks.reports()[0].text, "data wrong [  ,x]\n");
  EXPECT_EQ(found(f, "new york", false).size(), 1u);
  rm_fpat(f, 0);
}

// The line without a comma is reported and the build fails: the process
// goes on.
TEST_F(DictionaryOnlySets, MultiWordLineWithoutCommaFailsTheBuild) {
  const std::string in = file("phrases", "new york,city\nred wine\n");
  tokenizer_o *tk = charset("[a-z]");
  RecordingHooks hooks;
  EXPECT_EQ(build_sf_from_mw_dic_fpat(in.c_str(), tk, nullptr, 0, 0, 0), nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, 0);
  EXPECT_EQ(hooks.reports()[0].text, "data format wrong [red wine]\n");
  EXPECT_EQ(tk->ref_count, 0);
  rm_tokenizer_o(tk, 0);
  expect_no_working_files({"phrases"});
}

TEST_F(DictionaryOnlySets, UnreadableOrEmptyDictionaryGivesNone) {
  tokenizer_o *tk = charset("[a-z]");
  RecordingHooks hooks;
  const std::string missing = (dir / "none").string();
  EXPECT_EQ(build_sf_from_sw_dic_fpat(missing.c_str(), tk, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(build_sf_from_mw_dic_fpat(missing.c_str(), tk, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(hooks.count(), 2u);
  EXPECT_TRUE(hooks.saw("Unable to open " + missing + "."));
  hooks.clear();
  const std::string empty = file("empty", "\n\n");
  EXPECT_EQ(build_sf_from_sw_dic_fpat(empty.c_str(), tk, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(build_sf_from_mw_dic_fpat(empty.c_str(), tk, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(hooks.count(), 0u);
  rm_tokenizer_o(tk, 0);
  expect_no_working_files({"empty"});
}

// A working file that does not read back as it was written (here: the
// file size limit cuts the acceptor's header) is a failure reported
// through the error hook, not an end of the process.
TEST_F(DictionaryOnlySets, AcceptorFileThatDoesNotReadBackIsReported) {
  const std::string in = file("words", "a\n");
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{6, 6};
    setrlimit(RLIMIT_FSIZE, &limit);
    RecordingHooks hooks;
    fpat *f = build_sf_from_sw_dic_fpat(in.c_str(), charset("[a-z]"), nullptr, 0, 0, 0);
    _exit(f == nullptr && hooks.saw("Unknwon file type in _compord.\n") ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expect_no_working_files({"words"});
}

// ------------------------------------------------------------ word-list automata

FSOBJECT *word_list(const std::vector<std::string> &words) {
  AT_L13 *aut = init_at_l13(10);
  add_state_atl13(aut);
  for (const std::string &w : words) add_path_tree_atl13(aut, 0, w.c_str(), 5);
  return at_l13_to_fsobject(aut);
}

TEST_F(DictionaryOnlySets, WordListAutomataOfEachLayout) {
  const std::string info = file("info", "pie,dessert\napple,fruit\n");
  FSOBJECT *acceptor = word_list({"apple", "pie"});
  fpat *from_acceptor = build_sf_fpat(acceptor, info.c_str(), charset("[a-z]"), nullptr, 0);
  ASSERT_NE(from_acceptor, nullptr);
  EXPECT_EQ(found(from_acceptor, "apple pie", true),
            (std::vector<Found>{{0, 0, "apple", "fruit"}, {1, 1, "pie", "dessert"}}));
  // The numbering transducer is shared with the set.
  TR_D143 *numbering = static_cast<TR_D143 *>(from_acceptor->forward_fso->fso_object);
  FSOBJECT *shared = tr_d143_to_fsobject(numbering);
  fpat *from_transducer = build_sf_fpat(shared, info.c_str(), charset("[a-z]"), nullptr, 0);
  ASSERT_NE(from_transducer, nullptr);
  EXPECT_EQ(from_transducer->forward_fso->fso_object, numbering);
  rm_fsobject(shared);
  rm_fpat(from_acceptor, 0);
  EXPECT_EQ(found(from_transducer, "pie", true), (std::vector<Found>{{0, 0, "pie", "dessert"}}));
  rm_fpat(from_transducer, 0);
  EXPECT_EQ(acceptor->nb_states, 9u);  // the caller's automaton as it was
  rm_fsobject(acceptor);
}

TEST_F(DictionaryOnlySets, InsensitiveWordListLeavesTheCallersAutomatonUsable) {
  FSOBJECT *acceptor = word_list({"Apple", "apricot", "Pie"});
  fpat *f = build_sf_fpat_insensitive(acceptor, nullptr, charset("[a-z]"), nullptr, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->case_insensitive, 1);
  EXPECT_EQ(found(f, "apple pie apricot", true).size(), 3u);
  rm_fpat(f, 0);
  fpat *again = build_sf_fpat(acceptor, nullptr, charset("[A-Za-z]"), nullptr, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(found(again, "Apple apple", true).size(), 1u);
  rm_fpat(again, 0);
  rm_fsobject(acceptor);
}

TEST(DictionaryOnlyLayouts, OtherLayoutsAreRefused) {
  fpat *probe = build_from_str_fpat("ab");
  atd_fpat(probe);  // a direct-access acceptor is no word list
  RecordingHooks hooks;
  EXPECT_EQ(build_sf_fpat(probe->forward_fso, nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_TRUE(hooks.saw("Unsupported word-list layout (486949).\n"));
  rm_fpat(probe, 0);
}

// ------------------------------------------------------------ the two routes

// Every word of a set's numbering transducer with its number and text.
std::map<std::string, std::pair<uint32_t, std::string>> entries_of(fpat *f) {
  std::map<std::string, std::pair<uint32_t, std::string>> out;
  FSOBJECT *fso = f->forward_fso;
  const auto *numbering = static_cast<const TR_D143 *>(fso->fso_object);
  d_string *info = init_d_string(10);
  std::string prefix;
  std::function<void(uint32_t)> walk = [&](uint32_t s) {
    if (fso->stateType(fso, s) != 0) {
      uint32_t value = 0;
      const uint32_t n = app_trans_tr_d143(&value, prefix.c_str(), numbering);
      strcpy_d_string(info, "-");
      get_info_fpat(info, static_cast<int32_t>(n), f);
      out[prefix] = {n, info->buffer};
    }
    void *cursor = fso->getTransX(fso);
    std::vector<std::pair<char, uint32_t>> next;
    for (void *c = fso->firstTransX(fso, cursor, s); c; c = fso->nextTransX(fso, cursor))
      next.emplace_back(static_cast<char>(fso->labelX(fso, cursor, 0)), fso->arrStateX(fso, cursor));
    fso->freeTransX(fso, cursor);
    for (const auto &[letter, to] : next) {
      prefix += letter;
      walk(to);
      prefix.pop_back();
    }
  };
  walk(0);
  free_d_string(info);
  return out;
}

struct RouteCase {
  const char *name;
  std::string content;
};

void PrintTo(const RouteCase &c, std::ostream *os) { *os << c.name; }

class DictionaryRoutes : public BuilderTest, public testing::WithParamInterface<RouteCase> {};

// The keys gathered and sorted in memory give the set that the save-RAM
// route (working list, sort on disk, block builder) gives: the same words,
// each with the same number and text, also where a key holds what the
// working list's escapes or line ends would change; or the same refusal.
TEST_P(DictionaryRoutes, InMemoryGivesTheSaveRamSet) {
  const std::string in = file("words", GetParam().content);
  tokenizer_o *tk = charset("[a-z]");
  tk->ref_count = 1;  // the test's own reference, kept when a build fails
  for (int insensitive : {0, 1}) {
    SCOPED_TRACE(insensitive ? "insensitive" : "sensitive");
    std::vector<std::string> reports[2];
    fpat *sets[2] = {};
    for (int save_ram : {0, 1}) {
      RecordingHooks hooks;
      sets[save_ram] = build_sf_from_sw_dic_fpat(in.c_str(), tk, nullptr, 0, save_ram, insensitive);
      for (const auto &r : hooks.reports()) reports[save_ram].push_back(r.text);
    }
    EXPECT_EQ(reports[0], reports[1]);
    fpat *memory = sets[0], *blocks = sets[1];
    ASSERT_EQ(memory == nullptr, blocks == nullptr);
    if (!memory) continue;
    const auto words = entries_of(memory);
    EXPECT_FALSE(words.empty());
    EXPECT_EQ(words, entries_of(blocks));
    rm_fpat(memory, 0);
    rm_fpat(blocks, 0);
  }
  EXPECT_EQ(tk->ref_count, 1);
  tk->ref_count = 0;
  rm_tokenizer_o(tk, 0);
  expect_no_working_files({"words"});
}

std::string many_words() {
  std::string out;
  uint32_t x = 12345;
  for (int i = 0; i < 3000; ++i) {
    x = x * 1103515245u + 12345u;
    std::string w;
    for (uint32_t n = 1 + (x >> 28); n-- > 0;) {
      x = x * 1103515245u + 12345u;
      w += "abcABC\xe9\xff"[(x >> 24) % 8];
    }
    out += w + (i % 3 ? ",t" + std::to_string(i) : "") + "\n";
  }
  return out;
}

const RouteCase kRoutes[] = {
    {"repeated_keys_and_case", "pear\napple,fruit\nApple\napple,tree\nAPPLE,x\n"},
    {"escaped_comma", "a\\,b,x\nab,y\n"},
    {"escapes_read_again", "x\\\\c,1\ny\\\\n,2\nw\\\\r,3\nv\\\\\\\\,4\nz\\\n"},
    {"carriage_return_inside", "cab\nca\rt,x\n"},
    {"empty_keys_beside_words", ",x\n,y\nword\n"},
    {"many_words", many_words()},
};

INSTANTIATE_TEST_SUITE_P(Dictionaries, DictionaryRoutes, testing::ValuesIn(kRoutes),
                         [](const testing::TestParamInfo<RouteCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
