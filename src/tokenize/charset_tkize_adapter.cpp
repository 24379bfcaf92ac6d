// The character-set tokenizer behind the tokenizer object.
#include <cstdio>
#include <cstring>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_adapter.h"
#include "tokenize/tokenizer_o.h"

namespace {

charset_tkize *impl(tokenizer_o *tk) { return static_cast<charset_tkize *>(tk->impl); }

using adapter = tkz_adapter<charset_tkize, TKZ_KIND_CHARSET, first_token_charset_tkize,
                            next_token_charset_tkize, write_charset_tkize, read_charset_tkize>;

void rmO(tokenizer_o *tk, int32_t owner) {
  if (tk->ref_count > 1) {
    if (owner == tk->owner) tk->ref_count--;
    return;
  }
  if (tk->owner == -1) return;
  rm_charset_tkize(impl(tk), owner);
  free_tokenizer_o_record(tk);
}
token *getTokenO(tokenizer_o *) { return init_token(); }
void rmTokenO(tokenizer_o *, token *t, int32_t owner) { rm_token(t, owner); }
case_semantic *caseSemanticO(tokenizer_o *) { return nullptr; }
uint64_t memO(tokenizer_o *tk) { return TKZ_IMAGE_HEADER + mem_charset_tkize(impl(tk)); }
uint64_t serializeO(tokenizer_o *tk, void *buffer) {
  auto *at = static_cast<unsigned char *>(buffer);
  tkz_image_header(at, tk, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(at)) + TKZ_IMAGE_HEADER);
  return TKZ_IMAGE_HEADER + serialize_charset_tkize(at + TKZ_IMAGE_HEADER, impl(tk));
}
void serialize_to_fileO(tokenizer_o *tk, FILE *stream) {
  am_align_filep(stream);
  unsigned char header[TKZ_IMAGE_HEADER];
  tkz_image_header(header, tk, static_cast<uint64_t>(std::ftell(stream)) + TKZ_IMAGE_HEADER);
  std::fwrite(header, 1, sizeof header, stream);
  serialize_to_file_charset_tkize(stream, impl(tk));
}
void rm_client_shmemO(tokenizer_o *tk) {
  rm_client_shmem_charset_tkize(impl(tk));
  free_tokenizer_o_record(tk);
}

void fill_slots(tokenizer_o *tk) {
  adapter::fill(tk);
  tk->rm = rmO;
  tk->getToken = getTokenO;
  tk->rmToken = rmTokenO;
  tk->caseSemantic = caseSemanticO;
  tk->mem = memO;
  tk->serialize = serializeO;
  tk->serialize_to_file = serialize_to_fileO;
  tk->rm_client_shmem = rm_client_shmemO;
}

}  // namespace

tokenizer_o *init_tokenizer_o_charset_tkize() {
  return init_tokenizer_o_charset_tkize_with_plmr(nullptr);
}

tokenizer_o *init_tokenizer_o_charset_tkize_with_plmr(plmr *region) {
  tokenizer_o *tk = init_tokenizer_o_with_plmr(region);
  if (tk) fill_slots(tk);
  return tk;
}

tokenizer_o *charset_tkize_to_tokenizer_o(charset_tkize *rec) {
  tokenizer_o *tk = init_tokenizer_o_charset_tkize();
  if (!tk) return nullptr;
  tk->impl = rec;
  if (rec->owner == 0) rec->ref_count++;
  return tk;
}

tokenizer_o *offset_pointersO_charset_tkize(const void *image, uint64_t delta, int sign) {
  return offset_pointersO_charset_tkize_with_plmr(image, delta, sign, nullptr);
}

tokenizer_o *offset_pointersO_charset_tkize_with_plmr(const void *image, uint64_t delta, int sign,
                                                      plmr *region) {
  const auto *at = static_cast<const unsigned char *>(image);
  int ok = 1;
  const void *record = offset_pointer_checked(
      reinterpret_cast<const void *>(static_cast<uintptr_t>(kx_get_le64(at + 8))), delta, sign, 32,
      &ok);
  if (!ok || !record) return nullptr;
  charset_tkize *rec = offset_pointers_charset_tkize_with_plmr(record, delta, sign, region);
  if (!rec) return nullptr;
  tokenizer_o *tk = init_tokenizer_o_charset_tkize_with_plmr(region);
  tk->ref_count = static_cast<int32_t>(kx_get_le32(at));
  tk->owner = -1;
  tk->impl = rec;
  return tk;
}

token *first_token_length_tokenizer_o_charset(tokenizer_o *tk, token *t, const char *text,
                                              int32_t limit) {
  return first_token_length_charset_tkize(t, impl(tk), text, limit);
}

token *next_token_length_tokenizer_o_charset(tokenizer_o *tk, token *t, const char *text,
                                             int32_t limit) {
  return next_token_length_charset_tkize(t, impl(tk), text, limit);
}
