// spelltool query: a query speller written from a special-speller
// configuration, and each input line corrected by a query speller file or
// a text configuration.
#include <gtest/gtest.h>

#include <string>

#include "query_speller_fixtures.h"
#include "spell/speller/spelltool_run.h"

namespace {

using qs_test::parts;
using qs_test::write_file;
using spell_test::run_spelltool;

// The query speller file the tool writes, and a text configuration of it
// with the English speller under "en".
struct ToolFiles {
  std::string qsp, config;
  ToolFiles() {
    const parts &p = parts::get();
    qsp = (p.dir / "tool.qsp").string();
    const std::string special = p.special_config("tool.cfg", {p.special_lines(2)});
    if (run_spelltool("query --write " + special + " " + qsp).status != 0) qsp.clear();
    config = write_file(p.dir, "tool.qspeller", "BINDATA= tool.qsp\nen: en.speller\n");
  }
};

const ToolFiles &files() {
  static const ToolFiles f;
  return f;
}

struct tool_case {
  std::string name;
  std::string options;  // before the speller
  bool text_config;     // the text configuration, else the file itself
  std::string input;
  std::string output;
};

class SpelltoolQuery : public ::testing::TestWithParam<tool_case> {};

TEST_P(SpelltoolQuery, CorrectsEachLine) {
  QS_REQUIRE_PARTS();
  ASSERT_FALSE(files().qsp.empty());
  const tool_case &c = GetParam();
  const auto r = run_spelltool("query " + c.options + " " + (c.text_config ? files().config : files().qsp),
                               c.input);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpelltoolQuery,
    ::testing::Values(
        tool_case{"KeySpeller", "", true, "teh hous\\nthe house\\n", "the house\nthe house\n"},
        tool_case{"SpecialSpeller", "", true, "pizza margheritta\\n", "pizza margherita\n"},
        tool_case{"List", "--list", true, "teh house\\n", "teh\tthe\ttest\n\n"},
        tool_case{"Suggest", "--suggest --list", true, "the\\n", "the\tthe\n\n"},
        tool_case{"Blocked", "--block @", true, "teh@hous\\n", "teh@hous\n"},
        tool_case{"Address", "--urls", true, "teh.hous\\n", "teh.hous\n"},
        // A query speller file has no key spellers: nothing corrects.
        tool_case{"FileAlone", "", false, "teh hous\\n", "teh hous\n"}),
    [](const ::testing::TestParamInfo<tool_case> &info) { return info.param.name; });

TEST(SpelltoolQueryErrors, ReportAndFail) {
  QS_REQUIRE_PARTS();
  const parts &p = parts::get();
  auto r = run_spelltool("query " + (p.dir / "none.qsp").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("ERROR: " + (p.dir / "none.qsp").string() + ": cannot open file"), std::string::npos) << r.out;
  r = run_spelltool("query --write " + write_file(p.dir, "bad.cfg", "NB_SPECIAL_SPELLERS:0\n") + " " +
                    (p.dir / "bad.qsp").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("No MULTI_SPELLER was specified"), std::string::npos) << r.out;
  EXPECT_EQ(run_spelltool("query").status, 2);
}

}  // namespace
