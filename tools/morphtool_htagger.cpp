// morphtool htagger wrap [--date YYYYMMDD] IN.hntagger OUT.htagger
// morphtool htagger tag [--encoding ID] [--by-line] TAGGER.htagger [FILE]
// morphtool htagger classic ... (morphtool_htagger_classic.cpp)
#include "morphtool_htagger.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/system.h"
#include "morphology/hntagger.h"
#include "morphology/htagger.h"
#include "morphology/htagger_run.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: morphtool htagger wrap [--date YYYYMMDD] IN.hntagger OUT.htagger\n"
               "       morphtool htagger tag [--encoding ID] [--by-line] TAGGER.htagger [FILE]\n"
               "       morphtool htagger classic [--date YYYYMMDD] [--automaton FSO] [--tagmap MAP]\n"
               "                 TOKEN_RULES DICT.mdic LEXICAL PATTERNS SYNTAX OUT.htagger\n");
  return 2;
}

bool parse_int(const char *text, int32_t *out) {
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != 0 || v < 0 || v > 99999999) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

int wrap(int argc, char **argv) {
  int32_t date = 0;
  int i = 0;
  if (i + 1 < argc && !std::strcmp(argv[i], "--date")) {
    if (!parse_int(argv[i + 1], &date)) return usage();
    i += 2;
  }
  if (argc - i != 2) return usage();
  if (htagger_version_for_date(date) < 4) {
    std::fprintf(stderr, "ERROR: a wrapped tagger cannot be written before version 4 (date %d)\n", date);
    return 1;
  }
  hntagger *t = load_hntagger(argv[i]);
  if (t == nullptr) return 1;
  htagger *h = hntagger_to_htagger(t);
  if (h == nullptr) {
    rm_hntagger(t, 0);
    return 1;
  }
  t->ref_count = 1;  // the wrapper's hold only
  const char *out = argv[i + 1];
  // The wrapper appears under its name only once it was written whole.
  set_kx_write_time_stamp(date);
  int status = 0;
  if (!kx_write_file_named_with(out, [h](const char *name) { return save_htagger(name, h) == 1; })) {
    std::fprintf(stderr, "ERROR: cannot write %s\n", out);
    status = 1;
  }
  set_kx_write_time_stamp(0);
  rm_htagger(h, 0);
  return status;
}

void display(const htagger_result *r, d_string *root) {
  for (uint32_t w = 0; w < nb_words_htagger_result(r); ++w) {
    get_root_htagger_result(root, r, w);
    std::printf("[%u(%d-%d)] %s:%s (ROOT=%s)\n", w, get_start_htagger_result(r, w),
                get_end_htagger_result(r, w), get_word_htagger_result(r, w),
                get_tagname_htagger_result(r, w), root->buffer);
  }
}

int tag(int argc, char **argv) {
  int32_t encoding = 0;
  bool by_line = false;
  int i = 0;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    if (!std::strcmp(argv[i], "--by-line")) {
      by_line = true;
    } else if (!std::strcmp(argv[i], "--encoding") && i + 1 < argc) {
      if (!parse_int(argv[++i], &encoding)) return usage();
    } else {
      return usage();
    }
  }
  if (i >= argc || argc - i > 2) return usage();
  std::string text;
  std::ostringstream all;
  if (i + 1 < argc) {
    std::ifstream in(argv[i + 1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "ERROR: cannot open %s\n", argv[i + 1]);
      return 1;
    }
    all << in.rdbuf();
  } else {
    all << std::cin.rdbuf();
  }
  text = all.str();
  htagger *h = load_htagger(argv[i]);
  if (h == nullptr) return 1;
  htagger_result *r = init_htagger_result(h);
  htagger_engine *e = init_htagger_engine();
  htagger_context *context = init_htagger_context();
  set_encoding_htagger_context(context, encoding);
  d_string *root = init_d_string(64);
  std::istringstream lines(text);
  std::string line;
  while (by_line ? static_cast<bool>(std::getline(lines, line)) : !text.empty()) {
    const std::string &piece = by_line ? line : text;
    tag_string_with_context_htagger(r, piece.c_str(), nullptr, h, context, e, nullptr, nullptr);
    display(r, root);
    if (!by_line) break;
  }
  free_d_string(root);
  free_htagger_context(context);
  rm_htagger_engine(e, 0);
  rm_htagger_result(r, 0);
  rm_htagger(h, 0);
  return 0;
}

}  // namespace

int morphtool_htagger(int argc, char **argv) {
  // argv: morphtool htagger ACTION ...
  if (argc < 3) return usage();
  if (!std::strcmp(argv[2], "wrap")) return wrap(argc - 3, argv + 3);
  if (!std::strcmp(argv[2], "tag")) return tag(argc - 3, argv + 3);
  if (!std::strcmp(argv[2], "classic")) return morphtool_htagger_classic(argc - 3, argv + 3);
  return usage();
}
