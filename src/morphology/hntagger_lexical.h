// Lexical rules of the rule tagger: fixed word sequences, matched on the
// run's joined string ("/w1/w2/.../"), that raise or force the tags of
// their words, may make the sequence one unit with an equivalent tag, and
// may mark it as a lexical concept.
#pragma once

#include <cstdint>
#include <cstdio>

struct fpat;
struct hntagger;
struct static_dl2_tab;

constexpr int32_t HNTAGGER_LEXICAL_TYPE = 23873778;
constexpr uint32_t HNTAGGER_FORCE_WEIGHT = 50000;

struct hntagger_lexical {
  int32_t ref_count;
  int32_t owner;
  uint32_t nb_rights;          // R; 0 when no lexical concept is defined
  int32_t *right_rules;        // R: rule index or 100000000
  uint32_t *right_concepts;    // R: concept index or 100000000
  uint32_t nb_rules;           // G
  uint32_t *rule_lengths;      // G
  uint32_t *rule_weights;      // G; 50000 forces
  uint32_t *rule_equivalents;  // G: tag code or 100000000
  static_dl2_tab *rule_outputs;
  uint32_t nb_concepts;        // C
  int32_t *concept_tags;       // C
  fpat *patterns;              // number information: right side (rule when R is 0)
};

hntagger_lexical *init_hntagger_lexical();
void rm_hntagger_lexical(hntagger_lexical *lex, int32_t tag);
// From a rule text (left side "," right side per line); the tagger must
// hold its dictionary. The working list is a private temporary file,
// removed afterwards. None after "The dictionary needs to be built before
// lexical rules", "%s: cannot open file\n" or
// "tmp.hntagger_lexical.txt: cannot open file for writing\n" (level 0).
hntagger_lexical *build_hntagger_lexical(const char *path, hntagger *tagger);
// Version 2, or 1 when the write date is before 20030621 (without the
// right sides and concepts: "Cannot write old version if any lexical
// concept is defined", level 0, when there are some).
void write_hntagger_lexical(FILE *stream, hntagger_lexical *lex);
// Checks R, G, C, the output rows and the pattern numbers against the
// stream and each other: "Incorrect file type.", "Unknown version" or "Bad
// hntagger_lexical in file." (level 0) and none.
hntagger_lexical *read_hntagger_lexical(FILE *stream);
void display_rule_hntagger_lexical(FILE *stream, uint32_t rule, const hntagger_lexical *lex,
                                   const hntagger *tagger);
// The rule of a pattern value (through its right side), or 100000000.
uint32_t rule_of_pattern_hntagger_lexical(const hntagger_lexical *lex, int32_t value,
                                          uint32_t *concept_index);
