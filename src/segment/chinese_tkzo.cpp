#include "segment/chinese_tkzo.h"

#include <cstring>

#include "encodings/chmap.h"
#include "encodings/chmap_conv.h"
#include "encodings/kx_encoding.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "segment/cutf8.h"
#include "segment/j_mdic.h"
#include "segment/jp_sp_tokenizer.h"
#include "segment/k_mdic.h"
#include "segment/spkmdic_tokenizer.h"
#include "segment/thai_tkzo.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_adapter.h"
#include "tokenize/tokenizer_o.h"

namespace {

// The Unicode tokenizers this container carries, by the kind code their
// objects hold.
struct u_kind_row {
  int32_t kind;
  u_tokenizer_o *(*make)();
};

const u_kind_row kUnicodeKinds[] = {
    {KMDIC_TYPE, init_u_tokenizer_o_spkmdic_tokenizer},
    {CUTF8_KIND, init_u_tokenizer_o_chinese_utf8_dictionary},
    {THAI_UTKZO_KIND, init_u_tokenizer_o_thai},
    {JMDIC_FILE_TYPE, init_u_tokenizer_o_spjmdic_tokenizer},
};

const u_kind_row *unicode_kind(int32_t kind) {
  for (const u_kind_row &row : kUnicodeKinds)
    if (row.kind == kind && row.make != nullptr) return &row;
  return nullptr;
}

void report_number(const char *format, int32_t value) {
  char text[128];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
  pup_exeption(KX_LEVEL_ERROR, text);
}

constexpr const char *kNotSupported = "utkzo file is not supported\n";
constexpr const char *kBad = "Bad chinese_tkzo in file.";

void release_u(u_tokenizer_o *u) {
  if (u != nullptr) rm_u_tokenizer_o(u, u->owner);
}

// The body after the cookie (or the old form's encoding): the Unicode
// tokenizer of the kind through its read operation, then the map.
bool read_parts(chinese_tkzo *tk, FILE *stream, u_tokenizer_o *u) {
  if (u == nullptr || u->read == nullptr || !u->read(u, stream)) {
    release_u(u);
    return false;
  }
  u->ref_count = 1;
  tk->u_tokenizer = u;
  tk->map = read_chmap(stream);
  if (tk->map == nullptr) return false;
  if (tk->map->ref_count < 1) tk->map->ref_count = 1;
  return true;
}

}  // namespace

chinese_tkzo *init_chinese_tkzo() {
  return static_cast<chinese_tkzo *>(kx_alloc0(sizeof(chinese_tkzo)));
}

void rm_chinese_tkzo(chinese_tkzo *tk, int32_t owner) {
  if (tk == nullptr || owner != tk->owner) return;
  if (tk->ref_count > 1) {
    tk->ref_count--;
    return;
  }
  release_u(tk->u_tokenizer);
  if (tk->map != nullptr) rm_chmap(tk->map, tk->map->owner);
  kx_free(tk);
}

void set_u_tokenizer_o_chinese_tkzo(chinese_tkzo *tk, u_tokenizer_o *u_tokenizer) {
  if (tk == nullptr || u_tokenizer == tk->u_tokenizer) return;
  if (u_tokenizer != nullptr) u_tokenizer->ref_count++;
  release_u(tk->u_tokenizer);
  tk->u_tokenizer = u_tokenizer;
}

void set_chmap_chinese_tkzo(chinese_tkzo *tk, chmap *map) {
  if (tk == nullptr || map == tk->map) return;
  if (map != nullptr) map->ref_count++;
  if (tk->map != nullptr) rm_chmap(tk->map, tk->map->owner);
  tk->map = map;
}

void set_input_encoding_chinese_tkzo(chinese_tkzo *tk, int32_t encoding) {
  if (tk != nullptr) tk->input_encoding = encoding;
}

// ---------------------------------------------------------------------------
// Stream forms

