// The language identifier: one automaton accepting the words of many
// languages, each accepted word leading to its set of language ids (below
// 143 a language in a single-byte encoding, id + 142 the same language in
// UTF-8); counting a text's words per language tells its language.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct FSOBJECT;
struct dl_tab;
struct hash_long;
struct plmr;
struct sent_info;
struct tokenizer_o;

constexpr int32_t LANGUAGE_ID_TYPE = 23948;
// Language ids are counter indices: below this bound.
constexpr int32_t LANGUAGE_ID_LIMIT = 300;

struct language_id {
  int32_t refcount;
  int32_t owner;
  uint32_t nb_languages;
  int32_t *languages;
  FSOBJECT *word_fso;  // final state type = set number + 1
  uint32_t nb_set_offsets;
  int32_t *set_offsets;  // entry s + 1: start of set s in `sets`
  uint32_t sets_len;
  int32_t *sets;  // lists of ids, each ended by 1
  tokenizer_o *tkzo;
};

language_id *init_language_id();
// The identifier of n word lists, list i the words of language ids[i]
// (any order, repeats allowed; the lists are consumed). Words in several
// lists share one set of ids (in list order); the word automaton is the
// minimal one, built in one pass over the merged sorted lists.
language_id *build_language_id_from_words(uint32_t n, const int32_t *ids,
                                          std::vector<std::vector<std::string>> words);
// The identifier of n per-language acceptors (one band of byte labels,
// acyclic), automaton i the words of language ids[i]: their words as the
// word lists above. A cyclic acceptor is reported ("Language %d: the word
// automaton has a cycle.\n", level 0) and gives null.
language_id *build_language_id(uint32_t n, const int32_t *ids, FSOBJECT *const *automata);
void write_language_id(FILE *stream, language_id *lid);
// Skips one int32, checks the version (1, else "[%s,%d,%s] error 0.\n" and
// "Unknwon version.\n"), then the body. A body that ends early, a word
// automaton without states, an id outside 0 to 299, or a set offset outside
// the sets or a set not ended inside them gives "Bad language identifier in
// file.\n" and null.
language_id *read_language_id(FILE *stream);
// A file with the 8-byte header of type 23948; another type is reported
// ("%s: not a language identifier (type %d)\n"). "I can't open %s." when
// it cannot be opened.
language_id *load_language_id(const char *path);
void rm_language_id(language_id *lid, int32_t owner);
// A word automaton with a start state, every id a counter index (0 to
// 299), every set offset inside the sets and every set ended there.
bool language_id_is_sound(const language_id *lid);
// The word's ids in set order (only those of the filter when given); their
// number.
uint32_t identify_word_language_id(int32_t *out, const char *word, language_id *lid,
                                   hash_long *filter);
// counts[300]: per id, the sentence's known words in that language.
void nb_word_in_each_lang_language_id(int32_t *counts, sent_info *si, language_id *lid);
// The first preferred id whose count is the largest (an id 0 only as the
// last of the list); 0 when none or for a sentence without words.
int32_t which_lang_sent_info_language_id(sent_info *si, const int32_t *preferred, uint32_t n,
                                         language_id *lid, int32_t *table);
// The percentage of words of `second` tolerated in a text of `id`.
int32_t get_max_ratio(int32_t id, int32_t second);

// Short texts through the identifier's own tokenizer (`tkzo`, set by its
// container): the lower-cased text's known words counted per language; the
// first of the preferred ids (ended by 1) with the largest count, an id 0
// kept only while no other is found. Without a tokenizer "No tokenizer
// defined for the language identifier\n" (level 0) and 0.
int32_t get_lang_short_text_language_id(const char *text, const int32_t *preferred,
                                        language_id *lid);

// The full identifier. Tokenizer a reads single-byte words (ids below 143),
// b, when given, UTF-8 words (ids 144 to 286). Words are lower-cased
// through the 256-byte table (the Latin-1 table when null); tokens starting
// with a digit are no words. A word with 1 to `limit` ids (twice that with
// b) is a hit; at most `word_limit` words per tokenizer are read
// (100000000: 1000) unless `keep` asks for the word lists, which the switch
// analysis over windows of `window` words and the segments need. The
// chosen id, or 0 with the status: 1 no evidence, 2 short text, 3 too few
// hits, 4 ambiguous (0 identified). `table` (optional): [0] pairs stored,
// [1] words, then (id, count) of best, second, third. A switch sets
// `switch_flag` to 1 and the second language. In segment mode the segments
// (start and end bytes, flag 1 when not the best language) go into the two
// tables.
int32_t which_lang_fast_text_language_id(const char *text, language_id *lid, tokenizer_o *a,
                                         tokenizer_o *b, const unsigned char *case_table,
                                         int32_t limit, float ratio, int32_t word_limit,
                                         int32_t *script_flag, int32_t *status, int32_t keep,
                                         int32_t window, int32_t *switch_flag,
                                         int32_t *second_language, int32_t *table,
                                         int32_t segment_mode, int32_t *nb_segments,
                                         dl_tab *segment_flags, dl_tab *segment_offsets,
                                         hash_long *filter);
// Of the n (at most 3) ranked entries, where one id is the other's UTF-8
// twin only the one with the larger share of its tokenizer's words stays
// (in the earlier place). The new n.
int32_t keep_one_encoding_per_lg_language_id(int32_t *counts, int32_t *ids, int32_t *n,
                                             int32_t words_a, int32_t words_b);
// The verdict on a short text: best, 2, or 0 with status 2.
int32_t short_text_test_chlangid(int32_t *status, int32_t words, int32_t hits, int32_t best,
                                 int32_t best_count, int32_t second, float ratio,
                                 int32_t second_count);
// Nothing to combine: 0.
int32_t combine_language_ids();

// Memory images: the record, the languages, the word automaton (its own
// image), the set offsets, the sets and the tokenizer (when set), each on
// a multiple of 8. Sizes and writes answer 0 (after "Invalid object type")
// when a part has no image; a file image is built in memory and written at
// the next multiple of 8 of the stream.
uint64_t mem_language_id(const language_id *lid);
uint64_t serialize_language_id(void *buffer, const language_id *lid);
uint64_t serialize_to_file_language_id(FILE *stream, const language_id *lid);
// A live identifier over an image moved by delta (owner -1): every part
// must lie inside the relocation window in force and the tables must be
// sound; else null.
language_id *offset_pointers_language_id(const void *image, uint64_t delta, int sign);
language_id *offset_pointers_language_id_with_plmr(const void *image, uint64_t delta, int sign,
                                                   plmr *region);
// Releases a relocated identifier (its automaton and tokenizer heads); the
// image stays.
void rm_client_shmem_language_id(language_id *lid);

// For each line of `in`, the line as a word and its languages: "%s in %d
// languages:" then "%s," per language name, then a line feed.
void identify_word_file_language_id(FILE *out, FILE *in, language_id *lid);
// Each line cut into runs of ASCII letters and digits; every known run adds
// one to each of its languages (the counts run over the whole input). After
// each line the counts above 0 of the ids up to the line's largest id, as
// "(%s,%d)" (name, count), largest first, then a line feed.
void count_words_line_language_id(FILE *out, FILE *in, language_id *lid);
