// The term alphabet `kix_alph`: numbers the terms of an index (tokens,
// boolean terms, concept names) in first-seen order, maps ids back to their
// strings, grows while an index is built, freezes into a read-only hash,
// is saved as P.alph or turned into the image P.salph (kix_image.h), and
// can be chained onto an older alphabet so that its own terms are numbered
// after the older alphabet's whole id space.
//
// Id space of a chained alphabet: the older alphabet's ids come first,
// exactly as it numbers them (through its own older alphabets); this
// record's local id i is presented as i plus the older alphabet's whole id
// space (`id_space_kix_alph`). Every record of a chain of any depth thus
// owns a range of its own. Ids never exceed 100000000 (absent).
//
// File P.alph (little-endian, no header): int32 id count c, the term hash
// in the hash_string form, int32 offsets count o, o int32 offsets, int32
// buffer length L, L bytes of NUL-terminated strings, c word-type bytes.
// Only a record that is not frozen is written this way.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct dl_tab;
struct hash_string;
struct static_hash_string;
struct plmr;
struct kix_engine;
struct ALPH_O;

constexpr uint32_t KIX_ABSENT = 100000000;
constexpr uint32_t KIX_END_OF_LIST = 100000001;

struct kix_alph {
  int32_t ref_count;     // holders; starts at 1; release frees at 1 or below
  int32_t owner_tag;     // -1 inside a mapped image, else 0
  uint64_t image_base;   // image fields (kix_image.h)
  void *image_mapping;
  uint64_t image_length;
  plmr *image_region;
  hash_string *terms;    // term to local id; null once frozen
  uint32_t nb_ids;       // local ids 0 .. nb_ids - 1
  uint32_t nb_offsets;   // highest local id with a string, plus 1
  dl_tab *offsets;       // per local id, offset of its string; 0: none
  uint32_t buffer_length;  // bytes used in `strings`; starts at 1
  d_string *strings;     // the term strings, each followed by a NUL
  int32_t frozen;
  static_hash_string *static_terms;  // term to local id once frozen
  d_string *word_types;  // one byte per local id: 1 for a type word
  kix_alph *older;       // alphabet this one is chained onto, or null
  // Memory only: a relocated record whose header copies are on the heap.
  int32_t image_on_heap;
};

kix_alph *init_kix_alph();
// At a count above 1 decrements; otherwise releases the older alphabet,
// then frees the record (or, for a mapped image, its mapping and region).
void rm_kix_alph(kix_alph *alph, int32_t owner);

// Term to id. add 1 adds a missing term (keep must be 1: add without keep
// writes "lose round trip mapping\n" and ends the process); lowercase 1
// first maps the term through the process-wide character normaliser into a
// scratch string, or, without one, lowers its ASCII letters in the caller's
// buffer; keep 1 stores the string of an id that has none. A chained
// alphabet asks its older alphabet first. A frozen alphabet refuses a new
// term ("can't modify serialized alph\n" on the standard output, the
// process ends, nothing changed). The id, or 100000000.
uint32_t get_id_kix_alph(kix_alph *alph, char *term, int32_t add, int32_t lowercase,
                         int32_t keep, kix_engine *engine);
// The string of an id through the chain, or null.
const char *get_string_kix_alph(const kix_alph *alph, uint32_t id);
// Number of ids the alphabet presents: its own and its older alphabets'.
uint32_t id_space_kix_alph(const kix_alph *alph);
// 1 for a type word: one or more of A-Z and '_', the last an underscore.
int32_t get_word_type_kix_alph(const char *term);
// The word type of an id (0 for an id without one).
int32_t get_id_word_type_kix_alph(const kix_alph *alph, uint32_t id);
// The id of the id's string with its first two bytes replaced by "st"
// ("xybt-…" to "stbt-…"), looked up only; 100000000 when absent.
uint32_t boolean_term_to_std_boolean_term(kix_alph *alph, uint32_t id, kix_engine *engine);

// Once only: the term hash becomes the static hash and is dropped.
void freeze_kix_alph(kix_alph *alph);

// 1, or 0 for a frozen record or a failed write.
int32_t write_kix_alph(const kix_alph *alph, FILE *stream);
// The record (count 1), or null after "corrupted alph file\n" when a count,
// offset or length disagrees with the stream or with each other.
kix_alph *read_kix_alph(FILE *stream);
// Writes a new file in place of the path; 1, or 0 after the engine error
// "can't write alph file\n" (level 0).
int32_t save_kix_alph(const kix_alph *alph, const char *path);
// Null when the path does not open or the body does not read.
kix_alph *load_kix_alph(const char *path);
uint64_t file_size_kix_alph(const kix_alph *alph);

// A new unchained alphabet holding the same ids 0 .. nb_ids - 1 of the
// chained id space.
kix_alph *copy_kix_alph(const kix_alph *alph);
// P.alph to P.salph: reads, freezes, writes the image; its length, 0 when
// P.alph is absent or the image could not be written.
uint64_t convert_to_mmapfile_kix_alph(const char *prefix);
// 1 when every term of b is known to a.
int32_t inclusive_check_kix_alph(kix_alph *a, const kix_alph *b, kix_engine *engine);
// Adds aux's own terms to main (in aux's local id order).
void append_aux_to_main_kix_alph(kix_alph *main, const kix_alph *aux);

// The generic alphabet view (kind 1546234238); takes one reference on the
// alphabet, released by the view's rmO or freeFSO slot.
ALPH_O *kix_alph_to_alph_o(kix_alph *alph);
uint32_t nbStrings_kix_alph(ALPH_O *alph);
uint32_t inAddString_kix_alph(ALPH_O *alph, const char *text);
uint32_t inString_kix_alph(ALPH_O *alph, const char *text, struct dt_engine *engine);
uint32_t getDString_kix_alph(ALPH_O *alph, d_string *out, uint32_t number);
int32_t writeO_kix_alph(ALPH_O *alph, FILE *stream);
void rmO_kix_alph(ALPH_O *alph, int32_t tag);
void freeFSO_kix_alph(ALPH_O *alph);
