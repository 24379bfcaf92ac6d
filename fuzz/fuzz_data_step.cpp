// Outside bytes as the statements of a data step: the parser either gives a
// program whose arrays, statements and drops are sound, or an error with a
// line inside the text.
#include <cstdint>
#include <string>
#include <vector>

#include "quvhost/data_step.h"
#include "quvhost/program.h"

namespace {

bool sound(const quvhost::DsExpr &e, const quvhost::DataStepProgram &p) {
  if (e.kind == quvhost::DsExpr::kElement && e.args.size() != 1) return false;
  for (const auto &a : e.args)
    if (!sound(a, p)) return false;
  return true;
}

bool sound(const std::vector<quvhost::DsStatement> &body, const quvhost::DataStepProgram &p) {
  for (const auto &s : body)
    if (!sound(s.target, p) || !sound(s.value, p) || !sound(s.to, p) || !sound(s.body, p)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text = "data a; set b;\n" + std::string(reinterpret_cast<const char *>(data), size);
  std::vector<quvhost::SourceStatement> statements;
  size_t pos = 0;
  int line = 1;
  quvhost::SourceStatement st;
  while (quvhost::next_statement(text, pos, line, st)) statements.push_back(st);
  quvhost::DataStepProgram program;
  std::string error;
  int errorLine = 0;
  if (quvhost::parse_data_step(statements, program, error, errorLine)) {
    for (const auto &a : program.arrays)
      if (a.size < 1 || (!a.temporary && static_cast<int64_t>(a.variables.size()) != a.size)) __builtin_trap();
    if (!sound(program.statements, program)) __builtin_trap();
  } else if (error.empty() || errorLine < 0 || errorLine > line) {
    __builtin_trap();
  }
  return 0;
}
