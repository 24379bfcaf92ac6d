#include "lexorine/lexorine_step.h"

#include <cstring>

#include "host/host.h"
#include "lexorine/kxparseg.h"

namespace {

constexpr const char kSysName[] = "SYSLEXORINE";
constexpr uint32_t kFailureTextStored = 0x40000;

// Step state the exits need; reset at every entry.
struct StepFrame {
  uint32_t flags = 0;
};
StepFrame g_frame;

// The single failure exit of the step.
[[noreturn]] void failureExit(int32_t code) {
  xpmlog(842, 302);
  if (!(g_frame.flags & kFailureTextStored)) {
    if (setSyslexorineRC(code, 0) == 0) g_frame.flags |= kFailureTextStored;
  }
  xprrlog(0, code);
  xexit(code, 0);
}

[[noreturn]] void successExit(int32_t code) {
  xpmlog(842, 301);
  setSyslexorineRC(code, 0);
  xexit(code, 0);
}

}  // namespace

int32_t setSyslexorine(const char *text, int32_t width, int32_t also_log) {
  if (also_log) xpslog("%.*s", width, text);
  quv_symtab *table = xalanch();
  if (!xjsympc(table, kSysName, static_cast<int32_t>(sizeof kSysName - 1), text, width, 71, 0))
    return QUV_RC_FAILURE;
  return 0;
}

int32_t setSyslexorineRC(int32_t code, int32_t also_log) {
  char buf[1024];
  int32_t n = xprlstr(buf, code);
  if (n <= 0) return QUV_RC_FAILURE;
  return setSyslexorine(buf, n, also_log);
}

extern "C" void quvlexor() {
  g_frame = StepFrame{};
  xinit();
  xpmlog(842, 300);
  void *grammar = kxparseg();
  if (xsparse(grammar, 0) != 0) failureExit(QUV_RC_STATEMENT_ERRORS);
  // Statements are parsed into the host's records; the document loop and
  // the data sets of the step are not built yet.
  xpmlog(842, 306);
  successExit(0);
}
