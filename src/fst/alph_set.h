// Alphabets that let a shared, read-only alphabet grow for one task:
//
// - a set of alphabets (ALPH_O kind 9988323) strings alphabets end to end:
//   the primary keeps its numbers, each secondary's follow the previous
//   ones, and only the last one grows. The primary is not written with the
//   set; its owner puts it back after reading.
// - an extendable alphabet (kind 2873843) is a copy of an alphabet's
//   numbering in an open-addressing index, with an extension part that
//   numbers new texts after them and can be emptied at the cost of what it
//   holds.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct dp_tab;
struct dl_tab;
struct d_string;
struct hash_alph_index;

struct alph_set {
  int32_t owner_tag;
  int32_t ref_count;
  uint32_t count;   // alphabets; 0 until a primary is set
  dp_tab *alphs;    // slot 0 the primary, then the secondaries
  dl_tab *bounds;   // bound[i]: the sizes of alphabets 0 to i added up
};

constexpr int32_t ALPH_SET_BLOCK_TYPE = 2309483;

alph_set *init_alph_set();
// The primary replaced (the old one released with the set's owner tag) and
// the bounds recomputed; the alphabet gets one reference when its owner tag
// is the set's. 1.
int32_t set_primary_alph_alph_set(alph_set *set, ALPH_O *alph);
// Appended after the last alphabet; 0 (refused) while there is no primary.
int32_t add_secondary_alph_alph_set(alph_set *set, ALPH_O *alph);
// Empties the last alphabet (its clearO) and gives back its numbers; 0 for
// an empty set, else 1.
int32_t reset_last_alph_alph_set(alph_set *set);
int32_t set_threadid_alph_set(alph_set *set, int32_t tag);
// For the owner tag: above one reference drops one, else releases every
// alphabet with the tag and frees the set.
void rm_alph_set(alph_set *set, int32_t tag);
// Block: 2309483, version 1, the set's cookie, count, the bounds, then the
// generic blocks of the secondaries.
int32_t write_partial_alph_set(FILE *stream, alph_set *set);
// Slot 0 receives the given primary (no reference added; empty without
// one). Null after "Incorrect file type", "Unknown version" or "Bad
// ALPH_SET in file." (level 0), or when a secondary cannot be read.
alph_set *read_partial_alph_set(ALPH_O *primary, FILE *stream);
// The ALPH_O adapter; the set gets one reference when its owner tag is 0.
ALPH_O *alph_set_to_alph_o(alph_set *set);

// ---------------------------------------------------------------------------
// Extendable alphabet

struct hash_alph_part {
  hash_alph_index *index;  // the texts, and text -> number
  uint32_t count;          // texts held
  uint32_t used;           // bytes the texts take, a NUL after each
};

struct hash_alph {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t locked;  // not 0: additions refused
  int32_t mode;    // 0: additions to the base part; 1: to the extension
  hash_alph_part base;
  hash_alph_part extension;
};

hash_alph *init_hash_alph();
// Adds the text under the number in the part of the current mode; a locked
// alphabet reports "Operation not permitted, alphabet locked." (level 0)
// and adds nothing (0, else 1).
int32_t add_elt_hash_alph(hash_alph *alph, const char *text, uint32_t number);
// The number of the text (base part first), or 100000000.
uint32_t get_info_hash_alph(const char *text, const hash_alph *alph);
// The number of the `length` bytes at `text` (no NUL needed), added after
// every text held when neither part holds them: the wrapper's inAddString
// for a caller that knows the length. 100000000 when the addition is
// refused.
uint32_t in_add_text_hash_alph(hash_alph *alph, const char *text, uint32_t length);
// in_add_text_hash_alph of the n texts in turn, their numbers into
// `numbers`: room for all of them is made once.
void in_add_texts_hash_alph(hash_alph *alph, const char *const *texts, const uint32_t *lengths, uint32_t n,
                            uint32_t *numbers);
// The text of a number: the base part's below its count, then the
// extension's; empty beyond the last. 0.
uint32_t get_dstr_hash_alph(d_string *out, uint32_t number, const hash_alph *alph);
// Empties the extension part. 0.
int32_t reset_alph_alph(hash_alph *alph);
// For the owner tag: above one reference drops one, else frees everything.
void rm_hash_alph(hash_alph *alph, int32_t tag);
// A new extendable alphabet seeded with the source's numbers 0 to
// nbStrings - 1, in extension mode, wrapped; the source gets no reference
// (it is kept as the wrapper's source alphabet). Null for a source that
// numbers by value.
ALPH_O *create_extandable_alph_o(ALPH_O *source);
ALPH_O *hash_alph_to_alph_o(hash_alph *alph);
