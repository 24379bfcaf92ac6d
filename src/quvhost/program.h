// Running a program: split the text into statements, resolve macro
// variables, execute global statements and run each step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quvhost/loader.h"
#include "quvhost/session.h"

namespace quvhost {

struct StepResult {
  std::string proc;
  int32_t code = 0;
  int line = 0;
};

// What keeps a program text from being read as its author meant.
struct TextProblem {
  enum Kind { kNone, kUnclosedComment, kUnclosedQuote, kZeroByte };
  Kind kind = kNone;
  int line = 0;  // where the comment or string opens, or the zero byte is
};

// Reads the next statement from `text` at `pos` (comments removed), or
// false at the end. `line` tracks the current line. Empty statements are
// skipped. A comment or quoted string left open runs to the end of the
// text; `problem`, when given, then says where it opened.
bool next_statement(const std::string &text, size_t &pos, int &line, SourceStatement &out,
                    TextProblem *problem = nullptr);

// The first problem of a whole program text (kind kNone when it has none).
TextProblem check_program_text(const std::string &text);

// The longest text one resolution may give: two self-doubling %LET
// statements must not take all the memory there is.
constexpr size_t kMaxResolvedLength = 1 << 20;

// Resolves &name and &name. references outside single quotes into `out`.
// Unknown names are left as written and reported. False, with an error in
// the log, when the result would pass kMaxResolvedLength bytes.
bool resolve_macros(Session &s, const std::string &text, int line, std::string &out);

class ProgramRunner {
 public:
  explicit ProgramRunner(Session &s) : session_(s), loader_(s) {}
  // Runs a whole program; returns 0 when every step and statement
  // succeeded, else 1. A program text with a problem (see TextProblem) is
  // not run at all.
  int run(const std::string &text);
  // Runs one step (for tests): statements[0] is the PROC statement.
  int32_t run_step(const std::string &proc, std::vector<SourceStatement> statements);

  const std::vector<StepResult> &results() const { return results_; }
  ModuleLoader &loader() { return loader_; }

 private:
  void run_statements(const std::string &text);
  // next_statement, then the macro resolution; `resolved` is false (and
  // the statement's text empty) when the resolution was refused.
  bool next_resolved(const std::string &text, size_t &pos, int &line, SourceStatement &st,
                     bool &resolved);
  int32_t call_procedure(StepContext &ctx);
  bool global_statement(const SourceStatement &st, const std::string &keyword);
  Session &session_;
  ModuleLoader loader_;
  std::vector<StepResult> results_;
  bool failed_ = false;
};

}  // namespace quvhost
