// The Vietnamese tokenizer behind tokenizer_o (byte strings) and
// u_tokenizer_o (UCS-2), and its direct tagging path.
#include <cstring>

#include "encodings/unicode/utf8_conv.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/d_ustring.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "segment/thai_vi_support.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "segment/vietnamese_tag_result.h"
#include "segment/vietnamese_tkzo.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_adapter.h"
#include "tokenize/tokenizer_o.h"

namespace {


vietnamese_tkzo *impl(tokenizer_o *tk) { return impl_tokenizer_o<vietnamese_tkzo>(tk); }

struct vietnamese_slots {
  static constexpr int32_t kind = VIETNAMESE_TKZO_KIND;
  static constexpr tkz_walk_fn first_token = first_token_tokenizer_o_vietnamese_tkzo;
  static constexpr tkz_walk_fn next_token = next_token_tokenizer_o_vietnamese_tkzo;
  static constexpr tkz_write_fn write = write_tokenizer_o_vietnamese_tkzo;
  static constexpr tkz_read_fn read = read_tokenizer_o_vietnamese_tkzo;
  static constexpr tkz_assert_fn assert_fn = assert_tokenizer_o_vietnamese_tkzo;
  static constexpr tkz_rm_fn rm = rm_tokenizer_o_vietnamese_tkzo;
  static constexpr tkz_get_token_fn getToken = get_token_tokenizer_o_vietnamese_tkzo;
  static constexpr tkz_rm_token_fn rmToken = rm_token_tokenizer_o_vietnamese_tkzo;
  static constexpr tkz_case_semantic_fn caseSemantic = nullptr;
  static constexpr tkz_set_case_semantic_fn setCaseSemantic = nullptr;
  static constexpr tkz_casemapping_fn casemapping = nullptr;
  static constexpr tkz_set_case_type_fn set_case_type = nullptr;
  static constexpr tkz_acquire_thread_fn acquireThread = nullptr;
  static constexpr tkz_cp_token_fn cpToken = cp_token_tokenizer_o_vietnamese_tkzo;
  static constexpr tkz_mem_fn mem = nullptr;
  static constexpr tkz_serialize_fn serialize = nullptr;
  static constexpr tkz_serialize_to_file_fn serialize_to_file = nullptr;
  static constexpr tkz_rm_client_shmem_fn rm_client_shmem = nullptr;
};

}  // namespace

tokenizer_o *init_tokenizer_o_vietnamese_tkzo() {
  tokenizer_o *tk = init_tokenizer_o();
  if (tk != nullptr) fill_slots_tokenizer_o<vietnamese_slots>(tk);
  return tk;
}

tokenizer_o *vietnamese_tkzo_to_tokenizer_o(vietnamese_tkzo *rec) {
  tokenizer_o *tk = init_tokenizer_o_vietnamese_tkzo();
  if (tk != nullptr) tk->impl = rec;
  return tk;
}

token *first_token_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk, token *t, const char *text) {
  return first_token_vietnamese_tkzo(impl(tk), t, text);
}

token *next_token_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk, token *t, const char *text) {
  return next_token_vietnamese_tkzo(impl(tk), t, text);
}

void write_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk, FILE *stream) {
  kx_write_int32_t(stream, tk->kind);
  kx_write_int32_t(stream, VIETNAMESE_VERSION);
  write_vietnamese_tkzo(stream, impl(tk));
}

void *read_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk, FILE *stream) {
  const int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && left < 8) {
    pup_exeption(KX_LEVEL_ERROR, "Bad vietnamese_tkzo in file.");
    return nullptr;
  }
  tk->kind = kx_read_int32_t(stream);
  const auto version = static_cast<uint32_t>(kx_read_int32_t(stream));
  // An object without implementation would be used by later calls.
  if (version != static_cast<uint32_t>(VIETNAMESE_VERSION)) {
    report_number_thai_vi("Unknown version (%u)\n", version);
    return nullptr;
  }
  tk->impl = read_vietnamese_tkzo(stream);
  return tk->impl;
}

