// The weighted-term categorizer: threshold categories, each a list of
// weighted terms, reported for a text once the weights of the terms found
// in it add up to the category's threshold. A rule set carries one and its
// matching driver runs it on every field's text.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct df2_tab;
struct dl_tab;
struct fpat;
struct fpat_engine;
struct mcat_engine;
struct mcat_result;
struct static_hash_string;

constexpr int32_t WCAT_TYPE = 23984738;

// The owner tag comes before the count in this record and its engine.
struct wcat {
  uint32_t owner;
  uint32_t ref_count;
  uint32_t nb_cats;
  static_hash_string *category_index;  // name -> category, weight-file order
  float *thresholds;                   // nb_cats
  uint32_t nb_terms;
  static_hash_string *term_index;      // term -> row
  df2_tab *term_weights;               // [row][category]; a missing cell is 0.0
  fpat *ci_patterns;                   // matched against the lower-cased text
  fpat *cs_patterns;                   // the "_C" terms, against the text; or none
  uint32_t nb_category_ids;
  int32_t *category_ids;               // rule id of the k-th category; or none
  // Memory only, made from term_weights when the categorizer is built or
  // read: per term row its categories of weight above 0.0 in category order
  // (rows posting_starts[r] .. posting_starts[r + 1] - 1 of the two tables).
  uint32_t *posting_starts;            // nb_terms + 1
  uint32_t *posting_categories;
  float *posting_weights;
};

struct wcat_engine {
  uint32_t owner;
  uint32_t ref_count;
  dl_tab *word_spans;
  dl_tab *byte_spans;
  d_string *work;
  dl_tab *classes;
  fpat_engine *patterns;
};

wcat *init_wcat();
// Makes the memory-only weight postings from term_weights: 1, or 0 when
// memory could not be had.
int32_t index_postings_wcat(wcat *w);
// Acts only for the owner tag; a count of 2 or more is decreased, else
// everything the record holds is released and the record freed.
void rm_wcat(wcat *w, int32_t owner);
wcat_engine *init_wcat_engine();
void rm_wcat_engine(wcat_engine *engine, int32_t owner);

// From a weight file of "<term>[_C],<name>:<value>" lines, each
// "__threshold" line opening the next category. Problems go to the
// standard error stream and give none; an empty weight file gives none
// without a message. The list files ("<weights>.fpat", ".fpat.cs") and
// their work files are removed once their pattern sets exist.
wcat *build_from_file_wcat(const char *weight_path, const char *tokenizer_path,
                           const char *case_semantic_path);

// The categories of the text that reach their threshold, appended to the
// result in the order they reached it with their final scores and spans;
// their (id, score, result row) triples go to the rule engine's weight
// triples from cell 0 on. With map_positions the spans are carried back to
// document positions through the driver's field map. The number reported.
uint32_t match_wcat(mcat_result *result, const char *text, int32_t map_positions,
                    const wcat *w, wcat_engine *engine, mcat_engine *rule_engine);
// The same with the triples written from triple `first` on (the running
// total over a document's fields).
uint32_t match_wcat_from(mcat_result *result, const char *text, int32_t map_positions,
                         const wcat *w, wcat_engine *engine, mcat_engine *rule_engine,
                         uint32_t first);

// Version 2, or 1 (no case-sensitive set) for a write date before 20061207.
void write_wcat(FILE *stream, const wcat *w);
// None for another type code or version, or a short or damaged body.
wcat *read_wcat(FILE *stream);
// The 8-byte file header (type 23984738), then the stored form. None after
// "Unable to open %s.\n" or "Unknown file type in %s.\n" (level 0) for a
// missing file or another header; none, silently, for a bad body.
wcat *load_wcat(const char *path);

// Fills the categorizer slots of the category services table (idempotent).
void register_wcat_services();
