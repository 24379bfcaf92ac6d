// The multi-language speller (`multi_speller`): one thread speller per
// language, a language identifier and a tokenizer, so that a text is
// corrected by the speller of its language. The language is given, chosen
// among candidates by counting the words each language knows, or reached
// through a key (the query speller adds spellers under keys such as "en";
// once a key exists every look-up goes through the keys).
//
// Block (type 99383): int32 99383, version 2 (1 and 2 read), n, the
// language identifier block (or 100000000 for none), then for n > 0: n
// thread speller blocks (version 1: n speller blocks, each wrapped without
// compound speller), n times 2093893 + thread speller block or 100000000
// (version 2), n language ids; then m and m entries of the id index, and
// the tokenizer block (or 100000000 for none). Keys are not written.
// File: the 8-byte header (106, 99383) and the block.
//
// Configuration: lines "key:value"; '#' starts a comment, a line without
// ':' is skipped. "LANGUAGEID", "TOKENIZER", or a language name whose
// value is a thread speller file followed by ",OPTION=value" items:
// "EXCLUDED_WORDS=", "USER_DICTIONARY=", "DATA2=" (other options are
// skipped). Names without '/' or '\\' are taken in the configuration's
// folder.
#pragma once

#include <cstdint>
#include <cstdio>

struct language_id;
struct thread_speller;
struct thread_speller_engine;
struct tokenizer_o;
struct hash_string;
struct sent_info;
struct d_string;
struct dl_tab;
struct df2_tab;
struct p_engine;
struct query_speller_result;

constexpr int32_t MULTI_SPELLER_TYPE = 99383;
constexpr int32_t MULTI_SPELLER_VERSION = 2;

struct multi_speller {
  uint32_t ref_count;
  int32_t owner_tag;             // -1 inside a mapped image
  uint64_t image_base;           // memory-image words; 0 outside an image
  uint64_t image_address;
  uint64_t image_length;
  uint64_t image_region;
  uint32_t nb_languages;         // slots of the three tables below
  language_id *lid;              // counts a text's words per language
  int32_t *lang_ids;             // language of each slot; 0 for a slot added by key
  thread_speller **primary_spellers;
  thread_speller **key_spellers; // a slot's speller by key, or a language's second one
  uint32_t nb_id_slots;          // cells of id_index
  int32_t *id_index;             // language id -> the slot that holds it (0: none)
  tokenizer_o *tokenizer;
  int32_t keys_used;             // 1 once a speller was added by key
  hash_string *keys;             // key text -> slot
};
static_assert(sizeof(multi_speller) == 120);

multi_speller *init_multi_speller();
// A speller over copies of the arrays; references are taken on the parts
// whose owner tag is 0. id_index holds, for each id, the last slot of it.
multi_speller *build_multi_speller(uint32_t n, language_id *lid, thread_speller *const *primary,
                                   thread_speller *const *keyed, const int32_t *ids,
                                   tokenizer_o *tk);
// Only for its owner; decrements above 1; at the last reference releases
// every part and the record. An image record (owner -1) is left alone.
void rm_multi_speller(multi_speller *ms, int32_t owner);
// For a record relocated from an image (owner tag -1): releases what the
// process added to it (the thread spellers added under keys, a mapped one
// with its mapping, the slot arrays grown for them, the key table it made)
// and leaves the image's parts alone. Nothing for any other record.
void release_own_parts_multi_speller(multi_speller *ms);
void acquire_thread_multi_speller(multi_speller *ms, int32_t owner, int32_t force);

// 1 when written; 0 (nothing written) when a slot has no primary speller
// or a thread speller cannot be written.
int32_t write_multi_speller(FILE *stream, const multi_speller *ms);
// Null after "Bad multi-language speller in file.\n" for a version other
// than 1 and 2, a count or an id the rest of the file cannot hold, an id
// outside 0 to 299, an index entry outside the slots, or a part that cannot
// be read.
multi_speller *read_multi_speller(FILE *stream);
// Header (106, 99383) and block, put in place whole by kx_write_file
// (foundation/system.h). 0 after the routine's report or a refused block,
// an earlier file left as it was.
int32_t save_multi_speller(const char *path, const multi_speller *ms);
// Null after "Cannot open %s.\n", "Incorrect file type in %s.\n" or the
// block's report. The spellers are acquired for the owner (forced).
multi_speller *load_multi_speller(const char *path, int32_t owner);
// Null after "Cannot open %s." or any failed line (each reported): one bad
// line fails the whole configuration.
multi_speller *load_config_file_multi_speller(const char *path);

// The thread speller reached from now on by the key (a reference is
// taken); the new slot has no language id and no primary speller.
void add_key_speller_multi_speller(multi_speller *ms, const char *key, thread_speller *ts);
// After a key was added: the speller under the id's ISO code, or none.
// Otherwise the first slot of the id that gives one (the primary speller
// when primary_only, else the key speller or the primary one).
thread_speller *get_speller_multi_speller(const multi_speller *ms, int32_t id,
                                          int32_t primary_only);
// Of the candidates (ended by 1), the first that is not 0 and whose count
// of known words is the largest among ids 0 to 299; 0 when none or for a
// sentence without words.
int32_t isin_lang_filter_multi_speller(sent_info *si, const int32_t *candidates,
                                       const multi_speller *ms);
// Corrects the sentence with the speller of the language the mode names:
// 0 chooses among the candidates in `selection`, 1 takes selection[0] as
// the language, 2 takes selection[0] as a slot (its key speller). A misused
// phrase found by the speller's thesaurus speller is correction 0 (one
// suggestion, the corrected phrase); the words' corrections follow. Every
// correction fills the tables alike: word span first word and last word +
// 1, byte span first and last byte, the correction's suggestion offsets
// ended by 100000001, costs by correction (row k). The number of
// corrections.
uint32_t spell_and_correct_all_multi_speller(
    dl_tab *spans, dl_tab *offsets, dl_tab *counts, dl_tab *first_slots,
    dl_tab *suggestion_offsets, d_string *suggestions, df2_tab *costs, sent_info *si, char *text,
    const multi_speller *ms, int32_t primary_only, const int32_t *selection, int32_t mode,
    uint32_t min_length, int32_t context_spans, int32_t force, p_engine *pool,
    thread_speller_engine *engine, query_speller_result *result);
tokenizer_o *get_tokenizer_multi_speller(const multi_speller *ms);
// 1 when the word starts with an upper-case ASCII letter and, with that
// letter lowered, differs from the suggestion.
int32_t proper_no_suggest(const char *word, const char *suggestion);
