// What one thread needs while it matches: the text-item lattice, scratch
// pools, the tagger, classifier and concepts engines, the two trigger-set
// match results and the walker's and the flush's tables. One engine may
// serve several rule objects in turn: the lattice is synchronised with the
// rule object of each chunk, and the lattice's tagger result follows the
// rule object's tagger.
#pragma once

#include <cstdint>

struct dl_tab;
struct dt_engine;
struct hash_long;
struct ox;
struct ox_classifier_engine;
struct ox_classifier_results;
struct ox_result;
struct d_string;
struct ti;
struct trigset_match_result;
struct htagger_engine;
struct u_htagger_engine;

struct ox_engine {
  int32_t owner;
  int32_t ref_count;
  dt_engine *pools;
  struct htagger_engine *htagger_engine;
  struct u_htagger_engine *u_htagger_engine;  // made by the first Unicode tagging
  struct ti *ti;
  ox_classifier_results *classifier_results;
  ox_classifier_engine *classifier_engine;
  void *concepts_result;  // made by the first concept match
  void *concepts_engine;
  trigset_match_result *match_result;
  trigset_match_result *dynamic_match_result;
  hash_long *prediction_set;
  dl_tab *prediction_list;
  dl_tab *candidates;       // candidate records while results are flushed
  dl_tab *candidate_order;  // their order
  hash_long *export_refs;  // item id -> id of the item whose text is its export label
  // Kept from one `match_ox` call to the next, so that a warm engine
  // matches a chunk without allocating.
  ox_result *chunk_result;
  d_string *chunk_buffer;
  uint64_t nb_walker_nodes;  // nodes stored by all the engine's walks, for measurements
};

ox_engine *init_ox_engine();
// The engine's and its lattice's owner. 1.
int32_t set_threadid_ox_engine(ox_engine *engine, int32_t owner);
// Clears the lattice and the export references. 1.
int32_t clear_ox_engine(ox_engine *engine);
// For the owner: decrements a count of 2 or more, else releases every
// member (the lattice with the rule object given, which is not otherwise
// used) and the engine.
void rm_ox_engine(ox_engine *engine, const ox *rules, int32_t owner);
