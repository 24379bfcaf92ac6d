// Loading the engine for one language and releasing it again.
#pragma once

#include <cstdint>

#include "driver/engine_provider.h"

// Loads the engine objects of the options' language into the module-wide
// state (driver/engine_state.h) and fills the provider's slots: the four
// sentence callbacks, the tag mapper, the free-list and release slots, the
// tagger slots and `concurrent`. `options` null: the provider's own.
//
// A language whose tagger file is absent (or a Unicode language while no
// Unicode tagger is reachable) keeps the simple parser: its slots are the
// simple provider's, with one note naming the language. An earlier load
// is released first.
//
// 0: loaded; 1: the tagger did not load (the callback, mapper, free-list
// and release slots stay empty and nothing stays loaded); 0x80000803: the
// case mapping did not load (nothing else is loaded).
int32_t KXload(engineProvider *provider, parseOptions *options);

// Releases what the last load made, in this order: the case mapping, the
// tag-to-role array, the tagger engines, the byte tagger, the Unicode
// engines and tagger, the dictionary, the morphology engines, the sentence
// cursors, the sentence tokenizer, the line-tokenizer pools, the Unicode
// sentence cursors and tokenizer. Nothing loaded: nothing to do. Also the
// simple provider's release. Returns 0.
int32_t KXrelease(int32_t failure);