int write_chinese_tkzo(chinese_tkzo *tk, FILE *stream) {
  if (tk == nullptr || stream == nullptr || tk->u_tokenizer == nullptr) return 0;
  u_tokenizer_o *u = tk->u_tokenizer;
  chmap *empty = tk->map == nullptr ? init_chmap() : nullptr;
  const chmap *map = tk->map != nullptr ? tk->map : empty;
  int ok = 1;
  if (kx_write_older_than(CHINESE_TKZO_CURRENT_FORM_DATE)) {
    // The old form knows the Chinese UTF-8 dictionary tokenizer only.
    if (u->kind != static_cast<uint32_t>(CUTF8_KIND)) {
      pup_exeption(KX_LEVEL_ERROR, kNotSupported);
      ok = 0;
    } else {
      kx_write_int32_t(stream, tk->input_encoding);
      u->write(u, stream);
      write_chmap(stream, map);
    }
  } else if (unicode_kind(static_cast<int32_t>(u->kind)) == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, kNotSupported);
    ok = 0;
  } else {
    kx_write_int32_t(stream, CHINESE_TKZO_KIND);
    kx_write_int32_t(stream, CHINESE_TKZO_VERSION);
    int32_t index = 0;
    if (already_cooked_write_file_cookies(stream, tk, &index)) {
      write_cookie_file_cookies(stream, index);
    } else {
      index = get_new_write_cookie_file_cookies(stream, tk);
      if (index < 0) {
        ok = 0;
      } else {
        write_cookie_first_time_file_cookies(stream, index);
        kx_write_int32_t(stream, tk->input_encoding);
        kx_write_int32_t(stream, static_cast<int32_t>(u->kind));
        u->write(u, stream);
        write_chmap(stream, map);
      }
    }
  }
  if (empty != nullptr) rm_chmap(empty, empty->owner);
  return ok && std::ferror(stream) == 0 ? 1 : 0;
}

chinese_tkzo *read_chinese_tkzo(FILE *stream) {
  if (stream == nullptr || kx_stream_bytes_left(stream) < 4) {
    pup_exeption(KX_LEVEL_ERROR, kBad);
    return nullptr;
  }
  const int32_t first = kx_read_int32_t(stream);
  if (first != CHINESE_TKZO_KIND) {
    // The old form: the input encoding, a Chinese UTF-8 dictionary body and
    // the map.
    if (std::strcmp(id_to_iso_char_kx_encoding(first), "xx") == 0) {
      report_number("Incorrect file type (%u)\n", first);
      return nullptr;
    }
    chinese_tkzo *tk = init_chinese_tkzo();
    tk->input_encoding = first;
    if (!read_parts(tk, stream, init_u_tokenizer_o_chinese_utf8_dictionary())) {
      rm_chinese_tkzo(tk, 0);
      return nullptr;
    }
    return tk;
  }
  if (kx_stream_bytes_left(stream) < 12) {
    pup_exeption(KX_LEVEL_ERROR, kBad);
    return nullptr;
  }
  const int32_t version = kx_read_int32_t(stream);
  if (version != CHINESE_TKZO_VERSION) {
    report_number("Unknown version (%u)\n", version);
    return nullptr;
  }
  int32_t flag = 0;
  const int32_t index = read_cookie(stream, &flag);
  if (index < 0) {
    pup_exeption(KX_LEVEL_ERROR, kBad);
    return nullptr;
  }
  if (flag == 0) {
    auto *tk = static_cast<chinese_tkzo *>(get_kind_object_from_file_cookies(index, CHINESE_TKZO_KIND, stream));
    if (tk != nullptr) tk->ref_count++;
    return tk;
  }
  if (kx_stream_bytes_left(stream) < 8) {
    pup_exeption(KX_LEVEL_ERROR, kBad);
    return nullptr;
  }
  const int32_t encoding = kx_read_int32_t(stream);
  const u_kind_row *row = unicode_kind(kx_read_int32_t(stream));
  if (row == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, kNotSupported);
    return nullptr;
  }
  chinese_tkzo *tk = init_chinese_tkzo();
  tk->ref_count = 1;
  tk->input_encoding = encoding;
  if (!read_parts(tk, stream, row->make()) || add_kind_object_file_cookies(index, tk, CHINESE_TKZO_KIND, stream) < 0) {
    tk->ref_count = 0;
    rm_chinese_tkzo(tk, 0);
    return nullptr;
  }
  return tk;
}

