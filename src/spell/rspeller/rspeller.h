// The ranked speller (`rspeller`): a thread speller whose corrections are
// ranked by word frequencies and multi-word contexts, with classifiers of
// variants, frequencies, user frequencies, contexts, predefined multi-word
// corrections and blacklisted suggestions. Its settings (`rspeller_context`)
// and per-thread scratch (`rspeller_engine`) live apart from it.
//
// Configuration line: "KEY: item, item, ..." (EXCLUDED_WORDS=,
// BLACKLISTED_SUGG=, USER_DIC=, SIMPLE_FREQ=, COMPOUND_FREQ=, PREDEFINED=,
// VARIATIONS=, USER_VARIATIONS=, USER_PHRASES=, COMP_PREDEFINED=,
// USER_SIMPLE_FREQ=, USER_COMPOUND_FREQ=, RESTRICT_WHITESPACE_TO_COMPOUND=,
// HYPHENATED_WORDS; a bare item is the main dictionary). File: header
// (106, 9872383) and the block, versions 1 to 3 read.
#pragma once

#include <cstdint>
#include <cstdio>

struct thread_speller;
struct thread_speller_engine;
struct classifier;
struct classifier_engine;
struct long_info_heap;
struct dt_engine;
struct sent_info_engine;
struct df_tab;
struct d2_strings;
struct FSOBJECT;
struct tokenizer_o;

constexpr int32_t RSPELLER_TYPE = 9872383;
constexpr int32_t RSPELLER_FAMILY = 106;
// Files written with an earlier date carry no encoding field.
constexpr int32_t RSPELLER_ENCODING_DATE = 20030729;

struct rspeller {
  uint32_t ref_count;
  int32_t owner_tag;  // -1 inside a memory image
  uint64_t image_base;
  uint64_t image_address;
  uint64_t image_length;
  uint64_t image_region;
  int32_t encoding;   // 3 when made
  thread_speller *speller;
  classifier *variations;
  classifier *reserved1;
  classifier *simple_freq;
  classifier *user_simple_freq;
  classifier *compound_freq;
  classifier *user_compound_freq;
  classifier *reserved2;
  classifier *comp_predefined;
  int32_t has_blacklist;
  classifier *blacklisted_sugg;
  int32_t restrict_whitespace;
};

struct rspeller_context {
  uint32_t ref_count;
  int32_t owner_tag;
  int32_t min_char_spell_word;
  int32_t simple_spelling;
  int32_t enable_merges;
  int32_t correct_to_phrase;
};

struct rspeller_engine {
  uint32_t ref_count;
  int32_t owner_tag;
  long_info_heap *heap;
  dt_engine *scratch;
  sent_info_engine *sentences;
  thread_speller_engine *ts_engine;
  df_tab *costs;
  d2_strings *context_words;
  classifier_engine *cl_engine;
  FSOBJECT *string_automaton;
};

rspeller *init_rspeller();
void rm_rspeller(rspeller *rs, int32_t owner);

rspeller_context *init_rspeller_context();
void rm_rspeller_context(rspeller_context *context, int32_t owner);
// The three switches 0; the minimum length stays.
void clear_rspeller_context(rspeller_context *context);

rspeller_engine *init_rspeller_engine();
void rm_rspeller_engine(rspeller_engine *engine, int32_t owner);

tokenizer_o *get_tkzo_rspeller(const rspeller *rs);

// The first line of the file; "%s: cannot open file\n" and null when it
// cannot be opened, null for an empty file.
rspeller *load_config_rspeller(const char *path);
// Null after the line's or a part's message; null without a message when
// the line names no main dictionary.
rspeller *load_from_line_rspeller(const char *line, const char *directory);
// Header (106, 9872383) and block. "%s: cannot open file\n" or
// "%s: unknown file type (%u)\n" and null.
rspeller *load_rspeller(const char *path);
// 1 when written.
int32_t save_rspeller(const char *path, const rspeller *rs);
// Null after "Incorrect file type (%u)\n", "Unknown format version (%u)\n"
// or "Bad ranked speller in file.".
rspeller *read_rspeller(FILE *stream);
int32_t write_rspeller(FILE *stream, const rspeller *rs);

// Names ending in ".srs" are memory images, mapped by get_mmap_rspeller
// unless another loader is installed; with none, "%s: cannot open file\n"
// and null. Returns the previous hook.
using rspeller_image_hook = rspeller *(*)(const char *path);
rspeller_image_hook set_rspeller_image_hook(rspeller_image_hook hook);
