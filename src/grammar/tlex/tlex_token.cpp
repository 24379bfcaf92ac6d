// The token record: what a search fills, its copies and its getters.
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "grammar/tlex/tlex.h"

tlex_token *init_tlex_token() {
  auto *token = static_cast<tlex_token *>(kx_alloc0(sizeof(tlex_token)));
  if (token == nullptr) return nullptr;
  token->ref_count = 1;
  token->match = init_d_string(100);
  token->output = init_d_string(100);
  if (token->match == nullptr || token->output == nullptr) {
    free_d_string(token->match);
    free_d_string(token->output);
    kx_free(token);
    return nullptr;
  }
  return token;
}

void clear_tlex_token(tlex_token *token) {
  if (token == nullptr) return;
  token->type_label = 0;
  token->symbol_id = 0;
  token->start = 0;
  token->end = 0;
  token->length = 0;
  clear_d_string(token->match);
  clear_d_string(token->output);
}

void rm_tlex_token(tlex_token *token, int32_t owner) {
  if (token == nullptr || token->owner_tag != owner) return;
  if (token->ref_count > 1) {
    --token->ref_count;
    return;
  }
  free_d_string(token->match);
  free_d_string(token->output);
  kx_free(token);
}

void cp_tlex_token(tlex_token *to, const tlex_token *from) {
  if (to == nullptr || from == nullptr || to == from) return;
  to->type_label = from->type_label;
  to->symbol_id = from->symbol_id;
  to->start = from->start;
  to->end = from->end;
  to->length = from->length;
  memcpy_d_string(to->match, from->match->buffer, from->match->length);
  memcpy_d_string(to->output, from->output->buffer, from->output->length);
}

int32_t get_start_tlex_token(const tlex_token *token) { return token->start; }
int32_t get_end_tlex_token(const tlex_token *token) { return token->end; }
int32_t get_token_type_tlex_token(const tlex_token *token) { return token->type_label; }
const char *get_match_string_tlex_token(const tlex_token *token) { return token->match->buffer; }
const char *get_output_string_tlex_token(const tlex_token *token) { return token->output->buffer; }

void get_info_tlex_token(int32_t *start, int32_t *end, int32_t *type, const char **match,
                         const char **output, int32_t *state, const tlex_token *token) {
  if (start != nullptr) *start = token->start;
  if (end != nullptr) *end = token->end;
  if (type != nullptr) *type = token->type_label;
  if (match != nullptr) *match = token->match->buffer;
  if (output != nullptr) *output = token->output->buffer;
  if (state != nullptr) *state = token->state;
}
