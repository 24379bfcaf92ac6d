// The Thai tagger (kind 3 of the tagger object): a dictionary object, a word
// tokenizer and a rule object that read and write themselves; it tags
// nothing. The rule object `trule` holds a rule automaton and its strings.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct d_strings;
struct mdic_o;
struct tagger_result_o;
struct tokenizer_o;

constexpr int32_t THAI_TAGGER_KIND = 3;

struct trule {
  FSOBJECT *fso;       // rule automaton, or null
  d_strings *strings;  // rule strings
};

struct thai_tagger {
  int32_t kind;  // 3
  mdic_o *dictionary;
  tokenizer_o *tokenizer;
  trule *rules;  // or null
};

// No automaton, an empty table (room for 10).
trule *init_trule();
// The automaton (owner tag 0) when there is one, the strings, the record.
void free_trule(trule *rule);
// The automaton and the strings. "Bad trule in file." (level 0) and null
// when either cannot be read.
trule *fread_trule(FILE *stream);
// A missing automaton is written as an empty one, so that the body reads
// back.
int32_t fwrite_trule(const trule *rule, FILE *stream);
// No rule format exists yet: null.
trule *build_trule(const char *path);

thai_tagger *init_thai_tagger();
void free_thai_tagger(thai_tagger *tagger);
// The dictionary object, the word tokenizer and build_trule's answer (so no
// rules). Null when the dictionary object or the tokenizer cannot be had.
thai_tagger *build_thai_tagger(const char *dictionary, const char *tokenizer, const char *rules);
// The body after the tagger object's kind: word tokenizer, dictionary
// object, rule object. "Bad thai_tagger in file." (level 0) and null when a
// part cannot be read.
thai_tagger *fread_thai_tagger(FILE *stream);
// A tagger without rules writes an empty rule object.
int32_t fwrite_thai_tagger(const thai_tagger *tagger, FILE *stream);
mdic_o *get_mdic_o_thai_tagger(const thai_tagger *tagger);
// 0; nothing is added.
int32_t tag_string_thai_tagger(tagger_result_o *result, const char *text,
                               const thai_tagger *tagger);
