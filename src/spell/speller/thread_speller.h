// The speller several threads share (`thread_speller`): a speller read in
// its shared form, an optional compound speller, words always accepted,
// optional predefined corrections and an optional thesaurus speller. Every
// per-word scratch lives in a `thread_speller_engine` that each thread owns.
//
// Block (type 2093893): int32 2093893, int32 version 1, 32098 + speller
// block or 100000000, 9837832 + compound speller body or 100000000. A
// speller whose phases would not read back as they are (a rescoring switch
// other than `do_phonetics`, an accent-variant cost other than 0.03: the
// speller block's phase records carry neither) has them before its tag:
// int32 2093894, int32 phase count, then per phase int32 rescoring switch
// (0 or 1) and the float bits of its accent-variant cost. A thread speller
// file: the 8-byte header (106, 2093893), then the block.
// `load_thread_speller` also takes a speller file (32098) or a compound
// speller file (9837832).
#pragma once

#include <cstdint>
#include <cstdio>

struct speller;
struct cspeller;
struct hash_string;
struct classifier;
struct thsrs_speller;
struct speller_word_state;
struct speller_word_engine;
struct tokenizer_o;
struct editd_float_engine;
struct d_string;
struct dl_tab;
struct df_tab;

constexpr int32_t THREAD_SPELLER_TYPE = 2093893;
constexpr int32_t THREAD_SPELLER_VERSION = 1;

struct thread_speller {
  uint32_t ref_count;
  uint32_t owner_tag;          // the owning thread's tag
  uint64_t image_base;         // memory-image fields: base word,
  uint64_t image_address;      // mapped address,
  uint64_t image_length;       // mapped length,
  uint64_t image_region;       // region; all 0 outside an image
  struct speller *speller;     // reference counted, or null
  struct cspeller *cspeller;   // reference counted, or null
  hash_string *accepted_words; // always correct, or null
  classifier *predefined;      // a word's information string: alternatives joined by ':'
  thsrs_speller *thesaurus;    // or null
};

struct thread_speller_engine {
  uint32_t ref_count;
  uint32_t owner_tag;
  speller_word_state *word_state;    // its word engine is the one below
  speller_word_engine *word_engine;
  void *context_cursor;              // token of the context tokenizer, made on first use
  tokenizer_o *context_tokenizer;    // the tokenizer that made the cursor
  editd_float_engine *editd;         // 100 x 100 cells
  uint32_t spell_digit_words;        // 0: words with a digit pass unchecked
};

// A reference is taken on each part whose owner tag is 0.
thread_speller *init_thread_speller(struct speller *sp, struct cspeller *csp);
// Owner-tag convention; at the last reference releases the parts.
void rm_thread_speller(thread_speller *ts, uint32_t owner);
// Owner tag ← owner when force is non-zero or the thread speller is not owned.
void acquire_thread_thread_speller(thread_speller *ts, uint32_t owner, int32_t force);
struct speller *get_sp_thread_speller(const thread_speller *ts);
void set_germanic_compounding_thread_speller(thread_speller *ts);
int32_t assert_struct_thread_speller(const thread_speller *ts);

// The block; 1 when written.
int32_t write_thread_speller(FILE *stream, const thread_speller *ts);
// Null, without a message, when the block does not start with 2093893, 1;
// null after the parts' messages for a part that cannot be read.
thread_speller *read_thread_speller(FILE *stream);
// Header (106, 2093893) and block; 1 when written, 0 after "%s: cannot
// open file\n".
int32_t save_thread_speller(const char *path, const thread_speller *ts);
// A name ending in ".ss" goes to the image hook; other files by their
// header type. Null after "Unable to open %s." or "Incorrect file type for
// %s.".
thread_speller *load_thread_speller(const char *path, uint32_t owner);
// The loader of ".ss" images: get_mmap_thread_speller unless another is
// installed; with none, "%s: cannot open file\n" and null. Returns the
// previous hook.
using thread_speller_image_hook = thread_speller *(*)(const char *path, uint32_t owner);
thread_speller_image_hook set_thread_speller_image_hook(thread_speller_image_hook hook);
// The release of a thread speller's thesaurus speller, installed by the
// thesaurus speller's module; without one the thesaurus speller is left
// alone. Returns the previous one.
using thread_speller_thesaurus_release = void (*)(thsrs_speller *thesaurus, int32_t owner);
thread_speller_thesaurus_release set_thread_speller_thesaurus_release(
    thread_speller_thesaurus_release release);
// 1 when the name (after its last '/') ends with the suffix.
int32_t name_ends_with(const char *path, const char *suffix);

// A speller block read for shared use: versions 1 to 5 come without a word
// state and word engine of their own; "File of incorrect type." and
// "Unknown version: %d." give null.
struct speller *read_main_process_speller(FILE *stream);
struct speller *new_main_process_speller();

thread_speller_engine *init_thread_speller_engine();
void rm_thread_speller_engine(thread_speller_engine *engine, uint32_t owner);

// The speller's suggestions with costs through the engine; else the
// compound speller's; else 0.
uint32_t suggest_correction_with_cost_thread_speller(d_string *text, dl_tab *offsets,
                                                     df_tab *costs, char separator,
                                                     const char *word, thread_speller *ts,
                                                     thread_speller_engine *engine);
