// The character-set tokenizer behind the tokenizer object.
#include <cstdio>
#include <cstring>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

charset_tkize *impl(tokenizer_o *tk) { return static_cast<charset_tkize *>(tk->impl); }

token *first_tokenO(tokenizer_o *tk, token *t, const char *text) {
  return first_token_charset_tkize(t, impl(tk), text);
}
token *next_tokenO(tokenizer_o *tk, token *t, const char *text) {
  return next_token_charset_tkize(t, impl(tk), text);
}
void writeO(tokenizer_o *tk, FILE *stream) {
  kx_write_int32_t(stream, TKZ_KIND_CHARSET);
  write_charset_tkize(stream, impl(tk));
}
void *readO(tokenizer_o *tk, FILE *stream) {
  charset_tkize *rec = read_charset_tkize(stream);
  tk->impl = rec;
  tk->kind = TKZ_KIND_CHARSET;
  return rec;
}
int32_t assertO(tokenizer_o *) { return 1; }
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
token *cpTokenO(tokenizer_o *, token *dst, const token *src) { return cp_token(dst, src); }
case_semantic *caseSemanticO(tokenizer_o *) { return nullptr; }
case_mapping *casemappingO(tokenizer_o *) { return nullptr; }
token *set_case_typeO(tokenizer_o *, token *t, case_mapping *) { return t; }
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
  tk->kind = TKZ_KIND_CHARSET;
  tk->first_token = first_tokenO;
  tk->next_token = next_tokenO;
  tk->write = writeO;
  tk->read = readO;
  tk->assert_fn = assertO;
  tk->rm = rmO;
  tk->getToken = getTokenO;
  tk->rmToken = rmTokenO;
  tk->caseSemantic = caseSemanticO;
  tk->casemapping = casemappingO;
  tk->set_case_type = set_case_typeO;
  tk->cpToken = cpTokenO;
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
