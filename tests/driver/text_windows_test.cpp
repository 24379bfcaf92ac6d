// A long English text parsed window by window: the sentence callback's
// words and the rule files' groups and entities of every window, moved by
// the window's start (and sentences before it), are the nodes of the whole
// text in the same order, over real text (Debian's copyright files), over
// a list of rule files, with windows that would read as HTML and with NUL
// bytes; texts the callbacks take whole get no windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/byte_callbacks.h"
#include "driver/engine_load.h"
#include "driver/oxle_groups.h"
#include "driver/engine_provider.h"
#include "driver/term_rules.h"
#include "driver/text_windows.h"
#include "engine_stubs.h"
#include "lexorine/parse_options.h"
#include "real_files.h"
#include "support/copyright_texts.h"

namespace {

using stubs::Nodes;
using stubs::showAll;

constexpr uint32_t kFlags =
    PO_NOUN_GROUPS | PO_ENTITIES | PO_TAGGING | PO_STEMMING | PO_SENTENCES;

using quv_test::copyrightText;

class TextWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing = quv_test::missingEnglishFile(true);
    if (missing.empty() && !quv_test::present(rules_)) missing = rules_;
    if (!missing.empty()) GTEST_SKIP() << missing << " is not built";
    text_ = copyrightText(300000);
    if (text_.size() < 200000) GTEST_SKIP() << "too few copyright files in /usr/share/doc";
    files_.attach("english", kFlags, true);
    ASSERT_EQ(KXload(&files_.provider, &files_.options), 0);
  }
  void TearDown() override {
    KXfreeOXLE(&files_.provider);
    KXrelease(0);
    unsetenv("KX_OXLELIST");
    files_.detach();
  }
  void loadRules(bool list) {
    if (list) {
      // The same file twice: its nodes come once over the text, then again.
      setenv("KX_OXLELIST", (rules_ + ";" + rules_).c_str(), 1);
      int32_t rc = 0;
      files_.provider.oxleList =
          KXoxleList(&files_.options, nullptr, KX_RES_OXLELIST_PATHS, "KX_OXLELIST", &rc);
      ASSERT_EQ(rc, 0);
    } else {
      files_.provider.oxlePath = rules_.data();
    }
    ASSERT_EQ(KXloadOXLE(&files_.provider), 0);
  }
  static Nodes words(const char *text, int32_t length) {
    termNode *first = KXsentence(text, length, "english", "UTF-8", kFlags);
    Nodes out = showAll(first);
    KXfreeList(first);
    return out;
  }
  Nodes groups(int32_t file, const char *text, int32_t length) {
    termNode *first = kxWindowGroups(&files_.provider, file, text, length, "english", "UTF-8", kFlags);
    Nodes out = showAll(first);
    KXfreeList(first);
    return out;
  }
  Nodes wholeGroups(const std::string &text) {
    termNode *first =
        files_.provider.oxleList
            ? files_.provider.listNounGroups(text.data(), static_cast<int32_t>(text.size()),
                                             "english", "UTF-8", &files_.provider)
            : files_.provider.nounGroups(text.data(), static_cast<int32_t>(text.size()),
                                         "english", "UTF-8", kFlags);
    Nodes out = showAll(first);
    KXfreeList(first);
    return out;
  }
  // The nodes of every window, moved into the text.
  static Nodes moved(const std::vector<termNode *> &lists, const std::vector<kxTextWindow> &w) {
    Nodes out;
    for (size_t i = 0; i < lists.size(); ++i) {
      for (termNode *n = lists[i]; n; n = n->next) {
        n->offset += w[i].start;
        if (n->sentence) n->sentence += w[i].sentences;
        out.push_back(stubs::show(n));
      }
      KXfreeList(lists[i]);
    }
    return out;
  }
  static void expectTiled(const std::vector<kxTextWindow> &w, size_t length, int32_t size) {
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.front().start, 0);
    for (size_t i = 0; i + 1 < w.size(); ++i) {
      EXPECT_EQ(w[i].start + w[i].length, w[i + 1].start);
      EXPECT_GE(w[i].length, size);
    }
    EXPECT_EQ(static_cast<size_t>(w.back().start + w.back().length), length);
  }
  Nodes windowedWords(const std::string &text, int32_t size, size_t *count) {
    std::vector<kxTextWindow> w;
    EXPECT_TRUE(kxSentenceWindows(KXsentence, text.data(), static_cast<int32_t>(text.size()), size, &w));
    expectTiled(w, text.size(), size);
    *count = w.size();
    std::vector<termNode *> lists;
    for (const kxTextWindow &x : w)
      lists.push_back(KXsentence(text.data() + x.start, x.length, "english", "UTF-8", kFlags));
    return moved(lists, w);
  }
  Nodes windowedGroups(const std::string &text, int32_t size, size_t *count) {
    std::vector<kxTextWindow> w;
    EXPECT_TRUE(kxGroupWindows(&files_.provider, text.data(), static_cast<int32_t>(text.size()), size, &w));
    expectTiled(w, text.size(), size);
    *count = w.size();
    Nodes out;
    for (int32_t file = 0; file < kxGroupRuleFiles(&files_.provider); ++file) {
      std::vector<termNode *> lists;
      for (const kxTextWindow &x : w)
        lists.push_back(kxWindowGroups(&files_.provider, file, text.data() + x.start, x.length,
                                       "english", "UTF-8", kFlags));
      const Nodes nodes = moved(lists, w);
      out.insert(out.end(), nodes.begin(), nodes.end());
    }
    return out;
  }

  std::string rules_ = quv_test::misc("en-oxle-ne.ox");
  std::string text_;
  quv_test::RealEnglishFiles files_;
};

