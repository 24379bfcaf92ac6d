// quv: the host program. Runs a program of global statements and steps,
// loading procedure modules from <QUVROOT>/lib/quv.
//
//   quv [--work DIR] [--lib NAME=FILE]... [--set NAME=VALUE]...
//       [--encoding NAME] [--log FILE] PROGRAM.quv
//   quv ... -e 'PROGRAM TEXT'
//
// Exit status: 0 when every step ended with code 0, 1 when a step or a
// statement failed, 2 for bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "quvhost/loader.h"
#include "quvhost/national.h"
#include "quvhost/program.h"
#include "quvhost/session.h"

namespace {

int usage(const char *msg) {
  if (msg) std::fprintf(stderr, "quv: %s\n", msg);
  std::fprintf(stderr,
               "usage: quv [--work DIR] [--lib NAME=FILE]... [--set NAME=VALUE]...\n"
               "           [--encoding NAME] [--log FILE] (PROGRAM.quv | -e 'TEXT')\n");
  return 2;
}

bool split_pair(const std::string &arg, std::string &name, std::string &value) {
  auto eq = arg.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  name = arg.substr(0, eq);
  value = arg.substr(eq + 1);
  return true;
}

std::string upper(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int main(int argc, char **argv) {
  using quvhost::Session;
  Session session;
  session.make_current();
  session.root = quvhost::default_root();
  std::string program_file, program_text, work, log_file;
  bool have_text = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto need = [&](const char *what) -> const char * {
      if (i + 1 >= argc) return nullptr;
      (void)what;
      return argv[++i];
    };
    if (a == "--work") {
      const char *v = need("DIR");
      if (!v) return usage("--work needs a directory");
      work = v;
    } else if (a == "--lib") {
      const char *v = need("NAME=FILE");
      std::string n, f;
      if (!v || !split_pair(v, n, f) || n.size() > 8) return usage("--lib needs NAME=FILE");
      session.librefs[upper(n)] = f;
    } else if (a == "--set") {
      const char *v = need("NAME=VALUE");
      std::string n, val;
      if (!v || !split_pair(v, n, val) || !session.set_macro(n, val))
        return usage("--set needs NAME=VALUE with a valid macro variable name");
    } else if (a == "--encoding") {
      const char *v = need("NAME");
      if (!v || !*v) return usage("--encoding needs a name");
      if (quvhost::encoding_number(v) == 0)
        return usage((std::string("unknown encoding: ") + v).c_str());
      session.set_encoding(v);
    } else if (a == "--log") {
      const char *v = need("FILE");
      if (!v) return usage("--log needs a file");
      log_file = v;
    } else if (a == "-e") {
      const char *v = need("TEXT");
      if (!v || have_text || !program_file.empty()) return usage("-e needs one program text");
      program_text = v;
      have_text = true;
    } else if (a == "-h" || a == "--help") {
      usage(nullptr);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return usage(("unknown option " + a).c_str());
    } else {
      if (have_text || !program_file.empty()) return usage("give one program");
      program_file = a;
    }
  }
  if (!have_text && program_file.empty()) return usage("no program given");
  if (!have_text) {
    std::ifstream in(program_file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "quv: cannot read %s\n", program_file.c_str());
      return 2;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    program_text = ss.str();
  }
  if (!log_file.empty() && !session.log.open_file(log_file)) {
    std::fprintf(stderr, "quv: cannot write the log %s\n", log_file.c_str());
    return 2;
  }
  // WORK: the named folder, or a fresh temporary one removed at the end.
  bool temporary_work = false;
  if (work.empty()) {
    std::string base = std::filesystem::temp_directory_path().string() + "/quvworkXXXXXX";
    if (!mkdtemp(base.data())) {
      std::fprintf(stderr, "quv: cannot create a work folder\n");
      return 2;
    }
    work = base;
    temporary_work = true;
  } else {
    std::error_code ec;
    std::filesystem::create_directories(work, ec);
  }
  session.work_dir = work;
  session.librefs["WORK"] = work + "/work.db";

  int status;
  {
    quvhost::ProgramRunner runner(session);
    status = runner.run(program_text);
  }
  if (temporary_work) {
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
  }
  return status;
}
