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
struct hash_long;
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
// The identifier of n word lists, list i the words of language ids[i].
// Words in several lists share one set of ids (in list order).
language_id *build_language_id_from_words(uint32_t n, const int32_t *ids,
                                          const std::vector<std::vector<std::string>> &words);
void write_language_id(FILE *stream, language_id *lid);
// Skips one int32, checks the version (1, else "[%s,%d,%s] error 0.\n" and
// "Unknwon version.\n"), then the body. A body that ends early, an id
// outside 0 to 299, or a set offset outside the sets or a set not ended
// inside them gives "Bad language identifier in file.\n" and null.
language_id *read_language_id(FILE *stream);
// A file with the 8-byte header of type 23948; another type is reported
// ("%s: not a language identifier (type %d)\n"). "I can't open %s." when
// it cannot be opened.
language_id *load_language_id(const char *path);
void rm_language_id(language_id *lid, int32_t owner);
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
