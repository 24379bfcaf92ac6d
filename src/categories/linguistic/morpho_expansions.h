// Text operations on boolean category rules: widening marked terms into an
// OR of the morphological forms of their last word, the case pattern of a
// word, and the clean-up of a rule text before it is stored.
#pragma once

#include <cstdint>

struct d_string;
struct dp_tab;
struct ds_engine;
struct hash_string;
struct language_pkg;
struct language_pkg_context;
struct language_pkg_mem_engine;
struct unicode_db;

// The widening marker, written right before a term's closing quote:
// "@", then one of N n V v A a (noun, verb, adjective), then ":" and a
// two-character language code, then "_C" (keep the written word's case
// pattern), each part optional: "walk@V:en_C", "report@N", "walk@".
//
// Copies the rule into out, replacing each widened term by
// (OR,<prefix>"<words before> <form>",...) over the forms the language
// package gives for its last word. The package, context and engine are those
// at the code table's index of the marker's language code; without a code or
// for a code not in the table the defaults when all three are given, else
// those of "en". With marked_only 0 every term is widened, not only marked
// ones; a term beginning with "@" (a macro reference) never is. With noun
// set every widening asks for nouns only. Any of the resources may be
// absent; without the string pool the scratch strings are made for the call.
// Always 1.
int32_t get_boolean_rule_morpho_expansions(d_string *out, const char *rule, const hash_string *codes,
                                           const dp_tab *packages, const dp_tab *contexts,
                                           const dp_tab *engines, ds_engine *strings,
                                           int32_t marked_only, int32_t noun,
                                           language_pkg *default_package,
                                           language_pkg_context *default_context,
                                           language_pkg_mem_engine *default_engine,
                                           const unicode_db *db);

// Case type of a word from its first two characters (a one-character word
// by that character alone): 1 both upper case, 0 both lower case, 2
// otherwise. The byte form counts a byte as upper case when the upper-case
// table maps it to itself, else as lower case when the lower-case table
// does (digits and punctuation count as upper case).
int32_t get_case_type_word(const char *word, const unsigned char *lower, const unsigned char *upper);
// The same over UCS-2 units with the database's categories (Lu, Ll).
int32_t get_case_type_unicode_word(const uint16_t *word, const unicode_db *db);

// Normalises a rule text into out. A boolean rule (one beginning, after
// white space, with "(AND", "(OR", "(NOT", "(MIN", "(DIST", "(START",
// "(END", "(SENT", "(PAR" or a longer keyword of theirs) loses white space
// outside quoted terms and every empty term with the comma before it
// (`,""`, also with white space after the comma), which is reported once
// ("Empty term dropped from rule: " and the text, a warning); line breaks
// inside quoted terms become blanks. Any other text is a line list: blank
// lines and the white space at the start of lines go, line ends become
// "\n". 1 when out is not empty.
int32_t clean_up_rules(d_string *out, const char *text);
