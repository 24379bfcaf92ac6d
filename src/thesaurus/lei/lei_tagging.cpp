// Tagging rules held by a fact-extraction object.
#include "thesaurus/lei/lei_tagging.h"

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_engine.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_gram.h"
#include "thesaurus/lei/lei_tagging_rules.h"

lei *lei_gram_to_lei(const lei_gram *gram) {
  lei *o = init_lei();
  if (o == nullptr) return nullptr;
  lei_tagging_rules r{};
  if (compile_lei_tagging_rules(&r, gram) == 0 || r.nb_rules == 0) {
    release_lei_tagging_rules(&r);
    return o;
  }
  o->rule_alph = r.alph;
  o->nb_rules = r.nb_rules;
  o->rule_first_slot = r.first;
  o->rule_nb_elements = r.count;
  o->nb_slots = r.nb_slots;
  o->slot_input = r.input;
  o->slot_output = r.output;
  o->slot_operator = r.op;
  o->slot_weight = r.weight;
  o->rule_fso = r.automaton;
  return o;
}

lei *build_lei_from_gram_stream(FILE *stream) {
  ty *parser = build_ty_lei_gram();
  if (parser == nullptr) return nullptr;
  ty_engine *engine = init_ty_engine();
  lei_gram *gram = init_lei_gram();
  d_string *line = init_d_string(256);
  while (d_string_fgets(line, stream) != 0) parse_line_lei_gram(gram, line->buffer, parser, engine);
  lei *o = lei_gram_to_lei(gram);
  free_d_string(line);
  rm_lei_gram(gram, 0);
  rm_ty_engine(engine, 0);
  rm_ty(parser, 0);
  return o;
}

lei_tagging_rules tagging_rules_of_lei(const lei *o) {
  lei_tagging_rules r{};
  if (o == nullptr || o->nb_rules == 0) return r;
  r.alph = o->rule_alph;
  r.nb_rules = o->nb_rules;
  r.first = o->rule_first_slot;
  r.count = o->rule_nb_elements;
  r.nb_slots = o->nb_slots;
  r.input = o->slot_input;
  r.output = o->slot_output;
  r.op = o->slot_operator;
  r.weight = o->slot_weight;
  r.automaton = o->rule_fso;
  return r;
}

uint32_t find_rule_matches_lei(rule_matches_lei *matches, tei *graph, const lei *object,
                               lei_engine *engine) {
  (void)engine;
  if (matches == nullptr) return 0;
  const lei_tagging_rules r = tagging_rules_of_lei(object);
  return find_rule_matches_tagging_rules(matches, graph, &r);
}

uint32_t apply_lei(tei *graph, const lei *object, lei_engine *engine) {
  if (engine == nullptr || engine->rule_matches == nullptr) return 0;
  const lei_tagging_rules r = tagging_rules_of_lei(object);
  if (r.nb_rules == 0) return 0;
  return apply_tagging_rules(graph, &r, engine->rule_matches);
}

void display_rule_trace_lei(FILE *stream, uint32_t rule, void *, void *, const lei *object,
                            uint32_t count) {
  const lei_tagging_rules r = tagging_rules_of_lei(object);
  display_rule_trace_tagging_rules(stream, rule, &r, count);
}
