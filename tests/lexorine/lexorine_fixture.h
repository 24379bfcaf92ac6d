// A host session in-process for the LEXORINE step: a temporary WORK
// library, data sets from literal tables, quv programs run through the
// real module, and the step's start-up run directly (linked into the test)
// so that its options and trees can be looked at.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/grammar_tables.h"
#include "host/host.h"
#include "lexorine/kxparseg.h"
#include "lexorine/lexorine_options.h"
#include "quvhost/datasets.h"
#include "quvhost/datasets_literal.h"
#include "quvhost/program.h"
#include "quvhost/session.h"
#include "quvhost/stmt_parser.h"
#include "support/scratch_dir.h"

class LexorineHost : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("lexorine");
    session_ = std::make_unique<quvhost::Session>();
    session_->log.set_stderr(false);
    session_->make_current();
    session_->root = QUV_BUILD_ROOT;
    session_->librefs["WORK"] = (dir_ / "work.db").string();
    quv_host_attach(&session_->anchor1, &session_->anchor2);
    quv_fill_grammar_header(lexorine_grammar_image, header_);
  }
  void TearDown() override {
    endStartup();
    quv_host_attach(nullptr, nullptr);
    session_.reset();
    std::filesystem::remove_all(dir_);
  }

  // A data set from a literal table ("term char(12), role char(8)").
  void table(const std::string &spec, const std::string &columns,
             const std::vector<std::vector<std::string>> &rows) {
    ASSERT_EQ(quvhost::make_dataset(*session_, spec, columns, rows), 0) << spec;
  }
  // A one-variable document data set, enough for the start-up's checks.
  void docs(const std::string &spec = "work.docs") {
    table(spec, "text char(40), id num", {{"the bank of the river", "1"}});
  }
  std::string dump(const std::string &spec) { return quvhost::dump_dataset(*session_, spec); }

  // Runs a program through the quvlexor module; the step's code.
  int32_t run(const std::string &text) {
    quvhost::ProgramRunner r(*session_);
    r.run(text);
    results_ = r.results();
    quv_host_attach(&session_->anchor1, &session_->anchor2);
    return results_.empty() ? -1 : results_.back().code;
  }
  std::string sys() const {
    const std::string *v = session_->get_macro("SYSLEXORINE");
    return v ? *v : std::string("<unset>");
  }
  std::string messageText(int32_t set, int32_t number) const {
    const quvhost::CatalogueEntry *e = quvhost::find_message(set, number);
    return e ? e->text : "";
  }
  bool saw(int32_t set, int32_t number) const { return session_->log.saw(set, number); }
  int count(int32_t set, int32_t number) const {
    int n = 0;
    for (const auto &r : session_->log.records()) n += r.set == set && r.number == number;
    return n;
  }
  bool logged(const std::string &fragment) const { return session_->log.contains(fragment); }

  // Parses the statements of one step and runs the start-up over them.
  int32_t startup(const std::string &program) {
    endStartup();
    step_ = std::make_unique<quvhost::StepContext>();
    step_->proc_name = "LEXORINE";
    size_t pos = 0;
    int line = 1;
    quvhost::SourceStatement st;
    while (quvhost::next_statement(program, pos, line, st)) step_->statements.push_back(st);
    session_->step = step_.get();
    if (quvhost::parse_statements(*session_, *step_, header_) != 0) return 1012;
    initLexorineStep(&st_);
    started_ = true;
    rc_ = lexorineStartup(&st_);
    return rc_;
  }
  void endStartup() {
    if (started_) lexorineRelease(&st_, rc_ != 0);
    started_ = false;
    if (session_ && step_) {
      session_->datasets->end_step(rc_ == 0);
      session_->step = nullptr;
      session_->pools.end_step();
    }
    step_.reset();
  }
  const parseOptions &opts() const { return st_.options; }

  std::filesystem::path dir_;
  std::unique_ptr<quvhost::Session> session_;
  std::vector<quvhost::StepResult> results_;
  std::unique_ptr<quvhost::StepContext> step_;
  lexorineStep st_{};
  bool started_ = false;
  int32_t rc_ = 0;
  unsigned char header_[QUV_GRAMMAR_HEADER_SIZE];
};

// The step's code for a failure of its own.
constexpr int32_t kFailure = static_cast<int32_t>(0x80000000u);
