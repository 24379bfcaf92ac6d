// The kr tagger (kind 4 of the tagger object), the second Korean tagger:
// sentence by sentence, the analyses of the tokens form a lattice that a
// grammar of admissible analysis sequences is matched against; each token a
// chosen match covers takes that match's analysis, other tokens the
// dictionary's most compact one. Every morpheme of an analysis becomes an
// entry of its own. Noun phrases come from regular expressions over the
// sequence of tags.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct mdic;
struct mdic_o;
struct sentence_tkzo;
struct tagger_result_o;
struct tokenizer_o;

constexpr int32_t KR_TAGGER_KIND = 4;

struct kr_tagger {
  int32_t kind;  // 4
  mdic *dictionary;          // its mdic_o gives the analyses
  tokenizer_o *tokenizer;
  sentence_tkzo *sentences;
  FSOBJECT *grammar;         // admissible analysis sequences
  FSOBJECT *noun_phrases;    // union of the noun-phrase expressions, or null
};

kr_tagger *init_kr_tagger();
void free_kr_tagger(kr_tagger *tagger);
// Loads the dictionary and both tokenizers, compiles the grammar list (one
// sequence a line, "\c", "\n" and "\r" escaped) and the noun-phrase rules
// (one regular expression per non-empty line). A rule that does not compile
// reports "regex error: %s" (level 0) and gives no tagger, as does a part
// that cannot be had.
kr_tagger *build_kr_tagger(const char *dictionary, const char *tokenizer,
                           const char *sentence_tokenizer, const char *grammar,
                           const char *noun_phrases);
// The body after the tagger object's kind: version 1, sentence tokenizer,
// word tokenizer, dictionary, grammar and noun-phrase automata. Another
// version reports "Unknown version (%u)\n", a part that cannot be read "Bad
// kr_tagger in file." (level 0): null, nothing kept.
kr_tagger *fread_kr_tagger(FILE *stream);
int32_t fwrite_kr_tagger(const kr_tagger *tagger, FILE *stream);

mdic *get_mdic_kr_tagger(const kr_tagger *tagger);
mdic_o *get_mdic_o_kr_tagger(const kr_tagger *tagger);

// Entries appended to the result (whatever its kind); the entry count.
// Malformed analyses ("wrong format string", "empty info", "root and tag
// info mismatch", "nb of tags and roots are different") warn at level 1 and
// are passed over.
int32_t tag_string_kr_tagger(tagger_result_o *result, const char *text, const kr_tagger *tagger);
// Tags the text, then appends every match of the noun-phrase expressions
// over the tag string (a blank before each token, its morphemes' tags
// joined by '/', a final blank); their number. A match that does not begin
// and end at a token's blank warns "np match postion mismatch" (level 1)
// and is passed over.
int32_t extract_np_string_kr_tagger(tagger_result_o *result, const char *text,
                                    const kr_tagger *tagger);
