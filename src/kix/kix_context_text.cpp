// Context stream: surface forms, text, trace and display of a decoded
// context, and the token walkers.
#include <cstdio>
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "kix/kix.h"
#include "kix/kix_alph.h"
#include "kix/kix_context.h"

namespace {

const char *term_of(const kix *index, int32_t id) {
  const char *s = index != nullptr ? get_string_kix_alph(index->alph, static_cast<uint32_t>(id)) : nullptr;
  return s != nullptr ? s : "";
}

int32_t case_of(const kix_context *c, uint32_t token) {
  return token < c->nb_case_codes ? get_at_dl_tab(c->case_codes, token) : 0;
}

// Appends the surface form of a token.
void append_surface(d_string *out, const kix_context *c, uint32_t token, int32_t *counter,
                    const kix *index) {
  const int32_t cc = case_of(c, token);
  if (cc == 0 || cc == 1) {
    const char *term = term_of(index, get_at_dl_tab(c->ids, token));
    const uint64_t at = out->length;
    fast_strcat_d_string(out, term);
    if (cc == 1 && out->length > at && out->buffer[at] >= 'a' && out->buffer[at] <= 'z')
      out->buffer[at] = static_cast<char>(out->buffer[at] - 'a' + 'A');
    return;
  }
  const char *s = *counter < c->nb_surface ? get_at_d_strings(nullptr, c->surface, static_cast<uint32_t>(*counter)) : nullptr;
  ++*counter;
  fast_strcat_d_string(out, s != nullptr ? s : "");
}

// Calls f(k) for every skip k that starts at token t, in stored order
// (the placement of the merged view); `next` and `start` carry the walk.
template <class F>
void skips_at(const kix_context *c, uint32_t t, uint32_t *next, uint64_t *start, F f) {
  while (*next < c->nb_skips && *start == t) {
    f(*next);
    ++*next;
    if (*next < c->nb_skips) *start += static_cast<uint32_t>(get_at_dl_tab(c->level1_pos, *next));
  }
}

}  // namespace

void get_original_string_kix_context(d_string *out, const kix_context *c, uint32_t token,
                                     int32_t *surface_counter, const kix *index, kix_engine *) {
  if (out == nullptr) return;
  clear_d_string(out);
  if (c == nullptr || token >= c->nb_tokens) return;
  int32_t local = 0;
  append_surface(out, c, token, surface_counter != nullptr ? surface_counter : &local, index);
}

void to_string_kix_context(d_string *out, const kix_context *c, const kix *index, kix_engine *) {
  if (out == nullptr) return;
  clear_d_string(out);
  if (c == nullptr) return;
  int32_t counter = 0;
  for (uint32_t t = 0; t < c->nb_tokens; ++t) {
    if (t > 0) d_string_add_char(out, ' ');
    append_surface(out, c, t, &counter, index);
  }
}

void to_trace_string_kix_context(d_string *out, const kix_context *c, const kix *index,
                                 kix_engine *engine) {
  if (out == nullptr) return;
  to_string_kix_context(out, c, index, engine);
  if (c == nullptr) return;
  d_string_add_char(out, '\n');
  int32_t counter = 0;
  uint32_t next = 0;
  uint64_t start = c->nb_skips > 0 ? static_cast<uint32_t>(get_at_dl_tab(c->level1_pos, 0)) : 0;
  for (uint32_t t = 0; t < c->nb_tokens; ++t) {
    d_string_add_char(out, '/');
    skips_at(c, t, &next, &start, [&](uint32_t k) {
      append_sprintf_d_string(out, "SKIP%d/", get_at_dl_tab(c->level1_skip, k));
      fast_strcat_d_string(out, term_of(index, get_at_dl_tab(c->symbol, k)));
      d_string_add_char(out, '/');
    });
    append_surface(out, c, t, &counter, index);
  }
}

int32_t entity_to_string_kix_context(d_string *out, const int32_t *ids, const kix *index, kix_engine *) {
  if (out == nullptr) return 0;
  clear_d_string(out);
  if (ids == nullptr) return 1;
  for (uint32_t i = 0; ids[i] != static_cast<int32_t>(KIX_END_OF_LIST); ++i) {
    if (i > 0) d_string_add_char(out, ' ');
    fast_strcat_d_string(out, term_of(index, ids[i]));
  }
  return 1;
}

