#include "segment/spcmdic_tokenizer.h"

#include <cstring>

#include "encodings/unicode/utf8_conv.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "segment/c_mdic.h"
#include "segment/c_mdic_mixed_path.h"
#include "segment/cmdic_tokenizer.h"
#include "tokenize/gram_tokenizer.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"
#include "tokenize/u_classifier.h"

spcmdic_utoken_idata *init_spcmdic_utoken_idata() {
  auto *s = static_cast<spcmdic_utoken_idata *>(kx_alloc0(sizeof(spcmdic_utoken_idata)));
  if (s == nullptr) return nullptr;
  s->boundaries = init_dl_tab(10000);
  s->codes = init_dl_tab(10000);
  s->latin_text = init_d_string(1000);
  s->work = init_loc_seg_cmdic_engine();
  return s;
}

void clear_spcmdic_utoken_idata(spcmdic_utoken_idata *s) {
  s->word_count = 0;
  s->word_index = 0;
  s->in_latin = 0;
  s->latin_start = 0;
  s->latin_last = 0;
  s->latin_length = 0;
}

void cp_spcmdic_utoken_idata(spcmdic_utoken_idata *d, const spcmdic_utoken_idata *s) {
  d->word_count = s->word_count;
  for (int32_t k = 0; k < s->word_count; ++k) {
    set_at_dl_tab(d->boundaries, static_cast<uint32_t>(k), s->boundaries->cells[k]);
    set_at_dl_tab(d->codes, static_cast<uint32_t>(k), s->codes->cells[k]);
  }
}

void rm_spcmdic_utoken_idata(spcmdic_utoken_idata *s, int32_t owner) {
  if (s == nullptr || owner != s->owner) return;
  if (s->refcount >= 2) {
    s->refcount--;
    return;
  }
  free_dl_tab(s->boundaries);
  free_dl_tab(s->codes);
  free_d_string(s->latin_text);
  if (s->latin_token != nullptr && s->latin_tokenizer != nullptr) {
    s->latin_tokenizer->rmToken(s->latin_tokenizer, s->latin_token, s->latin_token->owner);
    rm_tokenizer_o(s->latin_tokenizer, s->latin_tokenizer->owner);
  }
  rm_loc_seg_cmdic_engine(s->work, s->work != nullptr ? s->work->owner : 0);
  kx_free(s);
}

namespace {

utoken *first_tokenO_spcmdic_tokenizer(u_tokenizer_o *tk, utoken *token, const uint16_t *text) {
  auto *s = static_cast<spcmdic_utoken_idata *>(token->tokenizer_data);
  if (s == nullptr) return nullptr;
  clear_spcmdic_utoken_idata(s);
  return find_next_token_spcmdic_tokenizer(tk, token, text, 1);
}
utoken *next_tokenO_spcmdic_tokenizer(u_tokenizer_o *tk, utoken *token, const uint16_t *text) {
  if (token->tokenizer_data == nullptr) return nullptr;
  return find_next_token_spcmdic_tokenizer(tk, token, text, 0);
}
int readO_spcmdic_tokenizer(u_tokenizer_o *tk, FILE *stream) {
  // The carried kind code comes first.
  if (kx_stream_bytes_left(stream) < 4) return 0;
  kx_read_int32_t(stream);
  return read_c_mdic_u_tokenizer_o(tk, stream);
}
utoken *getToken_spcmdic_tokenizer(u_tokenizer_o *) {
  utoken *token = init_utoken();
  if (token != nullptr) token->tokenizer_data = init_spcmdic_utoken_idata();
  return token;
}
void rmToken_spcmdic_tokenizer(u_tokenizer_o *, utoken *token, int32_t owner) {
  if (token == nullptr) return;
  if (token->ref_count <= 1) {
    rm_spcmdic_utoken_idata(static_cast<spcmdic_utoken_idata *>(token->tokenizer_data), owner);
    token->tokenizer_data = nullptr;
  }
  rm_utoken(token, owner);
}
utoken *cpToken_spcmdic_tokenizer(u_tokenizer_o *, utoken *d, const utoken *s) {
  if (d->tokenizer_data != nullptr && s->tokenizer_data != nullptr)
    cp_spcmdic_utoken_idata(static_cast<spcmdic_utoken_idata *>(d->tokenizer_data),
                            static_cast<const spcmdic_utoken_idata *>(s->tokenizer_data));
  cp_utoken(d, s);
  return d;
}

void set_span(utoken *token, uint32_t start, uint32_t end, const uint16_t *text) {
  token->start = start;
  token->end = end;
  token->length = end - start + 1;
  clear_d_ustring(token->text);
  for (uint32_t k = start; k <= end; ++k) d_ustring_add_char(token->text, text[k]);
}

void number_token(utoken *token, spcmdic_utoken_idata *s) {
  token->counter1 = s->token_counter;
  token->counter2 = s->token_counter;
  s->token_counter++;
}

// A sub-token of the byte tokenizer placed in the whole text. Its bytes are
// the low bytes of units below U+0100, so each widens to its own unit
// (Latin-1 letters included).
utoken *hand_out_latin(utoken *token, spcmdic_utoken_idata *s, const ::token *t) {
  token->start = static_cast<uint32_t>(s->latin_start + t->start);
  token->end = static_cast<uint32_t>(s->latin_start + t->end);
  token->length = token->end - token->start + 1;
  clear_d_ustring(token->text);
  if (t->word != nullptr)
    for (uint64_t k = 0; k < t->word->length; ++k)
      d_ustring_add_char(token->text, static_cast<uint8_t>(t->word->buffer[k]));
  strcpy_ascii_d_ustring(token->info, "ASCII");
  number_token(token, s);
  return token;
}

void fill_utf8(utoken *token) {
  if (token->mapped == 0) return;
  ucs2_to_utf8_d_string(token->utf_text, token->text->units);
  ucs2_to_utf8_d_string(token->utf_info, token->info->units);
  if (token->is_compound)
    ucs2_to_utf8_d_string(token->utf_compound, token->compound->units);
  else
    clear_d_string(token->utf_compound);
}

}  // namespace

