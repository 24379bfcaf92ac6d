// The automaton speller of one language (`speller`): a dictionary core, a
// context of cost phases, user dictionaries, an ignore list, an optional
// alphabet, three tokenizers, an optional context matcher, and a word
// engine and word state of its own for single-threaded use.
//
// Init file: lines of key, tab, value ("core", "core_init",
// "max_suggestions", "global_threshold", "passe", "user", "bin_user",
// "alphabet"), applied in file order. Speller block (type 32098, versions
// 1 to 6 read; 4, 5 or 6 written by the write compatibility date).
// A speller file: the 8-byte header (106, 32098) and the block.
#pragma once

#include <cstdint>
#include <cstdio>

struct speller_core;
struct speller_context;
struct speller_engine;
struct speller_word_state;
struct speller_word_engine;
struct speller_phase;
struct user_dic_set;
struct accentuated_char;
struct tokenizer_o;
struct clmatcher;
struct classifier;
struct AT_L13;
struct AT_TAB_L13;
struct FSOBJECT;

constexpr int32_t SPELLER_TYPE = 32098;
constexpr int32_t SPELLER_FAMILY = 106;

struct speller {
  uint32_t ref_count;
  int32_t owner_tag;          // -1 inside a mapped image
  uint64_t image_address;     // where a memory image of the record was written
  uint64_t image_mapping;     // memory-image words: the file mapping's address,
  uint64_t image_length;      // its length,
  uint64_t image_region;      // the region of the relocated records; all 0 outside an image
  uint32_t mem;               // carried and printed; 100000000 in a new speller
  uint32_t germanic_compounding;
  speller_core *core;
  speller_engine *engine;
  user_dic_set *user_dics;
  AT_L13 *ignore_list;
  AT_TAB_L13 *ignore_table;
  speller_context *context;
  FSOBJECT *active_fso;       // the core's automaton or its union with the user dictionaries
  uint32_t initial_state;
  accentuated_char *alphabet;
  speller_word_state *word_state;
  int32_t word_state_free;
  speller_word_engine *word_engine;
  int32_t word_engine_free;
  tokenizer_o *tokenizer;
  tokenizer_o *tex_tokenizer;
  tokenizer_o *html_tokenizer;
  unsigned char *to_local;    // 256 bytes or null
  unsigned char *from_local;  // 256 bytes or null
  clmatcher *context_matcher;
  classifier *context_classifier;
  uint32_t context_required;
  uint32_t encoding;          // 3 (ISO 8859-1) in a new speller
};

speller *new_speller();
void rm_speller(speller *sp, int32_t owner);
void free_speller(speller *sp);
void set_core_speller(speller *sp, speller_core *core);
void set_phase_speller(speller *sp, speller_phase *phase, uint32_t index);
void update_initial_state(speller *sp);
speller_word_engine *get_speller_word_engine(speller *sp);
void release_speller_word_engine(speller *sp);
speller_word_state *get_speller_word_state(speller *sp);
int32_t release_speller_word_state(speller *sp);
tokenizer_o *get_tokenizer_o_speller(speller *sp, int32_t html);
void set_encoding_speller(speller *sp, uint32_t id);

// Null when the file gives no core or a phase table with a gap.
speller *read_speller_with_init_file(FILE *stream);
speller *read_speller(FILE *stream);
int32_t write_speller(FILE *stream, const speller *sp);
// The file form: header (106, 32098), then the block, put in place whole by
// kx_write_file (foundation/system.h, which says what a path may be and
// what it reports): a failed write leaves an earlier file as it was. 1 when
// written.
int32_t save_speller(const char *path, const speller *sp);
// Null after "%s: cannot open file", "%s: incorrect file type (%d)" or the
// block's messages.
speller *load_speller(const char *path);

void display_speller(FILE *stream, const speller *sp);
uint64_t display_memory_speller(FILE *stream, const speller *sp);
uint64_t display_memory_speller_std(const speller *sp);
int32_t assert_struct_speller(const speller *sp);
