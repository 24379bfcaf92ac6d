// The rule actions: what a recorded match does to the lattice of its chunk.
// Concept items over a matched span (optionally tied to an antecedent for
// co-reference), fact items with an argument item per captured element and
// a relation to each, removals, no-break spans, and learning: word
// sequences added to the dynamic trigger set of the engine's match result
// so that they are found again wherever they recur in the chunk.
#pragma once

#include <cstdint>

struct ox;
struct ox_context;
struct ox_engine;
struct pli_prog_env;
struct ti;
struct trigset_match_result;

// Runs the action of every recorded match of the result in order: 28 and
// 33 a fact (33 without two arguments of the same text), 29 a concept, 30
// removal, 31 a no-break span, 34 and 35 co-reference concepts; any other
// code is passed over. 1 when an action answered non-zero, else 0. The rule
// object and the context are not read; scratch comes from the engine's
// pools.
//
// Item ids, group numbers and item indexes that a match names but did not
// read skip the entry or group that names them; a capture without items
// gives its action nothing to cover.
int32_t execute_all_trigset_matches_ox(trigset_match_result *result, ti *lattice, const ox *rules,
                                       ox_context *context, ox_engine *engine);

// The actions, each over one recorded match (a `pli_prog_env` of the
// engine's match results), whose memory stack they read from its cursor on
// and leave read. The rule object and the context are not read; scratch
// comes from the engine's pools and goes back before they return; what
// they learn goes into the dynamic trigger set of the engine's match result
// (its dynamic flag set).
//
// A fact (28; 33 with the duplicate check): an argument item per captured
// element, the fact over all of them and a relation from it to each; with
// the check, no fact once two arguments have the same text (the arguments
// read until then stay). 1.
int32_t execute_sequence_ox(pli_prog_env *match, ti *lattice, const ox *rules, ox_context *context,
                            ox_engine *engine, int32_t duplicate_check);
// A concept over the captured items (29), tied to the antecedent of its
// co-reference pair under the pair's direction; after the capture flag 20
// the items' words are learned. 1, or 0 when an equal concept item was
// there already and there is no antecedent (nothing learned then).
int32_t execute_concept_sequence_ox(pli_prog_env *match, ti *lattice, const ox *rules,
                                    ox_context *context, ox_engine *engine);
// The captured items removed (30); after the capture flag 20 the first word
// of each is learned as a removal under the label that follows the flag. 1.
int32_t execute_remove_item_ox(pli_prog_env *match, ti *lattice, const ox *rules,
                               ox_context *context, ox_engine *engine);
// A no-break span over the captured items (31): every position strictly
// inside it flagged, and the items that start or end there removed. 1.
int32_t execute_no_break_ox(pli_prog_env *match, ti *lattice, const ox *rules, ox_context *context,
                            ox_engine *engine);
// Concept, co-reference and learning entries of the arguments over one
// captured sequence (34). 1.
int32_t execute_coref_concept_sequence_ox(pli_prog_env *match, ti *lattice, const ox *rules,
                                          ox_context *context, ox_engine *engine);
// The same over several captured groups (35). 1.
int32_t execute_coref_concept_rule_ox(pli_prog_env *match, ti *lattice, const ox *rules,
                                      ox_context *context, ox_engine *engine);
