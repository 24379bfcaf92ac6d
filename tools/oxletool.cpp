// oxletool: rule files from the command line (docs/oxletool.md).
//
//   oxletool compile SRC OUT   the rule text SRC compiled into the rule file OUT
//   oxletool show RULES        the members of a rule file and every trigger set
//   oxletool match [--match-type T] [--longest L] [--chunk N] [--display] RULES FILE...
//                              the concepts the rule file finds in each FILE
//
// Errors print "ERROR: " and their message on the standard error stream and
// end with status 1; OUT is written only when the whole text compiled.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/static_d_strings.h"
#include "foundation/system.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "oxletool_compile.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_match.h"
#include "oxle/ox/ox_result.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "oxle/pli/pli_prog.h"

namespace {

bool failed = false;

void report(int32_t level, const char *text) {
  if (level == KX_LEVEL_ERROR || level == KX_LEVEL_MEMORY) failed = true;
  const char *tag = level == KX_LEVEL_WARNING ? "WARNING" : level == KX_LEVEL_MESSAGE ? "MESSAGE" : "ERROR";
  std::fprintf(stderr, "%s: %s\n", tag, text ? text : "");
}

int usage() {
  std::fprintf(stderr,
               "usage: oxletool compile SRC OUT\n"
               "       oxletool show RULES\n"
               "       oxletool match [--match-type T] [--longest L] [--chunk N] [--display] RULES FILE...\n");
  return 2;
}

std::string folder_of(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

int compile(const char *source, const char *out) {
  d_string *text = init_d_string(1000);
  FILE *f = std::fopen(source, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "ERROR: cannot open %s\n", source);
    free_d_string(text);
    return 1;
  }
  load_file_pointer_d_string(text, f);
  std::fclose(f);
  ox *rules = compile_oxle_text(std::string(text->buffer, text->length), folder_of(source));
  free_d_string(text);
  if (rules == nullptr || failed) {
    rm_ox(rules, 0);
    return 1;
  }
  // The rule file appears under its name only once it was written whole.
  int status = 0;
  if (!kx_write_file_named_with(out, [rules](const char *name) { return save_ox(name, rules) && !failed; })) {
    std::fprintf(stderr, "ERROR: cannot write %s\n", out);
    status = 1;
  }
  rm_ox(rules, 0);
  return status;
}

const char *yes_no(const void *p) { return p ? "yes" : "no"; }

void show_classifier(const char *title, const ox_classifier *c) {
  std::printf("%s: %u concepts, %u concept sets, %u entries, %u entry sets\n", title,
              c->nb_concept_names, c->nb_concept_sets, c->nb_entries, c->nb_entry_sets);
  for (uint32_t i = 0; i < c->nb_concept_names; ++i)
    std::printf("  concept %u: %s\n", i, get_at_static_d_strings(i, c->concept_names));
  std::printf("  tokenizer: %s, sentence tokenizer: %s, tagger: %s, Unicode tagger: %s\n",
              yes_no(c->tokenizer), yes_no(c->sentence_tokenizer), yes_no(c->htagger),
              yes_no(c->u_htagger));
  std::printf("  concept patterns: %s, entry patterns: %s, lower-case patterns: %s/%s\n",
              yes_no(c->concept_patterns), yes_no(c->entry_patterns),
              yes_no(c->lower_concept_patterns), yes_no(c->lower_entry_patterns));
  if (c->entry_automaton)
    std::printf("  entry automaton: %u states\n", c->entry_automaton->nb_states);
  else
    std::printf("  entry automaton: no\n");
  std::printf("  priorities: %s, case-insensitive concepts: %s\n", yes_no(c->priorities),
              c->cis_flag ? "yes" : "no");
}

int show(const char *path) {
  ox *rules = load_ox(path);
  if (rules == nullptr) {
    if (!failed) std::fprintf(stderr, "ERROR: %s is not a rule file\n", path);
    return 1;
  }
  std::printf("rule file %s\n", path);
  std::printf("alphabet: %u labels\n", rules->alph ? rules->alph->nbStrings(rules->alph) : 0);
  if (rules->classifier) show_classifier("classifier", rules->classifier);
  if (rules->second_classifier) show_classifier("second classifier", rules->second_classifier);
  std::printf("light concepts: %s, concepts: %s, hntagger: %s, own tokenizer: %s\n",
              yes_no(rules->light_concepts), yes_no(rules->concepts), yes_no(rules->hntagger),
              yes_no(rules->tokenizer));
  std::printf("tokenization mode: %u\n", rules->tokenization_mode);
  std::printf("rule programs: %u\n", rules->nb_programs);
  std::printf("output labels: %s\n", rules->restrict_output_labels ? "restricted" : "all");
  std::printf("exported token types: %u\n", rules->nb_exported_tk_types);
  std::printf("trigger sets: %u, follow-up: %s\n", rules->nb_trigsets,
              yes_no(rules->follow_up_trigset));
  std::fflush(stdout);
  for (uint32_t i = 0; i < rules->nb_trigsets; ++i) {
    std::printf("trigger set %u:\n", i);
    if (rules->trigsets[i])
      display_ox_trigset_std(rules->trigsets[i], rules->alph);
    else
      std::printf("(empty slot)\n");
  }
  if (rules->follow_up_trigset) {
    std::printf("follow-up trigger set:\n");
    display_ox_trigset_std(rules->follow_up_trigset, rules->alph);
  }
  std::fflush(stdout);
  rm_ox(rules, 0);
  return 0;
}

// A text field of a match line: backslash, tab, line feed and carriage
// return written as \\, \t, \n and \r.
std::string escaped(const char *text) {
  std::string out;
  for (const char *p = text; *p; ++p) {
    switch (*p) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += *p;
    }
  }
  return out;
}

