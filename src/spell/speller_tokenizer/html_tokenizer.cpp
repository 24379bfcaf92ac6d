// The HTML tokenizer, its composition into a word tokenizer, and the entity
// table.
#include "spell/speller_tokenizer/html_tokenizer.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "morphology/compose.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

html_tkz *record_of(tokenizer_o *tk) { return static_cast<html_tkz *>(tk->impl); }

constexpr uint64_t kRecordImage = 16;  // count, owner, mode, padding

// The Latin-1 letters of the word tokenizer, one byte each.
const char kLetters[] =
    "[A-Za-z\xE7\xF1\xD1\xC1\xC0\xC2\xC4\xE1\xE0\xE2\xE4\xE3\xC9\xC8\xCA\xCB\xE9\xE8\xEA\xEB"
    "\xCD\xCC\xCE\xCF\xEE\xED\xEC\xEF\xD3\xD2\xD4\xD6\xF3\xF2\xF4\xF6\xF5\xF8\xDA\xD9\xDB\xDC"
    "\xFA\xF9\xFB\xFC\xFD\xFF\xDF\xE5\xE6]";

// The piece from start in one of the two forms.
int32_t next_piece(const char *text, int32_t start, int32_t *end, int32_t *type, bool scripts) {
  const char *p = text + start;
  if (*p == 0) return 0;
  if (*p != '<') {
    const char *q = p;
    while (*q != 0 && *q != '<') ++q;
    *end = static_cast<int32_t>(q - text) - 1;
    *type = HTML_TEXT_RUN;
    return 1;
  }
  if (scripts && (strncmp(p, "<script", 7) == 0 || strncmp(p, "<SCRIPT", 7) == 0)) {
    const char *q = p + 7;
    for (; *q != 0; ++q)
      if (strncmp(q, "</script", 8) == 0 || strncmp(q, "</SCRIPT", 8) == 0) break;
    if (*q == 0) {
      *end = static_cast<int32_t>(q - text) - 1;
      *type = HTML_OPEN_TAG;
      return 1;
    }
    const char *after = q + 8;
    if (*after == '>') {
      *end = static_cast<int32_t>(after - text);
      *type = HTML_TAG;
    } else {
      *end = static_cast<int32_t>(after - text) - (*after == 0 ? 1 : 0);
      *type = HTML_OPEN_TAG;
    }
    return 1;
  }
  const char *q = p + 1;
  while (*q != 0 && *q != '>') ++q;
  if (*q == '>') {
    *end = static_cast<int32_t>(q - text);
    *type = HTML_TAG;
  } else {
    *end = static_cast<int32_t>(q - text) - 1;
    *type = HTML_OPEN_TAG;
  }
  return 1;
}

token *piece_from(tokenizer_o *tk, token *t, const char *text, int32_t from) {
  const html_tkz *r = record_of(tk);
  int32_t end = 0, type = 0;
  while (find_next_html_token(text, from, &end, &type)) {
    if (r->mode == 0 && type != HTML_TEXT_RUN) {
      from = end + 1;
      continue;
    }
    set_text_token(t, text + from, static_cast<uint64_t>(end - from + 1));
    t->start = from;
    t->end = end;
    return t;
  }
  return nullptr;
}

}  // namespace

int32_t find_next_html_token(const char *text, int32_t start, int32_t *end, int32_t *type) {
  return next_piece(text, start, end, type, false);
}

int32_t find_next_html_token2(const char *text, int32_t start, int32_t *end, int32_t *type) {
  return next_piece(text, start, end, type, true);
}

html_tkz *init_html_tkz(int32_t mode) {
  auto *r = static_cast<html_tkz *>(kx_alloc0(sizeof(html_tkz)));
  if (r != nullptr) r->mode = mode;
  return r;
}

void rm_html_tkz(html_tkz *record, int32_t owner) {
  if (record == nullptr || record->owner_tag != owner) return;
  if (record->ref_count > 1) {
    --record->ref_count;
    return;
  }
  kx_free(record);
}

tokenizer_o *init_html_tkz_tokenizer_o() {
  tokenizer_o *tk = init_tokenizer_o();
  if (tk == nullptr) return nullptr;
  tk->kind = TKZ_KIND_HTML;
  tk->first_token = first_token_html_tkzo_o;
  tk->next_token = next_token_html_tkzo_o;
  tk->rm = rm_html_tkzo_o;
  tk->getToken = getToken_html_tkzo_o;
  tk->rmToken = rmToken_html_tkzo_o;
  tk->cpToken = cpToken_html_tkzo_o;
  tk->mem = mem_html_tkzo_o;
  tk->serialize = serialize_html_tkzo_o;
  return tk;
}

