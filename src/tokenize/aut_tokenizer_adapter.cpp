// The automaton tokenizer behind the tokenizer object (kind 23987483).
#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/short_bytes.h"
#include "tokenize/aut_tokenizer.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_adapter.h"
#include "tokenize/tokenizer_o.h"

namespace {

aut_tokenizer *impl(tokenizer_o *o) { return impl_tokenizer_o<aut_tokenizer>(o); }

// The slots of kind 23987483: no case semantic of its own, a memory image
// but no direct-to-file form through the object.
struct aut_tokenizer_slots {
  static constexpr int32_t kind = TKZ_KIND_AUT;
  static constexpr tkz_walk_fn first_token = first_tokenO_aut_tokenizer;
  static constexpr tkz_walk_fn next_token = next_tokenO_aut_tokenizer;
  static constexpr tkz_write_fn write = writeO_aut_tokenizer;
  static constexpr tkz_read_fn read = readO_aut_tokenizer;
  static constexpr tkz_assert_fn assert_fn = assertO_aut_tokenizer;
  static constexpr tkz_rm_fn rm = rmO_aut_tokenizer;
  static constexpr tkz_get_token_fn getToken = getToken_aut_tokenizer;
  static constexpr tkz_rm_token_fn rmToken = rmToken_aut_tokenizer;
  static constexpr tkz_case_semantic_fn caseSemantic = caseSemantic_aut_tokenizer;
  static constexpr tkz_set_case_semantic_fn setCaseSemantic = setCaseSemantic_aut_tokenizer;
  static constexpr tkz_casemapping_fn casemapping = casemapping_aut_tokenizer;
  static constexpr tkz_set_case_type_fn set_case_type = set_case_type_aut_tokenizer;
  static constexpr tkz_acquire_thread_fn acquireThread = acquireThread_aut_tokenizer;
  static constexpr tkz_cp_token_fn cpToken = cpToken_aut_tokenizer;
  static constexpr tkz_mem_fn mem = memO_aut_tokenizer;
  static constexpr tkz_serialize_fn serialize = serializeO_aut_tokenizer;
  static constexpr tkz_serialize_to_file_fn serialize_to_file = nullptr;
  static constexpr tkz_rm_client_shmem_fn rm_client_shmem = nullptr;
};

}  // namespace

token *first_tokenO_aut_tokenizer(tokenizer_o *o, token *t, const char *text) {
  return first_token_aut_tokenizer(t, impl(o), text);
}

token *next_tokenO_aut_tokenizer(tokenizer_o *o, token *t, const char *text) {
  return next_token_length_aut_tokenizer(t, impl(o), text, AUT_NONE);
}

void writeO_aut_tokenizer(tokenizer_o *o, FILE *stream) {
  kx_write_int32_t(stream, o->kind);
  write_aut_tokenizer(stream, impl(o));
}

void *readO_aut_tokenizer(tokenizer_o *o, FILE *stream) {
  return read_kind_tokenizer_o<aut_tokenizer, TKZ_KIND_AUT, read_aut_tokenizer>(o, stream);
}

int32_t assertO_aut_tokenizer(tokenizer_o *) { return 1; }

void rmO_aut_tokenizer(tokenizer_o *o, int32_t owner) {
  if (o->owner != owner) return;
  if (o->ref_count < 2) {
    rm_aut_tokenizer(impl(o), owner);
    free_tokenizer_o_record(o);
  } else {
    o->ref_count--;
  }
}

token *getToken_aut_tokenizer(tokenizer_o *o) { return init_token_aut_tokenizer(impl(o)); }

void rmToken_aut_tokenizer(tokenizer_o *o, token *t, int32_t owner) {
  if (t == nullptr || t->owner != owner) return;
  if (t->ref_count < 2)
    rm_token_aut_tokenizer(impl(o), t, owner);
  else
    t->ref_count--;
}

case_semantic *caseSemantic_aut_tokenizer(tokenizer_o *) { return nullptr; }

void setCaseSemantic_aut_tokenizer(tokenizer_o *, case_semantic *) {}

case_mapping *casemapping_aut_tokenizer(tokenizer_o *o) { return impl(o)->case_map; }

token *set_case_type_aut_tokenizer(tokenizer_o *o, token *t, case_mapping *) {
  return set_case_type_token_aut_tokenizer(impl(o), t);
}