TEST_F(TextWindows, SentenceWindowsGiveTheWordsOfTheWholeText) {
  size_t windows = 0;
  const Nodes whole = words(text_.data(), static_cast<int32_t>(text_.size()));
  ASSERT_GT(whole.size(), 10000u);
  EXPECT_EQ(windowedWords(text_, 16384, &windows), whole);
  EXPECT_GT(windows, 10u);
}

TEST_F(TextWindows, GroupWindowsGiveTheGroupsAndEntitiesOfTheWholeText) {
  loadRules(false);
  size_t windows = 0;
  const Nodes whole = wholeGroups(text_);
  ASSERT_GT(whole.size(), 1000u);
  EXPECT_EQ(windowedGroups(text_, 40000, &windows), whole);
  EXPECT_GT(windows, 4u);
}

TEST_F(TextWindows, AListOfRuleFilesGivesItsFilesNodesOneFileAfterTheOther) {
  loadRules(true);
  ASSERT_EQ(kxGroupRuleFiles(&files_.provider), 2);
  const std::string text = text_.substr(0, 150000);
  size_t windows = 0;
  EXPECT_EQ(windowedGroups(text, 40000, &windows), wholeGroups(text));
}

// Lines naming <html> now and then, past the first 512 bytes: the text is
// no HTML, and no window starts where the callbacks would take it for some.
TEST_F(TextWindows, NoWindowStartsWithTextThatReadsAsHtml) {
  loadRules(false);
  std::string text;
  for (size_t at = 0; at < 120000; at += 1500) {
    text += text_.substr(at, 1500);
    text += "\nThe page starts with <html> and ends.\n";
  }
  std::vector<kxTextWindow> w;
  ASSERT_TRUE(kxSentenceWindows(KXsentence, text.data(), static_cast<int32_t>(text.size()), 4096, &w));
  for (size_t i = 1; i < w.size(); ++i)
    EXPECT_FALSE(is_doc_html(text.data() + w[i].start, w[i].length)) << "window " << i;
  size_t windows = 0;
  EXPECT_EQ(windowedWords(text, 4096, &windows), words(text.data(), static_cast<int32_t>(text.size())));
  EXPECT_EQ(windowedGroups(text, 4096, &windows), wholeGroups(text));
}

// NULs read as blanks, in the windows' cuts as in the callbacks.
TEST_F(TextWindows, NulBytesReadAsBlanksInTheWindowsToo) {
  loadRules(false);
  std::string text = text_.substr(0, 100000);
  int nuls = 0;
  for (size_t at = 997; (at = text.find(' ', at)) != std::string::npos; at += 1999, ++nuls)
    text[at] = '\0';
  ASSERT_GT(nuls, 40);
  size_t windows = 0;
  EXPECT_EQ(windowedWords(text, 8192, &windows), words(text.data(), static_cast<int32_t>(text.size())));
  EXPECT_EQ(windowedGroups(text, 8192, &windows), wholeGroups(text));
}

struct WholeCase {
  const char *name;
  std::string text;
  kxSentenceFn callback;
};

TEST_F(TextWindows, TextsTheCallbacksTakeWholeGetNoWindows) {
  loadRules(false);
  const std::string html = "<!DOCTYPE html><html><body>" + text_.substr(0, 50000) + "</body></html>";
  for (const WholeCase &c : {WholeCase{"not_longer_than_a_window", text_.substr(0, 4096), KXsentence},
                             WholeCase{"html", html, KXsentence},
                             WholeCase{"another_road", text_.substr(0, 50000), KXStemTag}}) {
    std::vector<kxTextWindow> w;
    EXPECT_FALSE(kxSentenceWindows(c.callback, c.text.data(), static_cast<int32_t>(c.text.size()), 4096, &w))
        << c.name;
    EXPECT_TRUE(w.empty()) << c.name;
    if (c.callback != KXsentence) continue;
    EXPECT_FALSE(kxGroupWindows(&files_.provider, c.text.data(), static_cast<int32_t>(c.text.size()), 4096, &w))
        << c.name;
  }
  // A provider whose group callback is another's.
  engineProvider other = files_.provider;
  other.nounGroups = KXuGroups;
  std::vector<kxTextWindow> w;
  EXPECT_FALSE(kxGroupWindows(&other, text_.data(), 50000, 4096, &w));
}

}  // namespace
