// External file sort: orders, unique and reverse, empty lines, the merge of
// runs when the input exceeds the budget, and failures.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "foundation/t_sort.h"
#include "support/recording_hook.h"

namespace {

// The directory the temporary-file routine uses, found by asking it.
std::string temp_directory() {
  d_string *path = init_d_string(256);
  std::string dir;
  if (kx_tempfile(path, nullptr, nullptr) == 0) {
    dir = path->buffer;
    remove(path->buffer);
    dir = dir.substr(0, dir.rfind('/') + 1);
  }
  free_d_string(path);
  return dir;
}

std::set<std::string> entries(const std::string &dir) {
  std::set<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// True when every line of the file is one of `lines` and one of them is 10
// bytes or longer. Other tests' temporary files, made meanwhile in the same
// directory, hold short lines such as "a" and "b" that any large random set
// also holds; a run file of the long random lines always has a long one.
bool holds_only_lines_of(const std::string &path, const std::vector<std::string> &lines) {
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::set<std::string> known(lines.begin(), lines.end());
  std::string line;
  size_t count = 0;
  bool all_known = true, long_line = false;
  for (int c; (c = fgetc(f)) != EOF;) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    ++count;
    all_known = all_known && known.count(line) > 0;
    long_line = long_line || line.size() >= 10;
    line.clear();
  }
  fclose(f);
  return count > 0 && all_known && long_line;
}

class TSort : public ::testing::Test {
 protected:
  void SetUp() override {
    char in[] = "/tmp/quv_tsort_in_XXXXXX";
    char out[] = "/tmp/quv_tsort_out_XXXXXX";
    int a = mkstemp(in), b = mkstemp(out);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    close(a);
    close(b);
    in_ = in;
    out_ = out;
  }
  void TearDown() override {
    remove(in_.c_str());
    remove(out_.c_str());
  }
  void put(const std::vector<std::string> &lines, const char *end = "\n") {
    FILE *f = fopen(in_.c_str(), "w");
    for (const auto &l : lines) fprintf(f, "%s%s", l.c_str(), end);
    fclose(f);
  }
  std::vector<std::string> get() {
    std::vector<std::string> lines;
    FILE *f = fopen(out_.c_str(), "r");
    if (f == nullptr) return lines;
    d_string *s = init_d_string(100);
    std::string all;
    int c;
    while ((c = fgetc(f)) != EOF) all.push_back(static_cast<char>(c));
    fclose(f);
    free_d_string(s);
    size_t start = 0;
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i] == '\n') {
        lines.push_back(all.substr(start, i - start));
        start = i + 1;
      }
    EXPECT_EQ(start, all.size()) << "output must end with a line feed";
    return lines;
  }
  std::vector<std::string> sort(const std::vector<std::string> &lines, int32_t order,
                                int32_t reverse, int32_t unique, uint32_t budget = 1000000) {
    put(lines);
    EXPECT_EQ(t_sort(in_.c_str(), out_.c_str(), order, reverse, unique, budget), 1);
    return get();
  }
  std::string in_, out_;
};

using Lines = std::vector<std::string>;

TEST_F(TSort, UniqueAndReverse) {
  const Lines input = {"b", "a", "b", "a"};
  EXPECT_EQ(sort(input, T_SORT_STRING, 0, 1), (Lines{"a", "b"}));
  EXPECT_EQ(sort(input, T_SORT_STRING, 0, 0), (Lines{"a", "a", "b", "b"}));
  EXPECT_EQ(sort(input, T_SORT_STRING, 1, 0), (Lines{"b", "b", "a", "a"}));
  EXPECT_EQ(sort(input, T_SORT_STRING, 1, 1), (Lines{"b", "a"}));
}

TEST_F(TSort, StringOrderIsByteOrder) {
  const Lines input = {"abcdefghij", "abcdefgh", "abcdefghi", "\xc3\xa9", "B", "a", "abcdefgg",
                       "abcdefghij2", "ab"};
  Lines expected = input;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sort(input, T_SORT_STRING, 0, 0), expected);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(sort(input, T_SORT_STRING, 1, 0), expected);
}

TEST_F(TSort, EmptyLinesDisappear) {
  put({"b", "", "a", "", "\r"}, "\n");
  ASSERT_EQ(t_sort(in_.c_str(), out_.c_str(), T_SORT_STRING, 0, 0, 1000), 1);
  EXPECT_EQ(get(), (Lines{"a", "b"}));
}

TEST_F(TSort, NumericOrder) {
  EXPECT_EQ(sort({"10", "9x", "abc", "100", "2"}, T_SORT_NUMERICAL, 0, 0),
            (Lines{"abc", "2", "9x", "10", "100"}));
  EXPECT_EQ(sort({"10", "9x", "abc", "100", "2"}, 2, 1, 0),
            (Lines{"100", "10", "9x", "2", "abc"}));
}

TEST_F(TSort, ClassifierEntryOrder) {
  EXPECT_EQ(sort({"b,2", "a,1", "c,0", "a,0"}, T_SORT_CLASSIFIER_ENTRY, 0, 0),
            (Lines{"a,0", "a,1", "b,2", "c,0"}));
  // Reverse is not consulted for this order.
  EXPECT_EQ(sort({"b,2", "a,1"}, T_SORT_CLASSIFIER_ENTRY, 1, 0), (Lines{"a,1", "b,2"}));
}

