#include "segment/jp_tokenizer.h"

#include "foundation/binio.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "foundation/utoken.h"
#include "segment/j_mdic.h"

namespace {

bool is_ascii_letter(uint16_t u) { return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'); }
bool is_ascii_digit(uint16_t u) { return u >= '0' && u <= '9'; }
bool is_fullwidth_digit(uint16_t u) { return u >= 0xFF10 && u <= 0xFF19; }

bool continues_numeral(uint16_t c) {
  return is_jp_numeral_kanji(c) || (c >= 0x2C && c <= 0x39) || c == 0xFF0E || c == 0x30FB || c == 0x2015 ||
         is_fullwidth_digit(c) || c == 0xFF65;
}

}  // namespace

bool is_jp_numeral_kanji(uint16_t c) {
  switch (c) {
    case 0x3007: case 0x4E00: case 0x4E8C: case 0x4E09: case 0x56DB: case 0x4E94: case 0x516D:
    case 0x4E03: case 0x516B: case 0x4E5D: case 0x5341: case 0x767E: case 0x5343: case 0x4E07:
    case 0x5104: case 0x5146: case 0x96F6:
      return true;
    default:
      return false;
  }
}

uint32_t jp_numeral_run(const uint16_t *p) {
  if (!(is_jp_numeral_kanji(p[0]) || is_fullwidth_digit(p[0]) || is_ascii_digit(p[0]))) return 0;
  uint32_t n = 1;
  for (;;) {
    if (p[n] == 0) break;
    if (continues_numeral(p[n])) {
      ++n;
      continue;
    }
    // 分の between numerals (三分の一) belongs to the run.
    uint16_t after = p[n] == 0x5206 && p[n + 1] == 0x306E ? p[n + 2] : 0;
    if (after != 0 && (is_jp_numeral_kanji(after) || is_fullwidth_digit(after) || is_ascii_digit(after))) {
      n += 2;
      continue;
    }
    break;
  }
  return n;
}

utoken *find_utoken_from_pos_j_mdic(utoken *token, uint32_t, const uint16_t *text, j_mdic *dic) {
  if (token == nullptr || text == nullptr) return nullptr;
  // The text is the one the first call saw; the scan position is in it.
  const uint32_t begin = token->position;
  const uint16_t *p = text + begin;
  if (*p == 0) return nullptr;
  uint32_t skipped = 0;
  while (p[skipped] != 0 && p[skipped] < 0x100 && !is_ascii_letter(p[skipped]) && !is_ascii_digit(p[skipped]))
    ++skipped;
  if (p[skipped] == 0) return nullptr;
  const uint16_t *w = p + skipped;
  uint32_t length = 0;
  bool from_dictionary = false;
  bool numeral = false;
  clear_d_ustring(token->info);
  if (is_ascii_letter(*w)) {
    while (is_ascii_letter(w[length]) || is_ascii_digit(w[length])) ++length;
  } else {
    uint32_t c = dic->dic_fso != nullptr ? j_longest_prefixes_ustring_fso(w, dic, nullptr) : 0;
    uint32_t run = 0;
    if (is_jp_katakana(*w)) {
      while (is_jp_katakana(w[run])) ++run;
    } else if (is_jp_fullwidth_latin(*w)) {
      while (is_jp_fullwidth_latin(w[run])) ++run;
    } else if ((run = jp_numeral_run(w)) > 0) {
      // An equal dictionary word gives way to the numeral.
      numeral = c <= run;
      if (numeral) c = 0;
    }
    if (run > c) {
      length = run;
    } else if (c > 0) {
      length = c;
      from_dictionary = true;
    } else {
      length = 1;
    }
  }
  clear_d_ustring(token->text);
  for (uint32_t k = 0; k < length; ++k) d_ustring_add_char(token->text, w[k]);
  if (numeral) {
    strcpy_d_ustring(token->info, token->text->units);
    for (const char *s = ";NUM"; *s != 0; ++s) d_ustring_add_char(token->info, static_cast<uint16_t>(*s));
  } else if (from_dictionary) {
    morpho_analyze_j_mdic(token->info, token->text->units, dic, nullptr);
  }
  token->start = begin;
  token->position = begin + skipped + length;
  token->end = token->position - 1;
  token->length = token->end - token->start + 1;
  token->counter1++;
  token->counter2++;
  return token;
}

utoken *first_token_j_mdic(utoken *token, j_mdic *dic, const uint16_t *text) {
  if (token == nullptr) return nullptr;
  token->position = 0;
  return find_utoken_from_pos_j_mdic(token, 0, text, dic);
}

utoken *next_token_j_mdic(utoken *token, j_mdic *dic, const uint16_t *text) {
  if (token == nullptr) return nullptr;
  return find_utoken_from_pos_j_mdic(token, token->position, text, dic);
}

namespace {

utoken *first_tokenO_jmdic_tokenizer(u_tokenizer_o *tk, utoken *token, const uint16_t *text) {
  return first_token_j_mdic(token, static_cast<j_mdic *>(tk->object), text);
}
utoken *next_tokenO_jmdic_tokenizer(u_tokenizer_o *tk, utoken *token, const uint16_t *text) {
  return next_token_j_mdic(token, static_cast<j_mdic *>(tk->object), text);
}
utoken *getToken_jmdic_tokenizer(u_tokenizer_o *) { return init_utoken(); }
void rmToken_jmdic_tokenizer(u_tokenizer_o *, utoken *token, int32_t owner) { rm_utoken(token, owner); }
utoken *cpToken_jmdic_tokenizer(u_tokenizer_o *, utoken *destination, const utoken *source) {
  cp_utoken(destination, source);
  return destination;
}

}  // namespace

int writeO_jmdic_tokenizer(u_tokenizer_o *tk, FILE *stream) {
  kx_write_int32_t(stream, static_cast<int32_t>(tk->kind));
  write_j_mdic(stream, static_cast<j_mdic *>(tk->object));
  return 1;
}
void rmO_jmdic_tokenizer(u_tokenizer_o *tk, int32_t owner) {
  if (tk == nullptr || owner != tk->owner) return;
  if (tk->ref_count >= 2) {
    tk->ref_count--;
    return;
  }
  rm_j_mdic(static_cast<j_mdic *>(tk->object));
  kx_free(tk);
}
int readO_jmdic_tokenizer(u_tokenizer_o *tk, FILE *stream) {
  j_mdic *dic = read_j_mdic(stream);
  if (dic == nullptr) return 0;
  if (tk->object != nullptr) rm_j_mdic(static_cast<j_mdic *>(tk->object));
  tk->object = dic;
  tk->kind = JMDIC_FILE_TYPE;
  return 1;
}

u_tokenizer_o *init_u_tokenizer_o_jmdic_tokenizer() {
  u_tokenizer_o *tk = init_u_tokenizer_o();
  if (tk == nullptr) return nullptr;
  tk->kind = JMDIC_FILE_TYPE;
  tk->first_token = first_tokenO_jmdic_tokenizer;
  tk->next_token = next_tokenO_jmdic_tokenizer;
  tk->write = writeO_jmdic_tokenizer;
  tk->read = readO_jmdic_tokenizer;
  tk->release = rmO_jmdic_tokenizer;
  tk->get_token = getToken_jmdic_tokenizer;
  tk->release_token = rmToken_jmdic_tokenizer;
  tk->copy_token = cpToken_jmdic_tokenizer;
  return tk;
}

u_tokenizer_o *jmdic_to_u_tokenizer_o(j_mdic *dic) {
  u_tokenizer_o *tk = init_u_tokenizer_o_jmdic_tokenizer();
  if (tk != nullptr) tk->object = dic;
  return tk;
}

utoken *getToken_j_mdic(u_tokenizer_o *tokenizer) { return getToken_jmdic_tokenizer(tokenizer); }

void set_threadid_u_tokenizer_o(u_tokenizer_o *tokenizer, int32_t id) {
  if (tokenizer != nullptr) tokenizer->owner = id;
}
