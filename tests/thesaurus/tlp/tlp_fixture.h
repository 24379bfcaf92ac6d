// A small English package for the package suites: a word tagger over a few
// words (tags A, Adj, N, Npl, PN, V, C), an analysis dictionary (form to
// lemma:tag) and the generation dictionary it reverses (lemma to form:tag),
// and the ASCII case semantic of the package builder.
#pragma once

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "encodings/unicode/case_semantic.h"
#include "foundation/d_string.h"
#include "morphology/mdic.h"
#include "morphology/mdic_fixture.h"
#include "morphology/mdic_text.h"
#include "morphology/mrph_dic.h"
#include "morphology/wdic.h"
#include "morphology/wdic_build.h"
#include "morphology/wtagger.h"
#include "morphology/wtagger_build.h"
#include "support/scratch_dir.h"
#include "thesaurus/tlp/language_pkg.h"
#include "thesaurus/tlp/language_pkg_build.h"
#include "tokenize/aut_tokenizer.h"
#include "tokenize/tokenizer_o.h"

namespace tlp_test {

// Word, letters the root drops, tag, weight.
inline const char kTaggerWords[] =
    "big\t0\tA\t1\n"
    "old\t0\tA\t1\n"
    "red\t0\tAdj\t1\n"
    "car\t0\tN\t1\n"
    "cars\t1\tNpl\t1\n"
    "door\t0\tN\t1\n"
    "doors\t1\tNpl\t1\n"
    "Paris\t0\tPN\t1\n"
    "Texas\t0\tPN\t1\n"
    "Nice\t0\tPN\t1\n"
    "and\t0\tC\t1\n"
    "walks\t1\tV\t1\n"
    "the\t0\tDET\t1\n";
inline const char kContexts[] = "5 DET ? ? ## N\n";
inline const char kTokens[] =
    "[A-Za-z\"]+,2\n"
    "[.!?],13\n"
    "[ \\t\\r\\n]+,1\n";

// Form, lemma and tag of each analysis; the generation dictionary reverses
// the pairs.
inline const std::vector<std::vector<std::string>> kAnalyses = {
    {"car", "car", "N"},          {"cars", "car", "Npl"},       {"auto", "auto", "N"},
    {"autos", "auto", "Npl"},     {"walk", "walk", "V"},        {"walk", "walk", "N"},
    {"walks", "walk", "V3sg"},    {"walks", "walk", "Npl"},     {"walked", "walk", "Vpt"},
    {"walking", "walk", "Ving"},  {"nice", "nice", "A"},        {"nicer", "nice", "Acomp"},
    {"run", "run", "V"},          {"run", "run", "N"},          {"runs", "run", "V3sg"},
    {"runs", "run", "Npl"},       {"ran", "run", "Vpt"},        {"running", "run", "nSpecial"},
};

inline void write_text(const std::filesystem::path &path, const std::string &text) {
  FILE *f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

inline std::string read_bytes(const std::filesystem::path &path) {
  std::string s;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
  std::fclose(f);
  return s;
}

inline FILE *stream_of(const std::string &text) { return mdic_test::text_stream(text); }
inline std::string stream_text_of(FILE *f) { return mdic_test::stream_text(f); }

// The parts, each built once per fixture.
struct Parts {
  std::filesystem::path dir = quv_test::scratch_dir("tlp_", true);
  wtagger *tagger = nullptr;
  mdic *analysis = nullptr;
  mdic *generation = nullptr;
  case_semantic *cs = nullptr;

  Parts() {
    write_text(dir / "tokens.txt", kTokens);
    tokenizer_o *tk =
        aut_tokenizer_to_tokenizer_o(build_aut_tokenizer(nullptr, (dir / "tokens.txt").c_str()));
    FILE *lines = stream_of(kTaggerWords);
    const wdic_build_options options{"N", "PN"};
    WDIC *d = build_wdic(lines, &options);
    std::fclose(lines);
    d->tokenizer = tk;
    add_count_tokenizer_o(tk);
    FILE *contexts = stream_of(kContexts);
    FSOBJECT *aut = build_tag_automaton_wtagger(contexts, d->codes->alph);
    std::fclose(contexts);
    tagger = build_wtagger(d, aut, nullptr);
    std::string ana, gen;
    for (const auto &a : kAnalyses) {
      ana += a[0] + "," + a[1] + ":" + a[2] + "\n";
      gen += a[1] + "," + a[0] + ":" + a[2] + "\n";
    }
    analysis = dictionary("ana", ana);
    generation = dictionary("gen", gen);
    cs = init_ascii_case_semantic_language_pkg();
    // The fixture's own holding, so that a package built from the parts
    // releases only its own.
    tagger->ref_count = 1;
    analysis->refcount = 1;
    generation->refcount = 1;
    cs->ref_count = 1;
  }
  mdic *dictionary(const std::string &name, const std::string &text) {
    const auto source = dir / (name + ".txt");
    write_text(source, text);
    const mdic_text_options options{nullptr, 0, 0};
    return build_mdic_from_text(source.c_str(), dir.c_str(), &options);
  }
  ~Parts() {
    rm_wtagger(tagger, 0);
    rm_mdic(analysis, 0);
    rm_mdic(generation, 0);
    rm_case_semantic(cs, 0);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // An English package holding every part once more.
  language_pkg *package(bool with_tagger = true, bool with_case = true) {
    return build_language_pkg(with_tagger ? tagger : nullptr, generation, analysis, 2, nullptr,
                              nullptr, with_case ? cs : nullptr, nullptr);
  }
};

// The NUL-separated strings of the first n bytes.
inline std::vector<std::string> pieces(const char *buffer, uint64_t length) {
  std::vector<std::string> out;
  for (uint64_t i = 0; i < length; i += std::strlen(buffer + i) + 1) out.emplace_back(buffer + i);
  return out;
}
inline std::vector<std::string> pieces(const d_string *s) { return pieces(s->buffer, s->length); }

}  // namespace tlp_test
