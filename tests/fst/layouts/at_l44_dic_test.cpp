// AT_L44 dictionaries from word lists: the block loop and its progress, the
// line formats, refused lines, and real lists (hunspell's en_US.dic, wbritish
// in UTF-16) accepted exactly.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/labels.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_dic.h"
#include "fst/props.h"
#include "fst/support/string_alph.h"
#include "support/recording_hook.h"

namespace {

// Final type at the end of the labels, 0 when the path is missing.
int32_t type_of(AT_L44 *aut, const std::vector<uint32_t> &labels) {
  uint32_t s = 0;
  for (uint32_t l : labels) {
    if (l == FSO_ABSENT) return 0;
    uint32_t n = find_label_at_l44(aut, s, l);
    if (n == 0) return 0;
    s = node_at_l44_of(aut, n)->arrival;
  }
  return aut->state[s].type;
}

// The labels of a byte line cut at '/', looked up without adding.
std::vector<uint32_t> pieces(AT_L44 *aut, const std::string &line, char separator = '/') {
  std::vector<uint32_t> labels;
  std::string piece;
  for (char c : line + separator) {
    if (c != separator) {
      piece += c;
      continue;
    }
    labels.push_back(inString_alph_o(aut->alph, piece.c_str(), nullptr));
    piece.clear();
  }
  return labels;
}

// Accepted paths from state 0 (the automaton is acyclic).
uint64_t count_words(AT_L44 *aut) {
  std::vector<int64_t> memo(aut->nb_states, -1);
  std::function<uint64_t(uint32_t)> count = [&](uint32_t s) -> uint64_t {
    if (memo[s] >= 0) return static_cast<uint64_t>(memo[s]);
    uint64_t n = aut->state[s].type != 0 ? 1 : 0;
    for (uint32_t k = aut->state[s].first; k != 0; k = node_at_l44_of(aut, k)->next)
      n += count(node_at_l44_of(aut, k)->arrival);
    memo[s] = static_cast<int64_t>(n);
    return n;
  };
  return count(0);
}

class AtL44Dic : public ::testing::Test {
 protected:
  void SetUp() override {
    char d[] = "/tmp/at_l44_dic_XXXXXX";
    ASSERT_NE(mkdtemp(d), nullptr);
    dir = d;
  }
  void TearDown() override { EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0); }
  std::string path(const std::string &name) const { return dir + "/" + name; }
  std::string write(const std::string &name, const std::string &text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }
  // dicnc_at_l44 over the text; what it wrote on the standard error stream
  // goes to *progress.
  AT_L44 *build(const std::string &text, uint32_t block, int32_t mode = 0,
                std::string *progress = nullptr) {
    FILE *f = fopen(write("list", text).c_str(), "rb");
    ALPH_O *alph = new_test_string_alph();
    add_count_alph_o(alph);
    testing::internal::CaptureStderr();
    AT_L44 *aut = dicnc_at_l44(f, block, '/', ',', mode, alph);
    std::string err = testing::internal::GetCapturedStderr();
    if (progress != nullptr) *progress = err;
    rm_alph_o(alph, 0);
    fclose(f);
    return aut;
  }
  std::string dir;
};

TEST_F(AtL44Dic, BlocksOfTwoOverFiveLines) {
  std::string progress;
  AT_L44 *aut = build("e\nd\nc\nb/x\na\n", 2, 0, &progress);
  ASSERT_NE(aut, nullptr);
  EXPECT_EQ(progress, "0...2...4...6...done.\n");
  for (const char *line : {"a", "b/x", "c", "d", "e"}) EXPECT_EQ(type_of(aut, pieces(aut, line)), 5) << line;
  EXPECT_EQ(type_of(aut, pieces(aut, "b")), 0);
  EXPECT_EQ(count_words(aut), 5u);
  EXPECT_EQ(aut->alph->ref_count, 1);  // the result's holding only
  rm_at_l44(aut, 0);
}

