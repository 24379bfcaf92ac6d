// thstool lc, lc-match, normalizer, normalize: light concepts built from a
// configuration and matched over lines of text; normalisers built from
// word pairs and applied to lines of text.
#include "thstool_lattice.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/system.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/edit_fso.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "segment/universal_tokenizer.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "thesaurus/light_concepts/light_concepts_builder.h"
#include "thesaurus/normalizer/normalizer.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

// "charset:[...]" makes a character-set tokenizer of the bracketed set (as
// the fact-extraction configuration's does); anything else names a
// tokenizer file.
tokenizer_o *tokenizer_of(const char *spec) {
  if (std::strncmp(spec, "charset:", 8) == 0) {
    return charset_tokenizer_of_set(spec + 8);
  }
  tokenizer_o *tk = universal_load_tokenizer_o(spec);
  if (tk == nullptr) std::fprintf(stderr, "ERROR: cannot load the tokenizer %s\n", spec);
  return tk;
}

int lc(int argc, char **argv) {
  if (argc != 4) return 2;
  tokenizer_o *tk = tokenizer_of(argv[2]);
  if (tk == nullptr) return 1;
  // The build holds the tokenizer from here on, and releases it with
  // what it made (or at once when it made nothing).
  light_concepts *object = build_from_conf_light_concepts(argv[1], tk);
  if (object == nullptr) {
    if (!thstool_failed()) std::fprintf(stderr, "ERROR: %s holds no entry\n", argv[1]);
    return 1;
  }
  const int32_t saved = kx_write_file_named_with(
      argv[3], [object](const char *name) { return save_light_concepts(name, object); });
  rm_light_concepts(object, 0);
  if (saved == 0) {
    std::fprintf(stderr, "ERROR: cannot write %s\n", argv[3]);
    return 1;
  }
  return thstool_failed() ? 1 : 0;
}

int lc_match(int argc, char **argv) {
  if (argc != 2) return 2;
  light_concepts *object = load_light_concepts(argv[1]);
  if (object == nullptr) return 1;
  light_concepts_results *r = init_light_concepts_results();
  light_concepts_engine *e = init_light_concepts_engine();
  d_string *line = init_d_string(1024);
  for (long number = 1; d_string_fgets(line, stdin); ++number) {
    extract_light_concepts(r, get_buff_d_string(line), object, e, 0);
    for (int32_t i = 0; i < r->nb_matches; ++i) {
      const auto k = static_cast<uint32_t>(i);
      std::printf("%ld\t%s\t%d-%d\t%d-%d\n", number, get_at_d_strings(nullptr, r->names, k),
                  get_at_dl_tab(r->word_starts, k), get_at_dl_tab(r->word_ends, k),
                  get_at_dl_tab(r->byte_starts, k), get_at_dl_tab(r->byte_ends, k));
    }
  }
  free_d_string(line);
  rm_light_concepts_engine(e, 0);
  rm_light_concepts_results(r, 0);
  rm_light_concepts(object, 0);
  return 0;
}

// The words of a pair's first field: blank-separated pieces, each split by
// the tokenizer, "_YEAR" kept whole so that it stands for a year word.
std::vector<std::string> words_of(const std::string &field, tokenizer_o *tk) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < field.size()) {
    const size_t end = field.find(' ', at);
    const std::string piece = field.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? field.size() : end + 1;
    if (piece.empty()) continue;
    if (piece == "_YEAR") {
      out.push_back(piece);
      continue;
    }
    token *t = tk->getToken(tk);
    for (token *r = tk->first_token(tk, t, piece.c_str()); r; r = tk->next_token(tk, t, piece.c_str()))
      out.emplace_back(get_buff_d_string(t->word));
    tk->rmToken(tk, t, 0);
  }
  return out;
}

