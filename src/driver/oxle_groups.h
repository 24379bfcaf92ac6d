// Noun groups and named entities: from compiled Oxle rule files for the
// byte-tagger languages (a concept labelled "NOUN_GROUP" is a noun group,
// every other concept an entity), from the Unicode tagger's noun phrases
// for Chinese, Japanese and Korean.
//
// The rule objects are loaded once and only read afterwards; the matching
// engine, context and result belong to one thread each (made on a thread's
// first call after a load, released by KXfreeOXLE), so documents may be
// matched on several threads at once. Each list callback passes the list
// node's rule object down rather than switching a module-wide one.
//
// Node offsets are bytes of the text the callback worked on (the plain
// text of an HTML document); a concept whose positions that text cannot
// hold, or whose matched string is not the text there, is dropped. Terms
// and stems are cut to 256 bytes at a UTF-8 character boundary. A noun
// group stands on the text's own blank-delimited words, whatever pieces of
// them the rule file's words were: a hyphenated or slashed word is taken
// whole, a piece of any other run left out, groups that then share a word
// joined, and a group is cut at each blank line.
//
// A rule file whose tagging is the loaded engine's own (the same byte
// tagger, the tagger's own word tokenizer and the same sentence tokenizer,
// sentence by sentence) does not tag a document again: the words the
// thread's sentence callback tagged last are handed to match_tagged_ox when
// they are of the same text. Any other rule file, text or road tags with
// the rule file's own tagger, with the same groups and entities.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/engine_provider.h"

struct ox;
struct ox_result;

// Fills the group slots and loads the rule files: each non-empty path of
// the provider's Oxle list in list order (empty ones are passed over),
// else `oxlePath`. A default rule file that is absent gives one note and
// only the Unicode noun-group slot (returns 0). A rule file that fails to load logs message
// 966 of set 710 with its path, stores it in SYSLEXORINE, sets flag
// 0x40000 and returns -1; nothing stays loaded.
int32_t KXloadOXLE(engineProvider *provider);
// Releases every thread's matching objects and the rule objects, empties
// the provider's list (paths and nodes) and its group slots (7, 8, 9, 10,
// 18). Returns 0.
int32_t KXfreeOXLE(engineProvider *provider);

// How many of the loaded rule objects tag as the loaded engine does, so
// that the sentence callback's words are handed over to them.
size_t kxOxleRulesTaggingAsTheEngine();

// The loaded single rule file's groups (flag 0x1) and entities (0x2).
termNode *KXnounGroups(const char *text, int32_t length, const char *language,
                       const char *encoding, uint32_t flags);
// The Unicode tagger's noun phrases, sentence by sentence; flags unused.
termNode *KXuGroups(const char *text, int32_t length, const char *language,
                    const char *encoding, uint32_t flags);
// KXnounGroups once per list file in list order, with the options' flags.
termNode *KXoxleGroups(const char *text, int32_t length, const char *language,
                       const char *encoding, engineProvider *provider);
// KXuGroups once per list file.
termNode *KXoxleGroup2(const char *text, int32_t length, const char *language,
                       const char *encoding, engineProvider *provider);

// The nodes a matched result gives over the text it was matched on, as the
// group callbacks make them (flags 0x1 groups, 0x2 entities, 0x2000
// stems): a concept whose byte span the text cannot hold, or whose matched
// string is not the text's bytes there, is dropped. Nothing out of memory.
termNode *kxOxleResultNodes(const ox_result *result, const ox *rules, const char *text,
                            size_t length, const char *language, uint32_t flags);

// The longest prefix of at most `limit` bytes that ends at a UTF-8
// character boundary.
size_t kxUtf8Cut(const char *text, size_t length, size_t limit);
