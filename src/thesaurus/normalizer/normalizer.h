// The normaliser: rewrites a stretch of text into a canonical form. A
// pattern automaton over word labels finds the stretches, a transducer over
// the same labels rewrites one (band 0 reads a word, band 1 writes its
// normal form or epsilon to drop it), and a tokenizer turns text into
// words. With the year flag, a word rewritten to "_YEAR" becomes
// "[Y:<word>]".
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct d_string;
struct dl_tab;
struct tag_engine;
struct tokenizer_o;

constexpr int32_t NORMALIZER_TYPE = 20983843;
constexpr int32_t NORMALIZER_VERSION = 1;

struct normalizer {
  int32_t ref_count;
  int32_t owner_tag;
  FSOBJECT *pattern;     // acceptor over word labels
  FSOBJECT *transducer;  // band 0 reads words, band 1 writes normal forms
  tokenizer_o *tokenizer;
  int32_t stored_value;  // kept in the file, not interpreted; 0 when built
  int32_t year_flag;
};

// Both automata brought onto the pattern's band-0 labels, copied in
// topological order and compressed; the given automata stay the caller's.
// The tokenizer is held (counted when its owner tag is 0).
normalizer *build_normalizer(FSOBJECT *pattern, FSOBJECT *transducer, tokenizer_o *tokenizer,
                             int32_t year_flag);
// The same, keeping the given automata themselves (one reference each).
normalizer *build_normalizer_no_compression(FSOBJECT *pattern, FSOBJECT *transducer,
                                            tokenizer_o *tokenizer, int32_t year_flag);
// Only for the owner's tag: above one reference the count drops; else the
// automata (tag 0), the tokenizer (the given tag) and the record go.
void rm_normalizer(normalizer *n, int32_t tag);

// The body: type, version 1, pattern, transducer (layout code and body),
// tokenizer (kind and body), stored value, year flag.
int32_t write_normalizer(FILE *stream, normalizer *n);
// The body; a version other than 1 is reported at level 0 and gives none,
// as does a part that cannot be read (after its own report).
normalizer *read_normalizer(FILE *stream);
// The file: header (family, 20983843) then the body. "I can't open %s\n"
// or "Unknown file type in %s.\n" at level 0 and none; the process goes on.
normalizer *load_normalizer(const char *path);
// Header and body into a file; 1 when written.
int32_t save_normalizer(const char *path, normalizer *n);

// Non-zero with the normal form in out when the text was normalised; 0
// with out unchanged otherwise.
int32_t normalize_str_normalizer(d_string *out, const char *text, normalizer *n,
                                 tag_engine *engine);
// The pattern's matches in the text as byte pairs; their number.
uint32_t lgrep_str_normalizer(dl_tab *matches, const char *text, normalizer *n, tag_engine *engine);
// Every line's grep display of the retained matches; the total matches.
uint32_t lgrep_file_normalizer(FILE *stream, normalizer *n);
// Every line, whatever its length, cut at its first CR or LF and printed
// with its retained matches marked and normalised; the total matches.
uint32_t normalize_file_normalizer(FILE *stream, normalizer *n);
// One line with each retained match (the longest for its start and the
// earliest for its end) as "<<" match normal-form ">>"; a match that does
// not normalise gets its marks alone.
void display_results_normalizer(FILE *stream, const char *line, uint32_t count,
                                const dl_tab *pairs, normalizer *n, tag_engine *engine);
