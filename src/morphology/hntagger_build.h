// Building the parts of a rule tagger that have no builder of their own:
// the grammatical rules and the syntax table, from texts.
//
// Rules text, one rule a line: the weight, then the input/output pairs
// ("input/output", blank-separated) as display_rule_hntagger prints them;
// an input is a tag (":" first) or a lower-cased word, an output a tag or
// "*" (the position is a context only: its word is left as it is). A
// position raises the weight of its word's candidate equal to its output.
// Empty lines and lines starting with '#' are skipped.
//
// Syntax text, one tag a line: the name up to the first blank, blanks, and
// its syntax symbols separated by "/".
#pragma once

#include <cstdint>

struct hntagger;

// Sets the tagger's rule tables and automaton (replacing any). 1, or 0
// after a message (level 0) naming the line: "Bad rule line %d: %s",
// "Unknown tag in rule line %d: %s", "Repeated rule input on line %d: %s",
// or "Unable to open %s.".
int32_t set_rules_hntagger(hntagger *tagger, const char *path);
// Sets the syntax index and lists (replacing any); "%s redefined." for a
// name given twice, "Unable to open %s." (level 0): 0.
int32_t set_syntax_hntagger(hntagger *tagger, const char *path);
