// Minimal acyclic acceptors from sorted word lists: the sizes of small
// cases, the order checks, values out of range, the text-file form and the
// tool over a real word list against OpenFst's minimisation.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/incmin_at_l44.h"
#include "fst/props.h"
#include "support/recording_hook.h"

namespace {

using entries = std::vector<std::pair<std::string, uint32_t>>;

const char *next_entry(uint32_t *cursor, uint32_t *value, void *data) {
  auto *list = static_cast<entries *>(data);
  if (*cursor >= list->size()) return nullptr;
  const auto &e = (*list)[(*cursor)++];
  *value = e.second;
  return e.first.c_str();
}

FSOBJECT *build(entries list, int32_t byte_labels = 0) {
  return inc_build_from_iterator_at_l44(next_entry, &list, byte_labels);
}

struct label_words {
  std::vector<std::vector<uint32_t>> words;
};

const uint32_t *next_labels(uint32_t *cursor, uint32_t *value, void *data) {
  auto *list = static_cast<label_words *>(data);
  if (*cursor >= list->words.size()) return nullptr;
  *value = 0;
  return list->words[(*cursor)++].data();
}

// States reachable from 0 and the transitions leaving them.
std::pair<uint32_t, uint32_t> reachable(FSOBJECT *fso) {
  std::vector<bool> seen(fso->nb_states, false);
  std::vector<uint32_t> todo{0};
  seen[0] = true;
  uint32_t states = 0, trans = 0;
  void *c = fso->getTransX(fso);
  while (!todo.empty()) {
    uint32_t s = todo.back();
    todo.pop_back();
    ++states;
    for (void *p = fso->firstTransX(fso, c, s); p != nullptr; p = fso->nextTransX(fso, p)) {
      ++trans;
      uint32_t t = fso->arrStateX(fso, p);
      if (!seen[t]) {
        seen[t] = true;
        todo.push_back(t);
      }
    }
  }
  fso->freeTransX(fso, c);
  return {states, trans};
}

// The final type at the end of the word's path, 0 when it has none.
int32_t type_of(FSOBJECT *fso, const std::string &word) {
  uint32_t s = 0;
  void *c = fso->getTransX(fso);
  for (unsigned char b : word) {
    void *p = fso->firstTransLetX(fso, c, s, b, 0);
    if (p == nullptr) {
      fso->freeTransX(fso, c);
      return 0;
    }
    s = fso->arrStateX(fso, p);
  }
  fso->freeTransX(fso, c);
  return fso->stateType(fso, s);
}

TEST(IncMin, FourWordsShareTheirSuffixes) {
  FSOBJECT *fso = build({{"ab", 0}, {"ac", 0}, {"bb", 0}, {"bc", 0}});
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(fso->type, 649345u);
  EXPECT_EQ(fso->nb_states, 5u);  // two given-up states stay, unreachable
  EXPECT_EQ(reachable(fso), std::make_pair(3u, 4u));
  EXPECT_EQ(fso->nb_transitions, 4u);
  EXPECT_EQ(type_of(fso, "bc"), 1);
  props *p = fso->props(fso);
  EXPECT_EQ(p->acyclic, PROP_TRUE);
  EXPECT_EQ(p->tree, PROP_FALSE);
  EXPECT_EQ(p->det, PROP_TRUE);
  EXPECT_EQ(p->subsequential[0], PROP_TRUE);
  rm_fsobject(fso);
}

TEST(IncMin, DistinctValuesShareNothingBelowTheStart) {
  FSOBJECT *fso = build({{"ab", 1}, {"ac", 2}, {"bb", 3}, {"bc", 4}});
  EXPECT_EQ(fso->nb_states, 7u);
  EXPECT_EQ(fso->nb_transitions, 6u);
  EXPECT_EQ(type_of(fso, "ab"), 2);
  EXPECT_EQ(type_of(fso, "ac"), 3);
  EXPECT_EQ(type_of(fso, "bb"), 4);
  EXPECT_EQ(type_of(fso, "bc"), 5);
  rm_fsobject(fso);
}

TEST(IncMin, APrefixWordIsFinalInsideTheLongerPath) {
  FSOBJECT *fso = build({{"car", 0}, {"cars", 0}});
  EXPECT_EQ(type_of(fso, "car"), 1);
  EXPECT_EQ(type_of(fso, "cars"), 1);
  EXPECT_EQ(type_of(fso, "ca"), 0);
  EXPECT_EQ(reachable(fso), std::make_pair(5u, 4u));
  rm_fsobject(fso);
}

TEST(IncMin, NoWordsGiveTheLoneStartState) {
  FSOBJECT *fso = build({{"", 3}});
  EXPECT_EQ(fso->nb_states, 1u);
  EXPECT_EQ(fso->nb_transitions, 0u);
  EXPECT_EQ(fso->stateType(fso, 0), 0);
  rm_fsobject(fso);
}

TEST(IncMin, OutOfOrderWordsAreReportedAndSkipped) {
  RecordingHooks hooks;
  FSOBJECT *fso = build({{"b", 0}, {"a", 0}, {"b", 0}, {"c", 0}});
  ASSERT_EQ(hooks.count(), 2u);
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_ERROR);
  EXPECT_EQ(hooks.reports()[0].text, "List not sorted: b and a in the wrong order");
  EXPECT_EQ(hooks.reports()[1].text, "List not sorted: b and b in the wrong order");
  EXPECT_EQ(type_of(fso, "a"), 0);
  EXPECT_EQ(type_of(fso, "c"), 1);
  rm_fsobject(fso);
}