int32_t assert_tokenizer_o_vietnamese_tkzo(tokenizer_o *) { return 0; }

void rm_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk, int32_t) {
  if (tk == nullptr) return;
  if (tk->ref_count <= 1) {
    // The implementation belongs to this object alone: it goes with it,
    // whatever tag the caller holds the object under.
    vietnamese_tkzo *rec = impl(tk);
    if (rec != nullptr) rm_vietnamese_tkzo(rec, rec->owner);
    free_tokenizer_o_record(tk);
    return;
  }
  tk->ref_count--;
}

token *get_token_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk) { return get_token_vietnamese_tkzo(impl(tk)); }

void rm_token_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk, token *t, int32_t owner) {
  rm_token_vietnamese_tkzo(impl(tk), t, owner);
}

token *cp_token_tokenizer_o_vietnamese_tkzo(tokenizer_o *, token *dst, const token *src) {
  cp_token(dst, src);
  if (dst->kind_data == nullptr) dst->kind_data = init_vietnamese_token_data();
  const auto *from = static_cast<const vietnamese_token_data *>(src->kind_data);
  auto *to = static_cast<vietnamese_token_data *>(dst->kind_data);
  if (from == nullptr || to == nullptr || from == to) return dst;
  clear_vietnamese_token_data(to);
  for (int32_t k = 0; k < from->count; ++k) {
    const auto i = static_cast<uint32_t>(k);
    add_word_vietnamese_token_data(to, get_at_dl_tab(from->starts, i), get_at_dl_tab(from->ends, i),
                                   get_at_dl_tab(from->infos, i));
  }
  to->cursor = from->cursor;
  to->text_length = from->text_length;
  return dst;
}

const char *get_info_o_vietnamese_tkzo(tokenizer_o *tk, int32_t index) {
  return get_info_vietnamese_tkzo(impl(tk), index);
}

