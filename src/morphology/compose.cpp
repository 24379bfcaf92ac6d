#include "morphology/compose.h"

#include <cstring>
#include <initializer_list>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint64_t RECORD_IMAGE = 24;  // counts, then the two sub-image addresses

uint64_t align8(uint64_t n) { return (n + 7) & ~uint64_t{7}; }

compose_tkz *record_of(tokenizer_o *tk) { return static_cast<compose_tkz *>(tk->impl); }

compose_tkz_token_pair *pair_of(const token *t) {
  return static_cast<compose_tkz_token_pair *>(t->kind_data);
}

// Inner tokens come from their own tokenizers, which may keep walk state in
// them.
token *inner_token(tokenizer_o *tk) { return tk->getToken != nullptr ? tk->getToken(tk) : init_token(); }

void release_inner(tokenizer_o *tk, token *t, int32_t tag) {
  if (t == nullptr) return;
  if (tk != nullptr && tk->rmToken != nullptr) tk->rmToken(tk, t, tag);
  else rm_token(t, tag);
}

void copy_inner(tokenizer_o *tk, token *dst, const token *src) {
  if (tk->cpToken != nullptr) tk->cpToken(tk, dst, src);
  else cp_token(dst, src);
}

// The second-level token moved back into the whole text. Its text is
// already the outer token's (they share the buffer, see
// getToken_compose_tkz), so only the other fields are copied.
token *place(token *t, const compose_tkz_token_pair *p) {
  cp_token_fields(t, p->second);
  t->start = p->first->start + p->second->start;
  t->end = p->first->start + p->second->end;
  return t;
}

const char *word_of(const token *t) { return t->word->buffer; }

// From the current first-level token on, the first one inside which the
// second tokenizer finds a token.
token *descend(compose_tkz *c, token *t, compose_tkz_token_pair *p, const char *text) {
  for (;;) {
    if (c->second->first_token(c->second, p->second, word_of(p->first)) != nullptr) return place(t, p);
    if (c->first->next_token(c->first, p->first, text) == nullptr) return nullptr;
  }
}

void fill_slots(tokenizer_o *tk) {
  tk->kind = TKZ_KIND_COMPOSE;
  tk->first_token = first_tokenO_compose_tkz;
  tk->next_token = next_tokenO_compose_tkz;
  tk->rm = rmO_compose_tkz;
  tk->getToken = getToken_compose_tkz;
  tk->rmToken = rmToken_compose_tkz;
  tk->cpToken = cpToken_compose_tkz;
  tk->mem = mem_compose_tkz;
  tk->serialize = serialize_compose_tkz;
}

}  // namespace

compose_tkz *init_compose_tkz() {
  return static_cast<compose_tkz *>(kx_alloc0(sizeof(compose_tkz)));
}

void rm_compose_tkz(compose_tkz *c, int32_t tag) {
  if (c == nullptr || tag != c->owner) return;
  if (c->ref_count >= 2) {
    --c->ref_count;
    return;
  }
  if (c->first != nullptr) c->first->rm(c->first, tag);
  if (c->second != nullptr) c->second->rm(c->second, tag);
  kx_free(c);
}

tokenizer_o *compose_tokenizer_o(tokenizer_o *first, tokenizer_o *second) {
  compose_tkz *c = init_compose_tkz();
  if (c == nullptr) return nullptr;
  c->first = first;
  c->second = second;
  if (first->owner == c->owner) ++first->ref_count;
  if (second->owner == c->owner) ++second->ref_count;
  return compose_tkz_to_tokenizer_o(c);
}

tokenizer_o *init_tokenizer_o_compose_tkz() {
  tokenizer_o *tk = init_tokenizer_o();
  if (tk != nullptr) fill_slots(tk);
  return tk;
}

tokenizer_o *compose_tkz_to_tokenizer_o(compose_tkz *c) {
  tokenizer_o *tk = init_tokenizer_o_compose_tkz();
  if (tk == nullptr) return nullptr;
  tk->impl = c;
  if (c->owner == 0) ++c->ref_count;
  return tk;
}

// The outer token's text is the second-level token's own buffer: each
// piece the second tokenizer cuts is the composed token's text as it stands,
// with no copy per piece. The outer token's own buffer is given up here and
// the shared one left to the second-level token's release.
token *getToken_compose_tkz(tokenizer_o *tk) {
  compose_tkz *c = record_of(tk);
  token *t = init_token();
  auto *p = static_cast<compose_tkz_token_pair *>(kx_alloc0(sizeof(compose_tkz_token_pair)));
  if (t != nullptr && p != nullptr) {
    p->first = inner_token(c->first);
    p->second = inner_token(c->second);
  }
  if (t == nullptr || p == nullptr || p->first == nullptr || p->second == nullptr) {
    if (p != nullptr) {
      release_inner(c->first, p->first, 0);
      release_inner(c->second, p->second, 0);
      kx_free(p);
    }
    if (t != nullptr) rm_token(t, 0);
    return nullptr;
  }
  free_d_string(t->word);
  t->word = p->second->word;
  t->kind_data = p;
  return t;
}

