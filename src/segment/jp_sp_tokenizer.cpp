#include "segment/jp_sp_tokenizer.h"
#include "segment/segment_common.h"

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "fst/fsobject.h"
#include "segment/c_mdic_graph.h"
#include "segment/j_mdic.h"
#include "segment/j_mdic_mixed_path.h"
#include "segment/jp_tokenizer.h"
#include "segment/k_mdic.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"
#include "tokenize/u_classifier.h"

// ------------------------------------------------------------------ chunks

spjmdic_chunks *init_spjmdic_chunks() {
  auto *c = static_cast<spjmdic_chunks *>(kx_alloc0(sizeof(spjmdic_chunks)));
  if (c == nullptr) return nullptr;
  c->texts = init_dp_tab(16);
  c->starts = init_dl_tab(16);
  c->ends = init_dl_tab(16);
  return c;
}

void rm_spjmdic_chunks(spjmdic_chunks *c, int32_t owner) {
  if (c == nullptr || owner != c->owner) return;
  if (c->refcount > 1) {
    c->refcount--;
    return;
  }
  for (uint32_t i = 0; i < c->texts->size; ++i)
    if (auto *s = static_cast<d_ustring *>(get_at_dp_tab(c->texts, i))) free_d_ustring(s);
  free_dp_tab(c->texts);
  free_dl_tab(c->starts);
  free_dl_tab(c->ends);
  kx_free(c);
}

void break_unibuff_spjmdic_chunks(spjmdic_chunks *c, const uint16_t *text) {
  c->nb_chunks = 0;
  uint32_t p = 0;
  while (text != nullptr && text[p] != 0) {
    const uint32_t start = p;
    while (text[p] != 0 && p - start < SPJMDIC_CHUNK_MIN) ++p;
    // Past 900 units a chunk ends at a line feed, a blank or CJK punctuation.
    while (text[p] != 0 && text[p] != 0x0A && text[p] != 0x20 && !is_punct_jp(text[p]) &&
           p - start < SPJMDIC_CHUNK_MAX)
      ++p;
    // A chunk never ends between the two units of a character.
    if (p > start && inside_pair(text, p - 1)) ++p;
    const uint32_t i = static_cast<uint32_t>(c->nb_chunks);
    auto *s = static_cast<d_ustring *>(get_at_dp_tab(c->texts, i));
    if (s == nullptr) {
      s = init_d_ustring(1010);
      set_at_dp_tab(c->texts, i, s);
    }
    assign_units(s, text + start, p - start);
    set_at_dl_tab(c->starts, i, static_cast<int32_t>(start));
    set_at_dl_tab(c->ends, i, static_cast<int32_t>(p));
    c->nb_chunks++;
  }
}

const uint16_t *get_chunk_spjmdic_utoken_idata(uint32_t *start, uint32_t *end, const spjmdic_chunks *c, int32_t i) {
  if (i < 0 || i >= c->nb_chunks) return nullptr;
  if (start != nullptr) *start = static_cast<uint32_t>(c->starts->cells[i]);
  if (end != nullptr) *end = static_cast<uint32_t>(c->ends->cells[i]);
  return static_cast<d_ustring *>(get_at_dp_tab(c->texts, static_cast<uint32_t>(i)))->units;
}

// -------------------------------------------------------------- token data

spjmdic_utoken_idata *init_spjmdic_utoken_idata() {
  auto *d = static_cast<spjmdic_utoken_idata *>(kx_alloc0(sizeof(spjmdic_utoken_idata)));
  if (d == nullptr) return nullptr;
  d->ends = init_dl_tab(10000);
  d->codes = init_dl_tab(10000);
  d->graph = new_graph_c_mdic();
  d->ascii_bytes = init_d_string(1000);
  d->engine = init_loc_seg_jmdic_engine();
  d->chunks = init_spjmdic_chunks();
  return d;
}

void clear_spjmdic_utoken_idata(spjmdic_utoken_idata *d) {
  d->ascii_mode = 0;
  d->word_index = 0;
  d->ascii_start = 0;
  d->ascii_end = 0;
  d->ascii_len = 0;
  d->nb_words = 0;
}

