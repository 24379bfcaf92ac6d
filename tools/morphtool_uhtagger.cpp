#include "morphtool_uhtagger.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "encodings/kx_encoding.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "morphology/htagger.h"
#include "morphology/u_htagger.h"
#include "morphtool_htagger.h"
#include "morphtool_output.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: morphtool uhtagger build OUT TOKENIZER DICTIONARY CLASSIFIER AUTOMATON PATTERNS SYNTAX "
               "UTOKENIZER CHMAP [FPAT]\n"
               "       morphtool uhtagger wrap OUT HTAGGER UTOKENIZER CHMAP [FPAT]\n"
               "       morphtool uhtagger tagger-o OUT TAGGER_O\n"
               "       morphtool uhtagger tag [--np] [--encoding NAME] UHTAGGER [TEXT]\n");
  return 2;
}

int save(const std::string &out, u_htagger *t) {
  if (t == nullptr || morphtool_failed()) {
    if (t != nullptr) rm_u_htagger(t, 0);
    std::fprintf(stderr, "ERROR: %s: no Unicode tagger made\n", out.c_str());
    return 1;
  }
  bool written = true;
  const bool ok = morphtool_write_whole(out, [&](FILE *f) {
    write_file_type(f, 1, U_HTAGGER_TYPE);
    return written = write_u_htagger(f, t) != 0;
  });
  rm_u_htagger(t, 0);
  if (!written) std::fprintf(stderr, "ERROR: %s: the tagger could not be written\n", out.c_str());
  return ok ? 0 : 1;
}

void print_result(const u_htagger_result *r, int32_t n, bool phrases, d_string *root) {
  if (phrases) {
    for (int32_t i = 0; i < n; ++i) {
      const char *np = get_np_u_htagger_result(r, i);
      const char *roots = get_root_np_u_htagger_result(r, i);
      std::printf("%d-%d: %s (%s)\n", get_start_u_htagger_result(r, i), get_end_u_htagger_result(r, i),
                  np ? np : "", roots ? roots : "");
    }
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    const char *w = get_word_u_htagger_result(r, i);
    const char *t = get_tagname_u_htagger_result(r, i);
    get_root_u_htagger_result(root, r, i);
    std::printf("%s [%d-%d]:%s/%s\n", w ? w : "", get_start_u_htagger_result(r, i),
                get_end_u_htagger_result(r, i), t ? t : "", root->buffer ? root->buffer : "");
  }
}

int tag(int argc, char **argv) {
  bool phrases = false;
  int32_t encoding = 85;
  int i = 0;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    if (!std::strcmp(argv[i], "--np")) {
      phrases = true;
    } else if (!std::strcmp(argv[i], "--encoding") && i + 1 < argc) {
      encoding = static_cast<int32_t>(str_to_id_kx_encoding(argv[++i]));
      if (encoding == 0) {
        std::fprintf(stderr, "ERROR: unknown encoding %s\n", argv[i]);
        return 2;
      }
    } else {
      return usage();
    }
  }
  if (i >= argc) return usage();
  u_htagger *t = load_u_htagger(argv[i]);
  if (t == nullptr) return 1;
  std::string text;
  if (i + 1 < argc) {
    text = argv[i + 1];
  } else {
    std::ostringstream all;
    all << std::cin.rdbuf();
    text = all.str();
  }
  u_htagger_result *r = init_u_htagger_result(t);
  u_htagger_engine *e = init_u_htagger_engine();
  d_string *root = init_d_string(64);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const int32_t n = phrases ? extract_np_string_u_htagger(r, line.c_str(), encoding, t, e, nullptr)
                              : tag_string_u_htagger(r, line.c_str(), encoding, t, e, nullptr);
    print_result(r, n, phrases, root);
  }
  free_d_string(root);
  rm_u_htagger_engine(e, 0);
  rm_u_htagger_result(r, 0);
  rm_u_htagger(t, 0);
  return morphtool_failed() ? 1 : 0;
}

}  // namespace

int morphtool_uhtagger(int argc, char **argv) {
  set_pcatch(morphtool_report);
  if (argc < 3) return usage();
  const std::string action = argv[2];
  if (action == "tag") return tag(argc - 3, argv + 3);
  if (action == "build" && (argc == 12 || argc == 13))
    return save(argv[3], build_u_htagger(argv[4], argv[5], argv[6], argv[7], argv[8], argv[9], argv[10],
                                         argv[11], argc == 13 ? argv[12] : nullptr));
  if (action == "wrap" && (argc == 7 || argc == 8))
    return save(argv[3], wrap_u_htagger(load_htagger(argv[4]), argv[5], argv[6], argc == 8 ? argv[7] : nullptr));
  if (action == "tagger-o" && argc == 5) return save(argv[3], build_from_tagger_o_u_htagger(argv[4]));
  return usage();
}
