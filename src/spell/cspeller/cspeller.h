// The compound speller (`cspeller`): a small corrector for words the main
// speller rejects. It holds a dictionary of words (AT_DIR_13), an insertion
// transducer that tells, for each position of a word, which byte is missing
// before it, an optional extra automaton (kept, not used) and an optional
// split dictionary whose presence lets a word split into two.
//
// At most one correction per word, tried in order: a capital first letter,
// the transducer's insertions, one deletion, a space between two dictionary
// words, one deletion followed by the transducer's insertions.
//
// Body: int32 9837832, int32 version (2 written; 1 and 2 read), the
// dictionary, the transducer and (version 2) 543 + extra automaton or
// 100000000, 486949 + split dictionary or 100000000. A compound speller
// file: the 8-byte header (106, 9837832), then the body.
#pragma once

#include <cstdint>
#include <cstdio>

struct AT_DIR_13;
struct FSOBJECT;
struct d_string;
struct dl_tab;
struct p_engine;

constexpr int32_t CSPELLER_TYPE = 9837832;
constexpr int32_t CSPELLER_VERSION = 2;

struct cspeller {
  uint32_t ref_count;
  int32_t owner_tag;            // -1 inside a mapped image
  AT_DIR_13 *dictionary;        // required; a word's end value is its type
  FSOBJECT *transducer;         // required; band 0 the word, band 1 '@' or the missing byte
  void *reserved;               // always null; not written
  FSOBJECT *extra;              // optional; carried only
  AT_DIR_13 *split_dictionary;  // optional; switches the split step on
};

cspeller *init_cspeller();
// Takes a reference on each part whose owner tag is 0.
cspeller *build_cspeller(AT_DIR_13 *dictionary, FSOBJECT *transducer, FSOBJECT *extra,
                         AT_DIR_13 *split_dictionary);
// The body, version 2; 1 when written, 0 (nothing written) without a
// dictionary or transducer.
int32_t write_cspeller(FILE *stream, const cspeller *sp);
// Null, without a message, for a wrong type word or version; null after
// the parts' own messages for a part that cannot be read.
cspeller *read_cspeller(FILE *stream);
// Null after "Unable to open %s." or "Incorrect file type in %s.".
cspeller *load_cspeller(const char *path);
// Header (106, 9837832) and body; 1 when written, 0 after "%s: cannot open
// file\n".
int32_t save_cspeller(const char *path, const cspeller *sp);
// Owner-tag convention; an image's record (tag -1) is never freed.
void rm_cspeller(cspeller *sp, int32_t owner);

// 1 when the dictionary holds the word.
int32_t is_word_correct_cspeller(const char *word, const cspeller *sp);
// 1 with a correction: `out` holds it and `offsets` holds 0 at entry 0;
// else 0. The word's first byte is changed during the call and restored.
// With a pool the scratch strings come from it.
int32_t suggest_correction_cspeller(d_string *out, dl_tab *offsets, int32_t ignored, char *word,
                                    const cspeller *sp, p_engine *pool);
// 1 when the first `length` bytes of the word split into two dictionary
// words of 4 bytes or more, the first ending at a word end of non-zero
// type: `out` holds them separated by one space. Else 0.
int32_t insert_white_space(d_string *out, const char *word, uint32_t length,
                           const AT_DIR_13 *dictionary);
// One line per non-empty input line (cut at its first CR or LF): "IN: %s\n"
// for a word the dictionary holds, else "OUT: %s\n", "-> %s," with the
// correction when there is one, then "\n".
void check_words_file_cspeller(FILE *out, FILE *in, const cspeller *sp);
