// The CODE statement: the lines written and where they go (log, file,
// catalogue entry), the checks of GROUP=, and FILE= with a catalogue entry.
#include <cstring>

#include "host/destination_routines.h"
#include "quvhost/datasets_literal.h"
#include "quvhost/destinations.h"
#include "support/test_devices.h"
#include "zxutil/zx_code.h"
#include "zxutil_host.h"

namespace {

const char kThreeFactorCode[] =
    "*******************************************;\n"
    "*** Begin Scoring Code from PROC ZXUTIL ***;\n"
    "*******************************************;\n"
    "array tempfactor [3] _temporary_;\n"
    "array factor [3] _factor1-_factor3;\n"
    "i = zxscore(text, \"WORK.CFG\", \"WORK.TERMS\", 3, \"LOG\", \"_COL_\", tempfactor[1]);\n"
    "do i = 1 to 3; factor[i] = tempfactor[i]; end;\n"
    "drop i;\n"
    "*******************************************;\n"
    "**** END Scoring Code from PROC ZXUTIL ****;\n"
    "*******************************************;\n";

class CodeWriter : public ZxutilHost {
 protected:
  void SetUp() override {
    ZxutilHost::SetUp();
    ASSERT_EQ(run("proc import datafile=\"" + std::string(QUV_SOURCE_DIR) +
                  "/examples/docs.csv\" out=work.docs dbms=csv; run;"
                  "proc lexorine data=work.docs out=work.out key=work.key config=work.cfg; var text id; run;"),
              0);
  }
  int32_t code(const std::string &options, const std::string &before = "") {
    return run(before + "proc zxutil key=work.key data=work.out config=work.cfg; control init memloc='zs';"
               " weight cellwgt=log; factor type=zsvd k=3; output key=work.terms; code " +
               options + "; run;");
  }
  std::string file(const std::string &name) const {
    std::ifstream in(dir_ / name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(CodeWriter, WritesTheExactLinesForThreeFactorsAndRestoresMissing) {
  const std::string path = (dir_ / "code.txt").string();
  ASSERT_EQ(code("file='" + path + "'", "options missing='*';"), 0);
  EXPECT_EQ(file("code.txt"), kThreeFactorCode);
  EXPECT_TRUE(saw(678, 37));
  EXPECT_EQ(session_->options.at("MISSING"), "*");
  EXPECT_TRUE(session_->filerefs.empty()) << "the temporary file reference is gone";
}

// The code file replaced a link in its place (a temporary file renamed over
// the link's name) and a device (renamed over /dev's name itself): a link
// writes the file it names and stays a link; a device is written through
// and stays a device.
TEST_F(CodeWriter, ALinkWritesTheFileItNames) {
  std::filesystem::create_directories(dir_ / "real");
  std::ofstream(dir_ / "real" / "code.txt") << "old code\n";
  std::filesystem::create_symlink("real/code.txt", dir_ / "link.txt");
  ASSERT_EQ(code("file='" + (dir_ / "link.txt").string() + "'"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(file("real/code.txt"), kThreeFactorCode);
}

TEST_F(CodeWriter, ADeviceIsWrittenThrough) {
  std::filesystem::create_directories(dir_ / "dev");
  const quv_test::test_devices devices = quv_test::make_test_devices(dir_ / "dev");
  ASSERT_FALSE(devices.null_device.empty());
  EXPECT_EQ(code("file='" + devices.null_device + "'"), 0);
  EXPECT_TRUE(quv_test::is_character_device(devices.null_device));
  EXPECT_TRUE(saw(678, 37));
}

TEST_F(CodeWriter, WithoutFileTheLinesGoToTheLog) {
  ASSERT_EQ(code(""), 0);
  EXPECT_TRUE(session_->log.contains("i = zxscore(text, \"WORK.CFG\", \"WORK.TERMS\", 3,"));
}

TEST_F(CodeWriter, ACatalogueEntryTakesTheDefaultLibraryEntryAndType) {
  ASSERT_EQ(code("catalog=mycat"), 0);
  EXPECT_TRUE(saw(678, 39));
  EXPECT_EQ(quvhost::catalog_entry_text(*session_, "WORK", "MYCAT", "QUVCODE", "SOURCE"), kThreeFactorCode);
}

TEST_F(CodeWriter, XmlChangesOnlyTheCommentsAndTheType) {
  ASSERT_EQ(code("xml catalog=mycat"), 0);
  const std::string text = quvhost::catalog_entry_text(*session_, "WORK", "MYCAT", "QUVCODE", "XML");
  EXPECT_EQ(text.rfind("<!--****************************************-->\n", 0), 0u) << text;
  EXPECT_NE(text.find("\ni = zxscore(text, \"WORK.CFG\""), std::string::npos);
  EXPECT_NE(text.find("<!--* END Scoring Code from PROC ZXUTIL ****-->"), std::string::npos);
}

TEST_F(CodeWriter, FileWithACatalogueEntryIsRefused) {
  EXPECT_NE(code("file=x catalog=y"), 0);
  EXPECT_TRUE(saw(678, 21));
  EXPECT_TRUE(saw(710, 870));
}

TEST_F(CodeWriter, ALongGroupNameUnderV6FailsTheCodeStep) {
  // The writer answers 4; the step ends as a failed ZXUTIL step does.
  EXPECT_EQ(code("group=abcdefgh", "options validvarname=v6;"), kRefused);
  EXPECT_TRUE(saw(678, 31));
  EXPECT_TRUE(saw(678, 33));
  EXPECT_TRUE(saw(710, 870));
}

// The grammar takes names only, so an invalid group name reaches the writer
// from a caller that fills the options itself.
TEST_F(CodeWriter, AnInvalidGroupNameIsCorrectedByTheHost) {
  codeOptions code{};
  std::memset(code.groupName, ' ', sizeof code.groupName);
  std::memcpy(code.groupName, "1a-b", 4);
  EXPECT_EQ(zcodopn(&code, nullptr), 4);
  EXPECT_FALSE(saw(678, 31));
  EXPECT_TRUE(saw(678, 32));
  EXPECT_TRUE(saw(678, 33));
  EXPECT_EQ(std::string(code.groupName, 6), "_1a_b ");
  EXPECT_EQ(zcodcls(&code), 0);
}

TEST_F(CodeWriter, AFileReferenceToAFolderWritesAMemberFileInIt) {
  std::filesystem::create_directories(dir_ / "codes");
  ASSERT_EQ(code("file=codes", "filename codes '" + (dir_ / "codes").string() + "';"), 0);
  EXPECT_EQ(file("codes/quvcode.txt"), kThreeFactorCode);
  EXPECT_TRUE(saw(678, 37));
}

TEST_F(CodeWriter, TheTermDataSetCarriesTheLookUpTextsAndLoadings) {
  ASSERT_EQ(code(""), 0);
  const std::string dump = quvhost::dump_dataset(*session_, "work.terms");
  EXPECT_NE(dump.find("TERM=rain"), std::string::npos) << dump.substr(0, 400);
  EXPECT_NE(dump.find("_COL_3="), std::string::npos);
}

}  // namespace

namespace {

TEST_F(CodeWriter, AKnownFormatIsTaken) {
  ASSERT_EQ(code("format=best12. file='" + (dir_ / "a.txt").string() + "'"), 0);
  EXPECT_FALSE(saw(678, 35));
}

TEST_F(CodeWriter, AnUnknownFormatFailsTheCodeStep) {
  EXPECT_EQ(code("format=nosuch8. file='" + (dir_ / "b.txt").string() + "'"), kRefused);
  EXPECT_TRUE(saw(678, 35));
  EXPECT_TRUE(saw(710, 870));
}

}  // namespace

namespace {

// What CODE needs is checked before the step does anything: a step it
// refuses leaves the OUTPUT data sets and the code file as they were, and
// its closing line names the refusal.
struct CodeRefusal {
  const char *name;
  const char *options;  // of the procedure statement
  const char *code;     // the CODE statement's options; "@" is the scratch folder
  const char *before;   // statements run before the step
  int32_t set, number;  // the refusal's message
  const char *says;     // part of SYSZXUTIL and of the closing line
};
void PrintTo(const CodeRefusal &c, std::ostream *os) { *os << c.name; }

class CodeRefusals : public CodeWriter, public ::testing::WithParamInterface<CodeRefusal> {};

TEST_P(CodeRefusals, LeaveEverythingAsItWas) {
  const CodeRefusal &c = GetParam();
  ASSERT_EQ(code("file='" + (dir_ / "code.txt").string() + "'"), 0);
  const std::string terms = quvhost::dump_dataset(*session_, "work.terms");
  std::ofstream(dir_ / "code.txt") << "old code\n";
  std::string statement = c.code;
  if (const size_t at = statement.find('@'); at != std::string::npos) statement.replace(at, 1, dir_.string());
  clearLog();
  EXPECT_EQ(run(std::string(c.before) + "proc zxutil " + c.options +
                "; control memloc='zs'; weight cellwgt=log; output key=work.terms; code " + statement +
                "; run;"),
            kRefused);
  EXPECT_TRUE(saw(c.set, c.number)) << c.number;
  EXPECT_NE(sys().find(c.says), std::string::npos) << sys();
  const quvhost::LogRecord &closing = session_->log.records().back();
  EXPECT_EQ(closing.number, 37);
  EXPECT_NE(closing.text.find(c.says), std::string::npos) << closing.text;
  EXPECT_EQ(quvhost::dump_dataset(*session_, "work.terms"), terms);
  EXPECT_EQ(file("code.txt"), "old code\n");
  EXPECT_FALSE(saw(678, 37));
  size_t files = 0;
  for (const auto &e : std::filesystem::directory_iterator(dir_)) files += e.path().filename().string().rfind("code.txt", 0) == 0;
  EXPECT_EQ(files, 1u) << "no temporary file is left beside it";
  EXPECT_EQ(run("proc zxutil; control memloc='zs'; run;"), 0) << "the session is kept";
}

INSTANTIATE_TEST_SUITE_P(
    Zxutil, CodeRefusals,
    ::testing::Values(
        CodeRefusal{"NoConfigData", "", "file='@/code.txt'", "", 710, 874, "configuration data set"},
        CodeRefusal{"FolderMissing", "config=work.cfg", "file='@/nosuch/code.txt'", "", 678, 40,
                    "nosuch/code.txt: No such file or directory."},
        CodeRefusal{"FileIsAFolder", "config=work.cfg", "file='@'", "", 678, 40, ": it is a folder."},
        CodeRefusal{"UnassignedFileReference", "config=work.cfg", "file=noref", "", 678, 41, "NOREF"},
        CodeRefusal{"UnknownCatalogueLibrary", "config=work.cfg", "catalog=nolib.cat.e", "", 678, 42, "NOLIB"},
        CodeRefusal{"LongGroupUnderV6", "config=work.cfg", "group=abcdefgh", "options validvarname=v6;", 678,
                    31, "CODE statement's options"},
        CodeRefusal{"UnknownFormat", "config=work.cfg", "format=nosuch8. file='@/code.txt'", "", 678, 35,
                    "CODE statement's options"}),
    [](const auto &info) { return std::string(info.param.name); });

// The code goes to a temporary file renamed into place: a line that cannot
// be written leaves the earlier file and no temporary one, and 678/37 is
// written only for a complete file.
quv_destination_routines g_lines{};
int g_lineCalls = 0;
int32_t failThirdLine(const char *text, int32_t len) {
  if (++g_lineCalls == 3) return QUV_RC_FAILURE;
  return quvhost::destination_routines()->put_line(text, len);
}

TEST_F(CodeWriter, AFileNotWrittenWholeLeavesTheEarlierOne) {
  ASSERT_EQ(code("file='" + (dir_ / "code.txt").string() + "'"), 0);
  std::ofstream(dir_ / "code.txt") << "old code\n";
  g_lines = *quvhost::destination_routines();
  g_lines.put_line = failThirdLine;
  g_lineCalls = 0;
  session_->table.destinations = &g_lines;
  clearLog();
  EXPECT_EQ(run("proc zxutil config=work.cfg; control memloc='zs'; output key=work.terms2; code file='" +
                (dir_ / "code.txt").string() + "'; run;"),
            kRefused);
  session_->table.destinations = quvhost::destination_routines();
  EXPECT_TRUE(saw(678, 40));
  EXPECT_FALSE(saw(678, 37));
  EXPECT_NE(sys().find("not every line could be written"), std::string::npos) << sys();
  EXPECT_EQ(file("code.txt"), "old code\n");
  size_t files = 0;
  for (const auto &e : std::filesystem::directory_iterator(dir_)) files += e.path().filename().string().rfind("code.txt", 0) == 0;
  EXPECT_EQ(files, 1u);
  // Written whole, it takes the earlier file's place.
  ASSERT_EQ(run("proc zxutil config=work.cfg; control memloc='zs'; weight cellwgt=log; factor type=zsvd k=3;"
                " output key=work.terms; code file='" +
                (dir_ / "code.txt").string() + "'; run;"),
            0);
  EXPECT_EQ(file("code.txt"), kThreeFactorCode);
  EXPECT_TRUE(saw(678, 37));
}

}  // namespace
