#include "categories/mcatrules/matcher_build.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "categories/category_services.h"
#include "categories/mcatrules/action_sets.h"
#include "categories/mcatrules/concept_matcher.h"
#include "categories/mcatrules/mcat_matcher.h"
#include "categories/mcatrules/numeric_matcher.h"
#include "categories/mcatrules/pattern_set_build.h"
#include "categories/mcatrules/split_terms.h"
#include "categories/mcatrules/work_files.h"
#include "encodings/lexicons/clmatcher.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "tokenize/classifier.h"
#include "tokenize/fpat.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

int32_t normalizes_entries_clmatcher_mcat_matcher(const char *out_path, const char *in_path,
                                                  tokenizer_o *tk) {
  FILE *in = fopen(in_path, "rb");
  if (!in) {
    mcat_report("%s: cannot open file\n", in_path);
    return 0;
  }
  FILE *out = fopen(out_path, "wb");
  if (!out) {
    fclose(in);
    mcat_report("%s: cannot open file for writing\n", out_path);
    return 0;
  }
  token *t = tk->getToken(tk);
  d_string *line = init_d_string(256);
  std::string key;
  while (d_string_fgets(line, in)) {
    if (line->length == 0) continue;
    char *comma = std::strrchr(line->buffer, ',');
    if (!comma || comma == line->buffer) continue;
    *comma = 0;
    key.clear();
    for (token *r = tk->first_token(tk, t, line->buffer); r; r = tk->next_token(tk, t, line->buffer)) {
      if (!key.empty()) key += '/';
      for (const char *p = t->word->buffer; *p; ++p) {
        if (*p == '/')
          key += " s";
        else if (*p == ',')
          key += "\\c";
        else
          key += *p;
      }
    }
    if (!key.empty()) fprintf(out, "%s,%s\n", key.c_str(), comma + 1);
  }
  tk->rmToken(tk, t, 0);
  free_d_string(line);
  fclose(in);
  return close_work_file(out, out_path);
}

clmatcher *build_clmatcher_mcat_matcher(const char *class_file, tokenizer_o *tk,
                                        case_semantic *cs, uint32_t *count, dl_tab *starts,
                                        uint32_t *pool_size, dl_tab *pool) {
  const std::string m1 = work_name(class_file, "m1.tmp");
  const std::string m2 = work_name(class_file, "m2.tmp");
  const std::string m3 = work_name(class_file, "m3.tmp");
  if (!normalizes_entries_clmatcher_mcat_matcher(m1.c_str(), class_file, tk)) return nullptr;
  sort_work_file(m1.c_str(), m2.c_str(), 1048576);
  const uint32_t before = *count;
  build_action_sets_mcat_matcher(m3.c_str(), count, starts, pool_size, pool, m2.c_str(), nullptr, 0);
  if (*count == before) return nullptr;  // every term dropped: nothing to match
  classifier *cl = build_classifier_with_strings(m3.c_str(), 0, ',', 1);
  if (!cl) return nullptr;
  // The classifier comes with one reference and the matcher takes its own.
  clmatcher *m = build_clmatcher(tk, cl, cs);
  rm_classifier(cl, 0);
  return m;
}

mcat_matcher *build_mcat_matcher(const char *term_file, uint32_t *count, dl_tab *starts,
                                 uint32_t *pool_size, dl_tab *pool, int32_t *exist_set,
                                 int32_t *absent_set, int32_t *concept_entries, FILE *concept_side,
                                 int32_t field_id, tokenizer_o *tk, case_semantic *cs,
                                 const char *concepts_path, int32_t pattern_sets,
                                 concepts *concepts_obj, const char *wildcard,
                                 int32_t concept_case) {
  *exist_set = KX_ABSENT;
  *absent_set = KX_ABSENT;
  char *c1, *c2, *c3, *c5, *c4, *c8, *c9, *c6, *c7, *c10, *c11;
  const int32_t concepts_available = concepts_path || concepts_obj ? 1 : 0;
  if (!split_input_mcat_matcher(&c1, &c2, &c3, &c5, &c4, &c8, &c9, &c6, &c7, &c10, &c11,
                                concept_entries, term_file, pattern_sets, concepts_available,
                                wildcard))
    return nullptr;
  mcat_matcher m{};
  // Without a tokenizer no class of words can be cut: those classes build
  // nothing, as when their builds fail.
  if (c1 && tk) m.plain = build_clmatcher_mcat_matcher(c1, tk, cs, count, starts, pool_size, pool);
  if (c2 && tk) m.plain_case = build_clmatcher_mcat_matcher(c2, tk, nullptr, count, starts, pool_size, pool);
  if (c3 && tk) m.wildcard = build_fpat_mcat_matcher(c3, tk, cs, count, starts, pool_size, pool, 0, wildcard);
  if (c5 && tk) m.wildcard_case = build_fpat_mcat_matcher(c5, tk, cs, count, starts, pool_size, pool, 0, wildcard);
  if (c8 && tk) m.question = build_fpat_mcat_matcher(c8, tk, cs, count, starts, pool_size, pool, 1, wildcard);
  if (c9 && tk) m.question_case = build_fpat_mcat_matcher(c9, tk, cs, count, starts, pool_size, pool, 1, wildcard);
  if (c4)
    m.concept_terms = build_mcat_concept_matcher(c4, tk, cs, count, starts, pool_size, pool, 0,
                                                 concept_case, concept_side, field_id);
  if (c6) *exist_set = add_fieldexist_action_set_mcatrules(c6, count, starts, pool_size, pool);
  if (c7) *absent_set = add_fieldexist_action_set_mcatrules(c7, count, starts, pool_size, pool);
  if (c10) m.numeric = build_mcat_numeric_matcher(c10, tk, cs, count, starts, pool_size, pool, 0);
  if (c11) m.literal = build_literal_fpat_mcat_matcher(c11, count, starts, pool_size, pool);
  for (char *p : {c1, c2, c3, c5, c4, c8, c9, c6, c7, c10, c11}) kx_free(p);
  if (!m.plain && !m.plain_case && !m.wildcard && !m.wildcard_case && !m.question &&
      !m.question_case && !m.concept_terms && !m.numeric && !m.literal)
    return nullptr;
  mcat_matcher *out = init_mcat_matcher();
  m.tokens = out->tokens;
  *out = m;
  // The classifier matchers come with their one reference.
  for (fpat *f : {out->wildcard, out->wildcard_case, out->question, out->question_case, out->literal})
    if (f) ++f->ref_count;
  if (out->numeric) ++out->numeric->ref_count;
  if (out->concept_terms) {
    ++out->concept_terms->ref_count;
    mcat_services *s = get_mcat_services();
    concepts *c = concepts_obj;
    if (c && s->add_ref_concepts) s->add_ref_concepts(c);
    if (!c && concepts_path && s->load_concepts) {
      c = s->load_concepts(concepts_path);
      if (c && s->add_ref_concepts) s->add_ref_concepts(c);
    }
    if (!c) {
      pup_exeption(0, "No concepts specified, yet some rules are using concepts\n");
    } else {
      out->concept_terms->concepts_obj = c;
      if (s->prepare_concepts) s->prepare_concepts(c, concept_case);
    }
  }
  if (tk) {
    out->tokenizer = tk;
    add_count_tokenizer_o(tk);
  }
  return out;
}
