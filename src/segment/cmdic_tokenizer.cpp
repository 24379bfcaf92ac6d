#include "segment/cmdic_tokenizer.h"

#include <cstring>

#include "encodings/chmap_conv.h"
#include "encodings/html/fast_html.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "foundation/utoken.h"
#include "segment/c_mdic.h"
#include "segment/segment_common.h"

namespace {

bool is_ascii_alnum(uint16_t u) {
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

utoken *first_tokenO_cmdic_tokenizer(u_tokenizer_o *tk, utoken *token, const uint16_t *text) {
  return first_token_c_mdic(token, static_cast<c_mdic *>(tk->object), text);
}
utoken *next_tokenO_cmdic_tokenizer(u_tokenizer_o *tk, utoken *token, const uint16_t *text) {
  return next_token_c_mdic(token, static_cast<c_mdic *>(tk->object), text);
}
}  // namespace

int write_c_mdic_u_tokenizer_o(u_tokenizer_o *tk, FILE *stream) {
  kx_write_int32_t(stream, static_cast<int32_t>(tk->kind));
  write_c_mdic(stream, static_cast<c_mdic *>(tk->object));
  return 1;
}
int read_c_mdic_u_tokenizer_o(u_tokenizer_o *tk, FILE *stream) {
  c_mdic *dic = read_c_mdic(stream);
  if (dic == nullptr) return 0;
  if (tk->object != nullptr) rm_c_mdic(static_cast<c_mdic *>(tk->object), 0);
  tk->object = dic;
  tk->kind = CMDIC_FILE_TYPE;
  return 1;
}
void release_c_mdic_u_tokenizer_o(u_tokenizer_o *tk, int32_t owner) {
  if (tk == nullptr || owner != tk->owner) return;
  if (tk->ref_count >= 2) {
    tk->ref_count--;
    return;
  }
  rm_c_mdic(static_cast<c_mdic *>(tk->object), 0);
  kx_free(tk);
}
namespace {

utoken *getToken_cmdic_tokenizer(u_tokenizer_o *) { return init_utoken(); }
void rmToken_cmdic_tokenizer(u_tokenizer_o *, utoken *token, int32_t owner) { rm_utoken(token, owner); }
utoken *cpToken_cmdic_tokenizer(u_tokenizer_o *, utoken *destination, const utoken *source) {
  cp_utoken(destination, source);
  return destination;
}

}  // namespace

utoken *find_utoken_from_pos_c_mdic(utoken *token, uint32_t, const uint16_t *text, c_mdic *dic) {
  if (token == nullptr || text == nullptr) return nullptr;
  const uint32_t begin = token->position;
  // A scan position past the text's end (a token kept from a longer text)
  // is the end.
  for (uint32_t k = 0; k < begin; ++k)
    if (text[k] == 0) return nullptr;
  const uint16_t *p = text + begin;
  if (*p == 0) return nullptr;
  uint32_t skipped = 0;
  while (p[skipped] != 0 && p[skipped] < 0x100 && !is_ascii_alnum(p[skipped])) ++skipped;
  if (p[skipped] == 0) return nullptr;
  const uint16_t *w = p + skipped;
  uint32_t length = 0;
  clear_d_ustring(token->info);
  if (is_ascii_alnum(*w)) {
    while (is_ascii_alnum(w[length])) ++length;
  } else {
    int32_t code = 0;
    length = c_longest_prefixes_ustring_fso(w, dic, &code);
    if (length > 0 && !inside_pair(w, length - 1))
      get_token_info_by_type_c_mdic(token->info, code, dic);
    else
      length = character_units(w);  // a character alone, never half a pair
  }
  token->start = begin;
  token->position = begin + skipped + length;
  token->end = token->position - 1;
  token->length = token->end - token->start + 1;
  token->counter1++;
  token->counter2++;
  clear_d_ustring(token->text);
  for (uint32_t k = 0; k < length; ++k) d_ustring_add_char(token->text, w[k]);
  return token;
}

utoken *first_token_c_mdic(utoken *token, c_mdic *dic, const uint16_t *text) {
  if (token == nullptr) return nullptr;
  token->position = 0;
  return find_utoken_from_pos_c_mdic(token, 0, text, dic);
}

utoken *next_token_c_mdic(utoken *token, c_mdic *dic, const uint16_t *text) {
  if (token == nullptr) return nullptr;
  return find_utoken_from_pos_c_mdic(token, token->position, text, dic);
}

u_tokenizer_o *init_u_tokenizer_o_cmdic_tokenizer() {
  u_tokenizer_o *tk = init_u_tokenizer_o();
  if (tk == nullptr) return nullptr;
  tk->kind = CMDIC_FILE_TYPE;
  tk->first_token = first_tokenO_cmdic_tokenizer;
  tk->next_token = next_tokenO_cmdic_tokenizer;
  tk->write = write_c_mdic_u_tokenizer_o;
  tk->read = read_c_mdic_u_tokenizer_o;
  tk->release = release_c_mdic_u_tokenizer_o;
  tk->get_token = getToken_cmdic_tokenizer;
  tk->release_token = rmToken_cmdic_tokenizer;
  tk->copy_token = cpToken_cmdic_tokenizer;
  return tk;
}

u_tokenizer_o *cmdic_to_u_tokenizer_o(c_mdic *dic) {
  u_tokenizer_o *tk = init_u_tokenizer_o_cmdic_tokenizer();
  if (tk != nullptr) tk->object = dic;
  return tk;
}

utoken *getToken_c_mdic(u_tokenizer_o *tokenizer) { return getToken_cmdic_tokenizer(tokenizer); }

void tokenize_webpage(FILE *out, const char *bytes, uint64_t length, kx_encoding encoding,
                      const chmap *map, u_tokenizer_o *tokenizer) {
  d_ustring *wide = init_d_ustring(static_cast<uint32_t>(length) + 1);
  d_string *utf8 = init_d_string(2 * length + 1);
  d_string *plain = init_d_string(2 * length + 1);
  touni_chmap(wide, bytes, length, encoding, map);
  ucs2_to_utf8_d_string(utf8, wide->units);
  // Every decoded character reference becomes a blank.
  unsigned char control[256];
  memset(control, 1, sizeof control);
  fast_html_to_text_loc(plain, utf8->buffer, 0, control);
  utf8_to_ucs2_d_ustring(wide, plain->buffer);
  utoken *token = tokenizer->get_token(tokenizer);
  for (utoken *t = tokenizer->first_token(tokenizer, token, wide->units); t != nullptr;
       t = tokenizer->next_token(tokenizer, token, wide->units)) {
    for (uint32_t k = 0; k < t->text->length; ++k) {
      fputc(t->text->units[k] >> 8, out);
      fputc(t->text->units[k] & 0xFF, out);
    }
    fputc(0, out);
    fputc(0x0A, out);
  }
  tokenizer->release_token(tokenizer, token, 0);
  free_d_ustring(wide);
  free_d_string(utf8);
  free_d_string(plain);
}
