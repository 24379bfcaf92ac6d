#include "morphtool_bugw.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/file_cookies.h"
#include "morphology/bugw.h"
#include "morphology/bugw_build.h"
#include "morphology/wdic.h"
#include "morphtool_output.h"

namespace {

const char *const kUsage =
    "usage: morphtool bugw build [--sub SUB] [--wdic WDIC] RULES TOP OUT\n"
    "       morphtool bugw display GRAMMAR\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int build(int argc, char **argv) {
  const char *sub_path = nullptr, *wdic_path = nullptr;
  int i = 0;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    const std::string opt = argv[i];
    if (opt == "--sub" && i + 1 < argc) sub_path = argv[++i];
    else if (opt == "--wdic" && i + 1 < argc) wdic_path = argv[++i];
    else return usage();
  }
  if (argc - i != 3) return usage();
  WDIC *dic = nullptr;
  if (wdic_path != nullptr) {
    FILE *f = morphtool_open_input(wdic_path);
    if (f == nullptr) return 1;
    dic = read_wdic(f);
    p_fclose(f);
    if (dic == nullptr) return 1;
  }
  FILE *rules = morphtool_open_input(argv[i]);
  FILE *top = rules != nullptr ? morphtool_open_input(argv[i + 1]) : nullptr;
  FILE *sub = top != nullptr && sub_path != nullptr ? morphtool_open_input(sub_path) : nullptr;
  if (rules == nullptr || top == nullptr || (sub_path != nullptr && sub == nullptr)) {
    for (FILE *f : {rules, top, sub})
      if (f != nullptr) std::fclose(f);
    if (dic != nullptr) rm_wdic(dic, 0);
    return 1;
  }
  BOTUP_GRAM_WORD *g = build_botup_gram_word(rules, top, sub, dic);
  if (g == nullptr) {
    if (dic != nullptr && dic->ref_count == 0) rm_wdic(dic, 0);
    return 1;
  }
  const bool ok = morphtool_write_whole(argv[i + 2], [&](FILE *f) { return write_botup_gram_word(f, g) == 1; });
  rm_botup_gram_word(g, 0);
  return ok ? 0 : 1;
}

int display(const char *path) {
  FILE *f = morphtool_open_input(path);
  if (f == nullptr) return 1;
  BOTUP_GRAM_WORD *g = read_botup_gram_word(f);
  p_fclose(f);
  if (g == nullptr) return 1;
  std::printf("state %d, %s word dictionary\n", g->state, g->dic != nullptr ? "a" : "no");
  std::printf("TOP FSOS:\n");
  display_top_fso_bugw(stdout, g);
  rm_botup_gram_word(g, 0);
  return 0;
}

}  // namespace

FILE *morphtool_open_input(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) std::fprintf(stderr, "%s: cannot open file\n", path);
  return f;
}

int morphtool_bugw(int argc, char **argv) {
  if (argc >= 3 && std::strcmp(argv[2], "build") == 0) return build(argc - 3, argv + 3);
  if (argc == 4 && std::strcmp(argv[2], "display") == 0) return display(argv[3]);
  return usage();
}
