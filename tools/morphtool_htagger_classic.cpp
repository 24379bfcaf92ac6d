// morphtool htagger classic [--date YYYYMMDD] [--automaton FSO] [--tagmap MAP]
//                           TOKEN_RULES DICT.mdic LEXICAL PATTERNS SYNTAX OUT.htagger
// The tokenizer rules and the lexical patterns are compiled into their
// files, the pattern automaton from the patterns unless one is given; the
// six files go through the classic builder, the tag map is added, and the
// tagger is put in place whole (kx_write_file_named).
#include "morphtool_htagger.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "morphology/htagger.h"
#include "morphology/htagger_classic.h"
#include "tokenize/aut_tokenizer.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/tokenizer_o.h"

namespace {

bool &failed = morphtool_failed();
constexpr auto report = morphtool_report;

int usage() {
  std::fprintf(stderr,
               "usage: morphtool htagger classic [--date YYYYMMDD] [--automaton FSO] [--tagmap MAP]\n"
               "                 TOKEN_RULES DICT.mdic LEXICAL PATTERNS SYNTAX OUT.htagger\n");
  return 2;
}

// Working files in the temporary folder (kx_tempfile), removed whatever
// happens.
struct Temporaries {
  std::vector<std::string> paths;
  std::string make() {
    d_string *scratch = init_d_string(256);
    std::string path = kx_tempfile(scratch, nullptr, nullptr) == 0 ? scratch->buffer : "";
    free_d_string(scratch);
    if (!path.empty()) paths.push_back(path);
    return path;
  }
  ~Temporaries() {
    for (const std::string &p : paths) unlink(p.c_str());
  }
};

bool save_tokenizer(const char *rules, const std::string &path) {
  tokenizer_o *tk = aut_tokenizer_to_tokenizer_o(build_aut_tokenizer(nullptr, rules));
  if (tk == nullptr) return false;
  const bool ok = save_tokenizer_o(path.c_str(), tk) == 1;
  rm_tokenizer_o(tk, tk->owner);
  return ok;
}

bool save_lexical(const char *list, const std::string &path) {
  set_trace_build_classifier(0);
  classifier *cl = build_classifier_with_strings(list, 0, ',', 1);
  if (cl == nullptr) return false;
  const bool ok = save_classifier(path.c_str(), cl) == 1;
  rm_classifier(cl, cl->owner_tag);
  return ok;
}

bool save_automaton(const char *patterns, const std::string &path) {
  htag_rules *rules = load_rules(patterns);
  if (rules == nullptr) {
    std::fprintf(stderr, "ERROR: cannot open %s\n", patterns);
    return false;
  }
  FSOBJECT *fso = compile_patterns_htagger(rules);
  const bool ok = fso != nullptr && save_fso(path.c_str(), fso) == 1;
  if (fso != nullptr) rm_fsobject(fso);
  rm_htag_rules(rules, 0);
  return ok;
}

bool parse_date(const char *text, int32_t *out) {
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != 0 || v < 0 || v > 99999999) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

int morphtool_htagger_classic(int argc, char **argv) {
  int32_t date = 0;
  const char *automaton = nullptr, *tagmap = nullptr;
  int i = 0;
  for (; i + 1 < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
    if (!std::strcmp(argv[i], "--date")) {
      if (!parse_date(argv[i + 1], &date)) return usage();
    } else if (!std::strcmp(argv[i], "--automaton")) {
      automaton = argv[i + 1];
    } else if (!std::strcmp(argv[i], "--tagmap")) {
      tagmap = argv[i + 1];
    } else {
      return usage();
    }
  }
  if (argc - i != 6) return usage();
  const char *rules = argv[i], *dictionary = argv[i + 1], *lexical = argv[i + 2],
             *patterns = argv[i + 3], *syntax = argv[i + 4], *out = argv[i + 5];
  set_pcatch(report);
  set_pmemcatch(report);
  Temporaries work;
  const std::string tokenizer_path = work.make(), lexical_path = work.make();
  std::string automaton_path = automaton != nullptr ? automaton : work.make();
  const std::string whole = tagmap != nullptr ? work.make() : "-";
  if (tokenizer_path.empty() || lexical_path.empty() || automaton_path.empty() || whole.empty()) {
    std::fprintf(stderr, "ERROR: cannot make working files for %s\n", out);
    return 1;
  }
  if (!save_tokenizer(rules, tokenizer_path) || failed) return 1;
  if (!save_lexical(lexical, lexical_path) || failed) return 1;
  if (automaton == nullptr && (!save_automaton(patterns, automaton_path) || failed)) return 1;
  htagger *h = build_htagger(tokenizer_path.c_str(), dictionary, lexical_path.c_str(), patterns,
                             automaton_path.c_str(), syntax);
  if (h == nullptr || failed) {
    if (h != nullptr) rm_htagger(h, 0);
    return 1;
  }
  set_kx_write_time_stamp(date);
  bool ok = true;
  if (tagmap != nullptr) {
    // The map is read onto the tagger as written, which is then written again.
    ok = save_htagger(whole.c_str(), h) == 1 && !failed;
    rm_htagger(h, 0);
    h = ok ? load_tagmap_htagger(whole.c_str(), tagmap) : nullptr;
    ok = h != nullptr && !failed;
  }
  ok = ok && kx_write_file_named_with(out, [h](const char *name) { return save_htagger(name, h) == 1 && !failed; });
  if (h != nullptr) rm_htagger(h, 0);
  set_kx_write_time_stamp(0);
  if (!ok) {
    std::fprintf(stderr, "ERROR: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
