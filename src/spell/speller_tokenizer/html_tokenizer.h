// The HTML tokenizer (`html_tkz`, kind 41691) cuts a text into pieces: runs
// of text between tags, and tags. In mode 0 it gives the text runs only;
// composed with a character-set tokenizer of Latin-1 letters it gives the
// words a speller checks without its markup.
//
// The entity table (`html_special_char`) is loaded from lines "code:&name;"
// and converts entities to Latin-1 bytes and back.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct hash_string;
struct token;
struct tokenizer_o;

constexpr int32_t TKZ_KIND_HTML = 41691;

// Piece types.
constexpr int32_t HTML_TEXT_RUN = 1;
constexpr int32_t HTML_TAG = 2;
constexpr int32_t HTML_OPEN_TAG = 3;  // a '<' whose '>' never comes

struct html_tkz {
  uint32_t ref_count;
  int32_t owner_tag;
  int32_t mode;  // 0: text runs only; otherwise tags as well
};

html_tkz *init_html_tkz(int32_t mode);
// Acts only for its owner: one reference less, or freed at the last.
void rm_html_tkz(html_tkz *record, int32_t owner);
// The object of kind 41691 around the record (held when the record's owner
// tag equals the object's).
tokenizer_o *html_tkz_to_tokenizer_o(html_tkz *record);
tokenizer_o *init_html_tkz_tokenizer_o();
// The HTML tokenizer of that mode composed with the character-set tokenizer
// of Latin-1 letters: the words of the text runs.
tokenizer_o *init_word_html_tkz(int32_t mode);
// That character-set tokenizer alone: runs of Latin-1 letters.
tokenizer_o *init_latin1_letters_tkz();

// 1 when a piece starts at `start` (its last offset and type stored), 0 at
// the end of the text. Offsets are inclusive.
int32_t find_next_html_token(const char *text, int32_t start, int32_t *end, int32_t *type);
// The same with "<script" … "</script" (or both in capitals) kept whole.
int32_t find_next_html_token2(const char *text, int32_t start, int32_t *end, int32_t *type);

token *first_token_html_tkzo_o(tokenizer_o *tk, token *t, const char *text);
token *next_token_html_tkzo_o(tokenizer_o *tk, token *t, const char *text);
void rm_html_tkzo_o(tokenizer_o *tk, int32_t owner);
token *getToken_html_tkzo_o(tokenizer_o *tk);
void rmToken_html_tkzo_o(tokenizer_o *tk, token *t, int32_t owner);
token *cpToken_html_tkzo_o(tokenizer_o *tk, token *dst, const token *src);
uint64_t mem_html_tkzo_o(tokenizer_o *tk);
uint64_t serialize_html_tkzo_o(tokenizer_o *tk, void *buffer);
tokenizer_o *offset_pointers_html_tkzo_o(const void *image, uint64_t delta, int sign);

struct html_special_char {
  hash_string *names;  // entity text ("&amp;") → character code
  int32_t *offsets;    // 256: where the byte's entity starts in buffer, -1 for none
  char *buffer;        // the entity texts one after another, ended by NUL
  // Memory only: the entities in file order (start in buffer, length,
  // code), so that no entity is read past its own end.
  uint32_t nb_entities;
  uint32_t *entity_start;
  uint32_t *entity_length;
  uint32_t *entity_code;
  uint32_t *byte_length;  // 256: length of the byte's entity
};

// Lines of a decimal code, ':' and the entity from '&' (38:&amp;); other
// lines are ignored, lines may be of any length. Null only when memory runs
// out.
html_special_char *load_from_file_html_special_char(FILE *stream);
void rm_hsc(html_special_char *table);
// "&amp;", "&amp" → "&": the first entity of the file (whose code's low byte
// is not 0) that the text at a '&' begins with, its ';' optional.
void html_entity_to_char(d_string *out, const char *text, const html_special_char *table);
// Bytes from 0xA0 up and '"', '&', '<', '>' become their entities; bytes the
// file gives no entity for, ';' included, are copied.
void char_to_html_entity(d_string *out, const char *text, const html_special_char *table);
