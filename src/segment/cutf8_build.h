// Building the Chinese UTF-8 dictionary tokenizer from text lists, alone or
// over a saved one.
//
// Lists are UTF-8 lines (line ends removed, empty lines skipped):
//   dictionary  "word,tag", split at the last comma; the tags of one word
//               are joined by "," (two lines n and v give "n,v")
//   template    "word,info", info a tag or a part description ("2/2|n/v")
//   regex       "expression,info"; every match of the expression is a word
// The working files (kxdic.sort.txt, kxdic.combined.txt,
// kxdic.combined.sort.txt) go to the working directory. Any list may be
// null. A line without its comma is reported ("can't parse the line in
// dictionary: %s\n", "… in template: …", "… in regex: …", level 0) and
// skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct FSOBJECT;
struct chinese_utf8_dictionary;

// The union of both, minimised and pruned; either alone when the other is
// null. Both operands are released; null when the union fails.
FSOBJECT *united_minimal_fso(FSOBJECT *a, FSOBJECT *b);
// The automaton of a regex list ("expression,info" lines) in *out, null
// when the list holds no usable line: every final state of an expression
// takes the type number(info) + 1, the expressions are united in order. A
// line without its comma or whose expression does not compile is reported
// and skipped. False when the list cannot be opened or a union fails.
bool regex_list_fso(const char *path, const std::function<int32_t(const std::string &)> &number, FSOBJECT **out);

// The tokenizer in memory (the caller saves it), or null when a list or the
// working directory cannot be used, the automaton cannot be built or the
// ASCII tokenizer file cannot be loaded. A null ASCII tokenizer file leaves
// the tokenizer without one (ASCII runs are then one word each).
chinese_utf8_dictionary *build_chinese_utf8_dictionary(const char *dictionary_list, const char *template_list,
                                                       const char *regex_list, const char *ascii_tokenizer,
                                                       const char *work_dir);
// The same over a saved Chinese UTF-8 dictionary tokenizer file: its info
// numbers are kept, the new words' automaton is united with its own (a word
// of both takes the new lists' info), and a word's later lines are not
// dropped before the automaton is built. Without a predefined file it is
// build_chinese_utf8_dictionary. Null also when the predefined file does
// not load as that kind ("%s: not a Chinese UTF-8 dictionary tokenizer\n").
chinese_utf8_dictionary *build_chinese_utf8_dictionary_with_predefined_dic(
    const char *dictionary_list, const char *template_list, const char *regex_list, const char *predefined,
    const char *ascii_tokenizer, const char *work_dir);
