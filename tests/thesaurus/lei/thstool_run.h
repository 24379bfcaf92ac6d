// Runs build/root/bin/thstool in a scratch folder: exit status, standard
// output and standard error.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "thesaurus/file_helpers.h"

namespace thesaurus_test {

struct ToolRun {
  int status;
  std::string out, err;
};

struct ThstoolRunner {
  ScratchDir dir;
  std::string at(const std::string &name) const { return dir.path() + "/" + name; }
  ToolRun run(const std::string &args) {
    const std::string command = std::string(QUV_BUILD_ROOT) + "/bin/thstool " + args + " >" + at("out") +
                                " 2>" + at("err") + " </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, file_bytes(at("out")), file_bytes(at("err"))};
  }
};

}  // namespace thesaurus_test
