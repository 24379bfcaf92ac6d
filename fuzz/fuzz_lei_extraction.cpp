// Arbitrary bytes as the text of a fact extraction with a small object: a
// character-set tokenizer, tagging rules, a predicate database and fact
// rules over words. Reports go to a hook that records and returns. Every
// fact's positions must lie inside the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_context.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_extract.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "thesaurus/lei/lei_result.h"
#include "thesaurus/lei/lei_tagging.h"
#include "thesaurus/lei/ssem_db.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

void quiet(int32_t, const char *) {}

struct fixture {
  lei *o = nullptr;
  lei_engine *e = init_lei_engine();
  lei_context *c = init_lei_context(0);
  lei_result *r = init_lei_result();
  fixture() {
    static const char gram[] = "John/PER/ADD/5\nthe//ADDW/2 dog///\n";
    FILE *f = fmemopen(const_cast<char *>(gram), std::strlen(gram), "r");
    o = build_lei_from_gram_stream(f);
    fclose(f);
    tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
    tk->ref_count = 1;
    o->tokenizer = tk;
    o->db = init_ssem_db();
    o->db->ref_count = 1;
    const uint32_t per = add_concept_ssem_db(o->db, "PER");
    const uint32_t two[] = {per, per};
    add_predicate_ssem_db(o->db, "HIRES", 2, two);
    d_string *err = init_d_string(16);
    FSOBJECT *fso = build_lei_rules_fso("HIRES: PER=PER-0 hired PER=PER-1\nHIRES: John=PER-0 Mary\n", err);
    free_d_string(err);
    o->fst_rules = fso_to_lei_fst_rules(fso, o->db, nullptr);
    if (o->fst_rules != nullptr) o->fst_rules->ref_count = 1;
    set_default_concept_lei_context(c, "PER", "someone");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  set_pcatch(quiet);
  static fixture fx;
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.substr(0, text.find('\0'));
  set_no_sentence_tk_lei_context(fx.c, size % 2 == 0 ? 1 : 0);
  extract_lei(fx.r, text.c_str(), fx.o, fx.c, fx.e);
  for (uint32_t f = 0; f < get_nb_facts_lei_result(fx.r); ++f) {
    int32_t fb = 0, lb = 0, fw = 0, lw = 0;
    get_fact_pos_lei_result(&fb, &lb, &fw, &lw, f, fx.r);
    if (fb < 0 || lb < fb || static_cast<size_t>(lb) >= text.size()) std::abort();
  }
  return 0;
}
