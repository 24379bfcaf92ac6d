// The alphabet of one band of a finite-state object: a kind code, the
// kind's own object and a table of operation slots that the kind's adapter
// fills. A slot a kind does not serve stays empty.
#pragma once

#include <cstdint>
#include <cstdio>

#include "fst/labels.h"

struct d_string;   // foundation/d_string.h
struct dt_engine;  // scratch-object bundle

struct ALPH_O;

// Slot types; the first argument is always the alphabet itself.
using alph_nb_strings_fn = uint32_t (*)(ALPH_O *alph);
using alph_in_add_string_fn = uint32_t (*)(ALPH_O *alph, const char *text);
using alph_in_string_fn = uint32_t (*)(ALPH_O *alph, const char *text, dt_engine *engine);
using alph_get_string_fn = int32_t (*)(ALPH_O *alph, char *buffer, uint32_t size, uint32_t number);
using alph_get_dstring_fn = uint32_t (*)(ALPH_O *alph, d_string *out, uint32_t number);
using alph_compress_fn = ALPH_O *(*)(ALPH_O *alph);
using alph_write_fn = int32_t (*)(ALPH_O *alph, FILE *stream);
using alph_epsilon_fn = uint32_t (*)(ALPH_O *alph);
using alph_set_epsilon_fn = uint32_t (*)(ALPH_O *alph, uint32_t value);
using alph_concat_str_let_fn = uint32_t (*)(ALPH_O *alph, uint32_t number, uint32_t letter);
using alph_pair_fn = uint32_t (*)(ALPH_O *alph, uint32_t a, uint32_t b);
using alph_alph_fn = ALPH_O *(*)(ALPH_O *alph);
using alph_assert_fn = int32_t (*)(ALPH_O *alph);
using alph_rm_fn = void (*)(ALPH_O *alph, int32_t tag);
using alph_set_owner_fn = int32_t (*)(ALPH_O *alph, int32_t tag);
using alph_void_fn = void (*)(ALPH_O *alph);
using alph_lock_fn = int32_t (*)(ALPH_O *alph);
using alph_mem_fn = uint64_t (*)(ALPH_O *alph);
using alph_serialize_fn = uint64_t (*)(ALPH_O *alph, void *buffer);

// Kind codes (also the type codes of the kinds' file headers).
enum : int32_t {
  ALPH_KIND_STRING = 9977,
  ALPH_KIND_CHAR = 72923,
  ALPH_KIND_INT = 77927,
  ALPH_KIND_FLOAT = 77940,
  ALPH_KIND_ALP4 = 11112,
  ALPH_KIND_ALPH_SET = 9988323,
  ALPH_KIND_HASH_ALPH = 2873843,
  ALPH_KIND_HASH_STRING = 8389273,
  ALPH_KIND_STATIC_HASH_STRING = 2987832,
  ALPH_KIND_INDEX = 2349837,
  ALPH_KIND_KIX = 1546234238,
};

// The record. Field and slot order are fixed.
struct ALPH_O {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t kind;
  void *inner;
  alph_nb_strings_fn nbStrings;          // numbers in use (the next number a dictionary gives)
  alph_in_add_string_fn inAddString;     // number of a text, adding it when absent
  alph_in_string_fn inString;            // number of a text, or 100000000
  alph_get_string_fn getString;          // text of a number into a character buffer
  alph_get_dstring_fn getDString;        // text of a number into a d_string
  alph_compress_fn compress;             // a compacted counterpart, or none
  alph_write_fn writeO;                  // kind header and body
  alph_epsilon_fn epsilon;               // number of the empty label, or 100000000
  alph_set_epsilon_fn setEpsilon;        // sets or checks the epsilon
  alph_concat_str_let_fn concatStrLet;   // number of text(number) followed by the letter
  alph_pair_fn lcpO;                     // number of the longest common prefix
  alph_pair_fn invAB;                    // text(b) without the prefix text(a)
  alph_alph_fn getStar;                  // an alphabet numbering strings over this one
  alph_alph_fn getSubAlph;               // the parts' alphabet of a composite alphabet
  alph_assert_fn assertO;                // 1 when the inner object is consistent
  alph_rm_fn rmO;                        // releases one reference
  alph_set_owner_fn setO_threadid;       // sets an owner tag
  alph_void_fn freeO;                    // frees inner object and record unconditionally
  alph_void_fn clearO;                   // empties the inner object
  ALPH_O *source_alph;                   // an extendable copy's origin; not an operation
  alph_alph_fn createExtendableCopy;     // a growable copy with the same numbering
  alph_lock_fn lockO;                    // forbids additions
  alph_lock_fn unlockO;                  // allows additions again
  alph_mem_fn memO;                      // image size of the inner object
  alph_serialize_fn serializeO;          // image of the inner object; its size
};

// A new record with every field zero: kind 0, no inner object, every slot
// empty. Null when the allocation fails (reported through the memory hook).
ALPH_O *init_alph_o();

// ---------------------------------------------------------------------------
// Generic calls. Each forwards to its slot unless said otherwise.

// Adds one to the reference count.
void add_count_alph_o(ALPH_O *alph);
// The kind code.
int32_t get_object_type_alph_o(const ALPH_O *alph);
uint32_t inAddString_alph_o(ALPH_O *alph, const char *text);
uint32_t inString_alph_o(ALPH_O *alph, const char *text, dt_engine *engine);
uint32_t getDString_alph_o(ALPH_O *alph, d_string *out, uint32_t number);
// The rmO slot with the tag; nothing for a null alphabet.
void rm_alph_o(ALPH_O *alph, int32_t tag);
// clearO when the kind fills it, else nothing.
void clear_alph_o(ALPH_O *alph);
// assertO when the kind fills it; 1 in every case.
int32_t assert_struct_alph_o(ALPH_O *alph);
// The next number a STRING dictionary would give; 100000000 for the others.
uint32_t nb_elt_alph_o(ALPH_O *alph);
// STRING: takes the dictionary's restore point; nothing for the others.
void set_point_alph_o(ALPH_O *alph);
// STRING: goes back to the restore point; 0 for the others.
int32_t reset_alph_o(ALPH_O *alph);
// STRING: a new alphabet over the compressed dictionary, or null when there
// is nothing to compress; null for every other kind.
ALPH_O *compress_alph_o(ALPH_O *alph);
