// morphtool mdic | lookup | compound (docs/mdic.md).
#include "morphtool_mdic.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/system.h"
#include "fst/fsobject.h"
#include "morphology/compound.h"
#include "morphology/mdic.h"
#include "morphology/mdic_def.h"
#include "morphology/mdic_kinds.h"
#include "morphology/mdic_text.h"

namespace {

int usage(const char *text) {
  std::fprintf(stderr, "usage: morphtool %s\n", text);
  return 2;
}

// The words of the command line, else the lines of the standard input.
std::vector<std::string> words_of(int argc, char **argv, int from) {
  std::vector<std::string> words;
  for (int i = from; i < argc; ++i) words.emplace_back(argv[i]);
  if (!words.empty()) return words;
  char line[65536];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
    words.emplace_back(line);
  }
  return words;
}

// The 0-separated pieces of a text joined by a separator.
std::string joined(const d_string *s, const char *sep) {
  std::string out;
  for (uint64_t i = 0; i < s->length; i += std::strlen(s->buffer + i) + 1) {
    if (!out.empty()) out += sep;
    out += s->buffer + i;
  }
  return out;
}

FSOBJECT *(*loops_builder(const char *name))(FSOBJECT *) {
  if (std::strcmp(name, "simplified") == 0) return make_simplified_german_loops_fso;
  if (std::strcmp(name, "full") == 0) return make_full_german_loops_fso;
  if (std::strcmp(name, "vowel") == 0) return make_german_loops_fso;
  return nullptr;
}

constexpr const char *kMdicUsage =
    "mdic [--work DIR] [--accents TABLE] [--germanic] [--latin1] [--loops simplified|full|vowel]\n"
    "                 [--normalizer de] [--editable] [--date YYYYMMDD] SOURCE OUT.mdic\n"
    "       morphtool mdic --kind default [--work DIR] [--reform FILE] [--tags FILE] SOURCE OUT.mdic";

// The builders' work files (the sorted, word, code and information lists
// of each text): in a fresh folder of the temporary folder when no --work
// folder is given, which goes with them, else in the given folder, from
// which they are removed; on every way out of the command, an error report
// that ends the process included.
struct mdic_work {
  std::string dir;
  bool own = false;
  std::vector<std::string> files;
  explicit mdic_work(const char *given) {
    if (given != nullptr) {
      dir = given;
    } else {
      d_string *made = init_d_string(64);
      if (made != nullptr && *kx_tempdir(made) != 0) dir = made->buffer, own = true;
      free_d_string(made);
    }
    current() = this;
    std::atexit([] {
      if (current() != nullptr) current()->clear();
    });
  }
  void made_from(const char *text) {
    if (text == nullptr || dir.empty()) return;
    for (const char *suffix : {".sort", ".word", ".cod", ".info"})
      files.push_back(work_file_mdic_o(dir.c_str(), text, suffix));
  }
  void clear() {
    for (const std::string &f : files) std::remove(f.c_str());
    std::error_code ignored;
    if (own) std::filesystem::remove_all(dir, ignored);
    files.clear();
    own = false;
  }
  ~mdic_work() {
    clear();
    current() = nullptr;
  }
  static mdic_work *&current() {
    static mdic_work *work = nullptr;
    return work;
  }
};

}  // namespace

