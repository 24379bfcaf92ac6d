// The query speller (`query_speller`): ranked spellers by key, special
// spellers, a multi-language speller with thread spellers by language or
// key, the tokenizers, the case semantic and a default request context.
// Its per-thread scratch is a `query_speller_engine`. Loading its files and
// configurations is done elsewhere; here are the record, the keys, the
// look-ups and the engine.
#pragma once

#include <cstdint>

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
rspeller *get_rspeller_from_key_query_speller(const query_speller *qs, const char *key);
rspeller *get_rspeller_from_id_query_speller(const query_speller *qs, uint32_t index);
rspeller *get_rspeller_query_speller(const query_speller *qs, int32_t language);

query_speller_engine *init_query_speller_engine();
void rm_query_speller_engine(query_speller_engine *engine, const query_speller *qs,
                             int32_t owner);
d_string *get_ds_query_speller_engine(query_speller_engine *engine);
void release_ds_query_speller_engine(query_speller_engine *engine, d_string *s);

// Past blanks and tabs; the byte reached.
char skip_spaces(const char **cursor);
