// Tagging rules of a fact-extraction object: compiling parsed rules into a
// new object, reading a rule text into one, and applying the rules in an
// engine.
#pragma once

#include <cstdint>
#include <cstdio>

struct lei;
struct lei_engine;
struct lei_gram;
struct lei_tagging_rules;
struct rule_matches_lei;
struct tei;

// A new object holding the compiled rules (none of them when the rules are
// empty: no alphabet, tables or automaton).
lei *lei_gram_to_lei(const lei_gram *gram);
// Reads the stream line by line (line ends dropped), parses every line into
// one rule set and compiles it into a new object; lines the grammar rejects
// add nothing. None when the rule language cannot be built.
lei *build_lei_from_gram_stream(FILE *stream);

// The object's compiled rules as one record (the object keeps them).
lei_tagging_rules tagging_rules_of_lei(const lei *object);

uint32_t find_rule_matches_lei(rule_matches_lei *matches, tei *graph, const lei *object,
                               lei_engine *engine);
// The object's rules over the graph until no new match is found, in the
// engine's match table. The number of passes that found matches.
uint32_t apply_lei(tei *graph, const lei *object, lei_engine *engine);
void display_rule_trace_lei(FILE *stream, uint32_t rule, void *, void *, const lei *object,
                            uint32_t count);
