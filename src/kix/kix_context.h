// The context stream: the token sequence of every indexed context (a field,
// or one of its sentences), kept beside the postings in P.ctx so that
// answers can be shown and analysed again. `kix_context` holds one context
// decoded: its token ids, positions and flags, its named spans over the
// tokens (skips: concept annotations), per-token case codes and the surface
// strings of tokens whose written form is not their term.
//
// One entry of P.ctx (numbers in the forward alpha-byte code unless said):
// int32 byte length L of the ids; the token ids (L bytes); from level 3 on
// the skip count and per skip its level1_pos, level1_skip and symbol; from
// level 4 on one case code per token (0 the term, 1 the term with its
// first byte upper-cased, 2 a surface string) and the surface strings,
// each ended by a 0 byte. The index keeps every context's offset in P.ctx
// and every document's first context.
//
// The merged view lists the tokens in order and, in front of the token a
// skip starts at, that skip as two equal skip entries; skip k starts at
// s(k) = s(k − 1) + level1_pos[k], s(−1) = 0; a skip that starts at or
// behind the token count is not in it. A pair at merged index i spans the
// entries i + 2 up to i + 2 + span.
#pragma once

#include <cstdint>

struct d_string;
struct d_strings;
struct dl_tab;
struct FSOBJECT;
struct kix;
struct kix_engine;

// What the query side hands over for a hit: the second value names the
// field-level document, the fourth the context within it (from 0); the
// others are the query side's own.
struct kix_hit {
  int32_t reserved0;
  int32_t document;
  int32_t reserved2;
  int32_t context;
  int32_t reserved4;
};

struct kix_context {
  d_string *text;
  uint32_t nb_tokens;
  dl_tab *ids;
  dl_tab *positions;
  d_string *flags;       // per token: 1 for a boolean term ("xybt-")
  int32_t level;         // 2: stored, 3: with skips, 4: with case codes
  int32_t context_tag;
  uint32_t nb_skips;
  dl_tab *level1_pos;
  dl_tab *level1_skip;
  dl_tab *symbol;
  dl_tab *case_codes;
  d_strings *surface;
  int32_t nb_surface;
  int32_t merged;
  d_string *merged_marker;  // '1' for a skip entry, 0 for a token
  d_string *merged_token;   // 1 for a token entry
  dl_tab *merged_span;
  dl_tab *merged_label;     // the skip's symbol or the token's id
  uint32_t nb_merged;
  // Memory only: case codes held (the decoder fills one per token).
  uint32_t nb_case_codes;
};

struct kix_context_token {
  int32_t id;
  int32_t index;
  int32_t position;
  int32_t flag;
  int32_t skip;
};

kix_context *init_kix_context();
void rm_kix_context(kix_context *context, int32_t owner);
void clear_kix_context(kix_context *context);
void set_text_kix_context(kix_context *context, const char *text);
void tokenize_kix_context();
int32_t set_term_layer();
int32_t set_case_layer();
// Adds a token (its id, position, flag and case code), a skip, or a
// surface string; what the document kinds fill a context with.
void add_token_kix_context(kix_context *context, int32_t id, int32_t position, int32_t flag,
                           int32_t case_code);
void add_skip_kix_context(kix_context *context, int32_t level1_pos, int32_t level1_skip,
                          int32_t symbol);
void add_surface_kix_context(kix_context *context, const char *surface);

// The entry for the context's own level into out from its start; its
// length in bytes. The third argument is not used.
uint64_t encode_kix_context(d_string *out, const kix_context *context, const void *builder);
// Decodes the hit's context into the record (level 4) and builds the
// merged view; 1. An index below level 3 ("not enough context level\n"),
// a hit naming no context of the index, an entry beyond the file
// ("corrupted index\n", level 0) or one whose parts run past its end
// ("context corrupted\n") leave the record cleared and answer 0.
int32_t extract_context_kix_context(kix_context *context, const kix_hit *hit, const kix *index,
                                    kix_engine *engine);
// The same over one entry's bytes.
int32_t decode_entry_kix_context(kix_context *context, const unsigned char *entry, uint64_t length);

kix_context_token *get_first_token_kix_context(kix_context_token *cursor, const kix_context *context);
kix_context_token *get_next_token_kix_context(kix_context_token *cursor, const kix_context *context);
kix_context_token *get_first_token_with_pos_kix_context(kix_context_token *cursor,
                                                        const kix_context *context);
kix_context_token *get_next_token_with_pos_kix_context(kix_context_token *cursor,
                                                       const kix_context *context);
kix_context_token *get_next_concept_token_kix_context(kix_context_token *cursor,
                                                      const kix_context *context);

// Surface forms: case code 0 the term, 1 the term with its first byte
// upper-cased, 2 the next surface string (counted from the first for each
// output operation).
void to_string_kix_context(d_string *out, const kix_context *context, const kix *index,
                           kix_engine *engine);
void get_original_string_kix_context(d_string *out, const kix_context *context, uint32_t token,
                                     int32_t *surface_counter, const kix *index, kix_engine *engine);
void to_trace_string_kix_context(d_string *out, const kix_context *context, const kix *index,
                                 kix_engine *engine);
int32_t entity_to_string_kix_context(d_string *out, const int32_t *ids, const kix *index,
                                     kix_engine *engine);
void display_kix_context_std(const kix_context *context, const kix *index);

// Question answering over a decoded context, through the entry table
// (kix_services.h): answer candidates matched by a pattern whose
// transitions carry (label, weight as float bits, capture flag), and the
// concept mentions a question asks for.
int32_t apply_pattern_kix_context(void *answer, const kix_context *context, uint32_t document,
                                  uint32_t context_number, FSOBJECT *pattern, void *question,
                                  const kix *index, kix_engine *engine);
int32_t extract_concepts_kix_context(void *concepts, const kix_context *context, uint32_t document,
                                     uint32_t context_number, void *question, const kix *index,
                                     kix_engine *engine);
