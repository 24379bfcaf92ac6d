// Accent tables: case and accents of a single-byte code page, byte by byte
// (which bytes are upper-case letters, accented or not, their lower-case
// forms, their upper-case forms with and without the accent, their forms
// with the accent stripped), built from an alphabet block or read from their
// binary form; and two fixed Latin-1 case tables with the operations over
// them.
//
// Alphabet block: one line per upper-case letter U: U, then its lower-case
// bytes up to the first blank (the first is U's own lower case; every one
// upper-cases to U when accents are dropped), then pairs "E e" of an
// accented upper-case letter and its lower case. The block ends at the end
// of the stream, an empty line or a line that begins with a blank.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct plmr;

constexpr int32_t ACCENT_TABLE_TYPE = 23093;

struct accentuated_char {
  int32_t ref_count;
  int32_t owner;                        // -1: lives over a memory image
  int32_t keep_accents;                 // 1: the mode-following upper-casing keeps accents
  unsigned char *upper_flags;           // 256: upper-case letter, accented or not
  unsigned char *accented_upper_flags;  // 256: accented upper-case letter
  unsigned char *upper_no_accents;      // 256: upper case of lower-case bytes, accents dropped
  unsigned char *upper_keep_accents;    // 256: upper case of lower-case bytes, accents kept
  unsigned char *strip_accents;         // 256: unaccented letter of accented letters
  uint32_t lower_pool_length;
  char *lower_pool;                     // 0-terminated strings one after another
  char **lower_strings;                 // 256: lower-case string of upper-case letters, else null
  uint32_t class_pool_length;
  char *class_pool;
  char **class_strings;                 // 256: the letter and its accented variants, else null
  plmr *image_region;  // for a record over an image: the region its copies came from
};

accentuated_char *init_accentuated_char();
accentuated_char *read_from_alphabet_file(FILE *stream);
void write_to_alphabet_file_accentuated_char(FILE *stream, const accentuated_char *table);
// Binary form: int32 23093, int32 1, mode, the four flag and upper-case
// tables, int32 L, L pool bytes, 256 int32 offsets (100000000 = none), int32
// K, K class-pool bytes, 256 int32 offsets. The strip table is not stored.
void write_accentuated_char(FILE *stream, const accentuated_char *table);
// Null after "Incorrect file type", "Unknown version." or, for a cut file or
// an offset outside its pool, "Bad accent table in file." A record read back
// strips nothing.
accentuated_char *read_accentuated_char(FILE *stream);
// Decrements from 2 up when owner is the record's tag; below 2 frees the
// record whatever the tag (over an image, only what relocation made).
void rm_accentuated_char(accentuated_char *table, int32_t owner);

int isupper_acc_char(unsigned char byte, const accentuated_char *table);
int islower_acc_char(unsigned char byte, const accentuated_char *table);
int all_upper_acc_char(const char *text, const accentuated_char *table);
int all_lower_acc_char(const char *text, const accentuated_char *table);
int has_accentuated_upper(const char *text, const accentuated_char *table);

// Byte-by-byte conversions. The d_string forms empty their output first;
// the buffer forms write into a buffer of at least strlen(text) + 1 bytes.
// All end the output with a 0 and return 0.
int tolower_all_brute_acc_char(d_string *out, const char *text, const accentuated_char *table);
int tolower_all_brute_str_acc_char(char *out, const char *text, const accentuated_char *table);
// The first byte is copied.
int tolower_after_first_acc_char(d_string *out, const char *text, const accentuated_char *table);
// Set the mode to 0, then upper case without accents.
int toupper_all_brute_acc_char(d_string *out, const char *text, accentuated_char *table);
int toupper_all_brute_str_acc_char(char *out, const char *text, accentuated_char *table);
// Set the mode to 1, then upper case keeping accents.
int toupper_all_brute_acc_char_preserve_accents(d_string *out, const char *text,
                                                accentuated_char *table);
int toupper_all_brute_str_acc_char_preserve_accents(char *out, const char *text,
                                                    accentuated_char *table);
// Upper case as the mode says.
int toupper_brute_acc_char(d_string *out, const char *text, const accentuated_char *table);
int toupper_brute_str_acc_char(char *out, const char *text, const accentuated_char *table);
int strip_accents_acc_char(d_string *out, const char *text, const accentuated_char *table);
int strip_accents_str_acc_char(char *out, const char *text, const accentuated_char *table);

// The first byte of the byte's lower-case string; the byte itself when it
// has none (or an empty one).
unsigned char tolower_char_brute_acc_char(unsigned char byte, const accentuated_char *table);
// Upper case without accents; the mode is not consulted.
unsigned char toupper_char_brute_acc_char(unsigned char byte, const accentuated_char *table);
// Fills 256 bytes with tolower_char_brute_acc_char of every byte; 256.
int make_tolower_tab_acc_char(unsigned char *tab, const accentuated_char *table);
// Every byte through a 256-byte table, then a 0. Return 0.
int tolower_all_brute_str_direct(char *out, const char *text, const unsigned char *tab);
int toupper_all_brute_str_direct(char *out, const char *text, const unsigned char *tab);

// A word from one case form to another (0 all upper, 1 first letter upper,
// 2 all lower) into out, which is emptied first.
void change_type_accentuated_char(d_string *out, int32_t target, const char *word, int32_t source,
                                  accentuated_char *table);

// Fixed Latin-1 tables: A-Z and the letters C0-DE but the sign D7 lower to
// their partners 20 or 32 above, and back; every other byte (D7, DF, F7, FF
// included) maps to itself.
const unsigned char *get_std_tolower_tab();
const unsigned char *get_std_toupper_tab();
int tolower_all_brute_std(d_string *out, const char *text);
int toupper_all_brute_std(d_string *out, const char *text);
int tolower_str(char *out, const char *text);
// 0 when equal ignoring case; 1 when a differs at some position or is
// longer; -1 when b is longer.
int strcmp_i(const char *a, const char *b);
