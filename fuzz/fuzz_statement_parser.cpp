// Outside bytes as the statements of a LEXORINE step, through the host's
// statement parser with the LEXORINE grammar tables: every repair path and
// every action that builds the statement records.
#include <cstdint>
#include <memory>
#include <string>

#include "host/grammar_tables.h"
#include "lexorine/kxparseg.h"
#include "quvhost/program.h"
#include "quvhost/session.h"
#include "quvhost/stmt_parser.h"

namespace {

struct Setup {
  quvhost::Session session;
  unsigned char header[QUV_GRAMMAR_HEADER_SIZE];
  Setup() {
    session.log.set_stderr(false);
    session.log.keep_records(0);
    session.make_current();
    quv_fill_grammar_header(lexorine_grammar_image, header);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup;
  const std::string text(reinterpret_cast<const char *>(data), size);
  auto step = std::make_unique<quvhost::StepContext>();
  step->proc_name = "LEXORINE";
  size_t pos = 0;
  int line = 1;
  quvhost::SourceStatement st;
  while (quvhost::next_statement(text, pos, line, st)) step->statements.push_back(st);
  if (step->statements.empty()) return 0;
  setup.session.log.begin_program();
  setup.session.step = step.get();
  quvhost::parse_statements(setup.session, *step, setup.header);
  setup.session.step = nullptr;
  return 0;
}
