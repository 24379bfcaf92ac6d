#include "foundation/utoken.h"

#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

// ---------------------------------------------------------------- utoken

utoken *init_utoken() {
  auto *token = static_cast<utoken *>(kx_alloc0(sizeof(utoken)));
  if (token == nullptr) return nullptr;
  token->text = init_d_ustring(100);
  token->info = init_d_ustring(100);
  token->compound = init_d_ustring(100);
  if (token->text == nullptr || token->info == nullptr || token->compound == nullptr) {
    free_d_ustring(token->text);
    free_d_ustring(token->info);
    free_d_ustring(token->compound);
    kx_free(token);
    return nullptr;
  }
  return token;
}

int clear_utoken(utoken *token) {
  if (PUP_FAILED(token != NULL)) return 0;
  token->start = 0;
  token->end = 0;
  token->extra2 = 0;
  token->is_compound = 0;
  return 0;
}

void rm_utoken(utoken *token, int32_t owner) {
  if (token == nullptr) return;
  if (token->ref_count > 1) {
    if (owner == token->owner) token->ref_count--;
    return;
  }
  free_d_ustring(token->text);
  free_d_ustring(token->info);
  free_d_ustring(token->compound);
  // The UTF-8 companions are made together, but each is released on its
  // own so that a half-made set does not leak.
  if (token->converted != nullptr) free_d_ustring(token->converted);
  free_dl_tab(token->position_map);
  free_d_string(token->utf_text);
  free_d_string(token->utf_info);
  free_d_string(token->utf_compound);
  kx_free(token);
}

void cp_utoken(utoken *destination, const utoken *source) {
  if (PUP_FAILED(destination != NULL && source != NULL)) return;
  destination->start = source->start;
  destination->end = source->end;
  destination->counter1 = source->counter1;
  destination->counter2 = source->counter2;
  destination->flag = source->flag;
  destination->position = source->position;
  destination->extra1 = source->extra1;
  destination->extra2 = source->extra2;
  if (source->text != nullptr && destination->text != nullptr)
    strcpy_d_ustring(destination->text, source->text->units);
}

uint16_t *get_string_buff_utoken(utoken *token) {
  if (PUP_FAILED(token != NULL)) return nullptr;
  return token->text != nullptr ? token->text->units : nullptr;
}

uint16_t *get_info_buff_utoken(utoken *token) {
  if (PUP_FAILED(token != NULL)) return nullptr;
  return token->info != nullptr ? token->info->units : nullptr;
}

char *get_utf_string_utoken(utoken *token) {
  if (PUP_FAILED(token != NULL)) return nullptr;
  return token->utf_text != nullptr ? token->utf_text->buffer : nullptr;
}

int is_compound_utoken(d_ustring *out, const utoken *token) {
  if (PUP_FAILED(token != NULL)) return 0;
  if (!token->is_compound || token->compound == nullptr) return 0;
  if (out != nullptr) strcpy_d_ustring(out, token->compound->units);
  return 1;
}

namespace {

uint32_t mapped_position(const utoken *token, uint32_t index) {
  if (!token->mapped || token->position_map == nullptr) return index;
  return static_cast<uint32_t>(get_at_dl_tab(token->position_map, index));
}

}  // namespace

uint32_t start_utoken(const utoken *token) {
  if (PUP_FAILED(token != NULL)) return 0;
  return mapped_position(token, token->start);
}

uint32_t end_utoken(const utoken *token) {
  if (PUP_FAILED(token != NULL)) return 0;
  return mapped_position(token, token->end);
}

int32_t get_utoken_type(const utoken *token) {
  if (PUP_FAILED(token != NULL)) return 0;
  return token->type;
}

// ---------------------------------------------------------------- u_tokenizer_o

u_tokenizer_o *init_u_tokenizer_o() {
  return static_cast<u_tokenizer_o *>(kx_alloc0(sizeof(u_tokenizer_o)));
}

utoken *first_token_u_tokenizer_o(u_tokenizer_o *tokenizer, utoken *token, const uint16_t *text) {
  if (PUP_FAILED(tokenizer != NULL && tokenizer->first_token != NULL)) return nullptr;
  return tokenizer->first_token(tokenizer, token, text);
}

utoken *next_token_u_tokenizer_o(u_tokenizer_o *tokenizer, utoken *token, const uint16_t *text) {
  if (PUP_FAILED(tokenizer != NULL && tokenizer->next_token != NULL)) return nullptr;
  return tokenizer->next_token(tokenizer, token, text);
}

utoken *get_token_u_tokenizer_o(u_tokenizer_o *tokenizer) {
  if (PUP_FAILED(tokenizer != NULL && tokenizer->get_token != NULL)) return nullptr;
  return tokenizer->get_token(tokenizer);
}

void rm_token_u_tokenizer_o(u_tokenizer_o *tokenizer, utoken *token, int32_t owner) {
  if (PUP_FAILED(tokenizer != NULL && tokenizer->release_token != NULL)) return;
  tokenizer->release_token(tokenizer, token, owner);
}

void rm_u_tokenizer_o(u_tokenizer_o *tokenizer, int32_t owner) {
  if (tokenizer == nullptr) return;
  if (tokenizer->release != nullptr) {
    tokenizer->release(tokenizer, owner);
    return;
  }
  if (owner != tokenizer->owner) return;
  if (tokenizer->ref_count > 1) {
    tokenizer->ref_count--;
    return;
  }
  kx_free(tokenizer);
}

int is_alphabet_u_tokenizer_o(uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? 1 : 0;
}

int is_english_u_tokenizer_o(uint32_t c) {
  return is_alphabet_u_tokenizer_o(c) || (c >= '0' && c <= '9') ? 1 : 0;
}

// ---------------------------------------------------------------- 16-bit characters

uint32_t getc16(FILE *stream, int32_t order) {
  if (PUP_FAILED(stream != NULL)) return 0xFFFF;
  int first = fgetc(stream);
  if (first == EOF) return 0xFFFF;
  int second = fgetc(stream);
  if (second == EOF) return 0xFFFF;
  if (order == 1) return static_cast<uint32_t>(first) | (static_cast<uint32_t>(second) << 8);
  return (static_cast<uint32_t>(first) << 8) | static_cast<uint32_t>(second);
}

uint32_t putc16(uint32_t c, FILE *stream, int32_t order) {
  if (PUP_FAILED(stream != NULL)) return 0xFFFF;
  int low = static_cast<int>(c & 0xFF), high = static_cast<int>((c >> 8) & 0xFF);
  int first = order != 0 ? low : high, second = order != 0 ? high : low;
  if (fputc(first, stream) == EOF || fputc(second, stream) == EOF) return 0xFFFF;
  return c;
}
