// A fixture of the matching suites: a rule set built from rule text in a
// scratch folder, with a matching engine, a context, a result and an input.
#pragma once

#include <string>

#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/mcatrules_build.h"
#include "mcat_fixtures.h"

class RuleSetMatching : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    old_cwd = fs::current_path();
    enter_build_folder(dir);
    init_mcat();
    engine = init_mcat_engine();
    context = init_mcatrules_context();
    result = init_mcat_result();
    input = init_mcat_input();
  }
  void TearDown() override {
    if (rules) rm_mcatrules(rules, 0);
    rm_mcat_input(input, 0);
    rm_mcat_result(result, 0);
    rm_mcatrules_context(context, 0);
    rm_mcat_engine(engine, 0);
    free_mcat();
    fs::current_path(old_cwd);
    ScratchTest::TearDown();
  }
  // The build's parse warnings are kept off the test's output.
  void build(const std::string &text, int32_t weight_mode = 2) {
    if (rules) rm_mcatrules(rules, 0);
    testing::internal::CaptureStderr();
    rules = build_from_config_mcatrules(file("rules", text).c_str(), path("words.tkz").c_str(),
                                        nullptr, 0, nullptr, nullptr, 0, weight_mode, nullptr,
                                        nullptr, 0, nullptr, nullptr, 0, nullptr);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(rules, nullptr);
  }
  std::vector<int32_t> spans() const {
    return std::vector<int32_t>(result->match_chars, result->match_chars + 2 * result->match_count);
  }

  fs::path old_cwd;
  mcat_engine *engine = nullptr;
  mcatrules_context *context = nullptr;
  mcat_result *result = nullptr;
  mcat_input *input = nullptr;
  mcatrules *rules = nullptr;
};
