// The services that category rules take from the folders built on top of
// them: concept extraction (the concepts objects that concept terms name)
// and the weighted-term categorizer a rule set may carry. Those folders
// depend on the rule sets, so they fill this table instead of being linked
// from here. While a slot is empty, concept terms find nothing and a stored
// object that needs the slot fails its reader.
#pragma once

#include <cstdint>
#include <cstdio>

struct concepts;
struct mcat_engine;
struct mcat_result;
struct wcat;

// Called by extract for each concept match, in the order of the result.
using mcat_concept_emit = void (*)(void *state, const char *name, int32_t start, int32_t end);

struct mcat_services {
  concepts *(*read_concepts)(FILE *stream);
  void (*write_concepts)(FILE *stream, concepts *c);
  void (*rm_concepts)(concepts *c, int32_t owner);
  void (*add_ref_concepts)(concepts *c);
  concepts *(*load_concepts)(const char *path);
  // Gives the concepts a saved matching context when they have none and
  // sets it: case-insensitive unless case_sensitive, match type 0, all
  // concepts active.
  void (*prepare_concepts)(concepts *c, int32_t case_sensitive);
  // Concept matches of the text; ignore_categories leaves out the category
  // terms of the concepts object. The number of matches.
  int32_t (*extract_concepts)(concepts *c, const char *text, int32_t case_sensitive,
                              int32_t ignore_categories, mcat_concept_emit emit, void *state);
  wcat *(*read_wcat)(FILE *stream);
  void (*write_wcat)(FILE *stream, wcat *w);
  void (*rm_wcat)(wcat *w, int32_t owner);
  // The categorizer over one field's text, with an engine of its own:
  // the categories that reach their threshold are appended to the result
  // and their (id, weight, entry) triples written to the rule engine's
  // weight triples from entry `first` on. The number of categories.
  uint32_t (*match_wcat)(mcat_result *result, const char *text, int32_t map_positions, wcat *w,
                         mcat_engine *engine, uint32_t first);
};

// The process-wide table, all slots empty until a folder fills them.
mcat_services *get_mcat_services();
