#include "classic_index/gf_document_adapter.h"

#include <cstring>
#include <mutex>
#include <string>

#include "classic_index/documents.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

gf_document *doc_of(document_o *r) { return static_cast<gf_document *>(r->object); }

const char *text_of(gf_document *d) {
  return d->part_kind != 0 ? d->title->buffer : d->body->buffer;
}

bool is_marker(const char *word) { return std::strncmp(word, "xybt", 4) == 0; }

// The pair tokenizer is the same fixed set every time: built once, shared
// (its walks keep their state in the caller's token).
tokenizer_o *pair_tokenizer() {
  static tokenizer_o *tk = [] {
    charset_tkize *set = init_from_regset_charset_tkize(latin1_word_class());
    return set != nullptr ? charset_tkize_to_tokenizer_o(set) : nullptr;
  }();
  return tk;
}

void compute_pairs(gf_document *d, const char *text) {
  d->pair_count = 0;
  tokenizer_o *tk = pair_tokenizer();
  if (tk == nullptr) return;
  token *t = getToken_tokenizer_o(tk);
  if (t == nullptr) return;
  std::string previous, joined;
  int32_t index = 0;
  for (token *r = first_token_tokenizer_o(tk, t, text); r != nullptr;
       r = next_token_tokenizer_o(tk, t, text), ++index) {
    const char *word = f_token_word(t);
    if (word == nullptr || is_marker(word)) continue;
    if (index > 0) {
      joined = previous + " " + word;
      set_at_dl_tab(d->pairs, static_cast<uint32_t>(d->pair_count++),
                    static_cast<int32_t>(bigram_to_num(joined.c_str())));
    }
    previous = word;
  }
  rmToken_tokenizer_o(tk, t, 0);
}

index_token *hand_out(gf_document *d, index_token *out) {
  cp_token_to_index_token(out, d->tok);
  out->doc_number = d->doc_number;
  out->is_boolean = is_marker(out->text->buffer) ? 1 : 0;
  return out;
}

}  // namespace

const char *latin1_word_class() {
  // ç ñ Ñ Á À Â Ä á à â ä ã É È Ê Ë é è ê ë Í Ì Î Ï î í ì ï Ó Ò Ô Ö ó ò ô ö õ ø
  // Ú Ù Û Ü ú ù û ü ý ÿ ß å æ, one Latin-1 byte each.
  return "[A-Za-z0-9"
         "\xE7\xF1\xD1\xC1\xC0\xC2\xC4\xE1\xE0\xE2\xE4\xE3\xC9\xC8\xCA\xCB\xE9\xE8\xEA\xEB"
         "\xCD\xCC\xCE\xCF\xEE\xED\xEC\xEF\xD3\xD2\xD4\xD6\xF3\xF2\xF4\xF6\xF5\xF8"
         "\xDA\xD9\xDB\xDC\xFA\xF9\xFB\xFC\xFD\xFF\xDF\xE5\xE6"
         "]";
}

uint32_t bigram_to_num(const char *text) {
  uint32_t h = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    const uint32_t c = (*p >= 'A' && *p <= 'Z') ? *p + 32u : *p;
    h = (c + h * 1999u) % 1000000u;
  }
  return h;
}

document_o *init_document_o_gf_document() {
  document_o *r = init_document_o();
  if (r == nullptr) return nullptr;
  r->rmO = rmO_gf_document;
  r->first_token_second = first_token_gf_document;
  r->next_token_second = next_token_gf_document;
  r->getText = getText_gf_document;
  r->getDate = getDate_gf_document;
  r->getInfo = getInfo_gf_document;
  r->getExternDocId = getExternDocId_gf_document;
  r->getDocType = getDocType_gf_document;
  r->getDocFID = getDocFID_gf_document;
  r->slot16 = nullptr;
  return r;
}

document_o *gf_document_to_document_o(gf_document *doc) {
  document_o *r = init_document_o_gf_document();
  if (r == nullptr) return nullptr;
  r->type_id = GF_DOCUMENT_TYPE;
  r->object = doc;
  return r;
}

void rmO_gf_document(document_o *r) {
  if (r == nullptr) return;
  if (r->ref_count < 2) {
    rm_gf_document(doc_of(r), 0);
    kx_free(r);
    return;
  }
  r->ref_count--;
}

const char *getText_gf_document(document_o *r) { return text_of(doc_of(r)); }
int32_t getDate_gf_document(document_o *r) { return doc_of(r)->date; }
const char *getInfo_gf_document(document_o *r) { return doc_of(r)->info->buffer; }
int32_t getDocFID_gf_document(document_o *r) { return doc_of(r)->doc_number; }
int32_t getDocType_gf_document(document_o *r) { return doc_of(r)->part_kind; }
int32_t getExternDocId_gf_document(document_o *r) {
  const gf_document *d = doc_of(r);
  return 2 * d->doc_number + (d->part_kind != 0 ? 1 : 0);
}

index_token *first_token_gf_document(document_o *r, index_token *out) {
  gf_document *d = doc_of(r);
  const char *text = text_of(d);
  if (d->pair_flag) compute_pairs(d, text);
  d->pair_phase = 0;
  d->pair_cursor = 0;
  if (first_token_tokenizer_o(d->tokenizer, d->tok, text) == nullptr) return nullptr;
  return hand_out(d, out);
}

index_token *next_token_gf_document(document_o *r, index_token *out) {
  gf_document *d = doc_of(r);
  if (!d->pair_phase) {
    if (next_token_tokenizer_o(d->tokenizer, d->tok, text_of(d)) != nullptr) return hand_out(d, out);
    if (!d->pair_flag) return nullptr;
    d->pair_phase = 1;
    d->pair_cursor = 0;
  }
  if (d->pair_cursor >= d->pair_count) return nullptr;
  d_string_adjust_size(out->text, 100);
  sprintf_d_string(out->text, "__c%d", get_at_dl_tab(d->pairs, static_cast<uint32_t>(d->pair_cursor++)));
  out->text_length = static_cast<int32_t>(out->text->length);
  out->doc_number = d->doc_number;
  out->is_boolean = 0;
  return out;
}
