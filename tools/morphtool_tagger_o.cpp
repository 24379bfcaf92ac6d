#include "morphtool_tagger_o.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "morphology/arabic_tagger.h"
#include "morphology/korean_tagger.h"
#include "morphology/kr_tagger.h"
#include "morphology/tagger_o.h"
#include "morphology/tagger_results.h"
#include "morphology/thai_tagger.h"
#include "morphtool_htagger.h"
#include "morphtool_output.h"

namespace {

int usage() {
  std::fputs(
      "usage: morphtool tagger-o korean [--work DIR] [--expressions LIST] [--np LIST]\n"
      "                                 [--not-np LIST] OUT DICTIONARY TOKENIZER\n"
      "       morphtool tagger-o arabic [--work DIR] OUT DICTIONARY TOKENIZER EXPRESSIONS\n"
      "       morphtool tagger-o thai OUT DICTIONARY_OBJECT TOKENIZER\n"
      "       morphtool tagger-o kr OUT DICTIONARY TOKENIZER SENTENCES GRAMMAR NP_RULES\n"
      "       morphtool tagger-o default OUT DICTIONARY TOKENIZER SENTENCES RULES\n"
      "       morphtool tagger-o tag [--np] TAGGER [TEXT]\n",
      stderr);
  return 2;
}

// A working folder for the builders' sorted lists: the one given, else a
// fresh one under the temporary folder, removed at the end.
struct work_folder {
  std::string path;
  bool own = false;
  explicit work_folder(const std::string &given) {
    if (!given.empty()) {
      path = given;
      std::filesystem::create_directories(path);
      return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "morphtool.XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data()) != nullptr) path = buffer.data(), own = true;
  }
  ~work_folder() {
    std::error_code ignored;
    if (own) std::filesystem::remove_all(path, ignored);
  }
};

const char *or_null(const std::string &s) { return s.empty() ? nullptr : s.c_str(); }

int save(tagger_o *tagger, const char *out) {
  if (tagger == nullptr || morphtool_failed()) {
    free_tagger_o(tagger);
    return 1;
  }
  const bool ok = morphtool_write_whole(out, [&](FILE *f) {
    fwrite_tagger_o(tagger, f);
    return !morphtool_failed();
  });
  free_tagger_o(tagger);
  return ok ? 0 : 1;
}

template <class T>
tagger_o *as_object(T *t) {
  return reinterpret_cast<tagger_o *>(t);
}

int build(const std::string &kind, int argc, char **argv) {
  std::string work, expressions, np, not_np;
  int i = 0;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    if (!std::strcmp(argv[i], "--work")) work = argv[i + 1];
    else if (kind == "korean" && !std::strcmp(argv[i], "--expressions")) expressions = argv[i + 1];
    else if (kind == "korean" && !std::strcmp(argv[i], "--np")) np = argv[i + 1];
    else if (kind == "korean" && !std::strcmp(argv[i], "--not-np")) not_np = argv[i + 1];
    else return usage();
  }
  const std::vector<std::string> args(argv + i, argv + argc);
  auto want = [&](size_t n) { return args.size() == n; };
  if (kind == "korean" && want(3)) {
    work_folder w(work);
    return save(as_object(build_korean_tagger(args[1].c_str(), args[2].c_str(),
                                              or_null(expressions), or_null(np),
                                              or_null(not_np), w.path.c_str())),
                args[0].c_str());
  }
  if (kind == "arabic" && want(4)) {
    work_folder w(work);
    return save(as_object(build_arabic_tagger(args[1].c_str(), args[2].c_str(), args[3].c_str(),
                                              w.path.c_str())),
                args[0].c_str());
  }
  if (kind == "thai" && want(3))
    return save(as_object(build_thai_tagger(args[1].c_str(), args[2].c_str(), nullptr)),
                args[0].c_str());
  if (kind == "kr" && want(6))
    return save(as_object(build_kr_tagger(args[1].c_str(), args[2].c_str(), args[3].c_str(),
                                          args[4].c_str(), args[5].c_str())),
                args[0].c_str());
  if (kind == "default" && want(5))
    return save(as_object(build_def_tagger(args[1].c_str(), args[2].c_str(), args[3].c_str(),
                                           args[4].c_str())),
                args[0].c_str());
  return usage();
}

int tag(int argc, char **argv) {
  bool noun_phrases = false;
  int i = 0;
  if (i < argc && !std::strcmp(argv[i], "--np")) noun_phrases = true, ++i;
  if (i >= argc || argc - i > 2) return usage();
  tagger_o *tagger = load_tagger_o(argv[i]);
  if (tagger == nullptr) {
    if (!morphtool_failed()) std::fprintf(stderr, "ERROR: %s: no tagger object read\n", argv[i]);
    return 1;
  }
  std::ostringstream all;
  if (i + 1 < argc) {
    std::ifstream in(argv[i + 1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "ERROR: cannot open %s\n", argv[i + 1]);
      free_tagger_o(tagger);
      return 1;
    }
    all << in.rdbuf();
  } else {
    all << std::cin.rdbuf();
  }
  const std::string text = all.str();
  // Each kind's own result; the kinds that give none get a kr result.
  const int32_t kind = get_type_tagger_o(tagger);
  tagger_result_o *result = init_tagger_result_o(
      kind == ARABIC_TAGGER_KIND ? TAGGER_RESULT_ARABIC
                                 : kind == KOREAN_TAGGER_KIND ? TAGGER_RESULT_KOREAN
                                                              : TAGGER_RESULT_KR);
  if (noun_phrases) extract_np_string_tagger_o(result, text.c_str(), tagger);
  else tag_string_tagger_o(result, text.c_str(), tagger);
  d_string *out = init_d_string(256);
  to_string_tagger_result_o(out, result);
  std::fwrite(out->buffer, 1, out->length, stdout);
  free_d_string(out);
  free_tagger_result_o(result);
  free_tagger_o(tagger);
  return morphtool_failed() ? 1 : 0;
}

}  // namespace

int morphtool_tagger_o(int argc, char **argv) {
  if (argc < 3) return usage();
  set_pcatch(morphtool_report);
  set_pmemcatch(morphtool_report);
  const std::string what = argv[2];
  if (what == "tag") return tag(argc - 3, argv + 3);
  if (what == "korean" || what == "arabic" || what == "thai" || what == "kr" ||
      what == "default")
    return build(what, argc - 3, argv + 3);
  return usage();
}
