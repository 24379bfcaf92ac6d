// Noun groups of real Chinese text (the fortunes-zh collection) through the
// step: every OUTOFFSET row of a group covers exactly the group's bytes in
// its document.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "documents_fixture.h"

namespace {

using GroupOffsets = Documents;

// The first fortunes of a collection file ("%" lines between them).
std::vector<std::string> fortunes(const std::string &path, size_t most) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> out;
  std::string current, line;
  while (out.size() < most && std::getline(in, line)) {
    if (line == "%") {
      if (!current.empty()) out.push_back(current);
      current.clear();
    } else {
      current += line + "\n";
    }
  }
  return out;
}

TEST_F(GroupOffsets, ChineseGroupRowsCoverTheirBytes) {
  const std::vector<std::string> texts = fortunes("/usr/share/games/fortunes/chinese", 300);
  if (texts.size() < 100) GTEST_SKIP() << "fortunes-zh is not installed";
  size_t width = 1;
  std::vector<std::vector<std::string>> data;
  for (const std::string &t : texts) {
    width = std::max(width, t.size());
    data.push_back({t});
  }
  table("work.docs", "text char(" + std::to_string(width) + ")", data);
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k outoffset=oo language=chinese ng=std; "
                "var text; run;"),
            0);
  std::map<std::string, std::string> groupOfKey;
  for (Row &r : rows("work.k"))
    if (r["Role"] == "NOUN_GROUP") groupOfKey[r["Key"]] = r["Term"];
  ASSERT_GT(groupOfKey.size(), 50u);
  size_t checked = 0;
  for (Row &r : rows("work.oo")) {
    auto g = groupOfKey.find(r["_TERMNUM_"]);
    if (g == groupOfKey.end()) continue;
    const size_t doc = std::stoul(r["_DOCUMENT_"]), offset = std::stoul(r["_OFFSET_"]),
                 length = std::stoul(r["_LENGTH_"]);
    ASSERT_GE(doc, 1u);
    ASSERT_LE(doc, texts.size());
    const std::string &text = texts[doc - 1];
    ASSERT_LE(offset + length, text.size()) << g->second;
    // KEY holds the terms lower-cased.
    std::string bytes = text.substr(offset, length);
    for (char &c : bytes)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    EXPECT_EQ(bytes, g->second) << "document " << doc << " at " << offset;
    ++checked;
  }
  EXPECT_GE(checked, groupOfKey.size());
}

}  // namespace
