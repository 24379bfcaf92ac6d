// One tagging-rule line from outside bytes through the rule language, then
// compiled and applied to a small graph of the line's own words. Reports go
// to a hook that records and returns.
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/hooks.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_engine.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_gram.h"
#include "thesaurus/lei/lei_tagging.h"
#include "thesaurus/lei/tei.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

void quiet(int32_t, const char *) {}

struct fixture {
  ty *parser = build_ty_lei_gram();
  ty_engine *engine = init_ty_engine();
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[-A-Za-z0-9:]"));
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static fixture fx;
  set_pcatch(quiet);
  std::string line(reinterpret_cast<const char *>(data), size);
  line = line.substr(0, line.find('\0'));
  lei_gram *gram = init_lei_gram();
  parse_line_lei_gram(gram, line.c_str(), fx.parser, fx.engine);
  lei *o = lei_gram_to_lei(gram);
  rm_lei_gram(gram, 0);
  if (o != nullptr && o->nb_rules > 0) {
    lei_engine *e = init_lei_engine();
    set_alph_tei(e->graph, o->rule_alph, e);
    set_string_tei(e->graph, line.c_str());
    tokenize_tei(e->graph, fx.tk);
    apply_lei(e->graph, o, e);
    rm_lei_engine(e, o, 0);
  }
  rm_lei(o, 0);
  return 0;
}
