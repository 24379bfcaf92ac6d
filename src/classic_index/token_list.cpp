// Token records and the token list.
#include <cstring>

#include "classic_index/builder.h"
#include "classic_index/documents.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "tokenize/token.h"

kx_index_token *init_nostring_kx_index_token() {
  return static_cast<kx_index_token *>(kx_alloc0(sizeof(kx_index_token)));
}

kx_index_token *init_kx_index_token() {
  kx_index_token *t = init_nostring_kx_index_token();
  if (t == nullptr) return nullptr;
  t->text = init_d_string(100);
  if (t->text == nullptr) {
    kx_free(t);
    return nullptr;
  }
  return t;
}

void rm_kx_index_token(kx_index_token *t) {
  if (t == nullptr) return;
  free_d_string(t->text);
  free_dl_tab(t->extras);
  kx_free(t->payload);
  kx_free(t);
}

void print_kx_index_token(FILE *stream, const kx_index_token *t) {
  std::fprintf(stream, "[%s,%d,%d]\n", t->text != nullptr ? t->text->buffer : "", t->unset,
               t->word_start);
}

int32_t cp_token_to_kx_index_token(kx_index_token *dst, const token *src) {
  const char *word = f_token_word(src);
  if (dst->text != nullptr) strcpy_d_string(dst->text, word != nullptr ? word : "");
  dst->text_length = word != nullptr ? static_cast<int32_t>(std::strlen(word)) : 0;
  dst->start = src->start;
  dst->word_start = src->word_start;
  dst->word_end = src->word_end;
  dst->word_length = src->length_is_variable ? 0 : src->word_end - src->word_start + 1;
  return dst->word_length;
}

namespace {

void copy_payload(kx_index_token *dst, const unsigned char *bytes, int32_t length) {
  kx_free(dst->payload);
  dst->payload = nullptr;
  dst->payload_length = 0;
  dst->payload_flag = 1;
  if (length <= 0) return;
  dst->payload = static_cast<unsigned char *>(kx_alloc(static_cast<uint64_t>(length)));
  if (dst->payload == nullptr) return;
  std::memcpy(dst->payload, bytes, static_cast<size_t>(length));
  dst->payload_length = length;
}

void copy_extras(kx_index_token *dst, const dl_tab *from) {
  if (from == nullptr) return;
  if (dst->extras == nullptr) dst->extras = init_dl_tab(from->size > 0 ? from->size : 1);
  if (dst->extras != nullptr) lcpy_from_to_dl_tab(dst->extras, 0, from->size, from->cells);
}

}  // namespace

void cp_index_token_kx_index_token(kx_index_token *dst, const index_token *src) {
  dst->kind = KX_TOKEN_WORD;
  if (dst->text != nullptr) strcpy_d_string(dst->text, src->text->buffer);
  dst->text_length = src->text_length;
  dst->start = src->start;
  dst->word_start = src->word_start;
  dst->word_end = src->word_end;
  dst->word_length = src->length;
  if (dst->extras_flag) {
    dst->extra_a = get_at_dl_tab(src->extras_b, 0);
    dst->extra_b = get_at_dl_tab(src->extras_b, 1);
    copy_extras(dst, src->extras_a);
  }
  if (src->has_payload)
    copy_payload(dst, reinterpret_cast<const unsigned char *>(src->payload->buffer),
                 static_cast<int32_t>(src->payload->length));
}

void cp_kx_index_token(kx_index_token *dst, const kx_index_token *src) {
  dst->kind = src->kind;
  if (src->kind == KX_TOKEN_MARKER) {
    dst->number = src->number;
    return;
  }
  dst->spare = src->spare;
  dst->number = src->number;
  dst->copied = src->copied;
  if (dst->text != nullptr && src->text != nullptr) strcpy_d_string(dst->text, src->text->buffer);
  dst->unset = src->unset;
  dst->start = src->start;
  dst->text_length = src->text_length;
  dst->word_start = src->word_start;
  dst->word_end = src->word_end;
  dst->word_length = src->word_length;
  if (dst->extras_flag) {
    dst->extra_a = src->extra_a;
    dst->extra_b = src->extra_b;
    copy_extras(dst, src->extras);
  }
  if (src->payload_flag) copy_payload(dst, src->payload, src->payload_length);
}

token_list *init_token_list(uint32_t capacity) {
  token_list *l = static_cast<token_list *>(kx_alloc0(sizeof(token_list)));
  if (l == nullptr) return nullptr;
  l->highest = -1;
  l->tokens = init_dp_tab(capacity > 0 ? capacity : 1);
  if (l->tokens == nullptr) {
    kx_free(l);
    return nullptr;
  }
  return l;
}

void free_token_list(token_list *l) {
  if (l == nullptr) return;
  for (int32_t i = 0; i <= l->highest; ++i)
    rm_kx_index_token(static_cast<kx_index_token *>(get_at_dp_tab(l->tokens, static_cast<uint32_t>(i))));
  free_dp_tab(l->tokens);
  kx_free(l);
}

int store_token_token_list(token_list *l, int32_t position, const kx_index_token *token) {
  if (PUP_FAILED(l != NULL) || PUP_FAILED(position >= 0)) return 0;
  auto *record = static_cast<kx_index_token *>(get_at_dp_tab(l->tokens, static_cast<uint32_t>(position)));
  if (record == nullptr) {
    record = init_nostring_kx_index_token();
    if (record == nullptr) return 0;
    if (set_at_dp_tab(l->tokens, static_cast<uint32_t>(position), record) == nullptr) {
      rm_kx_index_token(record);
      return 0;
    }
  }
  cp_kx_index_token(record, token);
  if (position > l->highest) l->highest = position;
  l->count++;
  return 1;
}

kx_index_token *next_token_token_list(token_list *l, kx_index_token *out, int32_t *position) {
  if (l == nullptr || *position >= l->count) return nullptr;
  auto *record = static_cast<kx_index_token *>(get_at_dp_tab(l->tokens, static_cast<uint32_t>(*position)));
  if (record == nullptr) return nullptr;
  cp_kx_index_token(out, record);
  ++*position;
  return out;
}

void clear_token_list(token_list *l) {
  if (l != nullptr) l->count = 0;
}

void write_token_list(FILE *, const token_list *) {}

kx_index_doc_statistics *init_kx_index_doc_statistics() {
  return static_cast<kx_index_doc_statistics *>(kx_alloc0(sizeof(kx_index_doc_statistics)));
}

void free_kx_index_doc_statistics(kx_index_doc_statistics *s) { kx_free(s); }

void clear_kx_index_doc_statistics(kx_index_doc_statistics *s) {
  s->nb_tokens = 0;
  s->nb_new_terms = 0;
}
