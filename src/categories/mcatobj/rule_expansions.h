// Rewriting category lines before they are read: fielded terms with a
// widening marker become an OR of their morphological variants, anchors
// and exact values become value marks, comparisons a normal form; and two
// operations over rule texts: category references by name into indexes,
// and the quoted strings of a rule.
#pragma once

#include <cstdint>

struct d_string;
struct d_strings;
struct dt_engine;
struct hash_string;
struct language_pkg;
struct language_pkg_context;
struct language_pkg_mem_engine;

// The expanded line into out. 1.
int32_t expand_macros_mcatobj(d_string *out, const char *line, language_pkg *package,
                              language_pkg_context *context, language_pkg_mem_engine *memory,
                              dt_engine *pool);
// One fielded term from *position (at its '_'), which is left after it. 0
// when an attribute condition's '=' is not followed by a quote, else 1.
// Kinds: 0 none, 1 "<=", 2 "<", 3 ">=", 4 ">".
int32_t read_field_string_mcatobj(d_string *field, d_string *value, int32_t *widening,
                                  int32_t *anchors, int32_t *comparison, const char **position);
// The variants of a quoted value with a widening marker into entries 0 ..
// n-1 of the list; 1 (the list untouched) when there are fewer than two.
int32_t expand_stemming_mcatobj(d_strings *variants, const char *value, language_pkg *package,
                                language_pkg_context *context, language_pkg_mem_engine *memory,
                                dt_engine *pool);
// The quoted value with "^" after its opening quote and "$" before its
// closing quote (or an "_" marker) as value marks; empty for a value that
// does not begin with a quote. 1.
int32_t expand_boundaries_mcatobj(d_string *out, const char *value);
// Each _tmac:"@<name>" with the name's category index; 0, the out text cut
// after the "@", for an unknown name (reported "Unknown macro name: %s.")
// or one without its closing quote.
int32_t substitute_macros_mcatobj(d_string *out, const char *rule, const hash_string *names,
                                  d_string *scratch);
// The rule's double-quoted strings without their quotes, joined by ','. 1.
int32_t get_expansions_from_rule_mcatobj(d_string *out, const char *rule);
