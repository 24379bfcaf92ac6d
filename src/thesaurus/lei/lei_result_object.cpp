// Fact results read and written through the fact-extraction object, whose
// set member's database names each fact.
#include <cstdio>

#include "foundation/d_string.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_result.h"

namespace {
const ssem_db *db_of(const lei_result *r, uint32_t f, const lei *o) {
  const uint32_t m = get_fact_member_lei_result(f, r);
  return o == nullptr ? nullptr : get_ssemdb_lei(o, m == 100000000 ? 0 : m);
}
}  // namespace

uint32_t add_fact_lei_result(lei_result *result, uint32_t predicate, uint32_t member, uint32_t first_word,
                             uint32_t last_word, const lei *object, const tei *graph) {
  return add_fact_db_lei_result(result, predicate, member, first_word, last_word,
                                object != nullptr ? get_ssemdb_lei(object, member) : nullptr, graph);
}

int32_t get_fact_predicate_lei_result(d_string *out, uint32_t f, const lei_result *result, const lei *object) {
  return get_fact_predicate_db_lei_result(out, f, result, db_of(result, f, object));
}

int32_t get_fact_arg_lei_result(d_string *out_concept, d_string *out_text, uint32_t f, uint32_t a,
                                const lei_result *result, const lei *object) {
  return get_fact_arg_db_lei_result(out_concept, out_text, f, a, result, db_of(result, f, object));
}

int32_t get_fact_xml_lei_result(d_string *out, uint32_t f, const lei_result *result, const lei *object,
                                lei_engine *) {
  return get_fact_xml_db_lei_result(out, f, result, db_of(result, f, object));
}

void fill_default_concepts_lei_result(lei_result *result, uint32_t f, const lei *object,
                                      const lei_context *context, lei_engine *) {
  fill_default_concepts_db_lei_result(result, f, db_of(result, f, object), context);
}

int32_t substitute_args_in_string_lei(d_string *out, const char *text, uint32_t f, const lei_result *result,
                                      const lei *object, dt_engine *pool) {
  return substitute_args_in_string_db_lei(out, text, f, result, db_of(result, f, object), pool);
}

void display_facts_lei_result(FILE *stream, const lei_result *result, const char *input, const lei *object) {
  std::fprintf(stream, "INPUT: %s\n", input != nullptr ? input : "");
  std::fprintf(stream, "%d facts:\n", static_cast<int32_t>(get_nb_facts_lei_result(result)));
  for (uint32_t f = 0; f < get_nb_facts_lei_result(result); ++f)
    display_fact_db_lei_result(stream, f, result, db_of(result, f, object));
}

void display_facts_lei_result_std(const lei_result *result, const char *input, const lei *object) {
  display_facts_lei_result(stdout, result, input, object);
}

void display_facts_xml_lei_result(FILE *stream, const lei_result *result, const void *, const lei *object,
                                  lei_engine *engine) {
  d_string *xml = init_d_string(256);
  for (uint32_t f = 0; f < get_nb_facts_lei_result(result); ++f)
    if (get_fact_xml_lei_result(xml, f, result, object, engine) != 0) std::fprintf(stream, "XML:\n%s\n", xml->buffer);
  free_d_string(xml);
}