TEST(TSortComparators, ClassifierRules) {
  struct Case {
    const char *a;
    const char *b;
    int expected;
  };
  const Case cases[] = {
      {"a,1", "b,1", -1}, {"b,1", "a,1", 1},  {"a,1", "a,2", -1}, {"a,12", "a,1", 0},
      {"ab,1", "a,1", 1}, {"a,1", "ab,1", -1}, {"a", "a,1", 1},   {"a,1", "a", 0},
      {"a,x,1", "a,x,2", 0},
  };
  for (const Case &c : cases) {
    const char *pa = c.a;
    const char *pb = c.b;
    EXPECT_EQ(comp_classifier_entry(&pa, &pb), c.expected) << c.a << " vs " << c.b;
    std::string ea = std::string(4, '\0') + c.a, eb = std::string(4, '\0') + c.b;
    EXPECT_EQ(comp_heap_classifier_entry(ea.c_str(), eb.c_str()), c.expected);
  }
  const char *nine = "9x", *ten = "10", *none = "x";
  EXPECT_LT(comp_numerical(&nine, &ten), 0);
  EXPECT_GT(comp_numerical_reverse(&nine, &ten), 0);
  EXPECT_LT(comp_numerical(&none, &nine), 0);
  EXPECT_GT(comp_string(&nine, &ten), 0);
  EXPECT_LT(comp_string_reverse(&nine, &ten), 0);
}

Lines random_lines(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Lines lines;
  for (size_t i = 0; i < n; ++i) {
    std::string s;
    size_t len = 1 + rng() % 24;
    for (size_t k = 0; k < len; ++k) s.push_back(static_cast<char>('a' + rng() % 6));
    if (rng() % 5 == 0) s = std::to_string(rng() % 1000) + s;
    lines.push_back(s);
  }
  return lines;
}

TEST_F(TSort, SmallBudgetMatchesInMemorySort) {
  const std::string dir = temp_directory();
  ASSERT_FALSE(dir.empty());
  const Lines input = random_lines(3000, 7);
  struct Case {
    int32_t order, reverse, unique;
  };
  // Classifier entries with information fields of one width, so that the
  // entry order is a strict weak order the check below can rely on.
  Lines entries_input;
  for (size_t i = 0; i < input.size(); ++i)
    entries_input.push_back(input[i].substr(0, 1 + i % 5) + "," + std::to_string(100 + i % 900));
  const Case cases[] = {{T_SORT_STRING, 0, 0}, {T_SORT_STRING, 0, 1}, {T_SORT_STRING, 1, 1},
                        {T_SORT_NUMERICAL, 0, 0}, {T_SORT_NUMERICAL, 1, 1},
                        {T_SORT_CLASSIFIER_ENTRY, 0, 0}};
  for (const Case &c : cases) {
    const Lines &lines = c.order == T_SORT_CLASSIFIER_ENTRY ? entries_input : input;
    Lines memory = sort(lines, c.order, c.reverse, c.unique, 10000000);
    std::set<std::string> before = entries(dir);
    Lines external = sort(lines, c.order, c.reverse, c.unique, 500);
    if (c.order == T_SORT_STRING) {
      EXPECT_EQ(external, memory);
    } else {
      // Ties come out in no guaranteed order: compare as sorted multisets
      // and check the order of the keys.
      Lines a = external, b = memory;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      if (!c.unique) {
        EXPECT_EQ(a, b);
      }
      for (size_t i = 1; i < external.size(); ++i) {
        const char *x = external[i - 1].c_str(), *y = external[i].c_str();
        int cmp = c.order == T_SORT_CLASSIFIER_ENTRY ? comp_classifier_entry(&x, &y)
                  : c.reverse                        ? comp_numerical_reverse(&x, &y)
                                                     : comp_numerical(&x, &y);
        EXPECT_LE(cmp, 0) << external[i - 1] << " / " << external[i];
      }
    }
    // Run files are temporary files, gone afterwards; none in the working directory.
    // Other tests may create temporary files in the same directory meanwhile,
    // so a new file counts as left behind only when it holds this sort's lines.
    std::set<std::string> after = entries(dir);
    for (const auto &name : after) {
      if (!before.count(name)) {
        EXPECT_FALSE(holds_only_lines_of(dir + name, lines)) << "left behind: " << name;
      }
    }
    for (const auto &name : entries("."))
      EXPECT_NE(name.rfind("tmp.tsort", 0), 0u) << name;
  }
  Lines expected = input;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sort(input, T_SORT_STRING, 0, 0, 500), expected);
}

TEST_F(TSort, LineLongerThanTheBudget) {
  const std::string long_line(5000, 'm');
  EXPECT_EQ(sort({"z", long_line, "a", "n"}, T_SORT_STRING, 0, 0, 16),
            (Lines{"a", long_line, "n", "z"}));
  EXPECT_EQ(sort({long_line}, T_SORT_STRING, 0, 0, 16), (Lines{long_line}));
}

TEST_F(TSort, UnopenableInputIsReported) {
  RecordingHooks hooks;
  EXPECT_EQ(t_sort("/nonexistent/quv/in.txt", out_.c_str(), 0, 0, 0, 1000), 0);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/quv/in.txt."));
}

TEST_F(TSort, UnopenableOutputIsReported) {
  put({"a"});
  RecordingHooks hooks;
  EXPECT_EQ(t_sort(in_.c_str(), "/nonexistent/quv/out.txt", 0, 0, 0, 1000), 0);
  EXPECT_TRUE(hooks.saw("/nonexistent/quv/out.txt: cannot open file for writing\n"));
}

TEST_F(TSort, StandardOutputStaysOpen) {
  put({"b", "a"});
  testing::internal::CaptureStdout();
  EXPECT_EQ(t_sort(in_.c_str(), "-", 0, 0, 0, 1000), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\nb\n");
  EXPECT_NE(fflush(stdout), EOF);
}

}  // namespace
