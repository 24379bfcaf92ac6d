// Parses LEXORINE statements in-process with the module's grammar tables.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/grammar_tables.h"
#include "lexorine/kxparseg.h"
#include "quvhost/program.h"
#include "quvhost/session.h"
#include "quvhost/stmt_parser.h"

class ParseFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.log.set_stderr(false);
    session_.make_current();
    quv_fill_grammar_header(lexorine_grammar_image, header_);
  }

  // Splits `program` into statements and parses them as one step.
  int32_t parse(const std::string &program) {
    step_ = std::make_unique<quvhost::StepContext>();
    size_t pos = 0;
    int line = 1;
    quvhost::SourceStatement st;
    while (quvhost::next_statement(program, pos, line, st)) step_->statements.push_back(st);
    session_.step = step_.get();
    int32_t errors = quvhost::parse_statements(session_, *step_, header_);
    session_.step = nullptr;
    return errors;
  }

  const quv_stmt *first() const { return step_->first_stmt; }
  const quv_stmt *nth(int n) const {
    const quv_stmt *s = step_->first_stmt;
    while (s && n-- > 0) s = s->next;
    return s;
  }

  quvhost::Session session_;
  std::unique_ptr<quvhost::StepContext> step_;
  unsigned char header_[QUV_GRAMMAR_HEADER_SIZE];
};
