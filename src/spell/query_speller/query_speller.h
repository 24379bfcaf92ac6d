// The query speller (`query_speller`): ranked spellers by key, special
// spellers, a multi-language speller with thread spellers by language or
// key, the tokenizers, the case semantic and a default request context.
// Its per-thread scratch is a `query_speller_engine`.
//
// Block (type 3843902): int32 3843902, version 1, n special spellers, n
// times (thread speller block, max query words, first-words and next-words
// trigger automata), max words trigger, the multi-language speller block,
// the tokenizer, the case semantic, then 93278638 and the default context
// block or 100000000. Ranked spellers, keys, the character map and the
// case mapping are not written. File: the 8-byte header (106, 3843902) and
// the block.
//
// Text configuration (`load_txt_query_speller`): "BINDATA=" names the query
// speller (a file, or a memory image when the name ends in ".sqs"),
// "CHMAP=" and "CASE_MAPPING=" its conversion tables, then key lines: a
// ranked speller line (".rs" or ".srs" in it) or a thread speller line
// "key: dictionary, EXCLUDED_WORDS=..., USER_DIC=..., PREDEFINED=...,
// VARIATIONS=..., USER_VARIATIONS=..., USER_PHRASES=...". Special-speller
// configuration (`load_from_config_file_query_speller`): prefixed lines
// "NB_SPECIAL_SPELLERS:", "SPECIAL_SPELLER_<i>", "MAX_QUERY_WORDS:",
// "SPELLER:", "FIRST_WORDS_TRIGGER:", "NEXT_WORDS_TRIGGER:",
// "MAX_WORDS_TRIGGER:", "MULTI_SPELLER:", "TOKENIZER:", "CASE_SEMANTIC:",
// "DEFAULT_CONTEXT:".
#pragma once

#include <cstdint>
#include <cstdio>

struct thread_speller;
struct thread_speller_engine;
struct multi_speller;
struct tokenizer_o;
struct case_semantic;
struct hash_string;
struct FSOBJECT;
struct chmap;
struct case_mapping;
struct rspeller;
struct rspeller_engine;
struct sent_info_engine;
struct p_engine;
struct d_string;
struct speller;
struct query_speller_context;
struct query_speller_result;
struct language_id;

struct query_speller {
  uint32_t ref_count;
  int32_t owner_tag;  // -1 inside a memory image
  uint64_t image_base;
  uint64_t image_address;
  uint64_t image_length;
  uint64_t image_region;
  uint32_t nb_special_spellers;
  thread_speller **special_spellers;
  uint32_t *max_query_words;
  FSOBJECT **first_words_trigger;
  FSOBJECT **next_words_trigger;
  uint32_t max_words_trigger;
  multi_speller *multi;
  tokenizer_o *tokenizer;
  tokenizer_o *html_tokenizer;
  case_semantic *case_sem;
  query_speller_context *default_context;
  int32_t has_rspellers;
  int32_t has_key_spellers;
  int32_t rspellers_keyed;
  hash_string *rspeller_keys;  // key -> index into rspellers
  uint32_t nb_rspellers;
  int32_t *rspeller_languages;
  rspeller **rspellers;
  chmap *map;
  case_mapping *cmapping;
};

struct query_speller_engine {
  uint32_t ref_count;
  int32_t owner_tag;
  sent_info_engine *sentences;  // the ranked engine's, borrowed
  thread_speller_engine *ts_engine;
  p_engine *scratch;
  rspeller_engine *rs_engine;
  // The result and suggestion string apply_top_suggestions_query_speller
  // reuses from request to request; made by its first call.
  query_speller_result *top_result;
  d_string *top_suggestion;
};

query_speller *init_query_speller();
void rm_query_speller(query_speller *qs, int32_t owner);

// Key spellers live in the multi-language speller. The four hooks hold its
// own operations; a null hook given to the setter restores them. The
// adder stores a speller under a key there; 1 when stored.
using key_speller_adder = int32_t (*)(multi_speller *multi, const char *key, thread_speller *ts);
// The key's slot among the multi-language speller's keys, or 100000000.
using key_speller_finder = uint32_t (*)(const multi_speller *multi, const char *key);
// The key whose slot is the index, copied into out; 1 when found.
using key_speller_namer = int32_t (*)(const multi_speller *multi, uint32_t index, d_string *out);
// Releases the multi-language speller at the query speller's end.
using multi_speller_releaser = void (*)(multi_speller *multi);
void set_key_speller_hooks_query_speller(key_speller_adder adder, key_speller_finder finder,
                                         key_speller_namer namer,
                                         multi_speller_releaser releaser);