utoken *find_next_token_spcmdic_tokenizer(u_tokenizer_o *tk, utoken *token, const uint16_t *text, int32_t first) {
  auto *D = static_cast<c_mdic *>(tk->object);
  auto *s = static_cast<spcmdic_utoken_idata *>(token->tokenizer_data);
  if (D == nullptr || s == nullptr || text == nullptr) return nullptr;
  token->is_compound = 0;
  int32_t i;
  if (first) {
    s->word_count = static_cast<int32_t>(segment_mixed_path_c_mdic(s->boundaries, s->codes, text, D, s->work));
    i = 0;
    s->in_latin = 0;
  } else {
    i = s->word_index + (s->in_latin ? 0 : 1);
  }
  const int32_t *bounds = s->boundaries->cells;
  utoken *result = nullptr;
  while (i < s->word_count && result == nullptr) {
    if (s->in_latin) {
      const ::token *t = s->latin_tokenizer->next_token(s->latin_tokenizer, s->latin_token, s->latin_text->buffer);
      if (t != nullptr) {
        result = hand_out_latin(token, s, t);
      } else {
        s->in_latin = 0;
        ++i;
      }
      continue;
    }
    const uint32_t start = i == 0 ? 0 : static_cast<uint32_t>(bounds[i - 1]);
    const uint32_t end = static_cast<uint32_t>(bounds[i]) - 1;
    if (s->codes->cells[i] != CMDIC_CODE_ASCII || D->ascii_tkzo == nullptr) {
      set_span(token, start, end, text);
      get_wddicinfo_c_state_ustring(token->info, token->text->units, s->codes->cells[i], D);
      if (token->length >= 4 && D->compound_cls != nullptr)
        token->is_compound =
            lookup_string_entry_u_classifier(token->compound, token->text->units, '/', D->compound_cls) ? 1 : 0;
      number_token(token, s);
      result = token;
      continue;
    }
    if (s->latin_tokenizer == nullptr) {
      s->latin_tokenizer = D->ascii_tkzo;
      s->latin_tokenizer->ref_count++;
      if (s->latin_tokenizer->kind == TKZ_KIND_GRAM)
        set_glue_dashes_gram_tokenizer(static_cast<gram_tokenizer *>(s->latin_tokenizer->impl));
      s->latin_token = s->latin_tokenizer->getToken(s->latin_tokenizer);
      if (s->latin_token != nullptr) s->latin_token->ref_count++;
    }
    clear_d_string(s->latin_text);
    for (uint32_t k = start; k <= end; ++k) d_string_add_char(s->latin_text, static_cast<char>(text[k] & 0xFF));
    set_at_d_string(s->latin_text, s->latin_text->length, 0);
    s->latin_start = static_cast<int32_t>(start);
    s->latin_last = static_cast<int32_t>(end);
    s->latin_length = static_cast<int32_t>(end - start + 1);
    const ::token *t = s->latin_tokenizer->first_token(s->latin_tokenizer, s->latin_token, s->latin_text->buffer);
    if (t != nullptr) {
      s->in_latin = 1;
      result = hand_out_latin(token, s, t);
    } else {
      ++i;
    }
  }
  if (result == nullptr) return nullptr;
  s->word_index = i;
  fill_utf8(token);
  return token;
}