TEST(IncMin, LabelWordsSkipARepeatSilentlyAndReportASmallerOne) {
  RecordingHooks hooks;
  label_words list{{{5, 1000000, FSO_END}, {5, 1000000, FSO_END}, {5, FSO_END}, {6, FSO_END}}};
  FSOBJECT *fso = inc_build_from_long_iterator_at_l44(next_labels, &list);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].text, "List not sorted");
  EXPECT_EQ(fso->type, 649345u);
  EXPECT_EQ(reachable(fso), std::make_pair(3u, 3u));  // 5 then 1000000 and 6 to one end
  rm_fsobject(fso);
}

TEST(IncMin, ValuesOutsideTheStorableRangeAreRefused) {
  // v + 1 is stored: -1 would give type 0 and the word would vanish.
  RecordingHooks hooks;
  FSOBJECT *fso = build({{"a", 0xFFFFFFFFu}, {"b", 99999998}, {"c", 99999999}});
  ASSERT_EQ(hooks.count(), 2u);
  EXPECT_EQ(hooks.reports()[0].text,
            "The value -1 of \"a\" is outside 0 to 99999998; the entry is skipped.\n");
  EXPECT_EQ(type_of(fso, "b"), 99999999);
  EXPECT_EQ(type_of(fso, "c"), 0);
  rm_fsobject(fso);
}

TEST(IncMin, ByteLabelsGiveAnAtL13WithTheSameBytes) {
  FSOBJECT *fso = build({{"\x41\xC3\xA9", 0}, {"\x41\xFF", 2}}, 1);
  ASSERT_EQ(fso->type, 24u);
  EXPECT_EQ(type_of(fso, "\x41\xC3\xA9"), 1);
  EXPECT_EQ(type_of(fso, "\x41\xFF"), 3);
  EXPECT_EQ(fso->props(fso)->tree, PROP_FALSE);
  rm_fsobject(fso);
}

class IncMinFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char d[] = "/tmp/incmin_XXXXXX";
    ASSERT_NE(mkdtemp(d), nullptr);
    dir = d;
  }
  void TearDown() override { EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0); }
  std::string path(const std::string &name) const { return dir + "/" + name; }
  std::string write(const std::string &name, const std::string &text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }
  std::string dir;
};

TEST_F(IncMinFiles, TheWordIsAllBeforeTheLastComma) {
  RecordingHooks hooks;
  std::string list = write("list", "a,b,7\nnocomma\n\nb,-1\nc,3\n");
  FSOBJECT *fso = txt_incmin_at_l44(list.c_str(), 0);
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(type_of(fso, "a,b"), 8);
  EXPECT_EQ(type_of(fso, "nocomma"), 0);
  EXPECT_EQ(type_of(fso, "b"), 0);
  EXPECT_EQ(type_of(fso, "c"), 4);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].text,
            "The value -1 of \"b,-1\" is outside 0 to 99999998; the entry is skipped.\n");
  rm_fsobject(fso);
}

TEST_F(IncMinFiles, AnUnopenableFileIsReported) {
  RecordingHooks hooks;
  std::string missing = path("missing");
  EXPECT_EQ(txt_incmin_at_l44(missing.c_str(), 0), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open " + missing + "."));
}

int run_tool(const std::string &args, const std::string &err) {
  std::string command = std::string(QUV_BUILD_ROOT) + "/bin/fsttool " + args + " 2>" + err;
  int raw = system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string file_text(const std::string &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(IncMinFiles, ToolReportsAnUnsortedList) {
  std::string list = write("list", "b,0\na,0\n");
  EXPECT_EQ(run_tool("incmin " + list + " " + path("out"), path("err")), 1);
  EXPECT_EQ(file_text(path("err")), "ERROR: List not sorted: b and a in the wrong order\n");
}

TEST_F(IncMinFiles, ToolOverWamericanMatchesOpenFstMinimisation) {
  const char *words = "/usr/share/dict/american-english";
  if (access(words, R_OK) != 0) GTEST_SKIP() << "wamerican is not installed";
  std::string list = path("list");
  ASSERT_EQ(system(("LC_ALL=C sort -u " + std::string(words) + " | sed 's/$/,0/' >" + list).c_str()),
            0);
  ASSERT_EQ(run_tool("incmin " + list + " " + path("out"), path("err")), 0);
  FSOBJECT *fso = load_fsobject(path("out").c_str());
  ASSERT_NE(fso, nullptr);
  // OpenFst 1.7.9 (libfst-tools): a trie of the same sorted list in text
  // form (one arc per byte, label = byte + 1, every word's end final),
  // fstcompile | fstminimize, then fstinfo: 33232 states, 73867 arcs.
  EXPECT_EQ(reachable(fso), std::make_pair(33232u, 73867u));
  EXPECT_EQ(type_of(fso, "zygote"), 1);
  rm_fsobject(fso);
}

}  // namespace
