// The Chinese tokenizer `chinese_tkzo` (tokenizer_o kind 544590807): any of
// the Unicode tokenizers that this container knows (the Chinese UTF-8
// dictionary tokenizer, the Korean and Japanese shortest-path tokenizers,
// the Thai tokenizer) over byte strings. The bytes go to UCS-2 through a
// character map, the Unicode tokenizer cuts them, and its token positions
// are mapped back to byte offsets.
#pragma once

#include <cstdint>
#include <cstdio>

struct chmap;
struct d_string;
struct d_ustring;
struct dl_tab;
struct token;
struct tokenizer_o;
struct utoken;
struct u_tokenizer_o;

constexpr int32_t CHINESE_TKZO_KIND = 544590807;
constexpr int32_t CHINESE_TKZO_VERSION = 1;
// A write compatibility date before this one writes the old stream form.
constexpr uint32_t CHINESE_TKZO_CURRENT_FORM_DATE = 20080129;

struct chinese_tkzo {
  int32_t ref_count;
  int32_t owner;
  u_tokenizer_o *u_tokenizer;  // one counted reference
  chmap *map;                  // one counted reference
  int32_t input_encoding;      // 0 means UTF-8 (85)
};

// The state of one walk, in the data field of a token.
struct chinese_token_data {
  d_ustring *text;   // the input as UCS-2
  dl_tab *map;       // unit -> byte offset of its first byte
  utoken *utoken_;   // the Unicode tokenizer's token, kept from walk to walk
  d_string *info;    // UTF-8 form of the current utoken's info
  int32_t bytes;     // length of the input
};

chinese_tkzo *init_chinese_tkzo();
// Only for the owner: a count above 1 drops one; otherwise the Unicode
// tokenizer and the map are released and the record freed.
void rm_chinese_tkzo(chinese_tkzo *tk, int32_t owner);
// Each setter keeps the object (its count raised) and releases the one it
// replaces.
void set_u_tokenizer_o_chinese_tkzo(chinese_tkzo *tk, u_tokenizer_o *u_tokenizer);
void set_chmap_chinese_tkzo(chinese_tkzo *tk, chmap *map);
void set_input_encoding_chinese_tkzo(chinese_tkzo *tk, int32_t encoding);

// Current form: int32 544590807, int32 1, a file cookie; for an object not
// yet in the stream, int32 input encoding, int32 Unicode kind (923874,
// 12354039, 230498235 or 252342356), that tokenizer's write output and the
// character map. Old form (a write date before 20080129): int32 input
// encoding, a Chinese UTF-8 dictionary body, the map. 1, or 0 after
// "utkzo file is not supported\n" (level 0) for a Unicode tokenizer the
// form cannot carry.
int write_chinese_tkzo(chinese_tkzo *tk, FILE *stream);
// Either form. An object already read from the stream comes back with its
// count raised. Null after "Unknown version (%u)\n", "utkzo file is not
// supported\n", "Incorrect file type (%u)\n", "Object not recovered from
// cookie." or the message of an inner reader.
chinese_tkzo *read_chinese_tkzo(FILE *stream);

chinese_token_data *init_chinese_token_data();
void clear_chinese_token_data(chinese_token_data *data);
// Also gives the utoken back to the Chinese tokenizer's Unicode tokenizer.
void rm_chinese_token_data(chinese_token_data *data, chinese_tkzo *tk);
token *get_token_chinese_tkzo(chinese_tkzo *tk);
void rm_token_chinese_tkzo(chinese_tkzo *tk, token *t, int32_t owner);
// Tokens of a NUL-terminated byte string: start and end are byte offsets
// (end inclusive: the byte before the next unit's first byte, or the last
// byte of the text), the word those bytes, the type the Unicode token's.
token *first_token_chinese_tkzo(chinese_tkzo *tk, token *t, const char *text);
token *next_token_chinese_tkzo(chinese_tkzo *tk, token *t, const char *text);
// The UTF-8 info of the token's current word ("" when none).
const char *info_chinese_token(const token *t);

// The tokenizer_o adapter (kind 544590807).
tokenizer_o *init_tokenizer_o_chinese();
// Around a record, which the object then holds.
tokenizer_o *chinese_tkzo_to_tokenizer_o(chinese_tkzo *tk);
int set_u_tokenizer_o_tokenizer_o_chinese(tokenizer_o *tk, u_tokenizer_o *u_tokenizer);
int set_chmap_tokenizer_o_chinese(tokenizer_o *tk, chmap *map);
// The kind code once, then the stream above.
void write_tokenizer_o_chinese(tokenizer_o *tk, FILE *stream);
