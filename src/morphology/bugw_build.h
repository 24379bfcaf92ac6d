// Building a bottom-up word grammar from text: rule lines give the pattern
// automaton and the names' numbers; the top and sub automata come in
// their own text forms (bugw.h).
#pragma once

#include <cstdint>
#include <cstdio>

struct BOTUP_GRAM_WORD;
struct FSOBJECT;
struct WDIC;

// Rule lines "name label label ...", blank-separated; blank lines and
// lines starting with "#" skipped. Rules are numbered from 1 in the order
// their names first appear; a name may come back with other labels (its
// alternatives). The pattern automaton is a tree of label sequences over a
// new alphabet whose final states carry the rule numbers; the names
// transducer maps each name (STRING band) to its number (INT band). False
// after "line %u: %s\n" (level 0) for a line without labels or one whose
// labels already end another rule; nothing is made then.
bool build_rules_bugw(FILE *rules, FSOBJECT **main, FSOBJECT **names);

// The whole grammar: the rules, then the top text (required) and the sub
// text (optional), the dictionary when given (held), and the pattern
// automaton compiled. Null after the first error, the streams closed.
BOTUP_GRAM_WORD *build_botup_gram_word(FILE *rules, FILE *top, FILE *sub, WDIC *dic);
