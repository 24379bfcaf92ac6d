// Arbitrary statement text through the host's statement parser with the
// ZXUTIL grammar tables and its name-screening hook. The text is the
// step's statements after "proc zxutil" (or, with the first byte odd, the
// whole step). The parser must end, report what it cannot read, and leave
// records whose slots hold what their kinds say.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>

#include "host/grammar_tables.h"
#include "host/host.h"
#include "lexorine/kxparseg.h"
#include "quvhost/datasets.h"
#include "quvhost/program.h"
#include "quvhost/session.h"
#include "quvhost/stmt_parser.h"
#include "zxutil/zx_statements.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Host {
  quvhost::Session session;
  unsigned char header[QUV_GRAMMAR_HEADER_SIZE];
  quvhost::GrammarView grammar;
  Host() {
    session.log.set_stderr(false);
    session.make_current();
    auto dir = std::filesystem::temp_directory_path() / ("fuzz_zxutil_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    session.librefs["WORK"] = (dir / "work.db").string();
    quv_host_attach(&session.anchor1, &session.anchor2);
    quv_fill_grammar_header(zxutil_grammar_image, header);
    grammar = quvhost::decode_grammar(header);
    check(grammar.ok);
  }
};

void checkRecords(const quv_stmt *s) {
  for (int guard = 0; s; s = s->next, ++guard) {
    check(guard < 100000);
    for (int n = 1; n <= s->nslots; ++n) {
      const quv_stmt_slot &slot = s->slots[n];
      if (!slot.given) continue;
      switch (slot.kind) {
        case QUV_SLOT_NUMLIST:
          check(slot.value.count >= 0 && (slot.value.count == 0 || slot.numbers));
          for (int64_t i = 0; i < slot.value.count; ++i) check(slot.numbers[i] >= 0);
          break;
        case QUV_SLOT_STRING:
        case QUV_SLOT_FILEREF:
          // Quoted strings may hold NUL bytes: the length is the whole text's.
          check(slot.text && static_cast<int64_t>(std::strlen(slot.text)) <= slot.value.count);
          break;
        case QUV_SLOT_DATASET:
          check(slot.value.dataset && slot.value.dataset->name);
          break;
        case QUV_SLOT_NAMES:
          check(slot.names != nullptr);
          for (const auto &p : slot.names->part) check(p.length <= QUV_NAME_PART_LENGTH);
          break;
        case QUV_SLOT_VARNUM:
          check(slot.text && slot.value.number >= 0);
          break;
        default:
          break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Host *host = new Host;
  if (size == 0 || size > 4096) return 0;
  std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  if (!(data[0] & 1)) text = "proc zxutil " + text;
  quvhost::Session &s = host->session;
  quvhost::StepContext step;
  step.proc_name = "ZXUTIL";
  step.screen = zscreen;
  size_t pos = 0;
  int line = 1;
  quvhost::SourceStatement st;
  while (quvhost::next_statement(text, pos, line, st)) step.statements.push_back(st);
  if (step.statements.empty()) return 0;
  s.step = &step;
  quvhost::parse_statements(s, step, host->grammar);
  checkRecords(step.first_stmt);
  s.step = nullptr;
  s.datasets->end_step(false);
  s.pools.end_step();
  s.log.clear();
  return 0;
}
