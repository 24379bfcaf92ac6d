// Term keys are lower-cased by the engine's Unicode case mapping in a UTF-8
// session: one word in capitals, in small letters or capitalised is one
// term, and the lists and the input key match it however they write it.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "documents_fixture.h"

namespace {

using UnicodeCase = Documents;

const char kAenderung[] = "\xC3\xA4nderung";        // änderung
const char kAenderungen[] = "\xC3\xA4nderungen";    // änderungen
const char kEcrire[] = "\xC3\xA9" "crire";          // écrire
const char kA[] = "\xC3\xA0";                       // à

TEST_F(UnicodeCase, OneWordInAnyCaseIsOneTerm) {
  table("work.docs", "text char(80), id num",
        {{"\xC3\x84nderung \xC3\xA4nderung \xC3\x84NDERUNGEN", "1"},
         {"\xC3\x89" "crire \xC3\xA9" "crire \xC3\x80 \xC3\xA0", "2"}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k language=french; var text id; run;"), 0);
  auto key = keyRows();
  ASSERT_EQ(key.count(kAenderung), 1u);
  EXPECT_EQ(key[kAenderung]["Freq"], "2");
  EXPECT_EQ(key[kAenderungen]["Freq"], "1");
  EXPECT_EQ(key[kEcrire]["Freq"], "2");
  EXPECT_EQ(key[kEcrire]["numdocs"], "1");
  EXPECT_EQ(key[kA]["Freq"], "2");
  for (const char *asWritten : {"\xC3\x84nderung", "\xC3\x84NDERUNGEN", "\xC3\x89" "crire", "\xC3\x80"})
    EXPECT_EQ(key.count(asWritten), 0u) << asWritten;
}

TEST_F(UnicodeCase, ListsMatchTheTermsInAnyCase) {
  table("work.docs", "text char(80), id num",
        {{"\xC3\xA4nderung \xC3\xA4nderungen \xC3\xA9" "crire \xC3\xA0", "1"}});
  table("work.stop", "term char(12)", {{"\xC3\x89" "CRIRE"}});
  table("work.ign", "term char(12)", {{"\xC3\x84NDERUNGEN"}});
  table("work.syn", "term char(12), parent char(12), category char(8)",
        {{"\xC3\x80", "\xC3\x84NDERUNG", ""}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k stop=stop ignore=ign syn=syn "
                "language=french; var text id; run;"),
            0);
  auto key = keyRows();
  EXPECT_EQ(key[kEcrire]["Keep"], "N") << "the stop list's capitals";
  EXPECT_EQ(key.count(kAenderungen), 0u) << "ignored";
  // À's synonym: à is counted under the parent's summary row (which keeps
  // the parent as the list writes it).
  std::string summary;
  for (Row &r : rows("work.k"))
    if (r["_ispar"] == "+") summary = r["Term"] + " " + r["Key"];
  ASSERT_EQ(key.count(kA), 1u);
  EXPECT_EQ(summary, "\xC3\x84NDERUNG " + key[kA]["Parent"]);
}

TEST_F(UnicodeCase, AnInputKeyInCapitalsKeepsItsNumbers) {
  table("work.ink",
        "Term char(12), Role char(8), Attribute char(8), Freq num, numdocs num, Keep char(1), "
        "Key num, Parent num, Parent_id num, _ispar char(1)",
        {{"\xC3\x89" "CRIRE", "", "Alpha", "3", "2", "Y", "7", ".", "7", ""}});
  table("work.docs", "text char(40), id num", {{"\xC3\xA9" "crire bien", "1"}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k inkey=ink newkey=nk language=french; "
                "var text id; run;"),
            0);
  auto key = keyRows();
  ASSERT_EQ(key.count(kEcrire), 1u);
  EXPECT_EQ(key[kEcrire]["Key"], "7");
  EXPECT_EQ(keyRows("work.nk").count(kEcrire), 0u) << "not a new term";
}

}  // namespace

namespace {

// quv run as a child process (each its own modules, so the case mapping is
// read afresh), with the environment given before the command.
struct QuvRun {
  int status = -1;
  std::string output;
};
QuvRun quv(const std::string &environment, const std::string &work, const std::string &program) {
  QuvRun r;
  const std::string command = environment + " " + QUV_BUILD_ROOT + "/bin/quv --work " + work +
                              " -e '" + program + "' 2>&1";
  FILE *p = popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, p)) r.output.append(buffer, n);
  r.status = pclose(p);
  return r;
}

TEST_F(UnicodeCase, ACaseMappingThatCannotBeReadEndsTheStepAndKeepsTheKey) {
  const std::string work = dir_.string();
  const std::string notAMapping = (dir_ / "not_a_mapping.bin").string();
  std::ofstream(notAMapping) << "these are not the tables of a case mapping\n";
  table("work.docs", "text char(40)", {{"\xC3\x89" "crire bien"}});
  const std::string step =
      "proc lexorine data=docs out=o key=k language=french; var text; run; "
      "proc print data=k(keep=Term Freq); run;";
  const QuvRun first = quv("", work, step);
  ASSERT_TRUE(WIFEXITED(first.status) && WEXITSTATUS(first.status) == 0) << first.output;
  const QuvRun failed = quv("KX_CASEMAPPING=" + notAMapping, work,
                            "proc lexorine data=docs out=o key=k language=french; var text; run;");
  ASSERT_TRUE(WIFEXITED(failed.status));
  EXPECT_EQ(WEXITSTATUS(failed.status), 1) << failed.output;
  EXPECT_NE(failed.output.find("ERROR: The case mapping " + notAMapping +
                               " of the term keys could not be read: Incorrect file type in "),
            std::string::npos)
      << failed.output;
  const QuvRun after = quv("", work, "proc print data=k(keep=Term Freq); run;");
  ASSERT_TRUE(WIFEXITED(after.status) && WEXITSTATUS(after.status) == 0) << after.output;
  const std::string table = first.output.substr(first.output.find("Obs"));
  EXPECT_NE(after.output.find(table.substr(0, table.find("NOTE"))), std::string::npos)
      << "the earlier KEY:\n" << first.output << "now:\n" << after.output;
}

}  // namespace
