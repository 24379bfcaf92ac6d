#include "segment/spkmdic_tokenizer.h"

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "segment/k_mdic.h"
#include "segment/segment_common.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

spkmdic_utoken_idata *init_spkmdic_utoken_idata() {
  auto *s = static_cast<spkmdic_utoken_idata *>(kx_alloc0(sizeof(spkmdic_utoken_idata)));
  if (s == nullptr) return nullptr;
  s->latin_text = init_d_string(1000);
  s->other_text = init_d_ustring(100);
  s->pieces = init_dl_tab(1000);
  s->word_text = init_d_ustring(1000);
  s->names = init_d_ustring(100);
  s->labels = init_dl_tab(100);
  s->positions = init_dl_tab(100);
  return s;
}

void rm_spkmdic_utoken_idata(spkmdic_utoken_idata *s, int32_t owner) {
  if (s == nullptr || owner != s->owner) return;
  if (s->refcount >= 2) {
    s->refcount--;
    return;
  }
  free_d_string(s->latin_text);
  if (s->latin_token != nullptr && s->latin_tokenizer != nullptr) {
    s->latin_tokenizer->rmToken(s->latin_tokenizer, s->latin_token, s->latin_token->owner);
    rm_tokenizer_o(s->latin_tokenizer, s->latin_tokenizer->owner);
  }
  free_d_ustring(s->other_text);
  free_dl_tab(s->pieces);
  free_d_ustring(s->word_text);
  free_d_ustring(s->names);
  free_dl_tab(s->labels);
  free_dl_tab(s->positions);
  kx_free(s);
}

void clear_spkmdic_utoken_idata(spkmdic_utoken_idata *s) {
  s->in_latin = 0;
  s->latin_start = 0;
  s->latin_last = 0;
}

void cp_spkmdic_utoken_idata(spkmdic_utoken_idata *, const spkmdic_utoken_idata *) {}

int is_ascii_kr(uint32_t unit) { return unit < 0x100 ? 1 : 0; }
int is_korean_kr(uint32_t unit) { return unit >= 0xAC00 && unit <= 0xD7A3 ? 1 : 0; }
int is_punct_kr(uint32_t unit) { return unit >= 0x3000 && unit <= 0x303F ? 1 : 0; }

namespace {

utoken *first_tokenO_spkmdic_tokenizer(u_tokenizer_o *tk, utoken *token, const uint16_t *text) {
  return find_next_token_spkmdic_tokenizer(tk, token, text, 1);
}
utoken *next_tokenO_spkmdic_tokenizer(u_tokenizer_o *tk, utoken *token, const uint16_t *text) {
  return find_next_token_spkmdic_tokenizer(tk, token, text, 0);
}
int writeO_spkmdic_tokenizer(u_tokenizer_o *tk, FILE *stream) {
  kx_write_int32_t(stream, static_cast<int32_t>(tk->kind));
  write_k_mdic(stream, static_cast<k_mdic *>(tk->object));
  return 1;
}
int readO_spkmdic_tokenizer(u_tokenizer_o *tk, FILE *stream) {
  // The carried kind code comes first.
  if (kx_stream_bytes_left(stream) < 4) return 0;
  kx_read_int32_t(stream);
  k_mdic *dic = read_k_mdic(stream);
  if (dic == nullptr) return 0;
  if (tk->object != nullptr) rm_k_mdic(static_cast<k_mdic *>(tk->object));
  tk->object = dic;
  tk->kind = KMDIC_TYPE;
  return 1;
}
void rmO_spkmdic_tokenizer(u_tokenizer_o *tk, int32_t owner) {
  if (tk == nullptr || owner != tk->owner) return;
  if (tk->ref_count >= 2) {
    tk->ref_count--;
    return;
  }
  rm_k_mdic(static_cast<k_mdic *>(tk->object));
  kx_free(tk);
}
utoken *getToken_spkmdic_tokenizer(u_tokenizer_o *) {
  utoken *token = init_utoken();
  if (token != nullptr) token->tokenizer_data = init_spkmdic_utoken_idata();
  return token;
}
void rmToken_spkmdic_tokenizer(u_tokenizer_o *, utoken *token, int32_t owner) {
  if (token == nullptr) return;
  if (token->ref_count <= 1) {
    rm_spkmdic_utoken_idata(static_cast<spkmdic_utoken_idata *>(token->tokenizer_data), owner);
    token->tokenizer_data = nullptr;
  }
  rm_utoken(token, owner);
}
utoken *cpToken_spkmdic_tokenizer(u_tokenizer_o *, utoken *d, const utoken *s) {
  cp_utoken(d, s);
  return d;
}

void set_word(utoken *token, const uint16_t *units, uint32_t n) { assign_units(token->text, units, n); }

utoken *emit(utoken *token, spkmdic_utoken_idata *s, uint32_t start, uint32_t end, int32_t type, int32_t kind) {
  token->start = start;
  token->end = end;
  token->length = end - start + 1;
  token->type = type;
  s->token_kind = kind;
  return token;
}

}  // namespace