TEST_F(AtL44Dic, AnEmptyLineEndsABlockAndTheRestStillCounts) {
  std::string progress;
  AT_L44 *aut = build("a\n\nb\nc\nd\n", 3, 0, &progress);
  // a and the empty line; b, c and d; then the end of the file.
  EXPECT_EQ(progress, "0...3...6...9...done.\n");
  for (const char *line : {"a", "b", "c", "d"}) EXPECT_EQ(type_of(aut, pieces(aut, line)), 5) << line;
  EXPECT_EQ(count_words(aut), 4u);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44Dic, AFileEndingAtABlockBoundaryGivesALastEmptyBlock) {
  std::string progress;
  AT_L44 *aut = build("a\nb\nc\nd\n", 2, 0, &progress);
  EXPECT_EQ(progress, "0...2...4...6...done.\n");
  EXPECT_EQ(count_words(aut), 4u);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44Dic, NumberedLines) {
  AT_L44 *aut = build("ab,12\nab,12\nc/d,0\n", 10, 1);
  EXPECT_EQ(type_of(aut, pieces(aut, "ab")), 13);
  EXPECT_EQ(type_of(aut, pieces(aut, "c/d")), 1);
  EXPECT_EQ(count_words(aut), 2u);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44Dic, RefusedLinesAreNamedAndLeftOut) {
  RecordingHooks hooks;
  AT_L44 *aut = build("ab\ncd,-1\nef,100000000\ngh,99999998\n", 10, 1);
  ASSERT_NE(aut, nullptr);
  std::vector<std::string> texts;
  for (const auto &r : hooks.reports()) texts.push_back(r.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Incorrectly formatted line, expected a separator character ','\n=> ab\n",
                       "Number out of range (0 to 99999998) in line\n=> cd,-1\n",
                       "Number out of range (0 to 99999998) in line\n=> ef,100000000\n"}));
  EXPECT_EQ(type_of(aut, pieces(aut, "gh")), 99999999);
  EXPECT_EQ(count_words(aut), 1u);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44Dic, AConflictingNumberStopsWithTheConflictMessage) {
  RecordingHooks hooks;
  AT_L44 *aut = build("ab,1\nab,2\n", 10, 1);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].text,
            "The automaton already contains a path labeled \"ab/\", but the number associated to "
            "the terminal number (2) is incompatible with the new one (3).\n");
  rm_at_l44(aut, 0);
}

TEST_F(AtL44Dic, AnUnknownModeOrAnEmptyBlockIsRefusedWithoutEndingTheProcess) {
  RecordingHooks hooks;
  EXPECT_EQ(build("ab\n", 10, 2), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown mode 2 of the word-list reader.\n"));
  EXPECT_EQ(build("ab\n", 0, 0), nullptr);
  EXPECT_TRUE(hooks.saw("A block of the word-list reader takes at least one line.\n"));
  // The Unicode form read nothing in an unknown mode and came back to the
  // same place for ever.
  hooks.clear();
  FILE *f = fopen(write("u", std::string("\0a\0\n", 4)).c_str(), "rb");
  EXPECT_EQ(dicnum_unicode_at_l44(f, ',', 10, 7), nullptr);
  fclose(f);
  EXPECT_TRUE(hooks.saw("Unknown mode 7 of the word-list reader.\n"));
}

TEST_F(AtL44Dic, OneBlockIntoAnObjectOfItsOwn) {
  FILE *f = fopen(write("one", "x/y\nz\n").c_str(), "rb");
  AT_L44 *aut = init_at_l44(10);
  set_alph_o_at_l44(aut, new_test_string_alph());
  EXPECT_EQ(lst_at_l44_buff(aut, f, '/', 0, ',', 1, nullptr), 1u);  // one line, no more
  EXPECT_EQ(count_words(aut), 1u);
  EXPECT_EQ(lst_at_l44_buff(aut, f, '/', 0, ',', 5, nullptr), 1u);
  EXPECT_EQ(type_of(aut, pieces(aut, "z")), 5);
  EXPECT_EQ(type_of(aut, pieces(aut, "x/y")), 0);  // emptied first
  fclose(f);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44Dic, OneBlockWithADefaultDictionary) {
  FILE *f = fopen(write("lst", "ab/c,4\nd,0\n").c_str(), "rb");
  AT_L44 *aut = lst_at_l44(f, '/', 1, ',');
  fclose(f);
  ASSERT_NE(aut, nullptr);
  ASSERT_NE(aut->alph, nullptr);
  EXPECT_EQ(aut->alph->kind, ALPH_KIND_STRING);
  EXPECT_EQ(aut->alph->ref_count, 1);
  EXPECT_EQ(aut->size, 10000u);
  EXPECT_EQ(type_of(aut, pieces(aut, "ab/c")), 5);
  EXPECT_EQ(type_of(aut, pieces(aut, "d")), 1);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44Dic, HunspellEnUsAcceptedExactly) {
  const char *dic = "/usr/share/hunspell/en_US.dic";
  if (access(dic, R_OK) != 0) GTEST_SKIP() << "hunspell-en-us is not installed";
  std::ifstream in(dic, std::ios::binary);
  std::set<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.insert(line);
  }
  FILE *f = fopen(dic, "rb");
  ALPH_O *alph = new_test_string_alph();
  testing::internal::CaptureStderr();
  AT_L44 *aut = dicnc_at_l44(f, 65536, '/', ',', 0, alph);
  testing::internal::GetCapturedStderr();
  fclose(f);
  ASSERT_NE(aut, nullptr);
  size_t refused = 0;
  for (const std::string &line : lines)
    if (type_of(aut, pieces(aut, line)) != 5) ++refused;
  EXPECT_EQ(refused, 0u);
  EXPECT_EQ(count_words(aut), lines.size());
  rm_at_l44(aut, 0);
}