u_tokenizer_o *init_u_tokenizer_o_spcmdic_tokenizer() {
  u_tokenizer_o *tk = init_u_tokenizer_o();
  if (tk == nullptr) return nullptr;
  tk->kind = CMDIC_FILE_TYPE;
  tk->first_token = first_tokenO_spcmdic_tokenizer;
  tk->next_token = next_tokenO_spcmdic_tokenizer;
  tk->write = write_c_mdic_u_tokenizer_o;
  tk->read = readO_spcmdic_tokenizer;
  tk->release = release_c_mdic_u_tokenizer_o;
  tk->get_token = getToken_spcmdic_tokenizer;
  tk->release_token = rmToken_spcmdic_tokenizer;
  tk->copy_token = cpToken_spcmdic_tokenizer;
  return tk;
}

int is_spcmdic_u_tokenizer_o(const u_tokenizer_o *tk) {
  return tk != nullptr && tk->first_token == first_tokenO_spcmdic_tokenizer ? 1 : 0;
}

u_tokenizer_o *spcmdic_to_u_tokenizer_o(c_mdic *dic) {
  u_tokenizer_o *tk = init_u_tokenizer_o_spcmdic_tokenizer();
  if (tk != nullptr && dic != nullptr) {
    tk->object = dic;
    dic->refcount++;
  }
  return tk;
}

utoken *first_utf_token_u_tokenizer_o_chinese(u_tokenizer_o *tk, utoken *token, const char *text) {
  if (!is_spcmdic_u_tokenizer_o(tk) || token == nullptr || token->tokenizer_data == nullptr || text == nullptr)
    return nullptr;
  const uint32_t bytes = static_cast<uint32_t>(strlen(text));
  if (token->position_map == nullptr) {
    token->converted = init_d_ustring(bytes + 10);
    token->position_map = init_dl_tab(bytes + 10);
    token->utf_text = init_d_string(100);
    token->utf_info = init_d_string(100);
    token->utf_compound = init_d_string(100);
  }
  token->mapped = 1;
  utf8_to_ucs2_map_d_ustring(token->converted, token->position_map, text);
  clear_spcmdic_utoken_idata(static_cast<spcmdic_utoken_idata *>(token->tokenizer_data));
  return find_next_token_spcmdic_tokenizer(tk, token, token->converted->units, 1);
}

utoken *first_utf_token_u_tokenizer_o(u_tokenizer_o *tk, utoken *token, const char *text) {
  if (tk == nullptr || tk->kind != static_cast<uint32_t>(CMDIC_FILE_TYPE)) return nullptr;
  return first_utf_token_u_tokenizer_o_chinese(tk, token, text);
}

utoken *next_utf_token_u_tokenizer_o(u_tokenizer_o *tk, utoken *token) {
  if (tk == nullptr || tk->kind != static_cast<uint32_t>(CMDIC_FILE_TYPE) || !is_spcmdic_u_tokenizer_o(tk) ||
      token == nullptr || token->mapped == 0 || token->tokenizer_data == nullptr)
    return nullptr;
  return find_next_token_spcmdic_tokenizer(tk, token, token->converted->units, 0);
}

int filter_info_cutkzo(d_ustring *out, const uint16_t *word, u_tokenizer_o *tk) {
  auto *D = static_cast<c_mdic *>(tk->object);
  if (D == nullptr || D->filter_cls == nullptr) return 0;
  return lookup_string_entry_u_classifier(out, word, '/', D->filter_cls) ? 1 : 0;
}

int normalization_info_cutkzo(d_ustring *out, const uint16_t *word, u_tokenizer_o *tk) {
  auto *D = static_cast<c_mdic *>(tk->object);
  if (D == nullptr || D->norm_cls == nullptr) return 0;
  return lookup_string_entry_u_classifier(out, word, '/', D->norm_cls) ? 1 : 0;
}

void load_speed_f_cmdic(u_tokenizer_o *tk, const char *path) {
  if (tk == nullptr || tk->kind != static_cast<uint32_t>(CMDIC_FILE_TYPE) || path == nullptr) return;
  auto *D = static_cast<c_mdic *>(tk->object);
  if (D == nullptr) return;
  FSOBJECT *fso = load_fsobject(path);
  if (fso == nullptr) return;
  fso->ref_count++;
  if (D->speed_fso != nullptr) D->speed_fso->rmO(D->speed_fso, D->owner);
  D->speed_fso = fso;
}

void load_ascii_tok_cmdic(u_tokenizer_o *tk, const char *path) {
  if (tk == nullptr || tk->kind != static_cast<uint32_t>(CMDIC_FILE_TYPE) || path == nullptr) return;
  auto *D = static_cast<c_mdic *>(tk->object);
  if (D == nullptr) return;
  tokenizer_o *tkzo = load_tokenizer_o(path);
  if (tkzo == nullptr) return;
  add_engl_info_c_mdic(D, tkzo);
  // The dictionary's holding is the only one.
  if (tkzo->ref_count > 1) tkzo->ref_count--;
}
