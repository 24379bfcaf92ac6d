// The numbered-dictionary builders: line formats and escapes, the merging of
// blocks, progress texts, save-RAM files, refused lines and numbers, and the
// dictionary of three Debian word lists against OpenFst's minimisation.
#include "fst/layouts/dicnum.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/d_strings.h"
#include "foundation/named_file.h"
#include "foundation/slp.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_path.h"
#include "fst/layouts/at_l13_words.h"
#include "fst/props.h"
#include "support/recording_hook.h"

namespace {

// A list file removed with the fixture.
struct list_file {
  explicit list_file(const std::string &text) {
    char name[] = "/tmp/dicnum_list_XXXXXX";
    close(mkstemp(name));
    path = name;
    std::ofstream(path, std::ios::binary) << text;
  }
  ~list_file() { unlink(path.c_str()); }
  std::string path;
};

// "word=type" of every word, in byte order.
std::vector<std::string> words_of(const AT_L13 *aut) {
  std::vector<std::string> out;
  path_at_l13 *path = init_path_at_l13(4096);
  for (uint32_t t = first_path_at_l13(path, aut, 0); t != FSO_ABSENT; t = next_path_at_l13(path, aut))
    out.push_back(std::string(path->word, path->length) + "=" + std::to_string(t));
  free_path_at_l13(path);
  return out;
}

// States and cells reachable from state 0.
std::pair<uint32_t, uint32_t> reachable(const AT_L13 *aut) {
  std::vector<char> seen(aut->nb_states, 0);
  std::vector<uint32_t> todo{0};
  seen[0] = 1;
  uint32_t states = 0, cells = 0;
  while (!todo.empty()) {
    uint32_t s = todo.back();
    todo.pop_back();
    ++states;
    for (uint32_t c = aut->state[s].first; c != 0; c = cell_at_l13_of(aut, c)->next) {
      ++cells;
      uint32_t d = cel_d_13(cell_at_l13_of(aut, c)->value);
      if (!seen[d]) {
        seen[d] = 1;
        todo.push_back(d);
      }
    }
  }
  return {states, cells};
}

struct quiet {
  quiet() { set_no_dicnum_trace(1); }
  ~quiet() { set_no_dicnum_trace(0); }
};

AT_L13 *build_new(const std::string &path, int32_t format, int32_t block, bool save_ram,
                  char sep = ',') {
  dicnum_builder *b = init_dicnum_builder();
  set_fixed_type_dicnum_builder(b, format);
  set_block_size_dicnum_builder(b, block);
  set_sep_dicnum_builder(b, sep);
  if (save_ram) set_save_ram_dicnum_builder(b, 1);
  AT_L13 *aut = set_file_dicnum_builder(b, path.c_str()) ? dicnum_aut_new(b) : nullptr;
  rm_dicnum_builder(b, 0);
  return aut;
}

AT_L13 *build_old(const std::string &path, int32_t format, int32_t block, char sep = ',') {
  FILE *in = fopen(path.c_str(), "r");
  AT_L13 *aut = dicnum_aut(in, sep, block, format);
  fclose(in);
  return aut;
}

struct format_case {
  const char *name;
  int32_t format;
  const char *line;
  std::vector<std::string> words;
};

class DicnumLineFormats : public ::testing::TestWithParam<format_case> {};

TEST_P(DicnumLineFormats, BothBuildersReadTheWordAndItsType) {
  quiet q;
  const format_case &c = GetParam();
  list_file list(std::string(c.line) + "\n");
  for (int32_t save_ram : {0, 1}) {
    AT_L13 *aut = build_new(list.path, c.format, 65536, save_ram != 0);
    ASSERT_NE(aut, nullptr);
    EXPECT_EQ(words_of(aut), c.words) << "save-RAM " << save_ram;
    free_at_l13(aut);
  }
  AT_L13 *old = build_old(list.path, c.format, 65536);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(words_of(old), c.words);
  free_at_l13(old);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DicnumLineFormats,
    ::testing::Values(
        format_case{"NumberPlusOne", 0, "dog,7", {"dog=8"}},
        format_case{"InformationGivesFive", 1, "dog,7", {"dog=5"}},
        format_case{"OtherFormatsReadAsInformation", 5, "dog,7", {"dog=5"}},
        format_case{"LastSeparatorInFormatFour", 4, "a,b,3", {"a,b=4"}},
        format_case{"FirstSeparatorInFormatZero", 0, "a,b,3", {"a=1"}},
        format_case{"ZeroIsTypeOne", 0, "x,0", {"x=1"}},
        format_case{"LargestNumber", 0, "x,99999998", {"x=99999999"}},
        format_case{"ShortEscapeComma", 2, "x\\cy", {"x,y=5"}},
        format_case{"ShortEscapeLeavesOthers", 2, "a\\tb", {"a\\tb=5"}},
        format_case{"FullEscapeHex", 3, "\\x41", {"A=5"}},
        format_case{"FullEscapeTabAndSlash", 3, "a\\tb\\/c\\\\", {"a\tb/c\\=5"}},
        format_case{"FullEscapeIncompleteHexStays", 3, "\\x4", {"\\x4=5"}},
        format_case{"CarriageReturnEndsTheLine", 2, "ab\rcd", {"ab=5"}}),
    [](const ::testing::TestParamInfo<format_case> &info) { return std::string(info.param.name); });

TEST(DicnumBlocks, BlocksOfTwoMergeLikeABinaryCounter) {
  // The stack of the stream builder after each block of the words a to e.
  AT_L13 *automata[8] = {};
  int32_t levels[8] = {};
  uint32_t height = 0;
  std::vector<size_t> block_sizes = {2, 2, 1};
  std::vector<uint32_t> heights_after = {1, 1, 2};
  std::vector<int32_t> bottom_level = {1, 2, 2};
  list_file all("a\nb\nc\nd\ne\n");
  FILE *in = fopen(all.path.c_str(), "r");
  slp *pairs = init_slp(100);
  for (size_t k = 0; k < block_sizes.size(); ++k) {
    if (automata[height] == nullptr) automata[height] = init_at_l13(10);  // or the spare one
    ASSERT_EQ(lst_atl13_buff(automata[height], in, 0, ',', 2, 2),
              static_cast<int32_t>(block_sizes[k]));
    levels[height] = 1;
    ++height;
    ASSERT_EQ(red_stack(automata, levels, &height, pairs, nullptr, nullptr), 1);
    EXPECT_EQ(height, heights_after[k]) << "after block " << k;
    EXPECT_EQ(levels[0], bottom_level[k]) << "after block " << k;
  }
  // {e} waits above {a, b, c, d} until the end.
  EXPECT_EQ(words_of(automata[0]), (std::vector<std::string>{"a=5", "b=5", "c=5", "d=5"}));
  EXPECT_EQ(words_of(automata[1]), (std::vector<std::string>{"e=5"}));
  ASSERT_EQ(red_stack_final(automata, &height, pairs, nullptr, nullptr), 1);
  EXPECT_EQ(height, 1u);
  EXPECT_EQ(words_of(automata[0]), (std::vector<std::string>{"a=5", "b=5", "c=5", "d=5", "e=5"}));
  fclose(in);
  for (AT_L13 *a : automata)
    if (a != nullptr) free_at_l13(a);
  free_slp(pairs);
}

TEST(DicnumBlocks, BuildersOfBlocksOfTwoAcceptTheFiveWords) {
  quiet q;
  list_file list("a\nb\nc\nd\ne\n");
  std::vector<std::string> five = {"a=5", "b=5", "c=5", "d=5", "e=5"};
  for (int32_t save_ram : {0, 1}) {
    AT_L13 *aut = build_new(list.path, 2, 2, save_ram != 0);
    ASSERT_NE(aut, nullptr);
    EXPECT_EQ(words_of(aut), five);
    EXPECT_EQ(aut->prop->subsequential[0], 1);
    free_at_l13(aut);
  }
  AT_L13 *old = build_old(list.path, 2, 2);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(words_of(old), five);
  free_at_l13(old);
}

TEST(DicnumBlocks, TheMostRecentBlockWinsInTheObjectBuilderTheEarlierInTheStreamOne) {
  quiet q;
  // "w" numbered 1 in the first block, 2 in the second.
  list_file list("w,1\nx,0\nw,2\ny,0\n");
  AT_L13 *recent = build_new(list.path, 0, 2, false);
  AT_L13 *earlier = build_old(list.path, 0, 2);
  ASSERT_NE(recent, nullptr);
  ASSERT_NE(earlier, nullptr);
  EXPECT_EQ(isin_at_l13("w", recent), 3u);
  EXPECT_EQ(isin_at_l13("w", earlier), 2u);
  free_at_l13(recent);
  free_at_l13(earlier);
}

TEST(DicnumBlocks, EmptyListGivesStateZeroOnly) {
  quiet q;
  list_file list("");
  list_file blank_lines("\n\n");
  for (bool save_ram : {false, true}) {
    AT_L13 *aut = build_new(list.path, 2, 65536, save_ram);
    ASSERT_NE(aut, nullptr);
    EXPECT_EQ(aut->nb_states, 1u);
    EXPECT_EQ(aut->nb_trans, 0u);
    EXPECT_EQ(aut->state[0].type, 0);
    free_at_l13(aut);
    // Empty lines are skipped by the object builder.
    aut = build_new(blank_lines.path, 2, 65536, save_ram);
    ASSERT_NE(aut, nullptr);
    EXPECT_EQ(aut->nb_states, 1u);
    free_at_l13(aut);
  }
  AT_L13 *old = build_old(list.path, 2, 65536);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->nb_states, 1u);
  EXPECT_EQ(old->state[0].type, 0);
  free_at_l13(old);
}