TEST_F(AtL44Dic, UnicodeFormOverWbritishInUtf16AcceptsEveryWord) {
  const char *words = "/usr/share/dict/british-english";
  if (access(words, R_OK) != 0) GTEST_SKIP() << "wbritish is not installed";
  std::string utf16 = path("wbritish.utf16");
  // UTF-16 with a byte-order mark, in the machine's order (little-endian).
  ASSERT_EQ(system(("iconv -f UTF-8 -t UTF-16 " + std::string(words) + " >" + utf16).c_str()), 0);
  FILE *f = fopen(utf16.c_str(), "rb");
  testing::internal::CaptureStderr();
  AT_L44 *aut = dicnum_unicode_at_l44(f, ',', 65536, 0);
  testing::internal::GetCapturedStderr();
  fclose(f);
  ASSERT_NE(aut, nullptr);
  EXPECT_EQ(aut->alph->kind, ALPH_KIND_INT);
  // The expected words: the same file read as UTF-8 and turned into UTF-16
  // code units here.
  std::ifstream in(words, std::ios::binary);
  std::set<std::vector<uint32_t>> expected;
  size_t refused = 0;
  for (std::string line; std::getline(in, line);) {
    std::vector<uint32_t> units;
    for (size_t i = 0; i < line.size();) {
      unsigned char c = static_cast<unsigned char>(line[i]);
      uint32_t cp;
      int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      cp = len == 1 ? c : c & (0x7F >> len);
      for (int k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(line[i + k]) & 0x3F);
      i += static_cast<size_t>(len);
      if (cp >= 0x10000) {
        units.push_back(0xD800 + ((cp - 0x10000) >> 10));
        units.push_back(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        units.push_back(cp);
      }
    }
    if (units.empty()) continue;
    expected.insert(units);
    if (type_of(aut, units) != 5) ++refused;
  }
  EXPECT_EQ(refused, 0u);
  EXPECT_EQ(count_words(aut), expected.size());
  EXPECT_EQ(aut->prop->subsequential[0], 1);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44Dic, UnicodeNumberedLinesAndLinesWithoutTheSeparator) {
  // Big-endian without a mark: "ab,12", "cd" (no separator: left out).
  std::string text;
  for (char c : std::string("ab,12\ncd\n")) {
    text += '\0';
    text += c;
  }
  FILE *f = fopen(write("u", text).c_str(), "rb");
  testing::internal::CaptureStderr();
  AT_L44 *aut = dicnum_unicode_at_l44(f, ',', 10, 1);
  testing::internal::GetCapturedStderr();
  fclose(f);
  EXPECT_EQ(type_of(aut, {'a', 'b'}), 13);
  EXPECT_EQ(type_of(aut, {'c', 'd'}), 0);
  EXPECT_EQ(count_words(aut), 1u);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44Dic, ToolBuildsTheDictionaryInBlocks) {
  std::string list = write("tool", "e\nd\nc\nb/x\na\n");
  std::string command = std::string(QUV_BUILD_ROOT) + "/bin/fsttool dicnc --block 2 " + list + " " +
                        path("out") + " 2>" + path("err");
  int raw = system(command.c_str());
  std::ifstream err(path("err"));
  std::string text((std::istreambuf_iterator<char>(err)), {});
  if (text.find("I can't create this type of alphabet") != std::string::npos)
    GTEST_SKIP() << "no STRING alphabet kind in this build";
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_EQ(text, "0...2...4...6...done.\n");
}

}  // namespace

// ---------------------------------------------------------------------------
// The numbered multi-word dictionary of a file, compiled into MUL_DIR_4.

#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/layouts/dicnc_complete_fso.h"

namespace {

// The final value of the line's pieces in the dictionary, or 100000000.
uint32_t entry_value(FSOBJECT *fso, const std::string &line) {
  ALPH_O *alph = fso->getAlph(fso, 0);
  std::vector<uint32_t> labels;
  size_t start = 0;
  for (size_t i = 0; i <= line.size(); ++i)
    if (i == line.size() || line[i] == '/') {
      uint32_t l = alph->inString(alph, line.substr(start, i - start).c_str(), nullptr);
      if (l == 100000000u) return l;
      labels.push_back(l);
      start = i + 1;
    }
  labels.push_back(100000001u);
  return isin_num_fso(fso, labels.data());
}

}  // namespace

TEST(DicncComplete, EntriesOfAFileOverTheirNumberedPieces) {
  char dir[] = "/tmp/dicncXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string list = std::string(dir) + "/list";
  std::ofstream(list) << "new/york\nnew/jersey\n\nyork\nold//town\n";
  testing::internal::CaptureStderr();
  FSOBJECT *dic = dicnc_complete_fso(list.c_str(), 65536, '/', ',', 0);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(dic, nullptr);
  EXPECT_EQ(dic->type, 2039843);
  for (const char *entry : {"new/york", "new/jersey", "york", "old//town"})
    EXPECT_NE(entry_value(dic, entry), 100000000u) << entry;
  for (const char *other : {"new", "jersey", "york/new", "old/town"})
    EXPECT_EQ(entry_value(dic, other), 100000000u) << other;
  rm_fsobject(dic);
  std::remove(list.c_str());
  rmdir(dir);
}

TEST(DicncComplete, AMissingListIsReported) {
  RecordingHooks hooks;
  EXPECT_EQ(dicnc_complete_fso("/nonexistent/list", 65536, '/', ',', 0), nullptr);
  EXPECT_TRUE(hooks.saw("/nonexistent/list: cannot open file\n"));
}
