// The Unicode tagger `u_htagger`: a Unicode tokenizer that cuts UCS-2 text
// into words with their dictionary information, a character map between
// the caller's encoding, UCS-2 and UTF-8, a tagger wrapper that tags the
// blank-joined words, and an optional pattern set over tag strings that
// finds noun phrases (mode 0). In modes 1 (Arabic) and 2 (Korean family) it
// forwards everything to a tagger object instead.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "segment/vietnamese_tag_result.h"

struct chmap;
struct d_string;
struct d_ustring;
struct dl_tab;
struct dt_engine;
struct fpat;
struct hash_string;
struct htagger;
struct htagger_engine;
struct mdic;
struct mdic_o;
struct tagger_o;
struct tokenizer_o;
struct u_tokenizer_o;
struct utoken;

constexpr int32_t U_HTAGGER_TYPE = 304543;
constexpr int32_t U_HTAGGER_VERSION = 3;
// In place of a pattern set in the stream.
constexpr int32_t U_HTAGGER_NO_PATTERNS = 100000000;

struct u_htagger {
  int32_t mode;  // 0 htagger, 1 Arabic tagger object, 2 Korean-family tagger object
  int32_t ref_count;
  int32_t owner;
  tagger_o *tagger;         // modes 1 and 2
  struct htagger *wrapped;  // mode 0
  u_tokenizer_o *tokenizer; // mode 0
  chmap *map;               // mode 0
  fpat *patterns;           // mode 0, or null
};

struct u_htagger_engine {
  int32_t ref_count;
  int32_t owner;
  d_ustring *text;          // the UCS-2 form of the text
  dt_engine *scratch;
  htagger_engine *inner;
  hash_string *word_info;   // word (UTF-8) -> its information, per call, for a classic wrapped tagger
  // The position maps of a UTF-8 call, kept from call to call.
  dl_tab *source_map;       // UCS-2 index -> byte offset in the text
  dl_tab *byte_map;         // byte of a converted token -> UCS-2 index in it
  dl_tab *position_map;     // byte of the word string -> UCS-2 index in the text
  // The token of the last tokenizer used, kept from call to call (some
  // kinds build large tables for each token); the engine holds one
  // reference of that tokenizer while it keeps its token.
  u_tokenizer_o *token_tokenizer;
  utoken *token;
};

// Files: the 8-byte header (family not checked, type 304543), then the
// stream. "Unable to open %s.\n" or "Unknown file type in %s.\n" (level 0)
// and none.
u_htagger *load_u_htagger(const char *path);
// Header and version 3; 1 when written, 0 (and no file left) otherwise.
int32_t save_u_htagger(const char *path, u_htagger *tagger);
// Versions 1 to 3. "Incorrect file type" for another type or a bad mode
// or pattern-set mark, "Unknown version" for another version or a
// tokenizer kind its version does not know, "Invalid object type" for a
// tagger object whose kind does not fit the mode; a part that its reader
// refuses gives none as well, with nothing left allocated.
u_htagger *read_u_htagger(FILE *stream);
// Always version 3; 1, or 0 when a part could not be written.
int32_t write_u_htagger(FILE *stream, u_htagger *tagger);

// Mode 0 from the classic tagger builder's inputs (tokenizer, dictionary,
// classifier, pattern automaton, pattern text, syntax), a Unicode tokenizer
// file, a character map file and an optional pattern-set file. None when
// any part cannot be had (each loader has reported why).
u_htagger *build_u_htagger(const char *tokenizer_path, const char *dictionary_path,
                           const char *classifier_path, const char *automaton_path,
                           const char *patterns_path, const char *syntax_path,
                           const char *utokenizer_path, const char *chmap_path,
                           const char *fpat_path);
// Mode 0 over parts already made; takes one reference of each (none is
// released on failure). None for a missing tagger, tokenizer or map.
u_htagger *assemble_u_htagger(htagger *tagger, u_tokenizer_o *tokenizer, chmap *map,
                              fpat *patterns);