TEST(DicnumProgress, HundredThousandLinesPrintBlockTotals) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "w" + std::to_string(i) + "\n";
  list_file list(text);
  const std::string expected = "0...65536...131072...done.\n";
  testing::internal::CaptureStderr();
  AT_L13 *aut = build_new(list.path, 2, 65536, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
  ASSERT_NE(aut, nullptr);
  EXPECT_EQ(card_atl13(aut), 100000);
  free_at_l13(aut);
  testing::internal::CaptureStderr();
  AT_L13 *old = build_old(list.path, 2, 65536);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(isin_at_l13("w99999", old), 5u);
  free_at_l13(old);
  // Silenced.
  quiet q;
  testing::internal::CaptureStderr();
  aut = build_new(list.path, 2, 65536, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  free_at_l13(aut);
}

bool exists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

TEST(DicnumSaveRam, SameAutomatonAndNoFileLeftAfterRelease) {
  quiet q;
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "k" + std::to_string(i * 7919 % 3001) + "," + std::to_string(i) + "\n";
  list_file list(text);
  AT_L13 *memory = build_new(list.path, 0, 100, false);
  dicnum_builder *b = init_dicnum_builder();
  set_fixed_type_dicnum_builder(b, 0);
  set_block_size_dicnum_builder(b, 100);
  set_save_ram_dicnum_builder(b, 1);
  ASSERT_EQ(set_file_dicnum_builder(b, list.path.c_str()), 1);
  AT_L13 *saved = dicnum_aut_new(b);
  ASSERT_NE(saved, nullptr);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(words_of(saved), words_of(memory));
  EXPECT_EQ(reachable(saved), reachable(memory));
  // The files of the positions used are still there until the release.
  std::vector<std::string> paths;
  for (int32_t p = 0; p <= b->stack->highest; ++p)
    paths.emplace_back(get_at_d_strings(nullptr, b->stack->paths, static_cast<uint32_t>(p)));
  ASSERT_GE(paths.size(), 2u);
  for (const std::string &p : paths) EXPECT_TRUE(exists(p)) << p;
  rm_dicnum_builder(b, 0);
  for (const std::string &p : paths) EXPECT_FALSE(exists(p)) << p;
  free_at_l13(saved);
  free_at_l13(memory);
}

TEST(DicnumSaveRam, APlantedSymlinkDoesNotRedirectTheWrites) {
  dicnum_stack *stack = init_dicnum_stack(1);
  AT_L13 *first = init_at_l13(10);
  add_state_atl13(first);
  add_path_tree_atl13(first, 0, "one", 5);
  ASSERT_EQ(push_dicnum_stack(stack, first, 0), 1);
  std::string path = get_at_d_strings(nullptr, stack->paths, 0);
  // Someone replaces the file of position 0 by a link to a file of theirs.
  list_file victim("untouched");
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(symlink(victim.path.c_str(), path.c_str()), 0);
  int32_t level = -1;
  AT_L13 *back = pop_dicnum_stack(stack, &level);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(words_of(back), (std::vector<std::string>{"one=5"}));
  add_path_tree_atl13(back, 0, "two", 5);
  ASSERT_EQ(push_dicnum_stack(stack, back, 1), 1);
  std::ifstream in(victim.path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "untouched");
  back = pop_dicnum_stack(stack, &level);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(words_of(back), (std::vector<std::string>{"one=5", "two=5"}));
  free_at_l13(back);
  free_dicnum_stack(stack);
  // The release removes the name (the link), not the file it points to.
  EXPECT_FALSE(exists(path));
  EXPECT_TRUE(exists(victim.path));
}

struct refused_case {
  const char *name;
  int32_t format;
  const char *list;
  const char *message;
};

class DicnumRefusedLines : public ::testing::TestWithParam<refused_case> {};

TEST_P(DicnumRefusedLines, ReportedAndNoTemporaryFileLeft) {
  quiet q;
  const refused_case &c = GetParam();
  // Enough good lines before the bad one for files at two positions.
  std::string text;
  for (int i = 0; i < 10; ++i) text += "g" + std::to_string(i) + ",1\n";
  list_file list(text + c.list);
  RecordingHooks hooks;
  for (int32_t save_ram : {0, 1}) {
    hooks.clear();
    dicnum_builder *b = init_dicnum_builder();
    set_fixed_type_dicnum_builder(b, c.format);
    set_block_size_dicnum_builder(b, 2);
    set_save_ram_dicnum_builder(b, save_ram);
    ASSERT_EQ(set_file_dicnum_builder(b, list.path.c_str()), 1);
    EXPECT_EQ(dicnum_aut_new(b), nullptr);
    ASSERT_EQ(hooks.count(), 1u);
    EXPECT_EQ(hooks.reports()[0].text, c.message);
    for (int32_t p = 0; p <= b->stack->highest; ++p)
      EXPECT_STREQ(get_at_d_strings(nullptr, b->stack->paths, static_cast<uint32_t>(p)), "");
    if (save_ram) {
      EXPECT_GE(b->stack->highest, 1);
    }
    rm_dicnum_builder(b, 0);
  }
  // The stream builder refuses the list as a whole.
  hooks.clear();
  testing::internal::CaptureStderr();
  EXPECT_EQ(build_old(list.path, c.format, 2), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("error lst_atl13 0.\n", 0), 0u) << err;
  EXPECT_EQ(hooks.count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DicnumRefusedLines,
    ::testing::Values(
        refused_case{"MissingSeparator", 1, "nosep\n",
                     "Input line incorrectly formatted, separator \",\" missing:\n----\n  nosep\n----\n"},
        refused_case{"MinusOneInFormatZero", 0, "neg,-1\n",
                     "Input line incorrectly formatted, number outside 0 to 99999998:\n----\n  neg,-1\n----\n"},
        refused_case{"MinusOneInFormatFour", 4, "a,b,-1\n",
                     "Input line incorrectly formatted, number outside 0 to 99999998:\n----\n  a,b,-1\n----\n"},
        refused_case{"NumberAboveTheLargest", 0, "big,99999999\n",
                     "Input line incorrectly formatted, number outside 0 to 99999998:\n----\n  big,99999999\n----\n"}),
    [](const ::testing::TestParamInfo<refused_case> &info) { return std::string(info.param.name); });

TEST(DicnumReaders, ReturningHookKeepsTheTextOfALineWithoutSeparatorButNoBadNumber) {
  list_file list("a,1\nnosep\nneg,-1\n\nb,2\n");
  tvf *in = open_from_filename_tvf(list.path.c_str(), "r");
  AT_L13 *aut = init_at_l13(10);
  RecordingHooks hooks;
  EXPECT_EQ(lst_tvf_atl13_buff(aut, in, 1, ',', 100, 0), 1);
  EXPECT_EQ(hooks.count(), 2u);
  EXPECT_EQ(words_of(aut), (std::vector<std::string>{"a=2", "b=3", "nosep=5"}));
  free_at_l13(aut);
  rm_tvf(in, in->owner);
}

TEST(DicnumReaders, UnknownModeReadsNothing) {
  list_file list("a\n");
  FILE *in = fopen(list.path.c_str(), "r");
  AT_L13 *aut = init_at_l13(10);
  EXPECT_EQ(lst_atl13_buff(aut, in, 7, ',', 100, 2), 0);
  EXPECT_EQ(aut->nb_states, 1u);
  EXPECT_EQ(aut->prop->acyclic, 1);
  fclose(in);
  free_at_l13(aut);
}

TEST(DicnumBuilder, UnopenableListIsReported) {
  RecordingHooks hooks;
  dicnum_builder *b = init_dicnum_builder();
  EXPECT_EQ(set_file_dicnum_builder(b, "/nonexistent/list"), 0);
  EXPECT_TRUE(hooks.saw("/nonexistent/list: cannot open file\n"));
  rm_dicnum_builder(b, 0);
}

// The sorted union of Debian's wamerican, wbritish and web2 lists.
std::vector<std::string> three_lists() {
  std::set<std::string> all;
  for (const char *path :
       {"/usr/share/dict/american-english", "/usr/share/dict/british-english", "/usr/share/dict/web2"}) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string line;
    while (std::getline(in, line))
      if (!line.empty()) all.insert(line);
  }
  return {all.begin(), all.end()};
}

TEST(DicnumWordLists, ThreeDebianListsGiveTheMinimalAutomatonOfTheList) {
  std::vector<std::string> words = three_lists();
  if (words.empty()) GTEST_SKIP() << "wamerican, wbritish or miscfiles missing";
  quiet q;
  std::string text;
  for (const std::string &w : words) text += w + "\n";
  list_file list(text);
  AT_L13 *aut = build_new(list.path, 2, 65536, false);
  ASSERT_NE(aut, nullptr);
  // Every word and only those.
  path_at_l13 *path = init_path_at_l13(4096);
  size_t k = 0;
  bool same = true;
  for (uint32_t t = first_path_at_l13(path, aut, 0); t != FSO_ABSENT; t = next_path_at_l13(path, aut), ++k)
    same = same && k < words.size() && words[k] == std::string(path->word, path->length) && t == 5;
  free_path_at_l13(path);
  EXPECT_TRUE(same);
  EXPECT_EQ(k, words.size());
  // OpenFst 1.7.9 (libfst-tools) on the same list (LC_ALL=C sort -u of the
  // three files, 306,288 words), a trie written as an acceptor text with
  // label byte + 1: `fstcompile --acceptor | fstdeterminize | fstminimize`,
  // then `fstinfo`: 145,630 states, 332,479 arcs.
  EXPECT_EQ(reachable(aut), std::make_pair(145630u, 332479u));
  free_at_l13(aut);
}

}  // namespace

