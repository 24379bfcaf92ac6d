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

// The longest text whose words are kept whole for the groups callback
// (some 130 bytes a word); a longer one's words go to the rules chunk by
// chunk while they are tagged (below), so that no more than a chunk's words
// are held at once.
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

// A text longer than one of the rules' chunks: while the sentence callback
// tags it, the rules that tag as the engine match it chunk by chunk (as
// match_ox cuts it) over the words of the sentences that lie inside the
// chunk, the chunk's other sentences tagged again as the rules' own
// sentence tokenizer cuts the chunk alone, so that the results are those
// of the rules' own tagging; the groups callback that comes next over the
// same text, on the same thread and load, takes the results instead of
// matching. A step without such rules pays nothing.
//
// Begins the thread's record for a text (the whole text as tagged): false,
// and nothing kept, when no loaded rules take words or the text is one
// chunk.
bool kxBeginChunkedWords(const std::string &text);
// One sentence of the text as tagged, in order: its start in the text, its
// own text and its words (offsets in the sentence), which are taken.
void kxChunkedSentence(int32_t start, const std::string &sentence,
                       std::vector<kxTaggedWord> &words);
// After the last sentence: the chunks left are matched and the results wait
// for the groups callback.
void kxEndChunkedWords();

// What the thread's last chunked text cost (for the tests): its chunks,
// those matched over the words handed over, the sentences tagged again
// because a chunk's edge cut them, and the most words held at once.
struct kxChunkedCounts {
  uint64_t chunks = 0;
  uint64_t handed = 0;
  uint64_t tagged_again = 0;
  uint64_t most_words = 0;
};
kxChunkedCounts kxThreadChunkedCounts();
