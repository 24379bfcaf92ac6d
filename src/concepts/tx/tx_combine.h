// Combining the source files of the pattern data's classifiers, semantic
// dictionaries and regular expressions into one object per group, each
// entry's information naming the patterns it came from.
//
// Every combiner runs the same steps: rewrite each source line into a
// temporary file, sort it (byte order, duplicate lines dropped, bounded
// memory), group the lines of equal keys into one line, and build the
// combined object from the grouped file. The temporary files come from
// kx_tempfile and are removed on every path, so builds in one working
// directory do not meet. Progress lines go to the standard error stream.
// Failures are reported through the error hook at level 0 and give none.
#pragma once

#include <cstdint>
#include <string>

struct FSOBJECT;
struct accentuated_char;
struct case_mapping;
struct classifier;
struct d_string;
struct d_strings;
struct dd_string;
struct dl_tab;
struct fpat;
struct hash_string;
struct tx_data;

// Semantic dictionaries: the lines holding a comma of files 0 to count - 1,
// unchanged, grouped by the text before their first comma into a classifier
// with information strings ("/" between words, "," between items). None
// when no line was kept or a file cannot be read ("%s: cannot open file\n").
classifier *combine_classifiers_from_files(const dd_string *files, int32_t count);

// Classifier sources of CLASSIFIER or ICLASSIFIER patterns: each file's
// pattern number comes from pattern_of_file (a file it lacks is passed
// over); each line "entry,information" becomes "entry,P:information", a
// leading "__KXIF:{rule}:" or "__KXUNLESS:{rule}:" becoming "P:__KXOP1:C:"
// or "P:__KXOP2:C:" with the rule appended to the rules file as "C:C:rule".
// Condition numbers continue after the highest one already in the rules
// file, so that the two combinations of one build never share a number.
// With case_insensitive the entries are lower-cased (accent table, else
// case mapping, else the standard byte table). The result is a classifier,
// or with as_pattern_set a finite pattern set (fpat) over "/entry/" keys;
// none when no file contributed a line. *has_conditions is set to 1 when a
// condition was written (left alone otherwise).
void *combine_with_info_classifiers_from_files(int32_t *has_conditions, const char *rules_path,
                                               const dd_string *files,
                                               const hash_string *pattern_of_file,
                                               const accentuated_char *accents,
                                               const case_mapping *mapping, int32_t count,
                                               int32_t as_pattern_set, int32_t case_insensitive);

// Regular-expression sources of REGEX or IREGEX patterns: an optional first
// line beginning "__REGEX__" is skipped; every other line "expression,info"
// (split at its last comma) becomes "expression,P:info"; grouped by the
// expression, the lines are compiled into a pattern set (below). None when
// no line was kept, a file cannot be read, or an expression does not compile.
fpat *combine_with_info_regex_from_files(const dd_string *files,
                                         const hash_string *pattern_of_file, int32_t count,
                                         int32_t case_insensitive);

// The pattern set of a grouped regular-expression file: line k (non-empty
// lines counted from 0) is split by split_grouped_regex_line_tx; its
// expression, its groups compiled without capturing, has its final states
// typed k + 1 in one union automaton (the set's forward automaton,
// dictionary_only = 1: it carries its own information), and the items
// after the comma are the information text of number k. A state where the
// expressions of several lines end gets a number after the lines' (L + 1
// on for L lines, in order of first meeting) whose text is their items
// joined by commas in line order, so that a match stands for every
// expression that matches it. None for a file without lines, or after
// "Failed to parse regular expression \"%s\"\n".
fpat *build_simple_regex_fpat_tx_data(const char *path, int32_t case_insensitive);

// The same lines compiled into a set matched in two directions: the union
// becomes the forward matching automaton with its failure table, the union
// of the reversed expressions (final types k + 1, and the numbers of
// several lines as above) the reverse automaton.
fpat *build_regex_fpat_tx_data(const char *path);

// ------------------------------------------------------------- line forms

// The offset of the comma that ends the expression of a grouped line: the
// first comma after which the rest is one or more items "digits:text"
// joined by commas (the text holding no comma). -1 when there is none.
int64_t split_grouped_regex_line_tx(const char *line, uint64_t length);

// The offset of the last comma at position 1 or later of a source
// regular-expression line; -1 when there is none.
int64_t split_source_regex_line_tx(const char *line, uint64_t length);

// Rewritten form of one classifier source line of pattern P (entry already
// cut off: `information` is what follows the first comma). Appends the new
// information to `out`; when the information opens a condition whose rule
// is complete, the rule text goes to `rule` and the result is 2 (the caller
// writes the rules line and counts the condition up); otherwise 1.
int32_t rewrite_info_classifier_tx(std::string &out, std::string &rule, const char *information,
                                   uint64_t length, int32_t pattern, int32_t condition);

// The number after the highest "C:C:rule" line of a rules file (0 when the
// file is missing or holds none).
int32_t next_condition_rules_file_tx(const char *rules_path);

// ------------------------------------------------------- pattern automata

// The label tables of a grammar pattern's automaton: for each text "*X" on
// a transition leaving state 0 the labels "(*X" and "*X)" are added to the
// band-0 alphabet and marked 1 in label_types (one byte per label, up to
// the highest marked label); for each text "!P" anywhere the labels "(*P"
// and "*P)" are added and stored at cells 2 x label and 2 x label + 1 of
// label_pairs (cells before them 0). 1, or 0 for an automaton without
// states or alphabet (both lengths 0).
int32_t compute_label_type(d_string *label_types, uint32_t *types_length, dl_tab *label_pairs,
                           uint32_t *pairs_count, FSOBJECT *automaton);

// The match automaton of a normaliser as a pattern automaton: every
// transition is preceded by a "#w" step, and one on "_YEAR" becomes the
// path "##", "digit", "year", "?"; the result is determinised. The input
// stays the caller's; its alphabet (shared) receives the new labels.
FSOBJECT *modify_match_pattern_noramlizer(FSOBJECT *automaton);

// ------------------------------------------------------ classifier lists

// Appends, for each CLASSIFIER or ICLASSIFIER pattern in number order, its
// short name to names, its number to numbers and (when given) its kind to
// kinds; the count. 0 when names, numbers or the data are absent.
int32_t get_classifier_names_and_ids_tx_data(d_strings *names, dl_tab *numbers, dl_tab *kinds,
                                             const tx_data *data);
// The same with the full names, when the data has them.
int32_t get_classifier_full_names_and_ids_tx_data(d_strings *names, dl_tab *numbers, dl_tab *kinds,
                                                  const tx_data *data);
