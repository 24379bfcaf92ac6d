// The pre-tokenised document `tqx_doc`: an ingest document whose types
// declared "tqx:" hold one context per line, each line a '/'-separated list
// of tokens, in which "SKIPn" followed by a type word opens a span (skip)
// of n tokens named by that word:
//   /SKIP2/PERSON_/John/Smith/said/  tokens John Smith said; one skip at 0
//                                    spanning 2, named PERSON_.
// A leading slash is skipped, an item runs to the next slash, and the slash
// ending an item is skipped, so "a//b" is two items and "a///b" has an
// empty item between them. "SKIP" without digits, or not followed by a
// type word, is an ordinary token; a token holding a NUL keeps its bytes up
// to the NUL. Other types read as an ingest document.
#pragma once

#include <cstdint>

struct d_string;
struct d_strings;
struct dl_tab;
struct doc_o;
struct ig_doc;
struct kix_context;
struct kix_engine;
struct tokenizer_o;

struct tqx_doc {
  ig_doc *doc;           // owned
  int32_t tqx_mode;      // 1 when the current type is a tqx type
  uint32_t line_offset;  // where the next line of the type text starts
  d_string *line;
  uint32_t nb_tokens;
  d_strings *tokens;
  uint32_t nb_skips;
  dl_tab *skip_pos;      // tokens since the previous skip was opened
  dl_tab *skip_len;      // tokens spanned
  d_strings *skip_names;
};

tqx_doc *init_tqx_doc(tokenizer_o *tokenizer);
void rm_tqx_doc(tqx_doc *doc, int32_t owner);
// Empties the inner content, the line and the token and skip tables.
void clear_content_tqx_doc(tqx_doc *doc);
// Splits `line` into the tokens and skips; 1.
int32_t parse_line_tqx_doc(tqx_doc *doc);

// Type id 3665733; slots rmO to getConcordance filled, the rest empty.
doc_o *tqx_doc_to_doc_o(tqx_doc *doc);
doc_o *init_doc_o_tqx_doc();
// In tqx mode each line is a context whatever the level (an empty line an
// empty context); from level 4 every token has a case code: 0 the term as
// looked up, 1 the term with its first byte upper-cased, 2 another form,
// which becomes a surface string.
kix_context *getFirstContext_tqx_doc(doc_o *view, kix_context *context, kix_engine *engine);
kix_context *getNextContext_tqx_doc(doc_o *view, kix_context *context, kix_engine *engine);