// ---------------------------------------------------------------------------
// Walks

chinese_token_data *init_chinese_token_data() {
  auto *data = static_cast<chinese_token_data *>(kx_alloc0(sizeof(chinese_token_data)));
  if (data == nullptr) return nullptr;
  data->text = init_d_ustring(100);
  data->map = init_dl_tab(100);
  data->info = init_d_string(100);
  return data;
}

void clear_chinese_token_data(chinese_token_data *data) {
  if (data == nullptr) return;
  clear_d_ustring(data->text);
  clear_dl_tab(data->map);
  clear_d_string(data->info);
}

namespace {

void give_back_utoken(chinese_token_data *data, chinese_tkzo *tk) {
  if (data->utoken_ == nullptr) return;
  if (tk != nullptr && tk->u_tokenizer != nullptr)
    rm_token_u_tokenizer_o(tk->u_tokenizer, data->utoken_, 0);
  else
    rm_utoken(data->utoken_, 0);
  data->utoken_ = nullptr;
}

}  // namespace

void rm_chinese_token_data(chinese_token_data *data, chinese_tkzo *tk) {
  if (data == nullptr) return;
  give_back_utoken(data, tk);
  free_d_ustring(data->text);
  free_dl_tab(data->map);
  free_d_string(data->info);
  kx_free(data);
}

token *get_token_chinese_tkzo(chinese_tkzo *) {
  token *t = init_token();
  if (t != nullptr) t->kind_data = init_chinese_token_data();
  return t;
}

void rm_token_chinese_tkzo(chinese_tkzo *tk, token *t, int32_t owner) {
  if (t == nullptr) return;
  rm_chinese_token_data(static_cast<chinese_token_data *>(t->kind_data), tk);
  t->kind_data = nullptr;
  rm_token(t, owner);
}

const char *info_chinese_token(const token *t) {
  const auto *data = t != nullptr ? static_cast<const chinese_token_data *>(t->kind_data) : nullptr;
  return data != nullptr && data->info->buffer != nullptr ? data->info->buffer : "";
}

namespace {

// The conversion fills positions for UTF-8 input only: for another encoding
// each character is converted back on its own to learn its byte length.
void map_units_to_bytes(chinese_token_data *data, int32_t encoding, const chmap *map) {
  d_string *bytes = init_d_string(8);
  int32_t offset = 0;
  const uint16_t *u = data->text->units;
  for (uint32_t k = 0; k < data->text->length;) {
    const uint32_t n = u[k] >= 0xD800 && u[k] <= 0xDBFF && k + 1 < data->text->length ? 2 : 1;
    uint16_t one[3] = {u[k], n == 2 ? u[k + 1] : uint16_t{0}, 0};
    clear_d_string(bytes);
    const int32_t length =
        fromuni_chmap(bytes, one, encoding, map) && bytes->length > 0 ? static_cast<int32_t>(bytes->length) : 1;
    for (uint32_t j = 0; j < n; ++j) set_at_dl_tab(data->map, k + j, offset);
    offset += length;
    k += n;
  }
  free_d_string(bytes);
}

// Step 4 of both walks: the token from the Unicode token, or null when
// there is none. The utoken stays with the token for its next walk, so that
// a walk allocates nothing once the token has been used.
token *fill(token *t, const char *text, utoken *u) {
  auto *data = static_cast<chinese_token_data *>(t->kind_data);
  const uint32_t units = data->text->length;
  const int32_t bytes = data->bytes;
  if (u == nullptr || u->start >= units || u->end < u->start) {
    data->bytes = 0;  // the walk has ended
    return nullptr;
  }
  const int32_t start = get_at_dl_tab(data->map, u->start);
  const int32_t end = (u->end + 1 < units ? get_at_dl_tab(data->map, u->end + 1) : bytes) - 1;
  t->start = start;
  t->end = end >= start ? end : start;
  t->type = u->type;
  set_text_token(t, text + t->start, static_cast<uint64_t>(t->end - t->start + 1));
  clear_d_string(data->info);
  if (u->info != nullptr && u->info->length > 0) ucs2_to_utf8_d_string(data->info, u->info->units);
  return t;
}

}  // namespace