uint32_t find_key_speller_query_speller(const query_speller *qs, const char *key);
int32_t name_key_speller_query_speller(const query_speller *qs, uint32_t index, d_string *out);

int32_t add_key_speller_query_speller(query_speller *qs, const char *key, thread_speller *ts);
int32_t add_key_rspeller_query_speller(query_speller *qs, const char *key, rspeller *rs);
// True when the ranked speller array is the process's own: always outside
// an image; in a query speller mapped from its own file, once a ranked
// speller was added to the image's.
bool grown_rspellers_query_speller(const query_speller *qs);
rspeller *get_rspeller_from_key_query_speller(const query_speller *qs, const char *key);
rspeller *get_rspeller_from_id_query_speller(const query_speller *qs, uint32_t index);
rspeller *get_rspeller_query_speller(const query_speller *qs, int32_t language);

query_speller_engine *init_query_speller_engine();
void rm_query_speller_engine(query_speller_engine *engine, const query_speller *qs,
                             int32_t owner);
d_string *get_ds_query_speller_engine(query_speller_engine *engine);
void release_ds_query_speller_engine(query_speller_engine *engine, d_string *s);

// The speller of the thread speller behind the key: with ranked spellers,
// only keyed ranked spellers are asked; else the key speller. Null for an
// unknown key.
speller *get_speller_for_lang_query_speller(const query_speller *qs, const char *key);
// The multi-language speller's language identifier (the name is spelled so).
language_id *get_language_id_query_speler(const query_speller *qs);
// For an engine record that owns its sentence pool and has no ranked
// engine: releases the scratch pool, the pool and the thread speller engine.
void rm_from_thread_speller_query_speller_engine(query_speller_engine *engine,
                                                 const query_speller *qs, int32_t owner);

constexpr int32_t QUERY_SPELLER_TYPE = 3843902;
constexpr int32_t QUERY_SPELLER_FAMILY = 106;
constexpr int32_t QUERY_SPELLER_VERSION = 1;

// Null after "Missing BINDATA\n", a failed part's report, or without a
// BINDATA line; "No main dictionary loaded" (a warning) when the last
// thread speller line named no dictionary or no key line came.
query_speller *load_txt_query_speller(const char *path);
// Null after "%s: cannot open file\n", "Invalid special speller %d\n" (an
// index at or beyond NB_SPECIAL_SPELLERS:), a missing part's report, or
// the report of a part that cannot be loaded: one failed part fails all.
query_speller *load_from_config_file_query_speller(const char *path);
// Header (106, 3843902) and block; the multi-language speller and special
// spellers are claimed for the owner (forced). Null after "%s: cannot open
// file\n", "%s: unknown file type\n" or the block's report.
query_speller *load_query_speller(const char *path, int32_t owner);
// Null after "Unknown object type\n", "Unknown version (%d)\n", "Bad query
// speller in file.\n" (a count the file cannot hold, a missing part) or a
// part's report.
query_speller *read_query_speller(FILE *stream);
// 1 when written; 0 (nothing written) when a special speller lacks a
// trigger automaton or a part is missing or cannot be written.
int32_t write_query_speller(FILE *stream, const query_speller *qs);
// Put in place whole by kx_write_file (foundation/system.h): a refused
// speller or a failed write leaves an earlier file as it was. 0 after the
// routine's report or a refused block.
int32_t save_query_speller(const char *path, const query_speller *qs);

// Names ending in ".sqs" are memory images, mapped by get_mmap_query_speller
// unless another loader is installed (null restores it). Returns the
// previous hook, null for get_mmap_query_speller.
using query_speller_image_hook = query_speller *(*)(const char *path);
query_speller_image_hook set_query_speller_image_hook(query_speller_image_hook hook);

// The speller library's entry: takes nothing, does nothing.
extern "C" void kxspell_dll_entry();

// Past blanks and tabs; the byte reached.
char skip_spaces(const char **cursor);