int normalizer_cmd(int argc, char **argv) {
  int32_t year = 0;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--year") == 0) {
    year = 1;
    first = 2;
  }
  if (argc - first != 3) return 2;
  const char *pairs_path = argv[first], *out_path = argv[first + 2];
  FILE *pairs = std::strcmp(pairs_path, "-") == 0 ? stdin : std::fopen(pairs_path, "rb");
  if (pairs == nullptr) {
    std::fprintf(stderr, "ERROR: cannot open %s\n", pairs_path);
    return 1;
  }
  tokenizer_o *tk = tokenizer_of(argv[first + 1]);
  if (tk == nullptr) {
    if (pairs != stdin) std::fclose(pairs);
    return 1;
  }
  ALPH_O *alph = init_default_alph_o(100);
  // The empty text, label 0 of the alphabet, is the transducer's epsilon.
  const uint32_t eps = alph->inAddString(alph, "");
  ALPH_O *one[1] = {alph};
  ALPH_O *two[2] = {alph, alph};
  FSOBJECT *pattern = init_fso_from_model(1, one, 1);
  FSOBJECT *transducer = init_fso_from_model(2, two, 1);
  transducer->props(transducer)->epsilon[1] = eps;
  addState_fsobject(pattern);
  addState_fsobject(transducer);
  d_string *line = init_d_string(256);
  long number = 0, entries = 0;
  bool bad = false;
  while (d_string_fgets(line, pairs)) {
    ++number;
    const std::string text = get_buff_d_string(line);
    if (text.empty()) continue;
    const size_t tab = text.find('\t');
    const std::vector<std::string> words =
        tab == std::string::npos ? std::vector<std::string>{} : words_of(text.substr(0, tab), tk);
    if (tab == std::string::npos || words.empty() || tab + 1 >= text.size()) {
      std::fprintf(stderr, "ERROR: line %ld: words, a tab and a normal form expected\n", number);
      bad = true;
      continue;
    }
    const uint32_t normal = alph->inAddString(alph, text.substr(tab + 1).c_str());
    std::vector<uint32_t> path;
    uint32_t t = 0;
    for (size_t i = 0; i < words.size(); ++i) {
      const uint32_t in = alph->inAddString(alph, words[i].c_str());
      path.push_back(in);
      const uint32_t next = nbStates_fsobject(transducer);
      addState_fsobject(transducer);
      const uint32_t labels[2] = {in, i == 0 ? normal : eps};
      addTrans_fsobject(transducer, t, labels, next);
      t = next;
    }
    path.push_back(100000001);
    add_path_tree_fso(pattern, 0, path.data(), 5);
    setStateType_fsobject(transducer, t, 5);
    ++entries;
  }
  free_d_string(line);
  if (pairs != stdin) std::fclose(pairs);
  int status = 0;
  if (bad || entries == 0) {
    if (entries == 0 && !bad) std::fprintf(stderr, "ERROR: %s holds no pair\n", pairs_path);
    status = 1;
  } else {
    normalizer *n = build_normalizer(pattern, transducer, tk, year);
    tk = nullptr;  // the normaliser holds it
    if (n == nullptr ||
        !kx_write_file_named_with(out_path, [n](const char *name) { return save_normalizer(name, n); })) {
      std::fprintf(stderr, "ERROR: cannot write %s\n", out_path);
      status = 1;
    }
    rm_normalizer(n, 0);
  }
  if (tk != nullptr) rm_tokenizer_o(tk, 0);
  rm_fsobject(pattern);
  rm_fsobject(transducer);
  return status != 0 || thstool_failed() ? 1 : 0;
}

int normalize(int argc, char **argv) {
  if (argc != 2) return 2;
  normalizer *n = load_normalizer(argv[1]);
  if (n == nullptr) return 1;
  normalize_file_normalizer(stdin, n);
  rm_normalizer(n, 0);
  return 0;
}

}  // namespace


const thstool_command thstool_lattice_commands[] = {
    {"lc", lc, "CONFIG TOKENIZER OUT"},
    {"lc-match", lc_match, "LC"},
    {"normalizer", normalizer_cmd, "[--year] PAIRS TOKENIZER OUT"},
    {"normalize", normalize, "NORM"},
    {nullptr, nullptr, nullptr},
};
