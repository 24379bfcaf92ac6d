// Outside bytes as a whole program in a fresh session: %LET and %PUT,
// macro references resolved again and again, and the global statements
// (LIBNAME, FILENAME, OPTIONS). No procedure can run: the session knows
// none of its own and its module folder does not exist, so no data set or
// file is ever written.
#include <cstdint>
#include <string>

#include "quvhost/program.h"
#include "quvhost/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  quvhost::Session session;
  session.log.set_stderr(false);
  session.log.keep_records(0);
  session.make_current();
  session.builtins.clear();
  session.root = "/nonexistent/quv-fuzz-root";
  session.librefs["WORK"] = "/nonexistent/quv-fuzz-root/work.db";
  session.set_macro("self", "&self&self");
  session.set_macro("lang", "english");
  session.set_macro("quote", "it's");
  {
    quvhost::ProgramRunner runner(session);
    runner.run(text);
  }
  // A resolution adds at most the limit to the text it was given.
  const size_t bound = quvhost::kMaxResolvedLength + size;
  for (const auto &m : session.macros)
    if (m.second.size() > bound) __builtin_trap();
  std::string out;
  if (quvhost::resolve_macros(session, text, 1, out) && out.size() > bound) __builtin_trap();
  return 0;
}