// Mode 0 over a tagger wrapper, loading the other parts from their files;
// takes the wrapper's reference. None (the wrapper released) when a part
// cannot be had.
u_htagger *wrap_u_htagger(htagger *tagger, const char *utokenizer_path, const char *chmap_path,
                          const char *fpat_path);
// Over a tagger object file: Arabic gives mode 1, Korean and kr mode 2.
// The Thai and default kinds cannot tag here: "Invalid object type" and
// none.
u_htagger *build_from_tagger_o_u_htagger(const char *path);

void rm_u_htagger(u_htagger *tagger, int32_t owner);
u_htagger_engine *init_u_htagger_engine();
void rm_u_htagger_engine(u_htagger_engine *engine, int32_t owner);
u_htagger_result *init_u_htagger_result(u_htagger *tagger);
void rm_u_htagger_result(u_htagger_result *result, int32_t owner);

chmap *get_chmap_u_htagger(const u_htagger *tagger);
u_tokenizer_o *get_utkzo_u_htagger(const u_htagger *tagger);
mdic_o *get_mdic_o_u_htagger(const u_htagger *tagger);
mdic *get_mdic_u_htagger(const u_htagger *tagger);

// The information the word-information table keeps for a word from its
// token's information (UTF-8) under the tokenizer kind: items of root ':'
// tag joined by commas. The Chinese kinds' tags, separated by blanks or
// commas, each become an item of the word; ';' stands for ':'; the Korean
// kind's information ends at its first '|'; information without a root
// gets the word as root.
std::string word_info_u_htagger(const std::string &word, const std::string &info, uint32_t kind);

// The number of words. With UTF-8 (encoding 85) the positions are byte
// offsets in the text, a word's end the last byte of its last character;
// with another encoding they are offsets in the blank-joined UTF-8 word
// string. An empty text gives 0 and leaves the result as it was.
int32_t tag_string_u_htagger(u_htagger_result *result, const char *text, int32_t encoding,
                             u_htagger *tagger, u_htagger_engine *engine, tokenizer_o *tk);
// The number of noun phrases: pattern matches over the tag string of two
// characters or more that touch no quotation, then the UTF-8 quotations
// between U+300A/U+201C and U+300B/U+201D. A closing mark with no opening
// one before it makes no quotation. Afterwards the positions and first and
// last words at index m describe noun phrase m. A mode-0 tagger without a
// pattern set finds none.
int32_t extract_np_string_u_htagger(u_htagger_result *result, const char *text, int32_t encoding,
                                    u_htagger *tagger, u_htagger_engine *engine, tokenizer_o *tk);

// Getters: 0, none or an empty string past the words.
int32_t nb_words_u_htagger_result(const u_htagger_result *result);
int32_t get_start_u_htagger_result(const u_htagger_result *result, int32_t i);
int32_t get_end_u_htagger_result(const u_htagger_result *result, int32_t i);
const char *get_word_u_htagger_result(const u_htagger_result *result, int32_t i);
const char *get_tagname_u_htagger_result(const u_htagger_result *result, int32_t i);
// 1 when the wrapped classic tagger left word i without a root and took its
// candidates from the word information.
int32_t ambiguous_u_htagger_result(const u_htagger_result *result, int32_t i);
// The candidate tags of word i joined by the separator (empty without any).
void get_ambiguous_u_htagger_result(d_string *out, const u_htagger_result *result, int32_t i,
                                    char separator);
int32_t get_root_u_htagger_result(d_string *out, const u_htagger_result *result, int32_t i);
const char *get_np_u_htagger_result(const u_htagger_result *result, int32_t i);
const char *get_root_np_u_htagger_result(const u_htagger_result *result, int32_t i);
int32_t get_word_pos_start_u_htagger_result(const u_htagger_result *result, int32_t i);
int32_t get_word_pos_end_u_htagger_result(const u_htagger_result *result, int32_t i);
const char *get_part_of_speech_u_htagger_result(const u_htagger_result *result, int32_t i);