void acquireThread_aut_tokenizer(tokenizer_o *o, int32_t owner, int32_t force) {
  if (force || o->owner == 0) {
    o->owner = owner;
    acquire_thread_aut_tokenizer(impl(o), owner, force);
  }
}

token *cpToken_aut_tokenizer(tokenizer_o *, token *dst, const token *src) {
  // cp_token, its text copied here when short: most tokens, kept one by one
  // by the taggers.
  cp_token_fields(dst, src);
  const uint64_t n = src->word->length;
  d_string *word = dst->word;
  if (n <= 16 && n + 1 < word->capacity) {
    copy_short_bytes(word->buffer, src->word->buffer, n);
    word->buffer[n] = 0;
    word->length = n;
  } else {
    set_text_token(dst, src->word->buffer, n);
  }
  if (src->mapped != nullptr && src->mapped->length > 0) {
    if (dst->mapped == nullptr) dst->mapped = init_d_string(src->mapped->length + 1);
    memcpy_d_string(dst->mapped, src->mapped->buffer, src->mapped->length + 1);
    dst->mapped->length = src->mapped->length;
  }
  dst->mapped_datum = src->mapped_datum;
  return dst;
}

uint64_t memO_aut_tokenizer(tokenizer_o *o) {
  const uint64_t own = mem_aut_tokenizer(impl(o));
  return own == 0 ? 0 : TKZ_IMAGE_HEADER + own;
}

uint64_t serializeO_aut_tokenizer(tokenizer_o *o, void *buffer) {
  auto *at = static_cast<unsigned char *>(buffer);
  tkz_image_header(at, o, am_bits(at) + TKZ_IMAGE_HEADER);
  const uint64_t own = serialize_aut_tokenizer(at + TKZ_IMAGE_HEADER, impl(o));
  return own == 0 ? 0 : TKZ_IMAGE_HEADER + own;
}

tokenizer_o *init_tokenizer_o_aut_tokenizer() { return init_tokenizer_o_aut_tokenizer_with_plmr(nullptr); }

tokenizer_o *init_tokenizer_o_aut_tokenizer_with_plmr(plmr *region) {
  tokenizer_o *o = init_tokenizer_o_with_plmr(region);
  if (o != nullptr) fill_slots_tokenizer_o<aut_tokenizer_slots>(o);
  return o;
}

tokenizer_o *aut_tokenizer_to_tokenizer_o(aut_tokenizer *tk) {
  if (tk == nullptr) return nullptr;  // a rules file that was refused
  tokenizer_o *o = init_tokenizer_o_aut_tokenizer();
  if (o == nullptr) return nullptr;
  o->impl = tk;
  if (tk->owner == 0) tk->ref_count++;
  return o;
}

tokenizer_o *offset_pointersO_aut_tokenizer(const void *image, uint64_t delta, int sign) {
  return offset_pointersO_aut_tokenizer_with_plmr(image, delta, sign, nullptr);
}

tokenizer_o *offset_pointersO_aut_tokenizer_with_plmr(const void *image, uint64_t delta, int sign,
                                                      plmr *region) {
  const auto *at = static_cast<const unsigned char *>(image);
  if (!am_in_relocation_window(at, TKZ_IMAGE_HEADER)) return nullptr;
  int ok = 1;
  const void *record = offset_pointer_checked(am_pointer(kx_get_le64(at + 8)), delta, sign, 8, &ok);
  if (!ok || record == nullptr) return nullptr;
  aut_tokenizer *tk = offset_pointers_aut_tokenizer_with_plmr(record, delta, sign, region);
  if (tk == nullptr) return nullptr;
  tokenizer_o *o = init_tokenizer_o_aut_tokenizer_with_plmr(region);
  if (o == nullptr) {
    rm_client_shmem_aut_tokenizer(tk);
    return nullptr;
  }
  o->ref_count = static_cast<int32_t>(kx_get_le32(at));
  o->owner = -1;
  o->impl = tk;
  return o;
}

token *first_token_length_tokenizer_o_aut(tokenizer_o *o, token *t, const char *text, int32_t limit) {
  return first_token_length_aut_tokenizer(t, impl(o), text, limit);
}

token *next_token_length_tokenizer_o_aut(tokenizer_o *o, token *t, const char *text, int32_t limit) {
  return next_token_length_aut_tokenizer(t, impl(o), text, limit);
}
