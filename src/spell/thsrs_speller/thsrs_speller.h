// The misuse speller (`thsrs_speller`): finds a correctly spelled word that
// stands where one of its confusable words belongs. A thesaurus gives each
// word its confusable alternatives; a string classifier of multi-word
// contexts (words joined by '/') says which phrases are known. A word is
// reported when no known context matches around it but one matches, over
// the word's position, once the word is replaced by an alternative.
//
// Body: int32 2938743, version 1, the thesaurus body (30987 ...), the
// classifier body. The user contexts are not written. File: the 8-byte
// header (106, 2938743) and the body.
#pragma once

#include <cstdint>
#include <cstdio>

struct thesaurus;
struct classifier;
struct d_string;
struct dl_tab;
struct sent_info;
struct tokenizer_o;
struct p_engine;

constexpr int32_t THSRS_SPELLER_TYPE = 2938743;
constexpr int32_t THSRS_SPELLER_VERSION = 1;

struct thsrs_speller {
  uint32_t ref_count;
  int32_t owner_tag;            // -1 for a record made from a memory image
  thesaurus *th;                // word -> confusable alternatives
  classifier *contexts;         // known contexts
  classifier *user_contexts;    // optional second set, from a text file
};

thsrs_speller *init_thsrs_speller();
// Takes a reference on both parts.
thsrs_speller *build_thsrs_speller(thesaurus *th, classifier *contexts);
// Null after "Unable to open %s.\n", "Incorrect file type in %s.\n" or the
// body's messages.
thsrs_speller *load_thsrs_speller(const char *path);
// The body. Null after "Incorrect file type.\n", "Unknown version.\n",
// "Bad thesaurus speller in file.\n" (a thesaurus that does not start with
// 30987, a body cut short) or the parts' own reports.
thsrs_speller *read_thsrs_speller(FILE *stream);
// 1 when written; 0 when the thesaurus cannot be written (it needs a store)
// or a part is missing.
int32_t write_thsrs_speller(FILE *stream, const thsrs_speller *sp);
// Header (106, 2938743) and the body, put in place whole by kx_write_file
// (foundation/system.h): a failed write leaves an earlier file as it was.
// 1 when written.
int32_t save_thsrs_speller(const char *path, const thsrs_speller *sp);
// Only for its owner, or for an image record: decrements above 1; at the
// last reference releases the thesaurus and both classifiers and frees the
// record. An image record (owner -1) is never freed.
void rm_thsrs_speller(thsrs_speller *sp, int32_t owner);
int32_t load_config_thsrs_speller();

// Every line of the file becomes a user addition of the thesaurus. 0 after
// "Unable to open %s.\n".
int32_t add_user_thsrs_thsrs_speller(thsrs_speller *sp, const char *path);
// The user contexts from a text file of patterns ('/' between words, ','
// before an optional information), replacing earlier ones. 0 when no
// classifier could be built.
int32_t add_user_context_thsrs_speller(thsrs_speller *sp, const char *path);

// 1 when a word of the sentence is misused: span entries 0 and 1 hold the
// first and last token of the matched phrase, `out` (when given) the
// corrected phrase, lower-cased, words separated by ' '. Only the first
// misused word is reported. Scratch comes from the pool when given.
int32_t check_misuse_thsrs_speller(d_string *out, dl_tab *span, sent_info *si,
                                   const thsrs_speller *sp, p_engine *pool);
// The same over a plain text tokenized with the tokenizer; on 1 the offsets
// hold the first byte of the phrase's first token and the last byte of its
// last token.
int32_t check_misuse_str_thsrs_speller(d_string *out, dl_tab *offsets, const char *text,
                                       tokenizer_o *tk, const thsrs_speller *sp);