int morphtool_mdic(int argc, char **argv) {
  const char *work = nullptr, *accents = nullptr, *loops = nullptr, *kind = "plain";
  const char *reform = nullptr, *tags = nullptr, *normalizer = nullptr;
  int32_t germanic = 0, latin1 = 0, date = 0, editable = 0;
  int i = 2;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    const std::string opt = argv[i];
    const bool has_value = i + 1 < argc;
    if (opt == "--germanic") germanic = 1;
    else if (opt == "--editable") editable = 1;
    else if (opt == "--latin1") latin1 = 1;
    else if (opt == "--work" && has_value) work = argv[++i];
    else if (opt == "--accents" && has_value) accents = argv[++i];
    else if (opt == "--loops" && has_value) loops = argv[++i];
    else if (opt == "--normalizer" && has_value) normalizer = argv[++i];
    else if (opt == "--kind" && has_value) kind = argv[++i];
    else if (opt == "--reform" && has_value) reform = argv[++i];
    else if (opt == "--tags" && has_value) tags = argv[++i];
    else if (opt == "--date" && has_value) date = std::atoi(argv[++i]);
    else return usage(kMdicUsage);
  }
  if (argc - i != 2) return usage(kMdicUsage);
  const char *source = argv[i], *out = argv[i + 1];
  mdic_work files(work);
  if (files.dir.empty()) {
    std::fprintf(stderr, "ERROR: no folder for the work files\n");
    return 1;
  }
  work = files.dir.c_str();
  for (const char *text : {source, reform, tags}) files.made_from(text);
  mdic *md = nullptr;
  def_mdic *object = nullptr;
  if (std::strcmp(kind, "default") == 0) {
    object = build_def_mdic(source, reform, tags, work);
    md = object != nullptr ? init_mdic_def_mdic(object) : nullptr;
  } else if (std::strcmp(kind, "plain") == 0) {
    mdic_text_options options{accents, germanic, latin1};
    md = build_mdic_from_text(source, work, &options);
    if (md != nullptr && loops != nullptr) {
      auto build = loops_builder(loops);
      if (build == nullptr) {
        rm_mdic(md, 0);
        return usage(kMdicUsage);
      }
      FSOBJECT *looped = build(md->fso);
      if (looped == nullptr) {
        std::fprintf(stderr, "morphtool: the word automaton cannot take loops\n");
        rm_mdic(md, 0);
        return 1;
      }
      md->fso->rmO(md->fso, 0);
      md->fso = looped;
    }
    if (md != nullptr && normalizer != nullptr) {
      if (std::strcmp(normalizer, "de") != 0) {
        rm_mdic(md, 0);
        return usage(kMdicUsage);
      }
      md->normalizer_fso = make_german_normalizer_mdic();
    }
    if (md != nullptr && !editable) direct_word_automaton_mdic(md);
  } else {
    return usage(kMdicUsage);
  }
  if (md == nullptr) {
    free_def_mdic(object);
    return 1;
  }
  set_kx_write_time_stamp(date);
  const int ok = kx_write_file_named_with(out, [md](const char *name) { return save_mdic(name, md) != 0; });
  rm_mdic(md, 0);
  free_def_mdic(object);
  return ok ? 0 : 1;
}

int morphtool_lookup(int argc, char **argv) {
  if (argc < 3) return usage("lookup DICT.mdic [WORD...]");
  mdic *md = load_mdic(argv[2]);
  if (md == nullptr) return 1;
  d_string *out = init_d_string(256);
  for (const std::string &w : words_of(argc, argv, 3)) {
    const int32_t n = md->germanic ? lookup_g_word_mdic(out, w.c_str(), md, nullptr)
                                   : lookup_word_mdic(out, w.c_str(), md);
    std::printf("%s\t%d\t%s\n", w.c_str(), n, n > 0 ? out->buffer : "");
  }
  free_d_string(out);
  rm_mdic(md, 0);
  return 0;
}

int morphtool_compound(int argc, char **argv) {
  int split = 0, i = 2;
  if (i < argc && std::strcmp(argv[i], "--split") == 0) {
    split = 1;
    ++i;
  }
  if (argc - i < 1) return usage("compound [--split] DICT.mdic [WORD...]");
  mdic *md = load_mdic(argv[i]);
  if (md == nullptr) return 1;
  d_string *parts = init_d_string(256), *analyses = init_d_string(256);
  for (const std::string &w : words_of(argc, argv, i + 1)) {
    const int32_t n = analyze_gcompound_mdic(parts, analyses, w.c_str(), md, nullptr, split);
    std::printf("%s\t%d\t%s\t%s\n", w.c_str(), n, n > 0 ? joined(parts, " + ").c_str() : "",
                n > 0 ? joined(analyses, " + ").c_str() : "");
  }
  free_d_string(parts);
  free_d_string(analyses);
  rm_mdic(md, 0);
  return 0;
}
