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

// Reads the next statement from `text` at `pos` (comments removed), or
// false at the end. `line` tracks the current line.
bool next_statement(const std::string &text, size_t &pos, int &line, SourceStatement &out);

// Resolves &name and &name. references outside single quotes. Unknown
// names are left as written and reported.
std::string resolve_macros(Session &s, const std::string &text, int line);

class ProgramRunner {
 public:
  explicit ProgramRunner(Session &s) : session_(s), loader_(s) {}
  // Runs a whole program; returns 0 when every step and statement
  // succeeded, else 1.
  int run(const std::string &text);
  // Runs one step (for tests): statements[0] is the PROC statement.
  int32_t run_step(const std::string &proc, std::vector<SourceStatement> statements);

  const std::vector<StepResult> &results() const { return results_; }
  ModuleLoader &loader() { return loader_; }

 private:
  bool global_statement(const SourceStatement &st, const std::string &keyword);
  Session &session_;
  ModuleLoader loader_;
  std::vector<StepResult> results_;
  bool failed_ = false;
};

}  // namespace quvhost