utoken *find_next_token_spkmdic_tokenizer(u_tokenizer_o *tk, utoken *token, const uint16_t *text, int32_t first) {
  auto *D = static_cast<k_mdic *>(tk->object);
  auto *s = token != nullptr ? static_cast<spkmdic_utoken_idata *>(token->tokenizer_data) : nullptr;
  if (D == nullptr || s == nullptr || text == nullptr) return nullptr;
  clear_d_ustring(token->info);
  token->is_compound = 0;
  if (D->ascii_tkzo != nullptr && s->latin_tokenizer == nullptr) {
    s->latin_tokenizer = D->ascii_tkzo;
    s->latin_tokenizer->ref_count++;
    s->latin_token = s->latin_tokenizer->getToken(s->latin_tokenizer);
    if (s->latin_token != nullptr) s->latin_token->ref_count++;
  }
  uint32_t c;
  if (first) {
    token->counter1 = 0;
    c = 0;
    s->in_latin = 0;
    s->in_pieces = 0;
    s->other_pending = 0;
  } else {
    c = token->end + 1;
    token->counter1++;
  }
  token->counter2 = token->counter1;
  for (;;) {
    if (s->in_latin) {
      const ::token *t = s->latin_fresh
                             ? s->latin_tokenizer->first_token(s->latin_tokenizer, s->latin_token, s->latin_text->buffer)
                             : s->latin_tokenizer->next_token(s->latin_tokenizer, s->latin_token, s->latin_text->buffer);
      s->latin_fresh = 0;
      if (t != nullptr) {
        clear_d_ustring(token->text);
        if (t->word != nullptr)
          for (uint64_t k = 0; k < t->word->length; ++k)
            d_ustring_add_char(token->text, static_cast<uint8_t>(t->word->buffer[k]));
        return emit(token, s, static_cast<uint32_t>(s->latin_start + t->start),
                    static_cast<uint32_t>(s->latin_start + t->end), t->type, 1);
      }
      s->in_latin = 0;
      c = static_cast<uint32_t>(s->latin_last + 1);
      continue;
    }
    if (s->in_pieces) {
      if (s->next_piece < s->piece_count) {
        int32_t k = s->next_piece++;
        uint32_t first_unit = static_cast<uint32_t>(s->pieces->cells[2 * k]);
        uint32_t last_unit = static_cast<uint32_t>(s->pieces->cells[2 * k + 1]);
        set_word(token, s->word_text->units + first_unit, last_unit - first_unit + 1);
        return emit(token, s, static_cast<uint32_t>(s->word_start) + first_unit,
                    static_cast<uint32_t>(s->word_start) + last_unit, 2, 2);
      }
      s->in_pieces = 0;
      c = static_cast<uint32_t>(s->word_last + 1);
      continue;
    }
    if (s->other_pending) {
      s->other_pending = 0;
      set_word(token, s->other_text->units, s->other_text->length);
      return emit(token, s, static_cast<uint32_t>(s->other_start), static_cast<uint32_t>(s->other_last), 0, 1);
    }
    while (text[c] == 0x20) ++c;
    if (text[c] == 0) return nullptr;
    const uint16_t unit = text[c];
    uint32_t last = c;
    if (unit < 0x100) {
      while (text[last + 1] != 0 && text[last + 1] < 0x100) ++last;
      if (s->latin_tokenizer == nullptr) {
        // No byte tokenizer: the run goes out whole, its trailing blanks left.
        uint32_t end = last;
        while (end > c && text[end] == 0x20) --end;
        set_word(token, text + c, end - c + 1);
        return emit(token, s, c, end, 0, 1);
      }
      clear_d_string(s->latin_text);
      for (uint32_t k = c; k <= last; ++k) d_string_add_char(s->latin_text, static_cast<char>(text[k]));
      set_at_d_string(s->latin_text, s->latin_text->length, 0);
      s->latin_start = static_cast<int32_t>(c);
      s->latin_last = static_cast<int32_t>(last);
      s->in_latin = 1;
      s->latin_fresh = 1;
      continue;
    }
    if (!is_korean_kr(unit)) {
      while (text[last + 1] >= 0x100 && !is_korean_kr(text[last + 1])) ++last;
      assign_units(s->other_text, text + c, last - c + 1);
      s->other_start = static_cast<int32_t>(c);
      s->other_last = static_cast<int32_t>(last);
      s->other_pending = 1;
      continue;
    }
    while (is_korean_kr(text[last + 1])) ++last;
    set_word(token, text + c, last - c + 1);
    if (!D->fine_grain) {
      morpho_analyze_segmented_token_kmdic(token->info, token->text->units, D);
      return emit(token, s, c, last, 2, 2);
    }
    assign_units(s->word_text, text + c, last - c + 1);
    s->word_start = static_cast<int32_t>(c);
    s->word_last = static_cast<int32_t>(last);
    s->piece_count = unambiguous_decompose_kmdic(s->pieces, s->word_text->units, D, s->names, s->labels, s->positions);
    if (s->piece_count == 0) return emit(token, s, c, last, 2, 3);
    s->in_pieces = 1;
    s->next_piece = 0;
  }
}

