// Concepts from a concepts file (the concept pattern engine) as term
// nodes: the extraction slot's third kind beside groups and entities.
//
// The concepts object is loaded once and only read; the extraction
// context, engine and result belong to one thread each (made on a thread's
// first call after a load, released by KXfreeConcepts).
//
// Category matching is set up process-wide and nests: KXload and
// KXloadConcepts each take one use, KXrelease and KXfreeConcepts each give
// theirs back, so tearing one down leaves the other's matching in place.
#pragma once

#include <cstdint>

#include "driver/engine_provider.h"

// Fills the slots `extract` (KXconcepts), `loadExtraction` and
// `freeExtraction`, takes a use of category matching and loads the concepts
// file `conceptsPath`. 0 (a file that does not load leaves `extract`
// giving nothing).
int32_t KXloadConcepts(engineProvider *provider);
// Concept nodes of the text: the match's type name as tag, the matched
// string cut to 256 bytes at a character boundary as term, its byte start
// as offset, attribute 8. Nothing for an empty text, when nothing is
// loaded, or out of memory (the nodes made are released).
termNode *KXconcepts(const char *text, int32_t length);
// Releases every thread's objects and the concepts, gives back the use of
// category matching and empties the three slots. Returns 0.
int32_t KXfreeConcepts(engineProvider *provider);

// The engine loader's use of category matching.
void kxTakeCategoryMatching();
void kxGiveBackCategoryMatching();
