// morphtool: rule taggers from the command line (docs/morphtool.md).
//
//   morphtool build RECIPE OUT                the tagger a recipe describes, saved as OUT
//   morphtool tag [OPTIONS] TAGGER [TEXT]   a text (standard input without TEXT) tagged,
//                                           one line per word
//   options of tag: --no-rules, --no-lexical, --trace, --by-line (one run per line),
//                   --case-insensitive (capitalised words looked up in lower case)
//   morphtool mdic ...                      a morphological dictionary built from text (docs/mdic.md)
//   morphtool lookup ...                    the analyses of words in a dictionary
//   morphtool compound ...                  the parts of compounds and their analyses
//   morphtool htagger wrap|tag|classic ...  a rule tagger wrapped, a classic tagger built,
//                                           and tagging through either
//   morphtool wdic build|display ...        a word dictionary built from lines (docs/morphtool.md)
//   morphtool lid OUT ID=WORDLIST...        a language identifier built from word lists
//   morphtool tagger-o KIND|tag ...         a language tagger (Arabic, Korean, Thai, kr,
//                                           default) built, and tagging through one
//   morphtool lexicon PATHS OUT             a lexicon automaton built from label paths
//   morphtool bugw build|display ...        a word grammar built from rule lines
//   morphtool tagaut ...                    a tag automaton, or a word tagger, from contexts
//   morphtool uhtagger build|wrap|tagger-o|tag ...  a Unicode tagger, and tagging through one
//
// The dictionary subcommands keep the engine's default error hook: an error
// prints its message and ends the process with status 1.
// Errors print "ERROR: " and their message on the standard error stream and
// end with status 1; OUT is written only when the whole tagger was built.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_run.h"
#include "morphology/hntagger_switches.h"
#include "morphtool_build.h"
#include "morphtool_bugw.h"
#include "morphtool_htagger.h"
#include "morphtool_lexicon.h"
#include "morphtool_lid.h"
#include "morphtool_mdic.h"
#include "morphtool_tagaut.h"
#include "morphtool_tagger_o.h"
#include "morphtool_uhtagger.h"
#include "morphtool_wdic.h"

namespace {

bool &failed = morphtool_failed();
constexpr auto report = morphtool_report;

int usage() {
  std::fprintf(stderr,
               "usage: morphtool build RECIPE OUT\n"
               "       morphtool tag [--no-rules] [--no-lexical] [--trace] [--by-line] [--case-insensitive]\n"
               "                     TAGGER [TEXT]\n"
               "       morphtool mdic|lookup|compound ARGS (docs/mdic.md)\n"
               "       morphtool htagger wrap|tag|classic ARGS (docs/morphtool.md)\n"
               "       morphtool wdic build|display ARGS (docs/morphtool.md)\n"
               "       morphtool lid OUT ID=WORDLIST... (docs/morphtool.md)\n"
               "       morphtool tagger-o KIND|tag ARGS (docs/morphtool.md)\n"
               "       morphtool lexicon PATHS OUT (docs/morphtool.md)\n"
               "       morphtool bugw build|display ARGS (docs/morphtool.md)\n"
               "       morphtool tagaut [--wdic WDIC ...] CONTEXTS OUT (docs/morphtool.md)\n"
               "       morphtool uhtagger build|wrap|tagger-o|tag ARGS (docs/morphtool.md)\n");
  return 2;
}

int build(const char *recipe, const char *out) {
  hntagger *t = build_from_recipe_morphtool(recipe);
  if (t == nullptr || failed) {
    rm_hntagger(t, 0);
    return 1;
  }
  // The tagger appears under its name only once it was written whole.
  int status = 0;
  if (!kx_write_file_named_with(out, [t](const char *name) { return save_hntagger(name, t) == 1 && !failed; })) {
    std::fprintf(stderr, "ERROR: cannot write %s\n", out);
    status = 1;
  }
  rm_hntagger(t, 0);
  return status;
}

int tag(int argc, char **argv) {
  bool by_line = false, insensitive = false;
  int i = 0;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    if (!std::strcmp(argv[i], "--no-rules")) set_disable_rules(1);
    else if (!std::strcmp(argv[i], "--no-lexical")) set_disable_lexical(1);
    else if (!std::strcmp(argv[i], "--trace")) set_trace_hntagger(1);
    else if (!std::strcmp(argv[i], "--by-line")) by_line = true;
    else if (!std::strcmp(argv[i], "--case-insensitive")) insensitive = true;
    else return usage();
  }
  if (i >= argc || argc - i > 2) return usage();
  hntagger *t = load_hntagger(argv[i]);
  if (t == nullptr) return 1;
  std::string text;
  if (i + 1 < argc) {
    std::ifstream in(argv[i + 1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "ERROR: cannot open %s\n", argv[i + 1]);
      rm_hntagger(t, 0);
      return 1;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  } else {
    std::ostringstream all;
    all << std::cin.rdbuf();
    text = all.str();
  }
  hntagger_result *r = init_hntagger_result(t);
  hntagger_engine *e = init_hntagger_engine();
  set_case_insensitive_hntagger_engine(e, insensitive ? 1 : 0);
  if (by_line) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      tag_string_hntagger(r, line.c_str(), t, e, nullptr, nullptr);
      display_hntagger_result_std(r);
    }
  } else {
    tag_string_hntagger(r, text.c_str(), t, e, nullptr, nullptr);
    display_hntagger_result_std(r);
  }
  rm_hntagger_engine(e, 0);
  rm_hntagger_result(r, 0);
  rm_hntagger(t, 0);
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 2) {
    if (!std::strcmp(argv[1], "mdic")) return morphtool_mdic(argc, argv);
    if (!std::strcmp(argv[1], "lookup")) return morphtool_lookup(argc, argv);
    if (!std::strcmp(argv[1], "compound")) return morphtool_compound(argc, argv);
    if (!std::strcmp(argv[1], "htagger")) return morphtool_htagger(argc, argv);
    if (!std::strcmp(argv[1], "wdic")) return morphtool_wdic(argc, argv);
    if (!std::strcmp(argv[1], "lid")) return morphtool_lid(argc, argv);
    if (!std::strcmp(argv[1], "tagger-o")) return morphtool_tagger_o(argc, argv);
    if (!std::strcmp(argv[1], "lexicon")) return morphtool_lexicon(argc, argv);
    if (!std::strcmp(argv[1], "bugw")) return morphtool_bugw(argc, argv);
    if (!std::strcmp(argv[1], "tagaut")) return morphtool_tagaut(argc, argv);
    if (!std::strcmp(argv[1], "uhtagger")) return morphtool_uhtagger(argc, argv);
  }
  set_pcatch(report);
  set_pmemcatch(report);
  if (argc >= 4 && !std::strcmp(argv[1], "build") && argc == 4) return build(argv[2], argv[3]);
  if (argc >= 3 && !std::strcmp(argv[1], "tag")) return tag(argc - 2, argv + 2);
  return usage();
}