token *first_token_chinese_tkzo(chinese_tkzo *tk, token *t, const char *text) {
  if (tk == nullptr || t == nullptr || text == nullptr || text[0] == 0 || tk->u_tokenizer == nullptr) return nullptr;
  auto *data = static_cast<chinese_token_data *>(t->kind_data);
  if (data == nullptr) t->kind_data = data = init_chinese_token_data();
  clear_chinese_token_data(data);
  data->bytes = static_cast<int32_t>(std::strlen(text));
  const int32_t encoding = tk->input_encoding == 0 ? KX_ENC_UTF8 : tk->input_encoding;
  // UTF-8 needs no table: the direct conversion gives what the map's does.
  if (encoding == KX_ENC_UTF8)
    utf8_to_ucs2_map_d_ustring(data->text, data->map, text);
  else if (tk->map != nullptr && touni_chmap(data->text, text, 0, encoding, tk->map))
    map_units_to_bytes(data, encoding, tk->map);
  if (data->text->length == 0) return nullptr;
  u_tokenizer_o *u = tk->u_tokenizer;
  if (data->utoken_ == nullptr) data->utoken_ = get_token_u_tokenizer_o(u);
  if (data->utoken_ == nullptr) return nullptr;
  return fill(t, text, first_token_u_tokenizer_o(u, data->utoken_, data->text->units));
}

token *next_token_chinese_tkzo(chinese_tkzo *tk, token *t, const char *text) {
  if (tk == nullptr || t == nullptr || text == nullptr || tk->u_tokenizer == nullptr) return nullptr;
  auto *data = static_cast<chinese_token_data *>(t->kind_data);
  if (data == nullptr || data->utoken_ == nullptr || data->bytes == 0) return nullptr;
  return fill(t, text, next_token_u_tokenizer_o(tk->u_tokenizer, data->utoken_, data->text->units));
}

// ---------------------------------------------------------------------------
// tokenizer_o adapter

