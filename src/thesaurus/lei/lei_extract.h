// Fact extraction over a text: sentences into the item graph with their
// words, roots, tags, concepts and light concepts, the fact rules over the
// graph, the best non-overlapping facts into a result, and the history pass
// that follows persons across sentences. Also tagging with the tagging
// rules.
#pragma once

#include <cstdint>

struct lei;
struct lei_context;
struct lei_engine;
struct lei_result;
struct tei;
struct tei_history;
struct tei_nh_history;

// Morphology into the graph for its current sentence: alphabet, words
// through the object's tokenizer, and every analysis of the object's
// dictionary (word items only without one).
void morpho_lei(tei *graph, lei *object, lei_engine *engine);
// The tagger's one root and tag per word (a set's first member supplies
// tagger and tokenizers). Tagger and tokenizer words are paired from the
// first, as many as both have.
void tagging_lei(tei *graph, lei *object, lei_engine *engine);
// Morphology, the tagging rules, the best path, then per word its chosen
// tag and root. Traces only under the trace switch.
void tag_lei(tei *graph, lei *object, lei_engine *engine);

void apply_concepts_lei(tei *graph, lei *object, lei_context *context, lei_engine *engine);
void apply_light_concepts_lei(tei *graph, lei *object, lei_context *context, lei_engine *engine);
// The kept facts of the graph into the result: fact items by start, then
// longer first, then higher priority; a fact that starts before the last
// kept one ends is left out.
void flush_relations_tei(lei_result *result, tei *graph, lei *object, lei_context *context, lei_engine *engine);

int32_t extract_insent_lei(lei_result *result, tei *graph, lei *object, lei_context *context,
                           lei_engine *engine);
// The text's facts into the result. Without a sentence tokenizer the text
// is one sentence. The engine's graph keeps the object's alphabet copy for
// the next text, emptied of this text's words (end_text_alph_lei_engine);
// sync_tei_lei gives another object its own, while set_alph_tei keeps any
// installed alphabet, so a caller labelling in another alphabet on that
// graph calls release_tei first.
void extract_lei(lei_result *result, const char *text, lei *object, lei_context *context, lei_engine *engine);

// The history pass over the graph's current sentence. 1.
int32_t extract_history_concepts_lei(tei_history *h, tei *graph, lei *object, lei_context *context,
                                     lei_engine *engine);
void add_concept_occurrence_tei_history(tei_history *h, const char *name, uint32_t start, uint32_t end,
                                        const char *text, lei *object, lei_context *context, lei_engine *engine);
// A person occurrence: a pronoun mention for "PRO" and the texts he, He,
// she and She; for NHUM, PERSON and MYNHUM the names the history rules find
// in the text. 1.
int32_t add_concept_tei_nh_history(tei_nh_history *nh, const char *name, uint32_t start, uint32_t end,
                                   const char *text, lei *object, lei_context *context, lei_engine *engine);
