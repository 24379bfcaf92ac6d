// The speller word tokenizers: character classes, the word searches and
// the tokenizer-object adapters.
#include "spell/speller_tokenizer/speller_tokenizer.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

// Separators of the plain kind; writable: set_keep_hyphens turns '-' into ' '.
unsigned char white_spaces[25] = {'-', ' ', '\t', '\r', '\n', '~', 0x40, '"', 0x60,
                                  '(', ')', ']',  '[',  '{',  '}', '%', '$',  ':',
                                  ',', ';', '?',  0xBF, '/',  '!', 0xA1};
const unsigned char invalid_chars[6] = {'*', '+', '=', '<', '>', '#'};
const unsigned char tex_white_spaces[23] = {'-', ' ', '\t', '\r', '\n', '~', 0x40, '"',
                                            0x60, '(', ')', ']', '[', '{', '}', '%',
                                            '$', ':', ',', ';', '?', '/', '!'};
const unsigned char tex_invalid_chars[18] = {'0', '1', '2', '3', '4', '5', '6', '7', '8',
                                             '9', '*', '+', '=', '<', '>', '#', '_', '^'};

template <size_t N>
bool in_table(const unsigned char (&table)[N], unsigned char b) {
  for (unsigned char c : table)
    if (c == b) return true;
  return false;
}

// Contractions at an apostrophe, each compared over its first n bytes.
struct Contraction {
  const char *text;
  size_t n;
};
const Contraction kContractions[] = {{"'nt", 3}, {"'t", 2}, {"'d", 2},
                                     {"'re", 2}, {"'ve", 2}, {"'ll", 3}};

bool contraction_at(const char *place) {
  for (const Contraction &c : kContractions)
    if (strncmp(place, c.text, c.n) == 0) return true;
  return false;
}

// An apostrophe joins a word where a contraction begins or after 'O'
// (O'Brien), never at the very start of the text.
bool apostrophe_joins(const char *text, const char *place) {
  if (place == text) return false;
  return contraction_at(place) || place[-1] == 'O';
}

unsigned char byte_at(const char *p) { return static_cast<unsigned char>(*p); }

void fill(token *t, const char *text, const char *from, const char *to) {
  set_text_token(t, from, static_cast<uint64_t>(to - from));
  t->start = static_cast<int32_t>(from - text);
  t->end = static_cast<int32_t>(to - text) - 1;
}

speller_tokenizer *plain_record(tokenizer_o *tk) { return static_cast<speller_tokenizer *>(tk->impl); }
speller_tex_tokenizer *tex_record(tokenizer_o *tk) {
  return static_cast<speller_tex_tokenizer *>(tk->impl);
}

token *get_token(tokenizer_o *) { return init_token(); }
void rm_token_slot(tokenizer_o *, token *t, int32_t owner) { rm_token(t, owner); }
token *cp_token_slot(tokenizer_o *, token *dst, const token *src) { return cp_token(dst, src); }
int32_t assert_slot(tokenizer_o *) { return 1; }

constexpr uint64_t kRecordImage = 8;

uint64_t image_size() { return amem_size(TKZ_IMAGE_HEADER) + amem_size(kRecordImage); }

template <typename Record>
uint64_t serialize_record(tokenizer_o *tk, void *buffer) {
  auto *at = static_cast<unsigned char *>(buffer);
  unsigned char *record = at + amem_size(TKZ_IMAGE_HEADER);
  tkz_image_header(at, tk, am_bits(record));
  const auto *r = static_cast<const Record *>(tk->impl);
  memset(record, 0, amem_size(kRecordImage));
  kx_put_le32(record, r != nullptr ? r->ref_count : 0);
  kx_put_le32(record + 4, static_cast<uint32_t>(r != nullptr ? r->owner_tag : 0));
  return image_size();
}

// The relocated record of an image of the kind, or null.
const unsigned char *relocated_record(const void *image, uint64_t delta, int sign, int32_t kind) {
  const auto *at = static_cast<const unsigned char *>(image);
  if (!am_in_relocation_window(at, TKZ_IMAGE_HEADER)) return nullptr;
  if (static_cast<int32_t>(kx_get_le32(at + 16)) != kind) return nullptr;
  int ok = 1;
  const void *record = offset_pointer_checked(
      reinterpret_cast<const void *>(static_cast<uintptr_t>(kx_get_le64(at + 8))), delta, sign,
      kRecordImage, &ok);
  return ok ? static_cast<const unsigned char *>(record) : nullptr;
}

template <typename Record>
void release_record(Record *record, int32_t owner) {
  if (record == nullptr) return;
  if (record->ref_count > 1) {
    if (record->owner_tag == owner) --record->ref_count;
    return;
  }
  kx_free(record);
}