int save_tokenizer_o_vietnamese_tkzo(tokenizer_o *tk, const char *path) {
  FILE *f = std::fopen(path, "wb");
  if (f == nullptr) return 0;
  write_file_type(f, 1, TKZ_FILE_TYPE);
  kx_write_int32_t(f, tk->kind);
  write_tokenizer_o_vietnamese_tkzo(tk, f);
  const bool ok = std::ferror(f) == 0;
  return p_fclose(f) == 0 && ok ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The Unicode adapter

vietnamese_utoken_data *init_vietnamese_utoken_data() {
  auto *data = static_cast<vietnamese_utoken_data *>(kx_alloc0(sizeof(vietnamese_utoken_data)));
  if (data == nullptr) return nullptr;
  data->text = init_d_string(100);
  data->map = init_dl_tab(100);
  data->token = init_token();
  data->token->kind_data = init_vietnamese_token_data();
  return data;
}

void free_vietnamese_utoken_data(vietnamese_utoken_data *data) {
  if (data == nullptr) return;
  free_dl_tab(data->map);
  free_d_string(data->text);
  if (data->token != nullptr) {
    free_vietnamese_token_data(static_cast<vietnamese_token_data *>(data->token->kind_data));
    data->token->kind_data = nullptr;
    rm_token(data->token, 0);
  }
  kx_free(data);
}

void clear_vietnamese_utoken_data(vietnamese_utoken_data *data) {
  clear_d_string(data->text);
  clear_dl_tab(data->map);
  if (data->token->kind_data != nullptr)
    clear_vietnamese_token_data(static_cast<vietnamese_token_data *>(data->token->kind_data));
  clear_token(data->token);
}

namespace {

tokenizer_o *inner(u_tokenizer_o *tk) { return static_cast<tokenizer_o *>(tk->object); }

// The byte token as UCS-2 positions, word and info.
utoken *to_utoken(u_tokenizer_o *tk, utoken *u, const token *t, const uint16_t *text) {
  auto *data = static_cast<vietnamese_utoken_data *>(u->tokenizer_data);
  const auto bytes = static_cast<uint32_t>(data->text->length);
  if (t->start < 0 || t->end < t->start || static_cast<uint32_t>(t->end) >= bytes) return nullptr;
  u->start = static_cast<uint32_t>(get_at_dl_tab(data->map, static_cast<uint32_t>(t->start)));
  u->end = static_cast<uint32_t>(get_at_dl_tab(data->map, static_cast<uint32_t>(t->end)));
  // The four bytes of a surrogate pair all name its lead.
  if (text[u->end] >= 0xD800 && text[u->end] <= 0xDBFF && text[u->end + 1] >= 0xDC00 && text[u->end + 1] <= 0xDFFF)
    ++u->end;
  u->length = u->end - u->start + 1;
  u->type = t->type;
  utf8_to_ucs2_d_ustring(u->text, t->word->buffer);
  utf8_to_ucs2_d_ustring(u->info, get_info_o_vietnamese_tkzo(inner(tk), t->type));
  return u;
}

}  // namespace

u_tokenizer_o *init_u_tokenizer_o_vietnamese_tkzo() {
  u_tokenizer_o *tk = init_u_tokenizer_o();
  if (tk == nullptr) return nullptr;
  tk->first_token = first_token_u_tokenizer_o_vietnamese_tkzo;
  tk->next_token = next_token_u_tokenizer_o_vietnamese_tkzo;
  tk->write = write_u_tokenizer_o_vietnamese_tkzo;
  tk->read = read_u_tokenizer_o_vietnamese_tkzo;
  tk->release = rm_u_tokenizer_o_vietnamese_tkzo;
  tk->get_token = get_token_u_tokenizer_o_vietnamese_tkzo;
  tk->release_token = rm_token_u_tokenizer_o_vietnamese_tkzo;
  tk->kind = VIETNAMESE_UTKZO_KIND;
  return tk;
}

u_tokenizer_o *vietnamese_tkzo_to_u_tokenizer_o(tokenizer_o *byte_tokenizer) {
  u_tokenizer_o *tk = init_u_tokenizer_o_vietnamese_tkzo();
  if (tk != nullptr) tk->object = byte_tokenizer;
  return tk;
}

utoken *first_token_u_tokenizer_o_vietnamese_tkzo(u_tokenizer_o *tk, utoken *u, const uint16_t *text) {
  if (tk == nullptr || inner(tk) == nullptr || u == nullptr || u->tokenizer_data == nullptr || text == nullptr)
    return nullptr;
  auto *data = static_cast<vietnamese_utoken_data *>(u->tokenizer_data);
  clear_vietnamese_utoken_data(data);
  ucs2_to_utf8_map_d_string(data->map, data->text, text);
  tokenizer_o *b = inner(tk);
  token *t = b->first_token(b, data->token, data->text->buffer);
  return t != nullptr ? to_utoken(tk, u, t, text) : nullptr;
}

utoken *next_token_u_tokenizer_o_vietnamese_tkzo(u_tokenizer_o *tk, utoken *u, const uint16_t *text) {
  if (tk == nullptr || inner(tk) == nullptr || u == nullptr || u->tokenizer_data == nullptr || text == nullptr)
    return nullptr;
  auto *data = static_cast<vietnamese_utoken_data *>(u->tokenizer_data);
  tokenizer_o *b = inner(tk);
  token *t = b->next_token(b, data->token, data->text->buffer);
  return t != nullptr ? to_utoken(tk, u, t, text) : nullptr;
}

int write_u_tokenizer_o_vietnamese_tkzo(u_tokenizer_o *tk, FILE *stream) {
  if (inner(tk) == nullptr) return 0;
  kx_write_int32_t(stream, VIETNAMESE_UTKZO_KIND);
  write_tokenizer_o_vietnamese_tkzo(inner(tk), stream);
  return std::ferror(stream) == 0 ? 1 : 0;
}

int read_u_tokenizer_o_vietnamese_tkzo(u_tokenizer_o *tk, FILE *stream) {
  const int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && left < 4) {
    pup_exeption(KX_LEVEL_ERROR, "Bad vietnamese_tkzo in file.");
    return 0;
  }
  const auto code = static_cast<uint32_t>(kx_read_int32_t(stream));
  tk->kind = code;
  if (code != static_cast<uint32_t>(VIETNAMESE_UTKZO_KIND)) {
    report_number_thai_vi("Incorrect file type (%u)\n", code);
    return 0;
  }
  tokenizer_o *b = init_tokenizer_o_vietnamese_tkzo();
  if (b == nullptr) return 0;
  if (b->read(b, stream) == nullptr) {
    free_tokenizer_o_record(b);
    return 0;
  }
  tk->object = b;
  return 1;
}

