// The text item graph `tei`: one sentence as a lattice of items (words,
// roots, tags, concepts, facts and fact arguments) over the graph store,
// with typed relations between items.
//
// Numbers beyond their tables are refused rather than trusted: readers of an
// item, relation or word that does not exist answer 0 or none, writers that
// would name one change nothing.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/tables.h"

struct ALPH_O;       // fst/alph_o.h
struct FSOBJECT;     // fst/fsobject.h
struct d_string;     // foundation/d_string.h
struct dl_tab;       // foundation/tables.h
struct dp_tab;       // foundation/tables.h
struct dl2_tab;      // foundation/two_dim_tables.h
struct plmr;         // foundation/plmr.h
struct u_sent_info;  // foundation/u_sent_info.h
struct sent_info;    // tokenize/sent_info.h
struct tokenizer_o;  // tokenize/tokenizer_o.h
struct sentence_token;  // tokenize/sentence_tkzo.h
struct u_tokenizer_o;   // foundation/utoken.h
struct chmap;           // encodings/chmap.h
struct tei_fso;      // thesaurus/lei/tei_fso.h
struct tei_history;  // the cross-sentence history; none until it is built
struct tei_item_blocks;  // thesaurus/lei/tei.cpp
struct lei;          // the fact-extraction object
struct lei_engine;   // the fact-extraction engine

enum : int32_t { ITEM_TOKEN = 0, ITEM_FACT = 2, ITEM_FACT_ARG = 3, ITEM_CONCEPT = 4 };
enum : int32_t { TREL_DEP = 1, ROOT = 2, POS = 3, ROOT_POS = 4, POS_EXCL = 5, FACT_DEP = 6 };

constexpr uint32_t TEI_NONE = 100000000;
constexpr uint32_t TEI_END_OF_LIST = 100000001;
constexpr uint32_t TEI_REGION_BLOCK = 100000;

struct tei_item_range {
  uint32_t start;
  uint32_t start_copy;
  uint32_t end;
  uint32_t end_copy;
};

struct tei_item {
  uint32_t id;
  int32_t enabled;
  tei_item_range *range;
  int32_t kind;
  uint32_t label;
  int32_t weight;
  uint32_t predicate_label;
  uint32_t predicate_id;
  uint32_t rule_set;
  uint32_t argument;
};

struct tei_rel {
  int32_t ref_count;
  int32_t owner_tag;
  uint32_t nb_rels;
  dl_tab *source;
  dl_tab *target;
  dl_tab *type;
  dl_tab *nb_start;    // per item
  dl2_tab *start_ids;  // per item
  dl_tab *nb_end;      // per item
  dl2_tab *end_ids;    // per item
};

struct tei {
  int32_t ref_count;
  int32_t owner_tag;
  d_string *current;
  int32_t token_source;
  sent_info *si;
  tokenizer_o *tokenizer;
  int32_t unicode;
  u_sent_info *usi;
  uint32_t word_base;
  uint32_t sentence_offset;
  dl_tab *word_to_item;
  sentence_token *stoken;
  uint32_t tagged;
  dl_tab *tag_label;
  dl_tab *root_label;
  ALPH_O *alph;
  uint32_t nb_words;
  plmr *region;
  uint32_t nb_items;
  uint32_t nb_fact_items;  // items added as facts: the flush passes over a graph without any
  dp_tab *items;
  dl_tab *item_nb_trans;
  dl2_tab *item_trans;  // per item its transitions after the first
  tei_rel *rel;
  tei_fso *store;
  FSOBJECT *view;
  tei_history *history;
  // The tokenizer whose token records the sentence information holds: the
  // tokenizer in use is forgotten at each clear, the records are not, and
  // only their maker can release them.
  tokenizer_o *records_tokenizer;
  dl_tab *item_first_trans;  // per item its first transition: most have one
  // The items and their ranges, in blocks kept from sentence to sentence
  // and handed out again after each clear.
  tei_item_blocks *item_blocks;
};

// ---------------------------------------------------------------- lifetime
// A new empty graph, reference count 0; the history is none.
tei *init_tei();
// For the owner only: drops a reference while more than one remains; at the
// last releases everything the graph holds, its alphabet included.
void rm_tei(tei *graph, lei *object, int32_t owner);
int32_t set_threadid_tei(tei *graph, int32_t owner);
// Empties the graph for a new sentence; text, offsets and alphabet stay. 0.
int32_t clear_tei(tei *graph);
// clear_tei, then the text becomes the current string; offsets to 0.
void set_string_tei(tei *graph, const char *text);
// set_string_tei without emptying the graph, for a caller that clears it
// next anyway.
void copy_string_tei(tei *graph, const char *text);
// The attached sentence token's buffer while the token-source flag is 1,
// else the current string.
const char *get_current_string_tei(tei *graph);
// Gives the attached sentence token back through the object's sentence
// tokenizer, when both exist.
void release_sentence_token_tei(tei *graph, lei *object);