void display_kix_context_std(const kix_context *c, const kix *index) {
  if (c == nullptr) return;
  printf("KIX_CONTEXT\n");
  printf("LEVEL 0: %d terms\n", static_cast<int>(c->nb_tokens));
  for (uint32_t t = 0; t < c->nb_tokens; ++t) printf("%s|", term_of(index, get_at_dl_tab(c->ids, t)));
  printf("\n");
  printf("LEVEL 1: nb_skips: %d \n[level1_pos,level1_skip,symbol]\n", static_cast<int>(c->nb_skips));
  for (uint32_t k = 0; k < c->nb_skips; ++k)
    printf("[%d,%d,%s] ", get_at_dl_tab(c->level1_pos, k), get_at_dl_tab(c->level1_skip, k),
           term_of(index, get_at_dl_tab(c->symbol, k)));
  printf("\n");
  fflush(stdout);
}

namespace {

kix_context_token *at_token(kix_context_token *cursor, const kix_context *c, uint32_t i, bool with_pos) {
  cursor->index = static_cast<int32_t>(i);
  cursor->id = get_at_dl_tab(c->ids, i);
  cursor->flag = get_at_d_string(c->flags, i);
  if (with_pos) cursor->position = get_at_dl_tab(c->positions, i);
  return cursor;
}

kix_context_token *at_skip(kix_context_token *cursor, const kix_context *c, uint32_t k, bool with_pos) {
  cursor->skip = static_cast<int32_t>(k);
  cursor->index = static_cast<int32_t>(c->nb_tokens + k);
  cursor->id = get_at_dl_tab(c->symbol, k);
  cursor->flag = 0;
  if (with_pos) {
    // A skip stands at the position of the token it starts at.
    uint64_t start = 0;
    for (uint32_t j = 0; j <= k; ++j) start += static_cast<uint32_t>(get_at_dl_tab(c->level1_pos, j));
    cursor->position = start < c->nb_tokens ? get_at_dl_tab(c->positions, static_cast<uint32_t>(start)) : 0;
  }
  return cursor;
}

kix_context_token *first(kix_context_token *cursor, const kix_context *c, bool with_pos) {
  if (cursor == nullptr || c == nullptr) return nullptr;
  cursor->skip = -1;
  if (c->nb_tokens > 0) return at_token(cursor, c, 0, with_pos);
  if (c->nb_skips > 0) return at_skip(cursor, c, 0, with_pos);
  return nullptr;
}

kix_context_token *next(kix_context_token *cursor, const kix_context *c, bool with_pos) {
  if (cursor == nullptr || c == nullptr || cursor->index < 0) return nullptr;
  const uint32_t i = static_cast<uint32_t>(cursor->index) + 1;
  if (!with_pos) ++cursor->position;
  if (i < c->nb_tokens) return at_token(cursor, c, i, with_pos);
  const uint32_t k = i - c->nb_tokens;
  if (k < c->nb_skips) return at_skip(cursor, c, k, with_pos);
  return nullptr;
}

}  // namespace

kix_context_token *get_first_token_kix_context(kix_context_token *cursor, const kix_context *c) {
  return first(cursor, c, false);
}
kix_context_token *get_next_token_kix_context(kix_context_token *cursor, const kix_context *c) {
  return next(cursor, c, false);
}
kix_context_token *get_first_token_with_pos_kix_context(kix_context_token *cursor, const kix_context *c) {
  return first(cursor, c, true);
}
kix_context_token *get_next_token_with_pos_kix_context(kix_context_token *cursor, const kix_context *c) {
  return next(cursor, c, true);
}

kix_context_token *get_next_concept_token_kix_context(kix_context_token *cursor, const kix_context *c) {
  if (cursor == nullptr || c == nullptr) return nullptr;
  const uint32_t k = static_cast<uint32_t>(cursor->skip + 1);
  if (cursor->skip < -1 || k >= c->nb_skips) return nullptr;
  return at_skip(cursor, c, k, false);
}