void cp_spjmdic_utoken_idata(spjmdic_utoken_idata *to, const spjmdic_utoken_idata *from) {
  to->nb_words = from->nb_words;
  for (int32_t k = 0; k < from->nb_words; ++k) {
    set_at_dl_tab(to->ends, static_cast<uint32_t>(k), from->ends->cells[k]);
    set_at_dl_tab(to->codes, static_cast<uint32_t>(k), from->codes->cells[k]);
  }
}

void rm_spjmdic_utoken_idata(spjmdic_utoken_idata *d, int32_t owner) {
  if (d == nullptr || owner != d->owner) return;
  if (d->refcount > 1) {
    d->refcount--;
    return;
  }
  rm_spjmdic_chunks(d->chunks, 0);
  free_dl_tab(d->ends);
  free_dl_tab(d->codes);
  if (d->graph != nullptr) d->graph->rmO(d->graph, owner);
  free_d_string(d->ascii_bytes);
  if (d->ascii_token != nullptr && d->ascii_tkzo != nullptr) {
    d->ascii_tkzo->rmToken(d->ascii_tkzo, d->ascii_token, owner);
    rm_tokenizer_o(d->ascii_tkzo, owner);
  }
  rm_loc_seg_jmdic_engine(d->engine, d->engine != nullptr ? d->engine->owner : 0);
  kx_free(d);
}

// --------------------------------------------------------------- the walk

namespace {

uint32_t segment_chunk(spjmdic_utoken_idata *d, const j_mdic *dic) {
  const uint16_t *chunk = get_chunk_spjmdic_utoken_idata(nullptr, nullptr, d->chunks, d->chunk_index);
  d->nb_words = chunk != nullptr ? static_cast<int32_t>(segment_mixed_path_j_mdic(d->ends, d->codes, chunk, dic,
                                                                                   d->engine))
                                 : 0;
  return static_cast<uint32_t>(d->nb_words);
}

void set_span(utoken *token, uint32_t start, uint32_t end, const uint16_t *text) {
  token->start = start;
  token->end = end;
  token->length = end - start + 1;
  assign_units(token->text, text + start, end - start + 1);
}

// A byte token placed in the whole text; each byte widens to its own unit.
void hand_out_ascii(utoken *token, spjmdic_utoken_idata *d, const ::token *t, uint32_t c0) {
  token->start = c0 + static_cast<uint32_t>(d->ascii_start + t->start);
  token->end = c0 + static_cast<uint32_t>(d->ascii_start + t->end);
  token->length = token->end - token->start + 1;
  clear_d_ustring(token->text);
  if (t->word != nullptr)
    for (uint64_t k = 0; k < t->word->length; ++k)
      d_ustring_add_char(token->text, static_cast<uint8_t>(t->word->buffer[k]));
  if (d->no_information)
    clear_d_ustring(token->info);
  else
    strcpy_ascii_d_ustring(token->info, "ASCII");
  token->type = t->type;
}

}  // namespace

