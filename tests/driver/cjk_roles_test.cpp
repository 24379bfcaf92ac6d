// The roles the Chinese and Japanese engines give the words of real text,
// as the KEY data set shows them: each line of Debian's Chinese and
// Japanese manual pages through the Unicode sentence callback with roles
// wanted, beside the words of jieba's part-of-speech cutter and of MeCab,
// each word's role named by its characters (punctuation, digits, Latin
// words) or by its tag through the written tables of tests/support (made
// at build time by tests/support/cjk_reference_roles.py). Of the words
// both cut alike, the share of the same role.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <utility>
#include <vector>

#include "driver/engine_load.h"
#include "driver/uhtagger_entries.h"
#include "driver/unicode_callbacks.h"
#include "host/host.h"
#include "lexorine/parse_options.h"
#include "quvhost/session.h"

namespace {

std::string misc(const char *name) { return std::string(QUV_BUILD_ROOT) + "/misc/zxine/" + name; }

bool present(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

struct RoleText {
  const char *name;
  const char *language;
  const char *tagger;  // the Unicode tagger file of misc/zxine
  const char *text;    // the files QUV_DRIVER_REFS/TEXT_lines.txt and TEXT_roles.txt
  const char *peer;
  double goal;         // percent of the words cut alike
};

struct TheirWord {
  std::string role, tag;
};

class CjkRolesOnRealText : public ::testing::TestWithParam<RoleText> {
 protected:
  void TearDown() override {
    if (!loaded_) return;
    KXrelease(0);
    kxSetUnicodeEntries(nullptr);
    quv_host_attach(nullptr, nullptr);
  }
  bool load(const RoleText &t) {
    session_.log.set_stderr(false);
    session_.make_current();
    quv_host_attach(&session_.anchor1, &session_.anchor2);
    kxSetUnicodeEntries(kxUhtaggerEntries());
    loaded_ = true;
    tagger_ = misc(t.tagger);
    cases_ = misc("case_mapping.bin");
    std::memset(options_.language, ' ', sizeof options_.language);
    std::memcpy(options_.language, t.language, std::strlen(t.language));
    options_.flags = PO_TAGGING;
    provider_.options = &options_;
    provider_.taggerPath = tagger_.data();
    provider_.caseMappingPath = cases_.data();
    return KXload(&provider_, &options_) == 0 && provider_.unicodeTagger != nullptr;
  }

  quvhost::Session session_;
  bool loaded_ = false;
  std::string tagger_, cases_;
  parseOptions options_{};
  engineProvider provider_{};
};

TEST_P(CjkRolesOnRealText, WordsCutAsTheReferenceGetItsRole) {
  const RoleText &t = GetParam();
  const std::string refs = QUV_DRIVER_REFS;
  const std::string lines_path = refs + "/" + t.text + "_lines.txt",
                    roles_path = refs + "/" + t.text + "_roles.txt";
  if (!present(misc(t.tagger)) || !present(misc("case_mapping.bin")) || !present(roles_path))
    GTEST_SKIP() << "needs " << t.tagger << " and " << t.peer << "'s cut of the manual pages";
  ASSERT_TRUE(load(t));
  std::ifstream lines(lines_path), ref(roles_path);
  std::string line, row;
  size_t theirs_count = 0, alike = 0, same = 0;
  // (ours, theirs, their tag) → count, and an example word of each.
  std::map<std::tuple<std::string, std::string, std::string>, std::pair<size_t, std::string>> differing;
  while (std::getline(lines, line)) {
    std::map<std::pair<int32_t, int32_t>, TheirWord> theirs;
    while (std::getline(ref, row) && !row.empty()) {
      std::istringstream f(row);
      int32_t start = 0, end = 0;
      TheirWord w;
      if (f >> start >> end >> w.role >> w.tag) theirs[{start, end}] = w;
    }
    theirs_count += theirs.size();
    termNode *first = KXuSentence(line.data(), static_cast<int32_t>(line.size()), t.language,
                                  "UTF-8", PO_TAGGING);
    for (const termNode *n = first; n; n = n->next) {
      auto it = theirs.find({n->offset, n->offset + n->termLength - 1});
      if (it == theirs.end()) continue;
      ++alike;
      const std::string ours = n->tag ? std::string(n->tag, static_cast<size_t>(n->tagLength)) : "";
      if (ours == it->second.role) {
        ++same;
      } else {
        auto &d = differing[{ours, it->second.role, it->second.tag}];
        if (d.first++ == 0) d.second = n->term;
      }
    }
    KXfreeList(first);
  }
  const double cut = alike ? 100.0 * alike / theirs_count : 0, role = alike ? 100.0 * same / alike : 0;
  printf("%s's words: %zu, cut alike: %.2f%%; of those, the same role: %.2f%%\n", t.peer,
         theirs_count, cut, role);
  std::vector<std::pair<size_t, std::string>> most;
  for (const auto &[key, d] : differing)
    most.push_back({d.first, std::get<0>(key) + " for " + std::get<1>(key) + " (" + std::get<2>(key) +
                                 "), e.g. " + d.second});
  std::sort(most.rbegin(), most.rend());
  for (size_t i = 0; i < most.size() && i < 12; ++i)
    printf("  %zu: %s\n", most[i].first, most[i].second.c_str());
  RecordProperty("cut_alike_percent", std::to_string(cut));
  RecordProperty("same_role_percent", std::to_string(role));
  ASSERT_GT(alike, 100000u);
  EXPECT_GE(role, t.goal);
}

INSTANTIATE_TEST_SUITE_P(
    ManualPages, CjkRolesOnRealText,
    ::testing::Values(RoleText{"Chinese", "chinese", "chinese.uhtagger", "zh_manpages", "jieba", 95.0},
                      RoleText{"Japanese", "japanese", "jp.uhtagger", "ja_manpages", "MeCab", 95.0}),
    [](const auto &i) { return std::string(i.param.name); });

}  // namespace