// A new object of the kind over the relocated record, owner -1; or null.
tokenizer_o *relocated_object(const void *image, uint64_t delta, int sign, int32_t kind,
                              tokenizer_o *(*make)()) {
  const unsigned char *record = relocated_record(image, delta, sign, kind);
  if (record == nullptr) return nullptr;
  tokenizer_o *tk = make();
  if (tk == nullptr) return nullptr;
  tk->impl = const_cast<unsigned char *>(record);
  tk->ref_count = static_cast<int32_t>(kx_get_le32(static_cast<const unsigned char *>(image)));
  tk->owner = -1;
  tk->rm_client_shmem = free_tokenizer_o_record;  // the record lies in the image
  return tk;
}

}  // namespace

// ---------------------------------------------------------------- classes

int32_t is_white_space(unsigned char byte) { return in_table(white_spaces, byte); }
int32_t is_valid_char(unsigned char byte) { return !in_table(invalid_chars, byte); }
int32_t tex_is_white_space(unsigned char byte) { return in_table(tex_white_spaces, byte); }
int32_t tex_is_valid_char(unsigned char byte) { return !in_table(tex_invalid_chars, byte); }

int32_t is_part_of_word(const char *text, const char *place) {
  const unsigned char c = byte_at(place);
  if (c != 0 && is_white_space(c)) return 0;
  if (c == 0) return 1;  // the searches test for the end separately
  if (c == '\'') return apostrophe_joins(text, place);
  if (c == '.') {
    const unsigned char next = byte_at(place + 1);
    return next != '.' && next != 0 && !is_white_space(next);
  }
  return 1;
}

int32_t tex_is_part_of_word(const char *text, const char *place) {
  const unsigned char c = byte_at(place);
  if (c != 0 && tex_is_white_space(c)) return 0;
  if (c == 0) return 1;
  if (c == '\'') return apostrophe_joins(text, place);
  if (c == '.') {
    const unsigned char next = byte_at(place + 1);
    return next == 0 || !tex_is_white_space(next);
  }
  return 1;
}

void set_keep_hyphens() {
  for (unsigned char &c : white_spaces)
    if (c == '-') c = ' ';
}

// ---------------------------------------------------------------- searches

token *find_token_from_pos(token *t, int32_t offset, const char *place, const char *text) {
  (void)offset;  // the offsets are taken from the places themselves
  const char *p = place;
  for (;;) {
    // Start: the first byte that can begin a word; periods never do.
    for (;; ++p) {
      const unsigned char c = byte_at(p);
      if (c == 0) return nullptr;
      if (is_white_space(c)) continue;
      if (c == '\'') {
        if (apostrophe_joins(text, p)) break;
        continue;
      }
      if (c != '.') break;
    }
    const char *start = p;
    bool invalid = !is_valid_char(byte_at(p));
    ++p;
    while (*p != 0 && is_part_of_word(text, p)) {
      invalid = invalid || !is_valid_char(byte_at(p));
      ++p;
    }
    if (!invalid) {
      fill(t, text, start, p);
      return t;
    }
  }
}

token *tex_find_token_from_pos(token *t, int32_t offset, const char *place, const char *text) {
  (void)offset;
  const char *p = place;
  for (;;) {
    for (;; ++p) {
      const unsigned char c = byte_at(p);
      if (c == 0) return nullptr;
      if (tex_is_white_space(c)) continue;
      if (c == '\'') {
        if (apostrophe_joins(text, p)) break;
        continue;
      }
      if (c == '.') {
        const unsigned char next = byte_at(p + 1);
        if (next == 0 || !tex_is_white_space(next)) break;
        continue;
      }
      break;
    }
    const char *start = p;
    // A control word (first byte a backslash) is never a word to check.
    bool invalid = *start == '\\' || !tex_is_valid_char(byte_at(p));
    ++p;
    while (*p != 0 && *p != '\\' && tex_is_part_of_word(text, p)) {
      invalid = invalid || !tex_is_valid_char(byte_at(p));
      ++p;
    }
    if (!invalid) {
      fill(t, text, start, p);
      return t;
    }
  }
}

token *first_token_speller_tokenizer(token *t, speller_tokenizer *, const char *text) {
  return find_token_from_pos(t, 0, text, text);
}

token *next_token_speller_tokenizer(token *t, speller_tokenizer *, const char *text) {
  const int32_t from = t->end + 1;
  return find_token_from_pos(t, from, text + from, text);
}

token *first_token_speller_tex_tokenizer(token *t, speller_tex_tokenizer *, const char *text) {
  return tex_find_token_from_pos(t, 0, text, text);
}

token *next_token_speller_tex_tokenizer(token *t, speller_tex_tokenizer *, const char *text) {
  const int32_t from = t->end + 1;
  return tex_find_token_from_pos(t, from, text + from, text);
}

token *first_tokenO_speller_tokenizer(tokenizer_o *tk, token *t, const char *text) {
  return first_token_speller_tokenizer(t, plain_record(tk), text);
}
token *next_tokenO_speller_tokenizer(tokenizer_o *tk, token *t, const char *text) {
  return next_token_speller_tokenizer(t, plain_record(tk), text);
}
token *first_tokenO_speller_tex_tokenizer(tokenizer_o *tk, token *t, const char *text) {
  return first_token_speller_tex_tokenizer(t, tex_record(tk), text);
}
token *next_tokenO_speller_tex_tokenizer(tokenizer_o *tk, token *t, const char *text) {
  return next_token_speller_tex_tokenizer(t, tex_record(tk), text);
}

