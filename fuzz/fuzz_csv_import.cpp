// Outside bytes as a CSV file into IMPORT, through the program runner as a
// user's step would go. The step either makes the data set or fails with an
// error; what it makes, exported as CSV and imported again, gives back the
// same observations.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "quvhost/datasets_literal.h"
#include "quvhost/program.h"
#include "quvhost/session.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path dir;
  Folder() {
    d_string *p = init_d_string(256);
    dir = kx_tempdir(p);
    free_d_string(p);
    if (dir.empty()) std::abort();
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string path(const char *name) const { return (dir / name).string(); }
};

int run(quvhost::Session &s, const std::string &program) {
  quvhost::ProgramRunner r(s);
  return r.run(program);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Folder folder;
  const std::string csv = folder.path("in.csv"), back = folder.path("back.csv");
  {
    std::ofstream out(csv, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  quvhost::Session s;
  s.log.set_stderr(false);
  s.make_current();
  s.librefs["WORK"] = folder.path("work.db");
  if (run(s, "proc import datafile='" + csv + "' out=work.f; run;") != 0) return 0;
  std::string first = quvhost::dump_dataset(s, "f");
  if (run(s, "proc export data=work.f outfile='" + back + "'; run;") != 0 ||
      run(s, "proc import datafile='" + back + "' out=work.g; run;") != 0 ||
      quvhost::dump_dataset(s, "g") != first)
    std::abort();  // the export of an imported data set must read back the same
  return 0;
}
