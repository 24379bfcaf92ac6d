#include "morphtool_lid.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/binio.h"
#include "morphtool_output.h"
#include "morphology/lid.h"

namespace {

int usage() {
  std::fputs("usage: morphtool lid OUT ID=WORDLIST...\n", stderr);
  return 2;
}

}  // namespace

int morphtool_lid(int argc, char **argv) {
  if (argc < 4) return usage();
  std::vector<int32_t> ids;
  std::vector<std::vector<std::string>> words;
  for (int i = 3; i < argc; ++i) {
    const char *eq = std::strchr(argv[i], '=');
    char *end = nullptr;
    const long id = eq != nullptr ? std::strtol(argv[i], &end, 10) : -1;
    if (eq == nullptr || end != eq || id < 0 || id >= LANGUAGE_ID_LIMIT) {
      std::fprintf(stderr, "morphtool: %s: a language id from 0 to 299, '=', a word list\n", argv[i]);
      return 2;
    }
    std::ifstream in(eq + 1, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot open file\n", eq + 1);
      return 1;
    }
    ids.push_back(static_cast<int32_t>(id));
    words.emplace_back();
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) words.back().push_back(line);
    }
  }
  language_id *lid =
      build_language_id_from_words(static_cast<uint32_t>(ids.size()), ids.data(), std::move(words));
  const bool ok = morphtool_write_whole(argv[2], [&](FILE *f) {
    write_file_type(f, KX_FAMILY_ENGINE, LANGUAGE_ID_TYPE);
    write_language_id(f, lid);
    return true;
  });
  rm_language_id(lid, 0);
  return ok ? 0 : 1;
}
