// Linguistic grep: where a pattern automaton matches in a text, as byte
// ranges. Patterns read the labels of the text's word lattice (analyses,
// tags with a word tagger, the simple-word labels and the words' own
// texts); the lexical form reads the bare chain of word texts. The sed-like
// forms parse every match with a network for a replacement text.
//
// The string forms answer the number of matches n and fill `pairs` with 2n
// entries: start byte offset, end byte offset one past the match. A match
// that ends before the first word's separator (it covers no word) is the
// empty span at its start.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct WDIC;
struct d_string;
struct display_context;
struct dl_tab;
struct rtn;
struct tag_engine;
struct tokenizer_o;
struct wtagger;

uint32_t lgrep_str(dl_tab *pairs, const char *text, FSOBJECT *pattern, WDIC *dic,
                   tokenizer_o *unused, tag_engine *engine);
uint32_t lgrep_str_with_wdic(dl_tab *pairs, const char *text, FSOBJECT *pattern, WDIC *dic);
uint32_t lgrep_str_with_wtagger(dl_tab *pairs, const char *text, FSOBJECT *pattern, wtagger *t,
                                tag_engine *engine);
uint32_t lgrep_lexical_str(dl_tab *pairs, const char *text, FSOBJECT *pattern, tokenizer_o *tk,
                           tag_engine *engine);
// One replacement per match, each ended by NUL, appended in match order:
// the cleaned first path of the match's parse, or the matched text when
// the network does not parse it.
uint32_t lgrep_sedrtn_str(dl_tab *pairs, d_string *replacements, const char *text,
                          FSOBJECT *pattern, rtn *net, WDIC *dic, int32_t unused,
                          tag_engine *engine);
uint32_t lgrep_sedrtn_str_with_wtagger(dl_tab *pairs, d_string *replacements, const char *text,
                                       FSOBJECT *pattern, rtn *net, wtagger *t,
                                       tag_engine *engine);

// Line by line (trailing CR and LF removed; every form but the tagged one
// also cuts the line at its first CR or LF), each line's matches printed to
// the standard output; the total number of matches.
uint32_t lgrep_file(FILE *stream, FSOBJECT *pattern, WDIC *dic, display_context *context);
uint32_t lgrep_file_with_wtagger(FILE *stream, FSOBJECT *pattern, wtagger *t,
                                 display_context *context);
uint32_t lgrep_lexical_file(FILE *stream, FSOBJECT *pattern, tokenizer_o *tk,
                            display_context *context);
uint32_t lgrep_rtn_file(FILE *stream, FSOBJECT *pattern, rtn *net, WDIC *dic,
                        display_context *context);
uint32_t lgrep_rtn_file_with_wtagger(FILE *stream, FSOBJECT *pattern, rtn *net, wtagger *t,
                                     display_context *context);
// Does nothing; 0.
uint32_t lgrep_file_tkize_sentence();

struct sent_info;
// Every word made of ASCII digits alone gets the digit case class, whatever
// its tokenizer gave it (a character-set tokenizer gives no class): the
// word chains offer "_YEAR" beside digit words of two or four bytes.
void mark_digit_words_sent_info(sent_info *si);
