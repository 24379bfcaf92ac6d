// Matching a text with a rule object: the chunk driver, the flush of the
// lattice's surviving concept and fact items into a result, and the passes
// that put the dictionary classifiers' and the concepts object's hits into
// the lattice before the trigger sets run.
#pragma once

#include <cstdint>

struct ox;
struct ox_context;
struct ox_classifier;
struct ox_classifier_results;
struct light_concepts_results;
struct ox_engine;
struct ox_result;
struct ti;
struct ti_tagged_word;

// Appends the facts and concepts of a NUL-terminated UTF-8 text to the
// result (not emptied first), chunk by chunk. Chunks end after their last
// blank, tab or line end within the chunk size, else at the last character
// boundary, so no word or character is cut unless it is longer than a
// chunk; together they cover the text once. 1.
int32_t match_ox(ox_result *result, const char *text, const ox *rules, ox_context *context,
                 ox_engine *engine);
// match_ox over words tagged already, in place of the rule object's own
// tagging: the lattice is filled from them (words in order, inside the
// text, their tags and sentence numbers as the main classifier's tagger
// and sentence tokenizer would give them over the text), then matched as
// match_ox matches. The results are match_ox's whenever the words are
// that tagging's. Where words cannot stand for it (a classifier without a
// byte tagger, token types exported as concepts, roots asked for, a text
// longer than a chunk) or do not fit the text, match_ox itself. 1.
int32_t match_tagged_ox(ox_result *result, const char *text, const ti_tagged_word *words,
                        uint32_t count, const ox *rules, ox_context *context, ox_engine *engine);
// One chunk of a text, the `length` bytes from `offset` on as
// chunk_length_ox cuts them, matched over words tagged already (their
// bytes in the chunk, their sentences counted from 0 over the sentences
// the main classifier's sentence tokenizer gives the chunk alone), its
// results appended to `result` as match_ox appends that chunk's: so that
// words a caller tagged in its own pass over a long text stand for the
// rules' tagging chunk by chunk, without all of them held at once. Where
// words cannot stand for that tagging (as for match_tagged_ox, the length
// aside) or do not fit the chunk, the chunk is matched with the rules' own
// tagging. After the last chunk, end_chunks_ox. 1.
int32_t match_tagged_chunk_ox(ox_result *result, const char *text, uint32_t offset, uint32_t length,
                              const ti_tagged_word *words, uint32_t count, const ox *rules,
                              ox_context *context, ox_engine *engine);
// What match_ox does once every chunk is in: the result sorted by offset
// when the context asks for it. 1.
int32_t end_chunks_ox(ox_result *result, const ox_context *context);
// One chunk into an empty chunk result, with the chunk's word count. 1.
int32_t match_ox_chunk(ox_result *chunk_result, const char *chunk, const ox *rules,
                       ox_context *context, ox_engine *engine);
// The selected concept and fact items of the lattice into the chunk result
// by the context's match type. 1, or 0 when types 1 to 3 had no candidate.
int32_t flush_results_ox(ox_result *chunk_result, ti *lattice, const ox *rules,
                         ox_context *context, ox_engine *engine);
// The byte length of the next chunk of text[offset, length) for a chunk
// size; the rest of the text when it fits (or the size is 0).
uint32_t chunk_length_ox(const char *text, uint32_t offset, uint32_t length, uint32_t size);

// The classifiers' concept-set and entry-set hits as concept items, and the
// exports of entries as paths of the dynamic trigger set. 0.
int32_t match_ox_classifier_ox(ti *lattice, const ox *rules, ox_context *context,
                               ox_engine *engine);
// One classifier's hits (the pass runs it per classifier): concept-set
// hits, then entry-set hits with their exports.
void add_ox_classifier_hits_ox(ti *lattice, const ox *rules, const ox_classifier *classifier,
                               const ox_classifier_results *results, ox_engine *engine);
// The concepts object's concepts as concept items. 0.
int32_t match_concepts_ox(ti *lattice, const ox *rules, ox_context *context, ox_engine *engine);
// One line a concept of a light-concepts result, in its order, on the
// standard output: "char position [%d-%d], word position [%d-%d],
// concept=%s\n" (byte start and end, word start and end, name).
void display_light_concepts_results(const light_concepts_results *results);
