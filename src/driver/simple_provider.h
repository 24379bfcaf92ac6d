// The engine provider the front ends start until the linguistic engine and
// its driver exist: every sentence callback runs the simple parser (words at
// blanks, lowered, one trailing punctuation mark trimmed, byte offsets), so
// terms carry neither roles nor stems. The engine driver replaces this file
// with its own loader and callbacks under the same names.
#pragma once

#include <cstdint>

#include "driver/engine_load.h"
#include "driver/engine_provider.h"

// Fills the four sentence callbacks, the free-list and the release slots of
// the record. Tagging, stemming, noun groups, entities and the text index
// are accepted but need the engine: when the options ask for any of them,
// one note says so (the loader runs once per step). Returns 0.
int32_t KXload(engineProvider *provider);
// The simple parser's slots: the four sentence callbacks, the free-list
// and release slots, and `concurrent`.
void kxFillSimpleSlots(engineProvider *provider);

// Noun groups and entities: driver/oxle_groups.h.
// The release slot is KXrelease (driver/engine_load.h), which has nothing
// to release while the engine is not loaded.

// Adds a document to the text index being built; without the engine there
// is none, and the call does nothing. Returns 0.
int32_t KXdocInsert(const char *text, int32_t length, int64_t document);

// The sentence callback itself: the simple parser over a pool copy of the
// text (the parser lowers its input in place), which is UTF-8 in every
// session, classed as UTF-8. Null for an empty text.
termNode *KXsimpleSentence(const char *text, int32_t length, const char *language,
                           const char *encoding, uint32_t flags);
