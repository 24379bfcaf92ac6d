// morphtool: morphological dictionaries from the command line.
//
//   morphtool mdic ...      a dictionary built from text (docs/mdic.md)
//   morphtool lookup ...    the analyses of words
//   morphtool compound ...  the parts of compounds and their analyses
//
// Errors print their message and end the process with status 1 (the
// engine's default error hook); bad usage ends with status 2.
#include <cstdio>
#include <cstring>

#include "morphtool_mdic.h"

int main(int argc, char **argv) {
  if (argc >= 2) {
    if (std::strcmp(argv[1], "mdic") == 0) return morphtool_mdic(argc, argv);
    if (std::strcmp(argv[1], "lookup") == 0) return morphtool_lookup(argc, argv);
    if (std::strcmp(argv[1], "compound") == 0) return morphtool_compound(argc, argv);
  }
  std::fprintf(stderr, "usage: morphtool mdic|lookup|compound ARGS\n");
  return 2;
}
