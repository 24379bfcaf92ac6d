#include "morphtool_lexicon.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "morphology/lexicon.h"
#include "morphtool_output.h"

int morphtool_lexicon(int argc, char **argv) {
  if (argc != 4) {
    std::fputs("usage: morphtool lexicon PATHS OUT\n", stderr);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot open file\n", argv[2]);
    return 1;
  }
  std::vector<std::vector<std::string>> paths;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::vector<std::string> path;
    for (std::string label; words >> label;) path.push_back(label);
    if (!path.empty()) paths.push_back(path);
  }
  FSOBJECT *lexicon = lexicon_fso_from_paths(paths);
  if (lexicon == nullptr) {
    std::fprintf(stderr, "ERROR: %s: no label path\n", argv[2]);
    return 1;
  }
  uint32_t finals = 0;
  for (uint32_t s = 0; s < lexicon->nb_states; ++s) finals += lexicon->stateType(lexicon, s) != 0;
  if (finals > 1)
    std::fprintf(stderr, "WARNING: %s: a path continues another; the lexicon has %u final states\n",
                 argv[2], finals);
  const bool ok = morphtool_write_whole(argv[3], [&](FILE *f) { return save_fso_std(f, lexicon) == 1; });
  rm_fsobject(lexicon);
  return ok ? 0 : 1;
}