namespace {

chinese_tkzo *impl(tokenizer_o *tk) { return static_cast<chinese_tkzo *>(tk->impl); }

token *first_token_tokenizer_o_chinese(tokenizer_o *tk, token *t, const char *text) {
  return first_token_chinese_tkzo(impl(tk), t, text);
}
token *next_token_tokenizer_o_chinese(tokenizer_o *tk, token *t, const char *text) {
  return next_token_chinese_tkzo(impl(tk), t, text);
}
void universal_write_tokenizer_o_chinese(tokenizer_o *tk, FILE *stream) {
  kx_write_int32_t(stream, CHINESE_TKZO_KIND);
  write_tokenizer_o_chinese(tk, stream);
}
void *read_tokenizer_o_chinese(tokenizer_o *tk, FILE *stream) {
  if (kx_stream_bytes_left(stream) < 4) {
    pup_exeption(KX_LEVEL_ERROR, kBad);
    return nullptr;
  }
  const int32_t kind = kx_read_int32_t(stream);
  if (kind != CHINESE_TKZO_KIND) {
    report_number("Incorrect file type (%u)\n", kind);
    return nullptr;
  }
  tk->kind = kind;
  chinese_tkzo *c = read_chinese_tkzo(stream);
  tk->impl = c;
  return c;
}
void rm_tokenizer_o_chinese(tokenizer_o *tk, int32_t owner) {
  if (tk == nullptr) return;
  if (tk->ref_count <= 1) {
    rm_chinese_tkzo(impl(tk), owner);
    free_tokenizer_o_record(tk);
    return;
  }
  if (owner == tk->owner) tk->ref_count--;
}
token *get_token_tokenizer_o_chinese(tokenizer_o *tk) { return get_token_chinese_tkzo(impl(tk)); }
void rm_token_tokenizer_o_chinese(tokenizer_o *tk, token *t, int32_t owner) {
  rm_token_chinese_tkzo(impl(tk), t, owner);
}
case_semantic *case_semantic_tokenizer_o_chinese(tokenizer_o *) { return nullptr; }
case_mapping *casemapping_tokenizer_o_chinese(tokenizer_o *) { return nullptr; }
token *set_case_type_tokenizer_o_chinese(tokenizer_o *, token *t, case_mapping *) { return t; }
token *cp_token_tokenizer_o_chinese(tokenizer_o *, token *dst, const token *src) { return cp_token(dst, src); }

struct chinese_slots {
  static constexpr int32_t kind = CHINESE_TKZO_KIND;
  static constexpr tkz_walk_fn first_token = first_token_tokenizer_o_chinese;
  static constexpr tkz_walk_fn next_token = next_token_tokenizer_o_chinese;
  static constexpr tkz_write_fn write = universal_write_tokenizer_o_chinese;
  static constexpr tkz_read_fn read = read_tokenizer_o_chinese;
  static constexpr tkz_assert_fn assert_fn = nullptr;
  static constexpr tkz_rm_fn rm = rm_tokenizer_o_chinese;
  static constexpr tkz_get_token_fn getToken = get_token_tokenizer_o_chinese;
  static constexpr tkz_rm_token_fn rmToken = rm_token_tokenizer_o_chinese;
  static constexpr tkz_case_semantic_fn caseSemantic = case_semantic_tokenizer_o_chinese;
  static constexpr tkz_set_case_semantic_fn setCaseSemantic = nullptr;
  static constexpr tkz_casemapping_fn casemapping = casemapping_tokenizer_o_chinese;
  static constexpr tkz_set_case_type_fn set_case_type = set_case_type_tokenizer_o_chinese;
  static constexpr tkz_acquire_thread_fn acquireThread = nullptr;
  static constexpr tkz_cp_token_fn cpToken = cp_token_tokenizer_o_chinese;
  static constexpr tkz_mem_fn mem = nullptr;
  static constexpr tkz_serialize_fn serialize = nullptr;
  static constexpr tkz_serialize_to_file_fn serialize_to_file = nullptr;
  static constexpr tkz_rm_client_shmem_fn rm_client_shmem = nullptr;
};

}  // namespace

void write_tokenizer_o_chinese(tokenizer_o *tk, FILE *stream) {
  kx_write_int32_t(stream, tk->kind);
  write_chinese_tkzo(impl(tk), stream);
}

tokenizer_o *init_tokenizer_o_chinese() {
  tokenizer_o *tk = init_tokenizer_o();
  if (tk != nullptr) fill_slots_tokenizer_o<chinese_slots>(tk);
  return tk;
}

tokenizer_o *chinese_tkzo_to_tokenizer_o(chinese_tkzo *c) {
  tokenizer_o *tk = init_tokenizer_o_chinese();
  if (tk != nullptr) tk->impl = c;
  return tk;
}

int set_u_tokenizer_o_tokenizer_o_chinese(tokenizer_o *tk, u_tokenizer_o *u_tokenizer) {
  if (tk != nullptr && tk->kind == CHINESE_TKZO_KIND) set_u_tokenizer_o_chinese_tkzo(impl(tk), u_tokenizer);
  return 0;
}

int set_chmap_tokenizer_o_chinese(tokenizer_o *tk, chmap *map) {
  if (tk != nullptr && tk->kind == CHINESE_TKZO_KIND) set_chmap_chinese_tkzo(impl(tk), map);
  return 0;
}
