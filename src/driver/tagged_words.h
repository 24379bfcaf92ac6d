// The words a thread's sentence callback tagged last, kept for the
// noun-group callback that comes next over the same document, so that the
// rules match over those words instead of tagging the text a second time.
//
// A record belongs to the load that tagged it: every load and release of
// the engine moves to a new generation, and a record of another generation
// is never handed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/engine_state.h"
#include "oxle/ox/ox_context.h"

// The longest text whose words are kept: the rules match a longer one chunk
// by chunk with their own tagging, so its words would be kept for nothing
// (some 130 bytes a word).
constexpr size_t kxTaggedTextLongest = OX_DEFAULT_CHUNK_SIZE;

struct kxTaggedText {
  uint64_t generation = 0;  // the load's when whole; 0 while being made
  std::string text;         // the text as tagged (NULs as blanks, HTML as text)
  // The words in order, their offsets in `text`, and each word's sentence
  // (counted from 0 over every sentence the sentence tokenizer gave).
  std::vector<kxTaggedWord> words;
  std::vector<uint32_t> sentences;
};

// The calling thread's record.
kxTaggedText &kxThreadTagged();
// The generation of the engine now loaded; never 0.
uint64_t kxTaggingGeneration();
// A load or a release: records made before are no longer handed over.
void kxNextTaggingGeneration();
// Whether loaded rules take the words (the sentence callback keeps them
// only then, so that a step without groups pays nothing for them).
void kxWantTaggedWords(bool wanted);
bool kxTaggedWordsWanted();