utoken *find_next_token_spjmdic_tokenizer(u_tokenizer_o *tk, utoken *token, const uint16_t *text, int32_t first) {
  auto *dic = static_cast<j_mdic *>(tk->object);
  auto *d = static_cast<spjmdic_utoken_idata *>(token->tokenizer_data);
  if (dic == nullptr || d == nullptr || text == nullptr || dic->dic_fso == nullptr) return nullptr;
  token->is_compound = 0;
  int32_t t;
  if (first) {
    break_unibuff_spjmdic_chunks(d->chunks, text);
    d->chunk_index = 0;
    segment_chunk(d, dic);
    t = 0;
  } else {
    t = d->ascii_mode ? d->word_index : d->word_index + 1;
  }
  while (d->chunk_index < d->chunks->nb_chunks) {
    uint32_t c0 = 0;
    const uint16_t *chunk = get_chunk_spjmdic_utoken_idata(&c0, nullptr, d->chunks, d->chunk_index);
    const int32_t *ends = d->ends->cells;
    while (t < d->nb_words) {
      const uint32_t start = t == 0 ? 0 : static_cast<uint32_t>(ends[t - 1]);
      const uint32_t end = static_cast<uint32_t>(ends[t]) - 1;
      const int32_t code = d->codes->cells[t];
      if (code == JMDIC_CODE_ASCII && dic->ascii_tkzo != nullptr) {
        const ::token *bt = nullptr;
        const bool run_start = d->ascii_mode == 0;
        if (run_start) {
          if (d->ascii_tkzo == nullptr) {
            d->ascii_tkzo = dic->ascii_tkzo;
            if (dic->owner == token->owner) d->ascii_tkzo->ref_count++;
            d->ascii_token = d->ascii_tkzo->getToken(d->ascii_tkzo);
          }
          // The run's low bytes, written in place once the room is made.
          clear_d_string(d->ascii_bytes);
          const uint32_t run = end - start + 1;
          set_at_d_string(d->ascii_bytes, run, 0);
          for (uint32_t k = 0; k < run; ++k) d->ascii_bytes->buffer[k] = static_cast<char>(chunk[start + k] & 0xFF);
          d->ascii_start = static_cast<int32_t>(start);
          d->ascii_end = static_cast<int32_t>(end);
          d->ascii_len = static_cast<int32_t>(end - start + 1);
          bt = d->ascii_tkzo->first_token(d->ascii_tkzo, d->ascii_token, d->ascii_bytes->buffer);
        } else {
          bt = d->ascii_tkzo->next_token(d->ascii_tkzo, d->ascii_token, d->ascii_bytes->buffer);
        }
        if (bt == nullptr) {
          d->ascii_mode = 0;
          ++t;
          continue;
        }
        d->ascii_mode = 1;
        hand_out_ascii(token, d, bt, c0);
        if (!run_start) {
          token->counter1++;
          token->counter2++;
          d->word_number++;
        } else if (first) {
          token->counter1 = token->counter2 = 0;
          d->word_number = 0;
        } else {
          token->counter1 = token->counter2 = d->word_number + 1;
          d->word_number++;
        }
        d->word_index = t;
        return token;
      }
      set_span(token, c0 + start, c0 + end, text);
      token->counter1 = token->counter2 = d->word_number;
      if (is_punct_jp(token->text->units[0])) {
        token->type = 5;  // shares the number of the word after it
      } else {
        token->type = 2;
        d->word_number++;
      }
      if (d->no_information)
        clear_d_ustring(token->info);
      else
        get_wddicinfo_j_state_ustring(token->info, token->text->units, code, dic);
      if (dic->compound_cls != nullptr &&
          lookup_string_entry_u_classifier(token->compound, token->text->units, '/', dic->compound_cls)) {
        token->is_compound = 1;
        token->type = 3;
      }
      d->word_index = t;
      return token;
    }
    d->chunk_index++;
    d->ascii_mode = 0;
    if (segment_chunk(d, dic) == 0 && d->chunk_index >= d->chunks->nb_chunks) break;
    t = 0;
  }
  return nullptr;
}

// ----------------------------------------------------------------- object

namespace {

utoken *first_tokenO_spjmdic_tokenizer(u_tokenizer_o *tk, utoken *token, const uint16_t *text) {
  if (token == nullptr || token->tokenizer_data == nullptr) return nullptr;
  clear_spjmdic_utoken_idata(static_cast<spjmdic_utoken_idata *>(token->tokenizer_data));
  return find_next_token_spjmdic_tokenizer(tk, token, text, 1);
}
utoken *next_tokenO_spjmdic_tokenizer(u_tokenizer_o *tk, utoken *token, const uint16_t *text) {
  if (token == nullptr || token->tokenizer_data == nullptr) return nullptr;
  return find_next_token_spjmdic_tokenizer(tk, token, text, 0);
}
int readO_spjmdic_tokenizer(u_tokenizer_o *tk, FILE *stream) {
  // The carried kind code comes first.
  if (kx_stream_bytes_left(stream) < 4) return 0;
  kx_read_int32_t(stream);
  return readO_jmdic_tokenizer(tk, stream);
}
utoken *getToken_spjmdic_tokenizer(u_tokenizer_o *) {
  utoken *token = init_utoken();
  if (token != nullptr) token->tokenizer_data = init_spjmdic_utoken_idata();
  return token;
}
void rmToken_spjmdic_tokenizer(u_tokenizer_o *, utoken *token, int32_t owner) {
  if (token == nullptr) return;
  if (token->ref_count <= 1) {
    rm_spjmdic_utoken_idata(static_cast<spjmdic_utoken_idata *>(token->tokenizer_data), owner);
    token->tokenizer_data = nullptr;
  }
  rm_utoken(token, owner);
}
utoken *cpToken_spjmdic_tokenizer(u_tokenizer_o *, utoken *to, const utoken *from) {
  if (to->tokenizer_data != nullptr && from->tokenizer_data != nullptr)
    cp_spjmdic_utoken_idata(static_cast<spjmdic_utoken_idata *>(to->tokenizer_data),
                            static_cast<const spjmdic_utoken_idata *>(from->tokenizer_data));
  cp_utoken(to, from);
  return to;
}

j_mdic *japanese_dictionary(u_tokenizer_o *tk) {
  return tk != nullptr && tk->kind == static_cast<uint32_t>(JMDIC_FILE_TYPE) ? static_cast<j_mdic *>(tk->object)
                                                                              : nullptr;
}

}  // namespace