// ---------------------------------------------------------------- records

speller_tokenizer *init_speller_tokenizer() {
  return static_cast<speller_tokenizer *>(kx_alloc0(sizeof(speller_tokenizer)));
}

speller_tex_tokenizer *init_speller_tex_tokenizer() {
  return static_cast<speller_tex_tokenizer *>(kx_alloc0(sizeof(speller_tex_tokenizer)));
}

void rm_speller_tokenizer(speller_tokenizer *record, int32_t owner) { release_record(record, owner); }

void rm_speller_tex_tokenizer(speller_tex_tokenizer *record, int32_t owner) {
  release_record(record, owner);
}

tokenizer_o *init_tokenizer_o_speller_tokenizer() {
  tokenizer_o *tk = init_tokenizer_o();
  if (tk == nullptr) return nullptr;
  tk->kind = TKZ_KIND_SPELLER;
  tk->first_token = first_tokenO_speller_tokenizer;
  tk->next_token = next_tokenO_speller_tokenizer;
  tk->assert_fn = assert_slot;
  tk->rm = rmO_speller_tokenizer;
  tk->getToken = get_token;
  tk->rmToken = rm_token_slot;
  tk->cpToken = cp_token_slot;
  tk->mem = mem_speller_tokenizer;
  tk->serialize = serialize_speller_tokenizer;
  return tk;
}

tokenizer_o *init_tokenizer_o_speller_tex_tokenizer() {
  tokenizer_o *tk = init_tokenizer_o();
  if (tk == nullptr) return nullptr;
  tk->kind = TKZ_KIND_SPELLER_TEX;
  tk->first_token = first_tokenO_speller_tex_tokenizer;
  tk->next_token = next_tokenO_speller_tex_tokenizer;
  tk->assert_fn = assert_speller_tex_tokenizer;
  tk->rm = rmO_speller_tex_tokenizer;
  tk->mem = mem_speller_tex_tokenizer;
  tk->serialize = serialize_speller_tex_tokenizer;
  return tk;
}

tokenizer_o *speller_tokenizer_to_tokenizer_o(speller_tokenizer *record) {
  tokenizer_o *tk = init_tokenizer_o_speller_tokenizer();
  if (tk == nullptr) return nullptr;
  tk->impl = record;
  if (record != nullptr && record->owner_tag == 0) ++record->ref_count;
  return tk;
}

tokenizer_o *speller_tex_tokenizer_to_tokenizer_o(speller_tex_tokenizer *record) {
  tokenizer_o *tk = init_tokenizer_o_speller_tex_tokenizer();
  if (tk == nullptr) return nullptr;
  tk->impl = record;
  if (record != nullptr && record->owner_tag == 0) ++record->ref_count;
  return tk;
}

void rmO_speller_tokenizer(tokenizer_o *tk, int32_t owner) {
  if (tk == nullptr || tk->owner == -1) return;
  if (tk->ref_count > 1) {
    if (tk->owner == owner) --tk->ref_count;
    return;
  }
  rm_speller_tokenizer(plain_record(tk), owner);
  free_tokenizer_o_record(tk);
}

void rmO_speller_tex_tokenizer(tokenizer_o *tk, int32_t owner) {
  if (tk == nullptr || tk->owner == -1 || tk->owner != owner) return;
  if (tk->ref_count > 1) {
    --tk->ref_count;
    return;
  }
  rm_speller_tex_tokenizer(tex_record(tk), owner);
  free_tokenizer_o_record(tk);
}

int32_t assert_struct_speller_tokenizer(const speller_tokenizer *) { return 1; }
int32_t assert_struct_speller_tex_tokenizer(const speller_tex_tokenizer *) { return 1; }
int32_t assert_speller_tex_tokenizer(tokenizer_o *) { return 1; }

// ---------------------------------------------------------------- images

uint64_t mem_speller_tokenizer(tokenizer_o *) { return image_size(); }
uint64_t mem_speller_tex_tokenizer(tokenizer_o *) { return image_size(); }

uint64_t serialize_speller_tokenizer(tokenizer_o *tk, void *buffer) {
  return serialize_record<speller_tokenizer>(tk, buffer);
}

uint64_t serialize_speller_tex_tokenizer(tokenizer_o *tk, void *buffer) {
  return serialize_record<speller_tex_tokenizer>(tk, buffer);
}

tokenizer_o *offset_pointers_speller_tokenizer(const void *image, uint64_t delta, int sign) {
  return relocated_object(image, delta, sign, TKZ_KIND_SPELLER, init_tokenizer_o_speller_tokenizer);
}

tokenizer_o *offset_pointers_speller_tex_tokenizer(const void *image, uint64_t delta, int sign) {
  return relocated_object(image, delta, sign, TKZ_KIND_SPELLER_TEX,
                          init_tokenizer_o_speller_tex_tokenizer);
}