void rm_u_tokenizer_o_vietnamese_tkzo(u_tokenizer_o *tk, int32_t owner) {
  if (tk == nullptr) return;
  if (tk->ref_count <= 1) {
    if (inner(tk) != nullptr) rm_tokenizer_o(inner(tk), owner);
    kx_free(tk);
    return;
  }
  tk->ref_count--;
}

utoken *get_token_u_tokenizer_o_vietnamese_tkzo(u_tokenizer_o *) {
  utoken *u = init_utoken();
  if (u == nullptr) return nullptr;
  u->tokenizer_data = init_vietnamese_utoken_data();
  return u;
}

void rm_token_u_tokenizer_o_vietnamese_tkzo(u_tokenizer_o *, utoken *u, int32_t owner) {
  if (u == nullptr) return;
  free_vietnamese_utoken_data(static_cast<vietnamese_utoken_data *>(u->tokenizer_data));
  u->tokenizer_data = nullptr;
  rm_utoken(u, owner);
}

int save_u_tokenizer_o_vietnamese_tkzo(u_tokenizer_o *tk, const char *path) {
  FILE *f = std::fopen(path, "wb");
  if (f == nullptr) return 0;
  kx_write_int32_t(f, VIETNAMESE_UTKZO_KIND);
  const int ok = write_u_tokenizer_o_vietnamese_tkzo(tk, f);
  return p_fclose(f) == 0 && ok ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Direct tagging

u_htagger_result *init_direct_u_htagger_result() {
  auto *r = static_cast<u_htagger_result *>(kx_alloc0(sizeof(u_htagger_result)));
  if (r == nullptr) return nullptr;
  r->starts = init_dl_tab(100);
  r->ends = init_dl_tab(100);
  r->direct_tags = init_d_strings(1000);
  r->direct_words = init_d_strings(1000);
  return r;
}

void rm_direct_u_htagger_result(u_htagger_result *r) {
  if (r == nullptr) return;
  free_dl_tab(r->starts);
  free_dl_tab(r->ends);
  rm_d_strings(r->direct_tags, r->direct_tags->owner);
  rm_d_strings(r->direct_words, r->direct_words->owner);
  kx_free(r);
}

int32_t tag_string_o_vietnamese_tkzo(u_htagger_result *result, const char *text, tokenizer_o *tk, u_htagger *) {
  result->direct = 1;
  token *t = tk->getToken(tk);
  d_string *tag = init_d_string(100);
  int32_t i = 0;
  for (token *x = tk->first_token(tk, t, text); x != nullptr; x = tk->next_token(tk, t, text), ++i) {
    const auto at = static_cast<uint32_t>(i);
    set_at_dl_tab(result->starts, at, x->start);
    set_at_dl_tab(result->ends, at, x->end);
    const char *info = get_info_o_vietnamese_tkzo(tk, x->type);
    const char *comma = std::strchr(info, ',');
    strncpy_d_string(tag, info, comma != nullptr ? static_cast<uint64_t>(comma - info) : std::strlen(info));
    set_at_d_strings(result->direct_tags, at, tag->buffer);
    set_at_d_strings(result->direct_words, at, x->word->buffer);
  }
  result->word_count = i;
  tk->rmToken(tk, t, 0);
  free_d_string(tag);
  return i;
}
