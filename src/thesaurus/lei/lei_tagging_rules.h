// Compiled tagging rules and their application to an item graph.
//
// The rules are slots in tables: rule i's elements at slots first[i] to
// first[i] + count[i] - 1, then a closing slot of input label 100000001. The
// rule automaton is a one-band tree of the rules' input labels from state 0
// whose final states carry rule number + 1. A fact-extraction object holds
// these tables; this record names them together.
//
// Applying: every occurrence of a rule's input labels along a path of the
// graph from a word boundary is a match; its operators add items over the
// matched items or raise their weights. Passes repeat until a pass finds no
// match not applied before, at most LEI_TAGGING_MAX_PASSES of them: a rule
// whose added item makes a new match of itself would otherwise never end.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct FSOBJECT;
struct lei_gram;
struct rule_matches_lei;
struct tei;

constexpr uint32_t LEI_TAGGING_MAX_PASSES = 100;

struct lei_tagging_rules {
  ALPH_O *alph;        // the rule alphabet
  uint32_t nb_rules;
  uint32_t *first;     // per rule
  uint32_t *count;     // per rule
  uint32_t nb_slots;
  uint32_t *input;     // per slot, 100000000 for none, 100000001 closing
  uint32_t *output;    // per slot
  uint32_t *op;        // per slot
  int32_t *weight;     // per slot
  FSOBJECT *automaton;
};

// Compiles the parsed rules into the record (alphabet and automaton held
// once each). 1; 0 when an alphabet or automaton could not be made.
int32_t compile_lei_tagging_rules(lei_tagging_rules *out, const lei_gram *gram);
// Releases what the record holds and zeroes it.
void release_lei_tagging_rules(lei_tagging_rules *rules);

// The matches of one pass over the graph; their number.
uint32_t find_rule_matches_tagging_rules(rule_matches_lei *matches, tei *graph,
                                         const lei_tagging_rules *rules);
// Empties the applied keys, then applies passes until no new match is found
// (a warning when the bound stops them). The number of passes that found
// matches.
uint32_t apply_tagging_rules(tei *graph, const lei_tagging_rules *rules, rule_matches_lei *matches);

// "RULE %d MATCHED:\n" and the rule's first count elements on one line.
void display_rule_trace_tagging_rules(FILE *stream, uint32_t rule, const lei_tagging_rules *rules,
                                      uint32_t count);

// The process-wide switch of the rule traces and graph listings of rule
// application and tagging; off unless set.
void set_trace_lei(int32_t flag);
int32_t get_trace_lei();