// ---------------------------------------------------------------- alphabet
// Without an alphabet yet, the graph takes an extendable copy of `alph` from
// the engine's morphology engine (band 0 of the store too); an installed
// alphabet stays. A store without a band-1 alphabet gets an integer one.
void set_alph_tei(tei *graph, ALPH_O *alph, lei_engine *engine);
// The same for the alphabet of the object of the given serial: a copy kept
// for an alphabet at this address made for another serial (another object,
// since freed, whose memory the alphabet now lies in) is never handed out
// again. set_alph_tei is serial 0, the bare alphabet's.
void set_object_alph_tei(tei *graph, ALPH_O *alph, uint64_t serial, lei_engine *engine);
// Hands the alphabet copy back to the morphology engine and forgets it.
void release_tei(tei *graph, lei_engine *engine);
// An alphabet set is released (owner 0) and forgotten; any other alphabet
// is handed back to the morphology engine and kept until the graph goes.
void release_alph_tei(tei *graph, lei_engine *engine);

// ---------------------------------------------------------------- words
// Words of the current sentence through the tokenizer, one item each. A
// second tokenizer between two clears is reported ("Incompatible
// tokenizer"); the words are still taken. 1.
int32_t tokenize_tei(tei *graph, tokenizer_o *tokenizer);
// Words through a Unicode tokenizer: the current string goes to UCS-2
// through the character map in `encoding`; each token becomes a word item,
// its bytes back in that encoding, its byte start and inclusive end kept in
// the Unicode tables. 1.
int32_t utokenize_tei(tei *graph, u_tokenizer_o *tokenizer, const chmap *map, uint32_t encoding);

// ---------------------------------------------------------------- items
// A zeroed item with its own zeroed range, valid until the next clear; null
// without memory.
tei_item *get_new_item_tei(tei *graph);
// The item's id; TEI_NONE when the memory could not be had.
uint32_t add_item_tei(tei *graph, tei_item *item);
// A transition from -> to (states added as needed), of the item when
// `item` names one (its label and id; recorded in its list) or (label,
// TEI_NONE) when item is TEI_NONE. The store index; TEI_NONE when `item`
// is no item of the table.
uint32_t add_trans_for_item_fso(tei *graph, uint32_t from, uint32_t item, uint32_t to,
                                uint32_t label);
// Deletes the item's transitions once; 0 when there is no such item.
int32_t disable_item_tei(tei *graph, uint32_t id);
// The item of an id, or null. Inline: the passes over a graph read every
// item through it.
inline tei_item *get_item_tei(const tei *graph, uint32_t id) {
  if (id >= graph->nb_items) return nullptr;
  return static_cast<tei_item *>(get_at_dp_tab(graph->items, id));
}

tei_item *init_tei_item();
tei_item *plmr_init_tei_item(plmr *region);
tei_item_range *plmr_init_tei_item_range(plmr *region);
void set_fixed_range_tei_item(tei_item *item, uint32_t start, uint32_t end);
void set_simple_range_tei_item_range(tei_item_range *range, uint32_t start, uint32_t end);
void cp_range_tei_item_range(tei_item_range *to, const tei_item_range *from);
// Kept for callers; they have no effect.
int32_t first_item_tei(tei *graph);
int32_t next_item_tei(tei *graph);
int32_t get_item_range_tei(tei *graph);
void add_weight_item_tei(tei *graph);

// ---------------------------------------------------------------- relations
tei_rel *init_tei_rel();
void rm_tei_rel(tei_rel *rel, int32_t owner);
void clear_tei_rel(tei_rel *rel);
void clear_item_tei_rel(tei_rel *rel, uint32_t item);
// 1; 0 and nothing added when source or target is no item of the graph.
int32_t add_rel_tei(tei *graph, int32_t type, uint32_t source, uint32_t target);
int32_t add_rels_tei(tei *graph, int32_t type, uint32_t count, const uint32_t *sources,
                     uint32_t target);
// 1; 0 when r is no relation.
int32_t get_rel_info_tei(uint32_t *source, uint32_t *target, int32_t *type, uint32_t r,
                         const tei *graph);
// The relation ids starting (ending) at the item, then 100000001; their
// number (0 for no item).
uint32_t get_rel_start_at_tei(dl_tab *out, uint32_t item, const tei *graph);
uint32_t get_rel_end_at_tei(dl_tab *out, uint32_t item, const tei *graph);
const char *id_to_std_tei_tel_tp(d_string *out, int32_t type);

// ---------------------------------------------------------------- positions
// Byte positions of word w of the text (counting from the word base); 0 for
// a word outside the sentence.
int32_t get_word_start_tei(uint32_t w, const tei *graph);
int32_t get_word_end_tei(uint32_t w, const tei *graph);
// Bytes from..to inclusive of the current string; 0 with an empty text when
// the range is not inside it.
int32_t get_string_atpos_tei(d_string *out, uint32_t from, uint32_t to, const tei *graph);
// 1; 0 for a word outside the sentence.
int32_t get_word_info_tei(int32_t *start, int32_t *end, const char **text, uint32_t i,
                          const tei *graph);
int32_t get_tag_tei(d_string *tag, d_string *root, uint32_t i, const tei *graph);

// ---------------------------------------------------------------- display
void display_tei(FILE *stream, const tei *graph);
void display_tei_std(const tei *graph);
// Per sentence word "[start,end] /text/: root tag", the root without "r_".
void display_tag_results_tei(FILE *stream, const tei *graph, lei_engine *engine);
