// txtool build: pattern data from a configuration text into a file, and
// the refusals that leave an earlier file as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "concepts/tx/tx_data.h"
#include "support/recording_hook.h"
#include "tx_working_dirs.h"

namespace {

struct ToolRun {
  int status;
  std::string err;
};

class TxtoolBuild : public tx_test::WorkingDirs {
 protected:
  ToolRun run(const std::string &args) {
    const std::string err = (dir / "err").string();
    const std::string command = std::string(QUV_BUILD_ROOT) + "/bin/txtool " + args + " 2>" + err;
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, tx_test::read_all(err)};
  }
};

TEST_F(TxtoolBuild, SavesThePatternData) {
  const std::string cities = write("cities.txt", "new/york,CITY\n");
  const std::string config = write("c.txt", "NBP=2\nP_1=CL\nNAME=places/city\nTT=" + cities + "\n");
  const std::string out = (sources / "c.tx").string();
  const ToolRun r = run("build " + config + " " + out);
  ASSERT_EQ(r.status, 0) << r.err;
  tx_data *d = load_tx_data(out.c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->nb_patterns, 2u);
  EXPECT_STREQ(get_pattern_name_from_id_tx_data(1, d), "city");
  EXPECT_NE(d->classifier, nullptr);
  rm_tx_data(d, 0);
}

struct Refusal {
  std::string name;
  std::string config;  // empty: the configuration file is missing
  std::string message;
};

class TxtoolRefusals : public TxtoolBuild, public testing::WithParamInterface<Refusal> {};

TEST_P(TxtoolRefusals, FailWithTheirMessageAndKeepTheEarlierFile) {
  const std::string config = GetParam().config.empty() ? (sources / "none").string()
                                                       : write("c.txt", GetParam().config);
  const std::string out = write("old.tx", "earlier");
  const ToolRun r = run("build " + config + " " + out);
  EXPECT_EQ(r.status, 1);
  std::string expected = GetParam().message;
  const size_t at = expected.find("%s");
  if (at != std::string::npos) expected.replace(at, 2, config);
  EXPECT_NE(r.err.find("ERROR: " + expected + "\n"), std::string::npos) << r.err;
  EXPECT_EQ(tx_test::read_all(out), "earlier");
}

INSTANTIATE_TEST_SUITE_P(
    Configs, TxtoolRefusals,
    testing::Values(Refusal{"missing_config", "", "Unable to open %s."},
                    Refusal{"pattern_out_of_range", "NBP=1\nP_1=CL\n",
                            "Pattern number out of range (0 to 0) in line: P_1=CL"},
                    Refusal{"missing_classifier_text", "NBP=1\nP_0=CL\nTT=/none/x.txt\n",
                            "/none/x.txt: cannot open file"}),
    [](const auto &info) { return info.param.name; });

TEST_F(TxtoolBuild, WrongArgumentsShowTheUsage) {
  EXPECT_EQ(run("build only_one").status, 2);
  const ToolRun r = run("");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("txtool build CONFIG OUT"), std::string::npos);
}

}  // namespace
