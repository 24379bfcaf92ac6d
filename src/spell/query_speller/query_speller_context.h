// The settings of spelling requests (`query_speller_context`): the query's
// encoding, the bytes that block spelling, the languages to try, the active
// key that picks a speller directly, switches for addresses, HTML, digits,
// rephrasing and special spellers, and the ranked speller's own settings.
//
// Configuration text: lines matched by prefix ("BLOCKING_CHAR:",
// "LANGUAGES:", "APPLY_SPECIAL_DICTIONARIES:", "MIN_WORD_LENGTH_SPELLING:"),
// values taken right after the prefix. Block: int32 93278638, version 1,
// 256 blocking bytes, the configured language ids and three switches.
#pragma once

#include <cstdint>
#include <cstdio>

struct dl_tab;
struct d_string;
struct rspeller_context;
struct query_speller;

constexpr int32_t QUERY_SPELLER_CONTEXT_TYPE = 93278638;

struct query_speller_context {
  uint32_t ref_count;
  int32_t owner_tag;                // -1 inside a memory image
  int32_t encoding;                 // 0: no conversion
  unsigned char *block_chars;       // 256 bytes: 1 where the byte blocks spelling
  uint32_t nb_languages;
  dl_tab *languages;                // the configured ids
  int32_t *active_languages;        // ended by the value 1, or null
  uint32_t active_capacity;
  int32_t single_language;
  int32_t primary_spellers_only;
  int32_t apply_special_dictionaries;
  int32_t min_char_spell_word;
  int32_t active_key_is_speller;
  int32_t active_key_is_rspeller;
  uint32_t active_key;
  int32_t correct_to_phrase;
  int32_t block_urls;
  int32_t html;
  int32_t accept_words_with_num;
  rspeller_context *rspeller_ctx;
};

query_speller_context *init_query_speller_context();
// A new context, copied from the speller's default context when it has one.
query_speller_context *create_default_context_query_speller(const query_speller *speller);
// Blocking bytes, configured and active languages, the two switches and the
// minimum length (also into the ranked settings); the minimum length.
int32_t cp_query_speller_context(query_speller_context *to, const query_speller_context *from);
void clear_query_speller_context(query_speller_context *context);
void rm_query_speller_context(query_speller_context *context, int32_t owner);

void set_spell_block_char_query_speller_context(query_speller_context *context, const char *text);
unsigned char *get_spell_block_char_query_speller_context(query_speller_context *context);
// The active list becomes the n ids and 1 (room n + 10 when it lacks it).
void set_active_languages_query_speller_context(query_speller_context *context, uint32_t n,
                                                const int32_t *ids);
// The active list becomes [id, 1] and `single_language` 1; 1.
int32_t set_language_query_speller_context(query_speller_context *context, int32_t id);
void set_min_char_spell_word_query_speller_context(query_speller_context *context, int32_t n);
int32_t get_min_char_spell_word_query_speller_context(const query_speller_context *context);
// A ranked speller key wins over a key speller of the same name; 1 when
// the key is known, else 0 with both key flags cleared.
int32_t set_active_key_query_speller_context(query_speller_context *context, const char *key,
                                             const query_speller *speller);
// 1 with the active key's text in out, else 0 (out emptied).
int32_t get_active_key_query_speller_context(const query_speller_context *context,
                                             const query_speller *speller, d_string *out);

void set_correct_to_phrase_query_speller_context(query_speller_context *context, int32_t flag);
int32_t get_correct_to_phrase_query_speller_context(const query_speller_context *context);
void set_block_urls_query_speller_context(query_speller_context *context, int32_t flag);
int32_t get_block_urls_query_speller_context(const query_speller_context *context);
void set_html_query_speller_context(query_speller_context *context, int32_t flag);
int32_t get_html_query_speller_context(const query_speller_context *context);
void accept_words_with_num_query_speller_context(query_speller_context *context, int32_t flag);
int32_t get_accept_words_with_num_query_speller_context(const query_speller_context *context);
void set_encoding_query_speller_context(query_speller_context *context, int32_t encoding);
int32_t get_encoding_query_speller_context(const query_speller_context *context);
// These three act on the ranked settings; the getters answer 0 without them.
void set_simple_spelling_query_speller_context(query_speller_context *context, int32_t flag);
int32_t get_simple_spelling_query_speller_context(const query_speller_context *context);
void enable_merges_query_speller_context(query_speller_context *context, int32_t flag);
int32_t get_enable_merges_query_speller_context(const query_speller_context *context);
void set_correct_to_phrase_rspeller_query_speller_context(query_speller_context *context,
                                                          int32_t flag);
int32_t get_correct_to_phrase_rspeller_query_speller_context(const query_speller_context *context);

// Null after "Unable to open %s." (level 0).
query_speller_context *load_from_config_file_query_speller_context(const char *path);
// Reads the block, its type word first; null after "Incorrect file type in
// read_query_speller_context.", "Unknown file type in
// read_query_speller_context." or "Bad query speller context in file.".
query_speller_context *read_query_speller_context(FILE *stream);
int32_t write_query_speller_context(FILE *stream, const query_speller_context *context);

struct query_speller_engine;
// Readies a new engine for requests under the context: a few requests of
// one to five words with typos go through it, so that every scratch the
// spelling reaches (search records, the solution trie, tables, strings) has
// grown and been touched before the first real request, which then
// allocates nothing. Answers do not depend on it. 1 when run.
int32_t warm_up_query_speller_engine(query_speller_engine *engine, const query_speller *speller,
                                     const query_speller_context *context);
