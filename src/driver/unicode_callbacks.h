// The sentence callbacks of the Unicode-tagger languages, over the entry
// table of driver/unicode_entries.h: Chinese and Japanese (KXuSentence,
// sentences from the Unicode sentence tokenizer), Korean and Arabic
// (KXu2Sentence, sentences from the byte sentence tokenizer). No HTML
// conversion and no sentence numbers; inner NUL bytes read as blanks.
//
// A word's offset is its sentence's byte start in the text plus its start
// within the sentence; a word whose positions the sentence cannot hold is
// passed over. Terms are cut to 256 bytes; the stem is the tagger's root
// under flag 0x2000 (the term when the root is empty, and always for
// Chinese); roles are mapped under 0x4000 or 0x10000 with the word's
// candidate tags joined by "_". Nodes as the byte callbacks make them
// (driver/byte_callbacks.h). Null for a length of 0 or less, when nothing
// is loaded, or out of memory (the nodes made are released).
#pragma once

#include <cstdint>

#include "driver/term_node.h"

termNode *KXuSentence(const char *text, int32_t length, const char *language,
                      const char *encoding, uint32_t flags);
termNode *KXu2Sentence(const char *text, int32_t length, const char *language,
                       const char *encoding, uint32_t flags);