tokenizer_o *html_tkz_to_tokenizer_o(html_tkz *record) {
  tokenizer_o *tk = init_html_tkz_tokenizer_o();
  if (tk == nullptr) return nullptr;
  tk->impl = record;
  if (record != nullptr && record->owner_tag == tk->owner) ++record->ref_count;
  return tk;
}

tokenizer_o *init_latin1_letters_tkz() {
  return charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize(kLetters));
}

tokenizer_o *init_word_html_tkz(int32_t mode) {
  tokenizer_o *html = html_tkz_to_tokenizer_o(init_html_tkz(mode));
  tokenizer_o *letters = init_latin1_letters_tkz();
  if (html == nullptr || letters == nullptr) return nullptr;
  return compose_tokenizer_o(html, letters);
}

token *first_token_html_tkzo_o(tokenizer_o *tk, token *t, const char *text) {
  return piece_from(tk, t, text, 0);
}

token *next_token_html_tkzo_o(tokenizer_o *tk, token *t, const char *text) {
  return piece_from(tk, t, text, t->end + 1);
}

void rm_html_tkzo_o(tokenizer_o *tk, int32_t owner) {
  if (tk == nullptr || tk->owner != owner) return;
  if (tk->ref_count > 1) {
    --tk->ref_count;
    return;
  }
  if (tk->owner != -1) rm_html_tkz(record_of(tk), owner);
  free_tokenizer_o_record(tk);
}

token *getToken_html_tkzo_o(tokenizer_o *) { return init_token(); }
void rmToken_html_tkzo_o(tokenizer_o *, token *t, int32_t owner) { rm_token(t, owner); }
token *cpToken_html_tkzo_o(tokenizer_o *, token *dst, const token *src) { return cp_token(dst, src); }

uint64_t mem_html_tkzo_o(tokenizer_o *) { return amem_size(TKZ_IMAGE_HEADER) + kRecordImage; }

uint64_t serialize_html_tkzo_o(tokenizer_o *tk, void *buffer) {
  auto *at = static_cast<unsigned char *>(buffer);
  unsigned char *record = at + amem_size(TKZ_IMAGE_HEADER);
  tkz_image_header(at, tk, am_bits(record));
  memset(record, 0, kRecordImage);
  const html_tkz *r = record_of(tk);
  kx_put_le32(record, r->ref_count);
  kx_put_le32(record + 4, static_cast<uint32_t>(r->owner_tag));
  kx_put_le32(record + 8, static_cast<uint32_t>(r->mode));
  return mem_html_tkzo_o(tk);
}

tokenizer_o *offset_pointers_html_tkzo_o(const void *image, uint64_t delta, int sign) {
  const auto *at = static_cast<const unsigned char *>(image);
  if (!am_in_relocation_window(at, TKZ_IMAGE_HEADER)) return nullptr;
  if (static_cast<int32_t>(kx_get_le32(at + 16)) != TKZ_KIND_HTML) return nullptr;
  int ok = 1;
  const void *record = offset_pointer_checked(
      reinterpret_cast<const void *>(static_cast<uintptr_t>(kx_get_le64(at + 8))), delta, sign,
      kRecordImage, &ok);
  if (!ok || record == nullptr) return nullptr;
  tokenizer_o *tk = init_html_tkz_tokenizer_o();
  if (tk == nullptr) return nullptr;
  tk->impl = const_cast<void *>(record);
  tk->ref_count = static_cast<int32_t>(kx_get_le32(at));
  tk->owner = -1;
  tk->rm_client_shmem = free_tokenizer_o_record;  // the record lies in the image
  return tk;
}

// ---------------------------------------------------------------- entities