int32_t set_information_spjmdic_token(u_tokenizer_o *tk, utoken *token, int32_t wanted) {
  if (tk == nullptr || token == nullptr || token->tokenizer_data == nullptr ||
      tk->get_token != getToken_spjmdic_tokenizer)
    return 0;
  static_cast<spjmdic_utoken_idata *>(token->tokenizer_data)->no_information = wanted ? 0 : 1;
  return 1;
}

u_tokenizer_o *init_u_tokenizer_o_spjmdic_tokenizer() {
  u_tokenizer_o *tk = init_u_tokenizer_o();
  if (tk == nullptr) return nullptr;
  tk->kind = JMDIC_FILE_TYPE;
  tk->first_token = first_tokenO_spjmdic_tokenizer;
  tk->next_token = next_tokenO_spjmdic_tokenizer;
  tk->write = writeO_jmdic_tokenizer;
  tk->read = readO_spjmdic_tokenizer;
  tk->release = rmO_jmdic_tokenizer;
  tk->get_token = getToken_spjmdic_tokenizer;
  tk->release_token = rmToken_spjmdic_tokenizer;
  tk->copy_token = cpToken_spjmdic_tokenizer;
  return tk;
}

u_tokenizer_o *spjmdic_to_u_tokenizer_o(j_mdic *dic) {
  u_tokenizer_o *tk = init_u_tokenizer_o_spjmdic_tokenizer();
  if (tk != nullptr && dic != nullptr) {
    tk->object = dic;
    dic->refcount++;
  }
  return tk;
}

int32_t morpho_analyze_jutkzo(d_ustring *out, const uint16_t *word, u_tokenizer_o *tk, void *a) {
  return morpho_analyze_j_mdic(out, word, static_cast<j_mdic *>(tk->object), a);
}

int32_t morpho_analyze_utkzo(d_ustring *out, const uint16_t *word, u_tokenizer_o *tk, void *a) {
  if (tk != nullptr && tk->kind == static_cast<uint32_t>(KMDIC_TYPE))
    return morpho_analyze_segmented_token_kutkzo(out, word, tk);
  if (j_mdic *dic = japanese_dictionary(tk)) return morpho_analyze_j_mdic(out, word, dic, a);
  strcpy_d_ustring(out, word);
  return 1;
}

int32_t filter_info_utkzo(d_ustring *out, const uint16_t *word, u_tokenizer_o *tk) {
  j_mdic *dic = japanese_dictionary(tk);
  if (dic == nullptr || dic->filter_cls == nullptr) return 0;
  if (!lookup_string_entry_u_classifier(out, word, '/', dic->filter_cls)) return 0;
  return out->length > 5 && out->units[5] == '2' ? 2 : 1;
}

int32_t filter_info_jutkzo(d_ustring *out, const uint16_t *word, u_tokenizer_o *tk) {
  return filter_info_utkzo(out, word, tk);
}

int32_t normalization_info_utkzo(d_ustring *out, void *, const uint16_t *word, u_tokenizer_o *tk) {
  j_mdic *dic = japanese_dictionary(tk);
  if (dic == nullptr || dic->norm_cls == nullptr) return 0;
  if (!lookup_string_entry_u_classifier(out, word, '/', dic->norm_cls)) return 0;
  int32_t commas = 0;
  for (uint32_t k = 0; k < out->length; ++k) commas += out->units[k] == ',' ? 1 : 0;
  return commas + 1;
}

int32_t normalization_info_jutkzo(d_ustring *out, void *a, const uint16_t *word, u_tokenizer_o *tk) {
  return normalization_info_utkzo(out, a, word, tk);
}
