// The sentence callbacks of the byte-tagger languages: one document's text
// (UTF-8 bytes, any bytes accepted) becomes a list of term nodes, one per
// tagged word, over the loaded tagger, sentence tokenizer and dictionary
// (driver/engine_state.h).
//
// A text that looks like HTML is converted to plain text first, and
// offsets refer to the converted text. Inner NUL bytes read as blanks. A
// word whose offsets fall outside the text the tagger was given is passed
// over. Nodes and texts come from the host pool, or from the worker's
// arena on a worker thread (no host routine is called there). Out of
// memory, the nodes made so far are released and the result is null; so
// is it for a length of 0 or less, or when nothing is loaded.
#pragma once

#include <cstdint>
#include <string>

#include "driver/term_node.h"

// English: sentence by sentence; offset = the sentence's start + the
// word's start in it; with flag 0x80000 the sentence number (1-based,
// counting sentences without words too). Roles under 0x4000 or 0x10000,
// stems under 0x2000.
// The text the taggers and the rules see: inner NULs as blanks, HTML
// turned into plain text; false out of memory.
bool kxPlainText(const char *text, int32_t length, std::string *out);

termNode *KXsentence(const char *text, int32_t length, const char *language,
                     const char *encoding, uint32_t flags);
// The other byte-tagger languages, the whole text in one tagging: terms
// with blanks reduced, roles under 0x4000 or 0x10000 (else tagLength -1),
// stems always; for "german" each compound of two or more parts gives a
// node per part (attribute 0) before its own node, whose stem joins the
// part stems with "#".
termNode *KXStemTag(const char *text, int32_t length, const char *language,
                    const char *encoding, uint32_t flags);
// Roles always, no stems; terms cut to 256 bytes, blanks kept.
termNode *KXnoStemTag(const char *text, int32_t length, const char *language,
                      const char *encoding, uint32_t flags);
// Neither roles (tagLength -1, 0 for "<EOL>") nor stems.
termNode *KXnoStemNoTag(const char *text, int32_t length, const char *language,
                        const char *encoding, uint32_t flags);
