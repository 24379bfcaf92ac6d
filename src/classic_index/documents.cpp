#include "classic_index/documents.h"

#include <algorithm>
#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

// ---- Index token --------------------------------------------------------------------

index_token *init_index_token() {
  index_token *t = static_cast<index_token *>(kx_alloc0(sizeof(index_token)));
  if (t == nullptr) return nullptr;
  t->text = init_d_string(100);
  t->payload = init_d_string(1000);
  t->extras_a = init_dl_tab(100);
  t->extras_b = init_dl_tab(100);
  if (t->text == nullptr || t->payload == nullptr || t->extras_a == nullptr ||
      t->extras_b == nullptr) {
    rm_index_token(t);
    return nullptr;
  }
  return t;
}

int32_t cp_token_to_index_token(index_token *dst, const token *src) {
  const char *word = f_token_word(src);
  strcpy_d_string(dst->text, word != nullptr ? word : "");
  dst->text_length = static_cast<int32_t>(dst->text->length);
  dst->start = src->start;
  dst->word_start = src->word_start;
  dst->word_end = src->word_end;
  dst->length = src->length_is_variable ? 0 : src->word_end - src->word_start + 1;
  return dst->length;
}

void rm_index_token(index_token *t) {
  if (t == nullptr) return;
  free_d_string(t->text);
  free_d_string(t->payload);
  free_dl_tab(t->extras_a);
  free_dl_tab(t->extras_b);
  kx_free(t);
}

void print_index_token(FILE *stream, const index_token *t) {
  std::fprintf(stream, "[%s,%d,%d]\n", t->text->buffer, t->field_no, t->word_start);
}

// ---- Documents and collections ------------------------------------------------------

document_o *init_document_o() { return static_cast<document_o *>(kx_alloc0(sizeof(document_o))); }

collection_o *init_collection_o() {
  return static_cast<collection_o *>(kx_alloc0(sizeof(collection_o)));
}

const void *slot_document_o(const document_o *doc, int32_t k) {
  if (doc == nullptr || k < 1 || k > DOCUMENT_O_SLOTS) return nullptr;
  const void *slots[DOCUMENT_O_SLOTS] = {
      reinterpret_cast<const void *>(doc->rmO),
      doc->slot2,
      reinterpret_cast<const void *>(doc->first_token),
      reinterpret_cast<const void *>(doc->next_token),
      reinterpret_cast<const void *>(doc->first_token_second),
      reinterpret_cast<const void *>(doc->next_token_second),
      reinterpret_cast<const void *>(doc->getText),
      doc->slot8,
      doc->slot9,
      reinterpret_cast<const void *>(doc->getTitle),
      doc->slot11,
      doc->slot12,
      reinterpret_cast<const void *>(doc->getDate),
      reinterpret_cast<const void *>(doc->getInfo),
      doc->slot15,
      doc->slot16,
      reinterpret_cast<const void *>(doc->getExternDocId),
      doc->slot18,
      doc->slot19,
      reinterpret_cast<const void *>(doc->getDocType),
      reinterpret_cast<const void *>(doc->getDocFID),
      reinterpret_cast<const void *>(doc->getStartDate),
      reinterpret_cast<const void *>(doc->getEndDate),
  };
  return slots[k - 1];
}

index_token *first_token_document_o(document_o *doc, index_token *out) {
  if (doc->first_token != nullptr) return doc->first_token(doc, out);
  if (doc->first_token_second != nullptr) return doc->first_token_second(doc, out);
  return nullptr;
}

index_token *next_token_document_o(document_o *doc, index_token *out) {
  if (doc->first_token != nullptr) return doc->next_token != nullptr ? doc->next_token(doc, out) : nullptr;
  if (doc->next_token_second != nullptr) return doc->next_token_second(doc, out);
  return nullptr;
}

// ---- General-format document --------------------------------------------------------

gf_document *init_gf_document(tokenizer_o *tokenizer) {
  if (PUP_FAILED(tokenizer != NULL)) return nullptr;
  gf_document *d = static_cast<gf_document *>(kx_alloc0(sizeof(gf_document)));
  if (d == nullptr) return nullptr;
  d->tokenizer = tokenizer;
  add_count_tokenizer_o(tokenizer);
  d->tok = getToken_tokenizer_o(tokenizer);
  d->date = KX_ABSENT;
  d->title = init_d_string(100);
  d->body = init_d_string(100000);
  d->info = init_d_string(1000);
  d->pairs = init_dl_tab(1000);
  if (d->tok == nullptr || d->title == nullptr || d->body == nullptr || d->info == nullptr ||
      d->pairs == nullptr) {
    rm_gf_document(d, 0);
    return nullptr;
  }
  return d;
}

void rm_gf_document(gf_document *d, int32_t owner) {
  if (d == nullptr) return;
  if (d->tok != nullptr) rmToken_tokenizer_o(d->tokenizer, d->tok, owner);
  rm_tokenizer_o(d->tokenizer, owner);
  free_d_string(d->title);
  free_d_string(d->body);
  free_d_string(d->info);
  free_dl_tab(d->pairs);
  kx_free(d);
}

void initialize_content_gf_document(gf_document *d) {
  if (d->body_length > 0) std::memset(d->body->buffer, 0, static_cast<size_t>(d->body_length));
  d->body_length = 0;
  d->body->length = 0;
}

void add_content_gf_document(gf_document *d, const char *text) {
  const uint64_t n = std::strlen(text);
  const uint64_t at = static_cast<uint64_t>(d->body_length);
  if (!d_string_adjust_size(d->body, at + n + 2)) return;
  std::memcpy(d->body->buffer + at, text, n);
  d->body->buffer[at + n] = '\n';
  d->body->buffer[at + n + 1] = 0;
  d->body_length = static_cast<int32_t>(at + n + 1);
  d->body->length = static_cast<uint64_t>(d->body_length);
  d->body_added = 1;
}

void putInfo_gf_document(gf_document *d, int32_t n, const char *const *names, char **values) {
  clear_d_string(d->info);
  for (int32_t i = 0; i < n; ++i) {
    const char *name = names[i];
    char *value = values[i];
    if (std::strcmp(name, "PDATE") == 0) {
      uint32_t date = 0;  // unsigned: a long run of digits wraps, it does not overflow
      char *p = value;
      while (*p >= '0' && *p <= '9') date = date * 10 + static_cast<uint32_t>(*p++ - '0');
      *p = 0;
      d->date = static_cast<int32_t>(date);
      continue;
    }
    fast_strcat_d_string(d->info, "\n");
    fast_strcat_d_string(d->info, name);
    fast_strcat_d_string(d->info, ":");
    fast_strncat_d_string(d->info, value, std::min<size_t>(std::strlen(value), 170));
    if (std::strcmp(name, "TITLE") == 0) strcpy_d_string(d->title, value);
  }
}

void setType_gf_document(gf_document *d, int32_t kind) { d->part_kind = kind; }