namespace {

std::string through(const std::string &input, void (*tool)(FILE *, FILE *)) {
  FILE *in = fmemopen(const_cast<char *>(input.data()), input.size(), "r");
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  tool(out, in);
  fclose(out);
  fclose(in);
  std::string result(text, size);
  free(text);
  return result;
}

TEST(DicTextTools, CanonicalDifferenceCutsTheWordEnd) {
  char out[128];
  struct {
    const char *line, *expected;
  } cases[] = {{"walked,walk", "walked,2"},
               {"walked,walk;V", "walked,2;V"},
               {"go,went", "go,2went"},
               {"same,same", "same,"},
               {"be,being", "be,ing"}};
  for (auto &c : cases) {
    EXPECT_EQ(mk_can_diff_line(out, c.line, ',', ';'), 1) << c.line;
    EXPECT_STREQ(out, c.expected) << c.line;
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(mk_can_diff_line(out, "nosep", ',', ';'), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "error 0 mk_can_diff_line. The input lines is of incorrect type.\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(through("ran,run\nbad\n",
                    [](FILE *o, FILE *i) { mk_can_diff(o, i, ',', ';'); }),
            "ran,2un\n");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("The input line bad has an incorrect format.\n"),
            std::string::npos);
}

TEST(DicTextTools, FactorisingGroupsConsecutiveKeys) {
  EXPECT_EQ(through("a,1\na,2\nnone\nb,3\na,4\n", fact_dic), "a,1,2\nb,3\na,4\n");
  char buffer[64] = "k";
  char *position = buffer + 1;
  EXPECT_EQ(fact_line("k;v1\n", &position, "k", ';'), 1);
  EXPECT_EQ(fact_line("kk;v2", &position, "k", ';'), 0);
  EXPECT_STREQ(buffer, "k;v1");
}

TEST(DicTextTools, CodeAutomatonHoldsTheInformationParts) {
  std::string text = "x,NOUN\ny,VERB\nz,NOUN\n";
  FILE *in = fmemopen(text.data(), text.size(), "r");
  AT_L13 *aut = init_at_l13(10);
  EXPECT_EQ(build_code_aut(aut, in, ','), 1);
  fclose(in);
  EXPECT_EQ(words_of(aut), (std::vector<std::string>{"NOUN=5", "VERB=5"}));
  std::string bad = "x,A\nnokey\n";
  in = fmemopen(bad.data(), bad.size(), "r");
  testing::internal::CaptureStderr();
  EXPECT_EQ(build_code_aut(aut, in, ','), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Each line of the dictionary should be of type keySEP1info\nnokey : is not of this type.\n");
  fclose(in);
  free_at_l13(aut);
}

}  // namespace
