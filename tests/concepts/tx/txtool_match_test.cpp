// txtool match and txtool concepts: lines of the standard input matched
// with built pattern data and printed, and the same matches through a
// concepts file and concept extraction.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "concepts/tx/concepts.h"
#include "concepts/tx/tx_data.h"
#include "foundation/d_string.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"
#include "tx_working_dirs.h"

namespace {

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

class TxtoolMatch : public tx_test::WorkingDirs {
 protected:
  ToolRun run(const std::string &args, const std::string &input = "") {
    const std::string in = write("stdin.txt", input);
    const std::string out = (dir / "out").string();
    const std::string err = (dir / "err").string();
    const std::string command = std::string(QUV_BUILD_ROOT) + "/bin/txtool " + args + " <" + in +
                                " >" + out + " 2>" + err;
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, tx_test::read_all(out),
            tx_test::read_all(err)};
  }
  // Years and version numbers as regular-expression patterns over a saved
  // letters-and-digits tokenizer.
  std::string config() {
    const std::string tokenizer = (sources / "words.tkz").string();
    tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
    EXPECT_EQ(save_tokenizer_o(tokenizer.c_str(), tk), 1);
    rm_tokenizer_o(tk, 0);
    const std::string years = write("years.txt", "19[0-9][0-9],y\n");
    const std::string versions = write("versions.txt", "[0-9][0-9]*[.][0-9][0-9]*,v\n");
    return write("config.txt", "NBP=2\nP_0=REG\nNAME=dates/YEAR\nTT=" + years +
                                   "\nP_1=REG\nNAME=VERSION\nTT=" + versions +
                                   "\nTOKENIZER=" + tokenizer + "\n");
  }
};

const char kLines[] = "born 1999, now 2.6\nnothing here\n";

TEST_F(TxtoolMatch, PrintsEachLinesMatches) {
  const std::string data = (sources / "p.tx").string();
  const ToolRun built = run("build " + config() + " " + data);
  ASSERT_EQ(built.status, 0) << built.err;
  const ToolRun r = run("match " + data, kLines);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "born 1999, now 2.6\nRESULT: 2 matches.\n"
            "<YEAR>[1(5)-1(8)] /1999/ ANALYSIS={} INFO={y}\n"
            "<VERSION>[3(15)-4(17)] /2.6/ ANALYSIS={} INFO={v}\n"
            "nothing here\nRESULT: 0 matches.\n");
  EXPECT_EQ(run("match " + data).out, "");
}

// Expressions with groups in one build with others: a group does not keep
// a plain expression from matching, a repeated group reads the whole
// version number, and a year with alternatives in a group leaves the mail
// address found.
TEST_F(TxtoolMatch, GroupsLeaveEveryExpressionOfTheBuildMatching) {
  const std::string tokenizer = (sources / "words.tkz").string();
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  ASSERT_EQ(save_tokenizer_o(tokenizer.c_str(), tk), 1);
  rm_tokenizer_o(tk, 0);
  const char *sources_text[][2] = {{"LETTER", "(c),c\nab,ab\n"},
                                   {"VERSION", "[0-9]+(\\.[0-9]+)+,v\n"},
                                   {"YEAR", "(1[89]|20)[0-9][0-9],y\n"},
                                   {"MAIL", "[a-z]+@[a-z]+(\\.[a-z]+)+,m\n"}};
  std::string config = "NBP=4\nTOKENIZER=" + tokenizer + "\n";
  for (int p = 0; p < 4; ++p)
    config += "P_" + std::to_string(p) + "=REG\nNAME=" + sources_text[p][0] + "\nTT=" +
              write(std::string(sources_text[p][0]) + ".txt", sources_text[p][1]) + "\n";
  const std::string data = (sources / "p.tx").string();
  const ToolRun built = run("build " + write("config.txt", config) + " " + data);
  ASSERT_EQ(built.status, 0) << built.err;
  const ToolRun r = run("match " + data, "ab c 1.2 in 2019 by bob@example.org\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "ab c 1.2 in 2019 by bob@example.org\nRESULT: 5 matches.\n"
            "<LETTER>[0(0)-0(1)] /ab/ ANALYSIS={} INFO={ab}\n"
            "<LETTER>[1(3)-1(3)] /c/ ANALYSIS={} INFO={c}\n"
            "<VERSION>[2(5)-3(7)] /1.2/ ANALYSIS={} INFO={v}\n"
            "<YEAR>[5(12)-5(15)] /2019/ ANALYSIS={} INFO={y}\n"
            "<MAIL>[7(20)-9(34)] /bob@example.org/ ANALYSIS={} INFO={m}\n");
}

TEST_F(TxtoolMatch, TheConceptsFileGivesTheSameMatches) {
  const std::string file = (sources / "p.cpt").string();
  const ToolRun built = run("concepts " + config() + " " + file);
  ASSERT_EQ(built.status, 0) << built.err;
  concepts *c = load_concepts(file.c_str());
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->saved_context, nullptr);
  concepts_engine *e = init_concepts_engine();
  concepts_result *r = init_concepts_result(c);
  ASSERT_EQ(extract_concepts(r, "born 1999, now 2.6", c, nullptr, e), 2u);
  d_string *type = init_d_string(16);
  struct {
    const char *type;
    uint32_t first, last;
    int32_t start, end;
  } expected[] = {{"YEAR", 1, 1, 5, 8}, {"VERSION", 3, 4, 15, 17}};
  for (uint32_t i = 0; i < 2; ++i) {
    get_type_concepts_result(type, i, c, r);
    EXPECT_STREQ(type->buffer, expected[i].type);
    uint32_t first = 0, last = 0;
    ASSERT_TRUE(get_word_pos_concepts_result(&first, &last, i, r));
    EXPECT_EQ(first, expected[i].first);
    EXPECT_EQ(last, expected[i].last);
    int32_t start = 0, end = 0;
    ASSERT_TRUE(get_pos_concepts_result(&start, &end, i, r));
    EXPECT_EQ(start, expected[i].start);
    EXPECT_EQ(end, expected[i].end);
  }
  EXPECT_EQ(extract_concepts(r, "nothing", c, nullptr, e), 0u);
  free_d_string(type);
  rm_concepts_result(r, 0);
  rm_concepts_engine(e, 0);
  rm_concepts(c, 0);
}

struct Refusal {
  std::string name;
  std::string args;
  int status;
  std::string message;
};

class TxtoolMatchRefusals : public TxtoolMatch, public testing::WithParamInterface<Refusal> {};

TEST_P(TxtoolMatchRefusals, FailWithTheirMessage) {
  const ToolRun r = run(GetParam().args);
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TxtoolMatchRefusals,
    testing::Values(Refusal{"missing_data", "match /none/p.tx", 1,
                            "ERROR: /none/p.tx: cannot open file\n"},
                    Refusal{"match_without_data", "match", 2, "usage: txtool match DATA"},
                    Refusal{"concepts_one_argument", "concepts only", 2,
                            "usage: txtool concepts CONFIG OUT"},
                    Refusal{"concepts_missing_config", "concepts /none/c.txt /none/out.cpt", 1,
                            "ERROR: no pattern data built from /none/c.txt"}),
    [](const auto &info) { return info.param.name; });

}  // namespace