html_special_char *load_from_file_html_special_char(FILE *stream) {
  std::string buffer;
  std::vector<uint32_t> starts, lengths, codes;
  d_string *line = init_d_string(100);
  if (line == nullptr) return nullptr;
  while (d_string_fgets(line, stream)) {
    const char *p = line->buffer;
    uint32_t code = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits <= 8) {
      code = code * 10 + static_cast<uint32_t>(*p - '0');
      ++p;
      ++digits;
    }
    // A code of nine digits or more does not fit the table's values.
    if (digits == 0 || (*p >= '0' && *p <= '9') || p[0] != ':' || p[1] != '&') continue;
    const char *entity = p + 1;
    const size_t n = strlen(entity);
    starts.push_back(static_cast<uint32_t>(buffer.size()));
    lengths.push_back(static_cast<uint32_t>(n));
    codes.push_back(code);
    buffer.append(entity, n);
  }
  free_d_string(line);

  auto *t = static_cast<html_special_char *>(kx_alloc0(sizeof(html_special_char)));
  if (t == nullptr) return nullptr;
  const uint32_t k = static_cast<uint32_t>(starts.size());
  t->names = init_hash_string(367, 0);
  t->offsets = static_cast<int32_t *>(kx_alloc(256 * sizeof(int32_t)));
  t->byte_length = static_cast<uint32_t *>(kx_alloc0(256 * sizeof(uint32_t)));
  t->buffer = static_cast<char *>(kx_alloc(buffer.size() + 1));
  t->entity_start = static_cast<uint32_t *>(kx_alloc(sizeof(uint32_t) * (k + 1)));
  t->entity_length = static_cast<uint32_t *>(kx_alloc(sizeof(uint32_t) * (k + 1)));
  t->entity_code = static_cast<uint32_t *>(kx_alloc(sizeof(uint32_t) * (k + 1)));
  if (t->names == nullptr || t->offsets == nullptr || t->byte_length == nullptr ||
      t->buffer == nullptr || t->entity_start == nullptr || t->entity_length == nullptr ||
      t->entity_code == nullptr) {
    rm_hsc(t);
    return nullptr;
  }
  for (int b = 0; b < 256; ++b) t->offsets[b] = -1;  // no entity: never offset 0
  memcpy(t->buffer, buffer.data(), buffer.size());
  t->buffer[buffer.size()] = 0;
  t->nb_entities = k;
  std::string key;
  for (uint32_t i = 0; i < k; ++i) {
    t->entity_start[i] = starts[i];
    t->entity_length[i] = lengths[i];
    t->entity_code[i] = codes[i];
    t->offsets[codes[i] & 255] = static_cast<int32_t>(starts[i]);
    t->byte_length[codes[i] & 255] = lengths[i];
    key.assign(buffer, starts[i], lengths[i]);
    add_elt_hash_string(t->names, key.c_str(), codes[i]);
  }
  return t;
}

void rm_hsc(html_special_char *table) {
  if (table == nullptr) return;
  if (table->names != nullptr) rm_hash_string(table->names, 0);
  kx_free(table->offsets);
  kx_free(table->byte_length);
  kx_free(table->buffer);
  kx_free(table->entity_start);
  kx_free(table->entity_length);
  kx_free(table->entity_code);
  kx_free(table);
}

namespace {

// The bytes of an entity before its ';' (all of it when it has none).
uint32_t name_length(const char *entity, uint32_t length) {
  const void *semi = memchr(entity, ';', length);
  return semi == nullptr ? length : static_cast<uint32_t>(static_cast<const char *>(semi) - entity);
}

}  // namespace

void html_entity_to_char(d_string *out, const char *text, const html_special_char *table) {
  clear_d_string(out);
  for (const char *p = text; *p != 0;) {
    if (*p == '&') {
      bool matched = false;
      for (uint32_t i = 0; i < table->nb_entities && !matched; ++i) {
        if ((table->entity_code[i] & 255) == 0) continue;
        const char *entity = table->buffer + table->entity_start[i];
        const uint32_t n = name_length(entity, table->entity_length[i]);
        if (strncmp(p, entity, n) != 0) continue;
        d_string_add_char(out, static_cast<char>(table->entity_code[i] & 255));
        p += n;
        if (*p == ';') ++p;
        matched = true;
      }
      if (matched) continue;
    }
    d_string_add_char(out, *p);
    ++p;
  }
}

void char_to_html_entity(d_string *out, const char *text, const html_special_char *table) {
  clear_d_string(out);
  for (const char *p = text; *p != 0; ++p) {
    const unsigned char b = static_cast<unsigned char>(*p);
    const bool replaced = b >= 0xA0 || b == '"' || b == '&' || b == '<' || b == '>';
    if (replaced && table->offsets[b] >= 0) {
      const char *entity = table->buffer + table->offsets[b];
      memcat_d_string(out, entity, name_length(entity, table->byte_length[b]));
      d_string_add_char(out, ';');
    } else {
      d_string_add_char(out, *p);
    }
  }
}
