// thstool package | equivalents (docs/thstool.md).
#include "thstool_package.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "encodings/lingp_language.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "fst/fsobject.h"
#include "morphology/mdic.h"
#include "morphology/wtagger.h"
#include "thesaurus/tlp/language_pkg.h"
#include "thesaurus/tlp/language_pkg_build.h"
#include "thesaurus/tlp/language_pkg_context.h"

namespace {

// A pattern file of tag lines, or none after the report.
FSOBJECT *tag_pattern(const char *path, wtagger *t) {
  FILE *stream = std::fopen(path, "rb");
  if (stream == nullptr) {
    thstool_report(KX_LEVEL_ERROR, (std::string(path) + ": cannot open file").c_str());
    return nullptr;
  }
  FSOBJECT *aut = build_tag_pattern_language_pkg(stream, t);
  std::fclose(stream);
  if (aut == nullptr && !thstool_failed()) thstool_report(KX_LEVEL_ERROR, (std::string(path) + ": no tag line").c_str());
  return aut;
}

}  // namespace


int thstool_package(int argc, char **argv) {
  int i = 1;
  int32_t language = 2;
  if (i + 1 < argc && std::strcmp(argv[i], "--language") == 0) {
    language = language_str_to_id(argv[i + 1]);
    if (language == 0) {
      thstool_report(KX_LEVEL_ERROR, (std::string("unknown language ") + argv[i + 1]).c_str());
      return 1;
    }
    i += 2;
  }
  const int left = argc - i;
  if (left != 4 && left != 6) return 2;
  const char *tagger_path = argv[i], *gen_path = argv[i + 1], *ana_path = argv[i + 2], *out = argv[i + 3];
  wtagger *tagger = load_wtagger(tagger_path);
  if (tagger == nullptr) {
    if (!thstool_failed()) thstool_report(KX_LEVEL_ERROR, (std::string(tagger_path) + ": not a word tagger file").c_str());
    return 1;
  }
  mdic *gen = load_mdic(gen_path);
  mdic *ana = gen != nullptr ? load_mdic(ana_path) : nullptr;
  FSOBJECT *np = nullptr, *pn = nullptr;
  if (ana != nullptr && left == 6) {
    np = tag_pattern(argv[i + 4], tagger);
    pn = np != nullptr ? tag_pattern(argv[i + 5], tagger) : nullptr;
  }
  int status = 1;
  if (ana != nullptr && (left == 4 || pn != nullptr)) {
    case_semantic *cs = init_ascii_case_semantic_language_pkg();
    // The package takes the parts over.
    language_pkg *p = build_language_pkg(tagger, gen, ana, language, np, pn, cs, nullptr);
    tagger = nullptr;
    gen = ana = nullptr;
    cs = nullptr;
    // Put in place whole (kx_write_file_named), so that a failed run leaves
    // an earlier OUT as it was.
    status = kx_write_file_named_with(out, [p](const char *name) {
               return save_language_pkg(name, p) == 1 && !thstool_failed();
             }) != 0
                 ? 0
                 : 1;
    rm_language_pkg(p, 0);
  }
  if (np != nullptr) rm_fsobject(np);
  if (pn != nullptr) rm_fsobject(pn);
  if (tagger != nullptr) rm_wtagger(tagger, 0);
  if (gen != nullptr) rm_mdic(gen, 0);
  if (ana != nullptr) rm_mdic(ana, 0);
  return status;
}

int thstool_equivalents(int argc, char **argv) {
  if (argc != 3) return 2;
  language_pkg *p = load_language_pkg(argv[1]);
  if (p == nullptr) return 1;
  language_pkg_context *c = load_txt_language_pkg_context(argv[2]);
  if (thstool_failed()) {
    rm_language_pkg_context(c, 0);
    rm_language_pkg(p, 0);
    return 1;
  }
  language_pkg_mem_engine *e = init_language_pkg_mem_engine(p);
  d_string *line = init_d_string(256), *forms = init_d_string(256);
  while (d_string_fgets(line, stdin)) {
    clear_d_string(forms);
    const int32_t n = generate_morpho_equivalent_language_pkg(forms, line->buffer, c, p, e);
    std::string joined;
    uint64_t at = 0;
    for (int32_t k = 0; k < n && at < forms->length; ++k) {
      if (k > 0) joined += ',';
      joined += forms->buffer + at;
      at += std::strlen(forms->buffer + at) + 1;
    }
    std::printf("%s\t%s\n", line->buffer, joined.c_str());
  }
  free_d_string(line);
  free_d_string(forms);
  rm_language_pkg_mem_engine(e, p);
  rm_language_pkg_context(c, 0);
  rm_language_pkg(p, 0);
  return 0;
}

const thstool_command thstool_package_commands[] = {
    {"package", thstool_package, "[--language NAME] WTAGGER GEN ANA OUT [NP PN]"},
    {"equivalents", thstool_equivalents, "PKG CONTEXT"},
    {nullptr, nullptr, nullptr},
};
