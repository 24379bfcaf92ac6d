// Outside bytes as a program text: the check a program passes before it
// runs, the split into statements and the scanner that turns each
// statement into tokens.
#include <cstdint>
#include <string>
#include <vector>

#include "quvhost/program.h"
#include "quvhost/stmt_lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  quvhost::check_program_text(text);
  std::vector<quvhost::SourceStatement> statements;
  size_t pos = 0;
  int line = 1;
  quvhost::SourceStatement st;
  quvhost::TextProblem problem;
  while (quvhost::next_statement(text, pos, line, st, &problem)) {
    if (pos > size || st.text.empty() || st.line > st.end_line) __builtin_trap();
    std::vector<quvhost::Token> tokens;
    quvhost::scan_statement(st.text, st.line, tokens);
    statements.push_back(st);
  }
  std::vector<quvhost::Token> step = quvhost::scan_step(statements);
  if (step.empty() || step.back().cls != quvhost::TK_END_MARK) __builtin_trap();
  return 0;
}