void rmToken_compose_tkz(tokenizer_o *tk, token *t, int32_t tag) {
  if (t == nullptr || tag != t->owner) return;
  if (t->ref_count >= 2) {
    --t->ref_count;
    return;
  }
  compose_tkz *c = record_of(tk);
  if (compose_tkz_token_pair *p = pair_of(t); p != nullptr) {
    if (t->word == p->second->word) t->word = nullptr;  // the second-level token's
    release_inner(c->first, p->first, tag);
    release_inner(c->second, p->second, tag);
    kx_free(p);
  }
  t->kind_data = nullptr;
  rm_token(t, tag);
}

token *cpToken_compose_tkz(tokenizer_o *tk, token *dst, const token *src) {
  compose_tkz *c = record_of(tk);
  cp_token(dst, src);
  compose_tkz_token_pair *d = pair_of(dst), *s = pair_of(src);
  if (d != nullptr && s != nullptr) {
    copy_inner(c->first, d->first, s->first);
    copy_inner(c->second, d->second, s->second);
  }
  return dst;
}

token *first_tokenO_compose_tkz(tokenizer_o *tk, token *t, const char *text) {
  compose_tkz *c = record_of(tk);
  compose_tkz_token_pair *p = pair_of(t);
  if (p == nullptr) return nullptr;
  if (c->first->first_token(c->first, p->first, text) == nullptr) return nullptr;
  return descend(c, t, p, text);
}

token *next_tokenO_compose_tkz(tokenizer_o *tk, token *t, const char *text) {
  compose_tkz *c = record_of(tk);
  compose_tkz_token_pair *p = pair_of(t);
  if (p == nullptr) return nullptr;
  if (c->second->next_token(c->second, p->second, word_of(p->first)) != nullptr) return place(t, p);
  if (c->first->next_token(c->first, p->first, text) == nullptr) return nullptr;
  return descend(c, t, p, text);
}

void rmO_compose_tkz(tokenizer_o *tk, int32_t tag) {
  if (tk == nullptr || tag != tk->owner) return;
  if (tk->ref_count >= 2) {
    --tk->ref_count;
    return;
  }
  rm_compose_tkz(record_of(tk), tag);
  free_tokenizer_o_record(tk);
}

uint64_t mem_compose_tkz(tokenizer_o *tk) {
  compose_tkz *c = record_of(tk);
  return TKZ_IMAGE_HEADER + RECORD_IMAGE + align8(c->first->mem(c->first)) +
         align8(c->second->mem(c->second));
}

uint64_t serialize_compose_tkz(tokenizer_o *tk, void *buffer) {
  compose_tkz *c = record_of(tk);
  auto *at = static_cast<unsigned char *>(buffer);
  unsigned char *record = at + TKZ_IMAGE_HEADER;
  unsigned char *first = record + RECORD_IMAGE;
  tkz_image_header(at, tk, am_bits(record));
  const uint64_t n1 = align8(c->first->serialize(c->first, first));
  unsigned char *second = first + n1;
  const uint64_t n2 = align8(c->second->serialize(c->second, second));
  kx_put_le32(record, static_cast<uint32_t>(c->ref_count));
  kx_put_le32(record + 4, static_cast<uint32_t>(c->owner));
  kx_put_le64(record + 8, am_bits(first));
  kx_put_le64(record + 16, am_bits(second));
  return TKZ_IMAGE_HEADER + RECORD_IMAGE + n1 + n2;
}

tokenizer_o *offset_pointers_compose_tkz(const void *image, uint64_t delta, int sign) {
  const auto *at = static_cast<const unsigned char *>(image);
  if (!am_in_relocation_window(at, TKZ_IMAGE_HEADER)) return nullptr;
  if (static_cast<int32_t>(kx_get_le32(at + 16)) != TKZ_KIND_COMPOSE) return nullptr;
  int ok = 1;
  const auto *record = static_cast<const unsigned char *>(offset_pointer_checked(
      reinterpret_cast<const void *>(static_cast<uintptr_t>(kx_get_le64(at + 8))), delta, sign,
      RECORD_IMAGE, &ok));
  if (!ok || record == nullptr) return nullptr;
  const void *parts[2];
  for (int k = 0; k < 2; ++k) {
    parts[k] = offset_pointer_checked(
        reinterpret_cast<const void *>(static_cast<uintptr_t>(kx_get_le64(record + 8 + 8 * k))),
        delta, sign, TKZ_IMAGE_HEADER, &ok);
    if (!ok || parts[k] == nullptr) return nullptr;
  }
  tokenizer_o *first = offset_pointers_tokenizer_o(parts[0], delta, sign);
  if (first == nullptr) return nullptr;
  tokenizer_o *second = offset_pointers_tokenizer_o(parts[1], delta, sign);
  if (second == nullptr) {
    if (first->rm_client_shmem != nullptr) first->rm_client_shmem(first);
    return nullptr;
  }
  compose_tkz *c = init_compose_tkz();
  tokenizer_o *tk = init_tokenizer_o_compose_tkz();
  c->ref_count = static_cast<int32_t>(kx_get_le32(record));
  c->owner = -1;
  c->first = first;
  c->second = second;
  tk->ref_count = static_cast<int32_t>(kx_get_le32(at));
  tk->owner = -1;
  tk->impl = c;
  return tk;
}

void rm_client_shmem_compose_tkz(tokenizer_o *tk) {
  if (tk == nullptr) return;
  compose_tkz *c = record_of(tk);
  for (tokenizer_o *sub : {c->first, c->second})
    if (sub->rm_client_shmem != nullptr) sub->rm_client_shmem(sub);
  kx_free(c);
  free_tokenizer_o_record(tk);
}
