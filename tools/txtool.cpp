// txtool: the concept pattern engine from the command line (docs/txtool.md).
//
// Errors print "ERROR: " and their message on the standard error stream and
// end with status 1 (usage errors with 2); an output file is written only
// when the whole input was taken.
#include "txtool.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "concepts/tx/concepts.h"
#include "concepts/tx/tx_build.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_earlier.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_result.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "tool_report.h"

namespace {

int txtool_concepts(int argc, char **argv);
int txtool_match(int argc, char **argv);

struct command {
  const char *name;
  int (*run)(int argc, char **argv);
  const char *usage;
};

const command kCommands[] = {
    {"build", txtool_build, "build CONFIG OUT"},
    {"concepts", txtool_concepts, "concepts CONFIG OUT"},
    {"match", txtool_match, "match DATA"},
};

int usage() {
  bool first = true;
  for (const command &c : kCommands) {
    std::fprintf(stderr, "%s txtool %s\n", first ? "usage:" : "      ", c.usage);
    first = false;
  }
  return 2;
}

}  // namespace

int txtool_fail(const std::string &message) { return tool_report::fail(message); }

bool txtool_failed() { return tool_report::failed(); }

bool txtool_write_in_place(const std::string &out, const std::function<bool(const char *)> &save) {
  return kx_write_file_named_with(out.c_str(), [&save](const char *name) { return save(name); }) != 0;
}

namespace {

// concepts CONFIG OUT: a concepts file holding the pattern data built from
// the configuration and a default extraction context.
int txtool_concepts(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: txtool concepts CONFIG OUT\n");
    return 2;
  }
  tx_data *data = build_txdata(argv[0]);
  if (data == nullptr || txtool_failed()) {
    if (data) rm_tx_data(data, 0);
    return txtool_fail(std::string("no pattern data built from ") + argv[0]);
  }
  concepts *c = init_concepts_from_data(data);
  set_saved_concepts_context(c, init_concepts_context());
  const bool saved = txtool_write_in_place(
      argv[1], [c](const char *path) { return save_concepts(path, c) == 1; });
  rm_concepts(c, 0);
  return saved ? 0 : txtool_fail(std::string("cannot write ") + argv[1]);
}

// match DATA: each line of the standard input matched with the default
// context and printed.
int txtool_match(int argc, char **argv) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: txtool match DATA\n");
    return 2;
  }
  tx_data *data = load_tx_data(argv[0]);
  if (data == nullptr) return txtool_fail(std::string("no pattern data in ") + argv[0]);
  tx_context *context = init_tx_context();
  tx_engine *engine = init_tx_engine();
  tx_result *result = init_tx_result();
  match_file_tx(stdout, nullptr, result, data, context, engine);
  rm_tx_result(result, 0);
  rm_tx_engine(engine, 0);
  rm_tx_context(context, 0);
  rm_tx_data(data, 0);
  std::fflush(stdout);
  return txtool_failed() ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  tool_report::install();
  for (const command &c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
  return usage();
}
