#include "morphtool_wdic.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/system.h"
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
  // The dictionary appears under its name only once it was written whole.
  d_string *scratch = init_d_string(256);
  const std::string out = argv[i + 1];
  kx_tempfile_prefix((out + ".").c_str(), scratch);
  const std::string temporary = scratch->buffer;
  free_d_string(scratch);
  FILE *f = temporary.empty() ? nullptr : std::fopen(temporary.c_str(), "wb");
  bool ok = f != nullptr;
  if (ok) {
    write_wdic(f, d);
    ok = std::ferror(f) == 0;
    ok = p_fclose(f) == 0 && ok;
    ok = ok && chmod(temporary.c_str(), 0644) == 0;
    ok = ok && std::rename(temporary.c_str(), out.c_str()) == 0;
  }
  rm_wdic(d, 0);
  if (!ok) {
    std::fprintf(stderr, "%s: cannot open file for writing\n", out.c_str());
    if (!temporary.empty()) unlink(temporary.c_str());
    return 1;
  }
  return 0;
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