bool number_of(const char *text, int64_t low, int64_t high, int64_t *out) {
  if (text == nullptr || *text == 0) return false;
  char *end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (*end != 0 || v < low || v > high) return false;
  *out = v;
  return true;
}

int match(int argc, char **argv) {
  int64_t match_type = 2, longest = 1, chunk = 32768;
  bool display = false;
  int i = 2;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    const std::string option = argv[i];
    int64_t *target = option == "--match-type" ? &match_type
                      : option == "--longest"  ? &longest
                      : option == "--chunk"    ? &chunk
                                               : nullptr;
    if (option == "--display") {
      display = true;
      continue;
    }
    if (target == nullptr || i + 1 >= argc ||
        !number_of(argv[i + 1], target == &chunk ? 0 : INT32_MIN, target == &chunk ? UINT32_MAX : INT32_MAX,
                   target))
      return usage();
    ++i;
  }
  if (argc - i < 2) return usage();
  ox *rules = load_ox(argv[i]);
  if (rules == nullptr) {
    if (!failed) std::fprintf(stderr, "ERROR: %s is not a rule file\n", argv[i]);
    return 1;
  }
  ox_engine *engine = init_ox_engine();
  set_threadid_ox_engine(engine, 1);
  ox_context *context = init_ox_context();
  set_match_type_ox_context(context, static_cast<int32_t>(match_type));
  set_longest_match_type_ox_context(context, static_cast<int32_t>(longest));
  set_chunk_size_ox_context(context, static_cast<uint32_t>(chunk));
  ox_result *result = init_ox_result();
  d_string *text = init_d_string(1000), *label = init_d_string(100), *matched = init_d_string(100);
  int status = 0;
  for (++i; i < argc; ++i) {
    FILE *f = std::fopen(argv[i], "rb");
    if (f == nullptr) {
      std::fprintf(stderr, "ERROR: cannot open %s\n", argv[i]);
      status = 1;
      continue;
    }
    load_file_pointer_d_string(text, f);
    std::fclose(f);
    clear_ox_result(result);
    match_ox(result, text->buffer, rules, context, engine);
    if (display) {
      display_ox_result_std(result, argv[i], rules, nullptr, 0);
    } else {
      for (uint32_t k = 0; k < get_nb_concepts_ox_result(result); ++k) {
        uint32_t start = 0, end = 0, first = 0, last = 0;
        get_concept_ox_result(label, k, result, rules);
        get_concept_pos_ox_result(&start, &end, &first, &last, k, result, rules);
        get_concept_matching_string_ox_result(matched, k, result, rules);
        std::printf("%s\t%u\t%u\t%s\n", escaped(label->buffer).c_str(), start, end,
                    escaped(matched->buffer).c_str());
      }
    }
    std::fflush(stdout);
  }
  free_d_string(text);
  free_d_string(label);
  free_d_string(matched);
  rm_ox_result(result, 0);
  rm_ox_context(context, 0);
  rm_ox_engine(engine, rules, 1);
  rm_ox(rules, 0);
  return failed ? 1 : status;
}

}  // namespace

int main(int argc, char **argv) {
  set_pcatch(report);
  set_pmemcatch(report);
  if (argc == 4 && std::strcmp(argv[1], "compile") == 0) return compile(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "show") == 0) return show(argv[2]);
  if (argc >= 2 && std::strcmp(argv[1], "match") == 0) return match(argc, argv);
  return usage();
}