u_tokenizer_o *init_u_tokenizer_o_spkmdic_tokenizer() {
  u_tokenizer_o *tk = init_u_tokenizer_o();
  if (tk == nullptr) return nullptr;
  tk->kind = KMDIC_TYPE;
  tk->first_token = first_tokenO_spkmdic_tokenizer;
  tk->next_token = next_tokenO_spkmdic_tokenizer;
  tk->write = writeO_spkmdic_tokenizer;
  tk->read = readO_spkmdic_tokenizer;
  tk->release = rmO_spkmdic_tokenizer;
  tk->get_token = getToken_spkmdic_tokenizer;
  tk->release_token = rmToken_spkmdic_tokenizer;
  tk->copy_token = cpToken_spkmdic_tokenizer;
  return tk;
}

u_tokenizer_o *spkmdic_to_u_tokenizer_o(k_mdic *dic) {
  u_tokenizer_o *tk = init_u_tokenizer_o_spkmdic_tokenizer();
  if (tk != nullptr && dic != nullptr) {
    tk->object = dic;
    dic->refcount++;
  }
  return tk;
}

void set_korean_morpho_u_tokenizer_o(u_tokenizer_o *tk, int32_t value) {
  if (tk != nullptr && tk->object != nullptr) static_cast<k_mdic *>(tk->object)->morpho = value;
}

void set_korean_fine_grain_u_tokenizer_o(u_tokenizer_o *tk, int32_t value) {
  if (tk != nullptr && tk->object != nullptr) static_cast<k_mdic *>(tk->object)->fine_grain = value;
}

int32_t analyze_korean_token_utkzo(dl_tab *positions, d_ustring *names, utoken *token, u_tokenizer_o *tk) {
  auto *s = static_cast<spkmdic_utoken_idata *>(token->tokenizer_data);
  if (s == nullptr || s->token_kind == 1) return 0;
  return analyze_token_k_mdic(names, s->labels, positions, token->text->units, static_cast<k_mdic *>(tk->object), 0);
}

int32_t get_korean_token_type_utoken(const utoken *token) {
  auto *s = static_cast<const spkmdic_utoken_idata *>(token->tokenizer_data);
  return s != nullptr ? s->token_kind : 0;
}

int32_t analyze_word_kutkzo(d_ustring *names, dl_tab *positions, const uint16_t *word, u_tokenizer_o *tk) {
  return analyze_token_k_mdic(names, nullptr, positions, word, static_cast<k_mdic *>(tk->object), 0);
}

int32_t morpho_analyze_segmented_token_kutkzo(d_ustring *out, const uint16_t *word, u_tokenizer_o *tk) {
  return morpho_analyze_segmented_token_kmdic(out, word, static_cast<k_mdic *>(tk->object));
}
