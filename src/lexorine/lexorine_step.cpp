#include "lexorine/lexorine_step.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "host/host.h"
#include "lexorine/kxparseg.h"
#include "lexorine/lexorine_options.h"
#include "lexorine/observation_loop.h"

namespace {

constexpr const char kSysName[] = "SYSLEXORINE";

// The step being run; one step at a time runs in a module.
lexorineStep g_step;

// The single failure exit of the step.
[[noreturn]] void failureExit(int32_t code) {
  // What was set up is given back first; the configuration data set that
  // was to be created is dropped.
  lexorineRelease(&g_step, true);
  xpmlog(842, 302);
  if (!(g_step.options.flags & PO_FAILURE_TEXT)) {
    if (setSyslexorineRC(code, 0) == 0) g_step.options.flags |= PO_FAILURE_TEXT;
  }
  xprrlog(0, code);
  xexit(code, 0);
}

[[noreturn]] void successExit(int32_t code) {
  int32_t rc = lexorineRelease(&g_step, false);
  if (code == 0 && rc != 0) failureExit(rc);
  xpmlog(842, 301);
  // A failure text stored on the way (a synonym list that could not be
  // used) stays; otherwise the final code's text.
  if (!(g_step.options.flags & PO_FAILURE_TEXT)) setSyslexorineRC(code, 0);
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

void stepFailure(parseOptions *options, const char *format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  n = std::min(n, static_cast<int>(sizeof text) - 1);
  xpslog("ERROR: %.*s", n, text);
  if (setSyslexorine(text, n, 0) == 0 && options) options->flags |= PO_FAILURE_TEXT;
}

extern "C" void quvlexor() {
  initLexorineStep(&g_step);
  xinit();
  xpmlog(842, 300);
  void *grammar = kxparseg();
  if (xsparse(grammar, 0) != 0) failureExit(QUV_RC_STATEMENT_ERRORS);
  int32_t rc = lexorineStartup(&g_step);
  if (rc != 0) failureExit(rc);
  rc = lexorineLoop(&g_step, engineProviderStart());
  if (rc != 0) failureExit(rc);
  if ((rc = writeLexorineConfig(&g_step)) != 0) failureExit(rc);
  successExit(0);
}
