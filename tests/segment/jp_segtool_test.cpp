// segtool's Japanese and sentence commands, run as installed: the dictionary
// a word list makes (as a dictionary file and as a tokenizer file), the
// greedy and the shortest-path cuts over it, sentences of a text, and the
// errors of each (status, message, an earlier OUT kept).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// 書いた's entries: cut 2 then く (its base form), and a cut of 3 that
// drops the whole word. 東京's second line is ignored.
constexpr const char *kWords =
    "東京\t9000\t:名詞-固有名詞\n"
    "書いた\t5000\t2く:動詞-自立,3:X\n"
    "東\t\t:N\n"
    "東京\t1\t:dup\n";

class JapaneseSegtool : public ::testing::Test {
 protected:
  void SetUp() override {
    char d[] = "/tmp/segtool_jp_XXXXXX";
    ASSERT_NE(mkdtemp(d), nullptr);
    dir = d;
    write("words.txt", kWords);
    write("empty_word.txt", "東\t\t:N\n\t5\t:X\n");
    write("text.txt", "a\tb\\c\nd\u3002e");
    ASSERT_EQ(run("jmdic words.txt d.jmd"), 0) << err();
    ASSERT_EQ(run("jmdic words.txt d.utkzo --latin " + std::string(QUV_BUILD_ROOT) + "/misc/zxine/latin.tkz"), 0)
        << err();
  }
  void TearDown() override { EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0); }

  std::string path(const std::string &name) const { return dir + "/" + name; }
  void write(const std::string &name, const std::string &text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string read(const std::string &name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs in the fixture's folder with the given standard input.
  int run(const std::string &args, const std::string &input = "") const {
    write("in", input);
    std::string command = "cd " + dir + " && " + std::string(QUV_BUILD_ROOT) + "/bin/segtool " + args +
                          " <in >out 2>err";
    int raw = system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string out() const { return read("out"); }
  std::string err() const { return read("err"); }

  std::string dir;
};

struct ToolCase {
  const char *name;
  std::string args;
  std::string input;
  int status;
  std::string output;    // the whole standard output
  std::string message;   // found in the standard error
};

class JapaneseSegtoolRun : public JapaneseSegtool, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(JapaneseSegtoolRun, GivesItsOutputAndStatus) {
  const ToolCase &c = GetParam();
  EXPECT_EQ(run(c.args, c.input), c.status) << err();
  EXPECT_EQ(out(), c.output);
  EXPECT_NE(err().find(c.message), std::string::npos) << err();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, JapaneseSegtoolRun,
    ::testing::Values(
        // The greedy cut over the dictionary file: entries joined by blanks,
        // "UNKN" without information, an empty line after each text.
        ToolCase{"GreedyCutOverTheDictionaryFile", "jsegment d.jmd", "東京に書いた\nカタカナabc\n", 0,
                 "0\t1\t東京\t東京:名詞-固有名詞\n2\t2\tに\tUNKN\n3\t5\t書いた\t書く:動詞-自立 :X\n\n"
                 "0\t3\tカタカナ\tUNKN\n4\t6\tabc\tUNKN\n\n",
                 ""},
        // The tokenizer file loads as the shortest-path kind: the Latin run
        // goes through the embedded byte tokenizer word by word.
        ToolCase{"ShortestPathOverTheTokenizerFile", "tokenize d.utkzo", "東京に書いた\nカタカナabc def\n", 0,
                 "0\t1\t東京\t東京:名詞-固有名詞\n2\t2\tに\tUNKNOWN\n3\t5\t書いた\t書く:動詞-自立,:X\n\n"
                 "0\t3\tカタカナ\tKATAKANA\n4\t6\tabc\tASCII\n8\t10\tdef\tASCII\n\n",
                 ""},
        ToolCase{"ForeignFileIsNoDictionary", "jsegment words.txt", "東京\n", 1, "",
                 "Incorrect file type in words.txt."},
        ToolCase{"MissingDictionary", "jsegment none.jmd", "東京\n", 1, "", "Unable to open none.jmd."},
        ToolCase{"GreedyCutTakesOneDictionary", "jsegment d.jmd d.jmd", "", 2, "", "usage:"},
        ToolCase{"SentencesWithoutTerminators", "sentences", "Hi! Yes.", 0, "0\t1\t3\tHi\n3\t7\t5\t Yes.\n", ""},
        ToolCase{"SentencesWithTerminators", "sentences --separators", "Hi! Yes.", 0,
                 "0\t2\t3\tHi!\n3\t7\t5\t Yes.\n", ""},
        // Breaks, tabs and backslashes inside a sentence stay on its line.
        ToolCase{"SentencesOfAFileEscaped", "sentences text.txt", "", 0, "0\t6\t8\ta\\tb\\\\c\\nd\n8\t8\t1\te\n",
                 ""},
        ToolCase{"EmptyTextHasNoSentence", "sentences", "", 0, "", ""},
        ToolCase{"MissingTextFile", "sentences none.txt", "", 1, "", "cannot open none.txt"},
        ToolCase{"SentencesTakeOneFile", "sentences a b", "", 2, "", "usage:"},
        ToolCase{"MissingWordList", "jmdic none.txt x.jmd", "", 1, "", "cannot open none.txt"},
        ToolCase{"EucTableThatIsNotOne", "jmdic words.txt x.jmd --euc words.txt", "", 1, "",
                 "no EUC table in words.txt"},
        ToolCase{"OptionWithoutValue", "jmdic words.txt x.jmd --latin", "", 2, "", "usage:"},
        ToolCase{"UnknownOption", "jmdic words.txt x.jmd --fine x", "", 2, "", "usage:"}),
    [](const ::testing::TestParamInfo<ToolCase> &i) { return std::string(i.param.name); });

// A list the tool refuses leaves both kinds of OUT as they were, and no
// half-written file beside them.
TEST_F(JapaneseSegtool, RefusedListKeepsTheEarlierOutput) {
  for (const char *target : {"d.jmd", "d.utkzo"}) {
    SCOPED_TRACE(target);
    const std::string before = read(target);
    EXPECT_EQ(run(std::string("jmdic empty_word.txt ") + target), 1);
    EXPECT_NE(err().find("empty_word.txt:2: empty word"), std::string::npos) << err();
    EXPECT_EQ(read(target), before);
    EXPECT_NE(access(path(std::string(target) + ".tmp").c_str(), F_OK), 0);
  }
}

}  // namespace
