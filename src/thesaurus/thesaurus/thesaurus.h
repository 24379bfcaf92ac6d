// The thesaurus: for a word, the words that may stand for it, as a
// comma-separated list of alternatives and their number.
//
// Sources, tried in order and never merged: user additions (key to list,
// added at run time), a string classifier whose entries carry lists, an
// indexed text store of entry lines (key, key separator, alternatives
// joined by ',', end-of-entry character). A remove set and a
// restrict-output set filter the answer; a case semantic lower-cases the
// word first (user keys are folded the same way when added).
//
// File: the 8-byte header (family 1), type 30987 and the body below, or
// type 20398493 and a string classifier (its only source). Body: int32
// 30987, version 2 (1 and 2 are read), the indexed text, format byte 1, key
// separator, format byte 3, end character (int32 each, low byte kept),
// window length, and (version 2) 230983 with the case semantic or
// 100000000 for none.
#pragma once

#include <cstdint>
#include <cstdio>

struct itext_o;
struct hash_string;
struct case_semantic;
struct classifier;
struct d_string;
struct plmr;

constexpr int32_t THESAURUS_TYPE = 30987;
constexpr int32_t THESAURUS_CLASSIFIER_TYPE = 20398493;
constexpr int32_t THESAURUS_CASE_MARK = 230983;

struct thesaurus {
  int32_t owner;  // -1 for a record made from a memory image (never freed)
  uint32_t ref_count;
  itext_o *store;
  int32_t window_length;  // characters fetched from the store for one entry
  uint8_t format1;        // stored and written; no lookup reads it
  uint8_t key_separator;
  int32_t format3;        // low byte; stored and written; no lookup reads it
  int32_t end_char;       // low byte; ends an entry's list
  hash_string *user;      // key -> list (6247 buckets, with strings)
  hash_string *remove;    // 1237 buckets
  hash_string *restrict_output;  // 14057 buckets
  case_semantic *cs;
  classifier *cl;
};

thesaurus *init_thesaurus();
// Takes references on the store and the case semantic.
thesaurus *build_thesaurus(itext_o *store, int32_t format1, int32_t key_separator,
                           int32_t format3, int32_t end_char, int32_t window_length,
                           case_semantic *cs);
// None after "I can't open %s.", "Unknown file type.", or the body's report.
thesaurus *load_thesaurus(const char *path);
// The thesaurus of the path enriched with the user lines of the extended
// file; with only the extended file, user additions alone; with neither,
// none. None after "Unable to open %s." for an extended file that cannot be
// opened (the path is then not read).
thesaurus *load_extended_thesaurus(const char *path, const char *extended_path);
// The type word (not checked) and the body. None after "Unknown version.",
// the store's report, or "Bad thesaurus in file." (a window length the
// file cannot hold, a case-semantic marker that is neither 230983 nor
// 100000000).
thesaurus *read_thesaurus(FILE *stream);
// The body; 1. A thesaurus without a store is not written: "A thesaurus
// without a store cannot be written." (level 0) and 0.
int32_t write_thesaurus(FILE *stream, const thesaurus *t);
// Header (family 1, 30987) and the body, or, for a thesaurus whose source
// is a classifier, header (1, 20398493) and the classifier, put in place
// whole by kx_write_file (foundation/system.h): a failed write leaves an
// earlier file as it was.
int32_t save_thesaurus(const char *path, const thesaurus *t);

// The alternatives, comma-joined, into out; their number. Out is left as it
// was when no source answers.
int32_t lookup_word_thesaurus(d_string *out, const char *word, const thesaurus *t);
// For each input line: "-> %s\n" with the list, or "OUT\n" for none.
void lookup_file_thesaurus(FILE *out, FILE *in, const thesaurus *t);

// One user line: "key,item,item..." adds the items to the key's list (an
// item already in the list, compared whole, is not added again);
// "a:b:c" makes each group answer the others. Lines with neither ',' nor
// ':' are ignored.
void add_word_user_thesaurus(thesaurus *t, const char *line);
void load_user_file_thesaurus(thesaurus *t, FILE *stream);
void add_word_remove_list_thesaurus(thesaurus *t, const char *word);
void load_remove_list_thesaurus(thesaurus *t, FILE *stream);
void add_word_restrict_output_list_thesaurus(thesaurus *t, const char *word);
void load_restrict_output_list_thesaurus(thesaurus *t, FILE *stream);

// Decrements above 1; at the last reference releases every part and the
// record. A record from a memory image (owner -1) is left alone.
void rm_thesaurus(thesaurus *t);

// Fills the thesaurus slots of the category rules' language-services table.
void register_thesaurus_language_services();

// Builders over a list of lines "key TAB alternatives" (comma-joined). The
// store form codes the lines with the code of their byte counts, indexes each
// key's bit offset (kind 2), with separator TAB, end LF and a window of the
// longest line + 1. The classifier form keeps the lists as the entries'
// information. A key given twice answers from its first line in both.
// None after "I can't open %s." or, for a line without a tab, "Line %u of
// %s has no tab.".
thesaurus *thesaurus_from_list(const char *path);
thesaurus *classifier_thesaurus_from_list(const char *path);

// Memory image: an 80-byte record (owner tag, count, store slot (always 0),
// window length, format byte 1, key separator, format byte 3, end
// character, pad, then the slots of the user additions, the remove set, the
// restrict-output set, the case semantic and the classifier), then the
// image of each present word table and of the case semantic, each at a
// multiple of 8. A thesaurus with a store or a classifier has no image
// (neither kind has one): "NOT IMPLEMENTED" (level 0) and 0.
uint64_t mem_thesaurus(const thesaurus *t);
uint64_t serialize_thesaurus(void *buffer, const thesaurus *t);
// At the stream's position, slots holding file positions; the stream must
// be open for reading and writing. Bytes written, 0 on failure.
uint64_t serialize_to_file_thesaurus(FILE *stream, const thesaurus *t);
// A record (from the region, or the heap) with owner tag -1 over the
// image's parts, which stay where they lie. Inside a relocation window
// every slot and part is checked, and a damaged image gives null.
thesaurus *offset_pointers_thesaurus(const void *image, uint64_t delta, int sign);
thesaurus *offset_pointers_thesaurus_with_plmr(const void *image, uint64_t delta, int sign,
                                               plmr *region);
