// Case semantics: how letter case behaves in a language (its case type),
// which bytes are letters of which case (an accent table), and in which
// order the case forms of a word are tried in a lexicon, kept apart for the
// first word of a sentence and for any other word.
//
// Direction list of a case form: groups of forms from {0, 1, 2, 6}, each
// ended by 9, the list ended by 8; the groups are tried in order and the
// first that yields anything decides.
#pragma once

#include <cstdint>
#include <cstdio>

struct accentuated_char;
struct d_string;
struct dl_tab;
struct plmr;

constexpr int32_t CASE_SEMANTIC_TYPE = 230983;

// Case types.
constexpr int32_t CASE_INVARIANT = 0;
constexpr int32_t CASE_STANDARD = 1;
constexpr int32_t CASE_LOWER_AMBIGUOUS = 2;

// Case codes.
constexpr int32_t CASE_STR_UPPER = 0;
constexpr int32_t CASE_STR_FIRST_UPPER = 1;
constexpr int32_t CASE_STR_LOWER = 2;
constexpr int32_t CASE_STR_DIGIT = 3;
constexpr int32_t CASE_STR_SLASH = 4;
constexpr int32_t CASE_STR_SEPARATOR = 5;
constexpr int32_t CASE_STR_PN = 6;
constexpr int32_t CASE_STR_UNKNOWN = 7;
constexpr int32_t CASE_STR_END_SEQUENCE = 8;
constexpr int32_t CASE_STR_END_SUBSEQUENCE = 9;

struct case_semantic {
  int32_t ref_count;
  int32_t owner;              // -1: lives over a memory image
  int32_t case_type;          // CASE_INVARIANT, CASE_STANDARD or CASE_LOWER_AMBIGUOUS
  accentuated_char *accents;  // or null
  int32_t *any_offsets;       // 10: start of each form's list in any_codes
  uint32_t any_count;
  int32_t *any_codes;
  int32_t *first_offsets;     // the same for the first word of a sentence
  uint32_t first_count;
  int32_t *first_codes;
  char **labels;              // 10: null, "PN" or "inc"
  int32_t *values;            // 10: 100000001 when unset
  plmr *image_region;  // for a record over an image: the region its copies came from
};

case_semantic *init_case_semantic();
// Text form: the case-type line, an alphabet block ended by an empty line,
// then rule lines. Null after "Unable to open %s.".
case_semantic *load_from_txt_file_case_semantic(const char *path);
case_semantic *read_from_txt_file_case_semantic(FILE *stream);
// The case-type line and the alphabet block (no rules).
void write_to_txt_file_case_semantic(FILE *stream, const case_semantic *cs);
// A file: 8-byte header with type 230983, then the body. Null after "Unable
// to open %s.", "Incorrect file type in %s." or the body's error.
case_semantic *load_case_semantic(const char *path);
// Null after "Incorrect file type", "Unknown version.", the accent table's
// errors, or "Bad case semantic in file." for a cut or damaged body.
case_semantic *read_case_semantic(FILE *stream);
// Version 2 when the write compatibility date is set and before 20040831
// (a record without accent table then gets an empty one), else version 3.
void write_case_semantic(FILE *stream, const case_semantic *cs);
// Decrements from 2 up when owner is the record's tag (answering the new
// count); below 2 frees the record and releases its accent table, whatever
// the tag. Answers 0 then.
int32_t rm_case_semantic(case_semantic *cs, int32_t owner);

// 0 when every byte is an upper-case letter (also for ""), 1 when the first
// is, else 2.
int32_t get_case_str_case_semantic(const char *word, const case_semantic *cs);
// The direction list of a case code: from the any-word table when selector
// is not 0, else from the first-word table. A code without a list answers
// the list made of 8 alone.
const int32_t *get_case_directions_case_semantic(const case_semantic *cs, int32_t code,
                                                 int32_t selector);
// The case variants of a word, each ended by a 0, one after another in out's
// buffer (one variant: an ordinary copy); flags receives one int per
// variant. Returns their number.
int32_t variants_case(d_string *out, dl_tab *flags, const char *word, int32_t flag,
                      const case_semantic *cs);
// The code's name into a buffer of at least 25 bytes; null for 5 and for
// codes outside 0 to 9.
char *case_str_type_to_str(char *buffer, int32_t code);
void display_case_semantic(FILE *stream, const case_semantic *cs);
void display_case_semantic_std(const case_semantic *cs);
