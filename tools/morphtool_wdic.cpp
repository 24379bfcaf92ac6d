#include "morphtool_wdic.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/file_cookies.h"
#include "morphtool_output.h"
#include "morphology/wdic.h"
#include "morphology/wdic_build.h"

namespace {

const char *const kUsage =
    "usage: morphtool wdic build [--default TAG] [--proper TAG | --no-proper] LINES OUT\n"
    "       morphtool wdic display WDIC\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int build(int argc, char **argv) {
  wdic_build_options options{"N", "PN"};
  int i = 0;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    const std::string opt = argv[i];
    if (opt == "--default" && i + 1 < argc) options.default_tag = argv[++i];
    else if (opt == "--proper" && i + 1 < argc) options.proper_tag = argv[++i];
    else if (opt == "--no-proper") options.proper_tag = nullptr;
    else return usage();
  }
  if (argc - i != 2) return usage();
  FILE *in = std::fopen(argv[i], "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "%s: cannot open file\n", argv[i]);
    return 1;
  }
  WDIC *d = build_wdic(in, &options);
  std::fclose(in);
  if (d == nullptr) return 1;
  const bool ok = morphtool_write_whole(argv[i + 1], [&](FILE *f) {
    write_wdic(f, d);
    return true;
  });
  rm_wdic(d, 0);
  return ok ? 0 : 1;
}

int display(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "%s: cannot open file\n", path);
    return 1;
  }
  WDIC *d = read_wdic(f);
  p_fclose(f);
  if (d == nullptr) return 1;
  display_wdic(stdout, d);
  rm_wdic(d, 0);
  return 0;
}

}  // namespace

int morphtool_wdic(int argc, char **argv) {
  if (argc >= 3 && std::strcmp(argv[2], "build") == 0) return build(argc - 3, argv + 3);
  if (argc == 4 && std::strcmp(argv[2], "display") == 0) return display(argv[3]);
  return usage();
}
