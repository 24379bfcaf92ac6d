// Tag mappers: an engine tag becomes one of the role names in a term
// node's `tag` ("Noun", "Verb", "Adj", "Adv", "Prop", "Pron", "Prep",
// "Conj", "Det", "Num", "Part", "Interj", "Aux", "Abbr", "Pref",
// "VerbAdj", "Punct", "Newline").
//
// Every mapper has the provider's mapper form (flags, node, engine tag,
// tag length): on return `tag` holds a fresh copy of the role and
// `tagLength` its length, or, when the tag has no role, a copy of the
// engine tag and its length. The copy comes from the thread's arena
// (kxNodeArena: a worker's, or one the step's thread lent), else from the
// host pool. With flag 0x20 (raw tags) the
// engine tag is copied unchanged, except that the Spanish mapper still
// applies its two prefix rules. No memory for the copy: 0x80000803, an
// empty tag of length 0. The engine tag need not be NUL-terminated and
// may hold any bytes; a tag shorter than a rule looks at never matches it.
#pragma once

#include <cstdint>

#include "driver/engine_provider.h"
#include "driver/tag_tables.h"

enum : uint32_t { KX_FLAG_RAWTAGS = 0x20 };

// Table mappers: the first pair whose tag has the engine tag's exact
// length and bytes gives the role.
int32_t DEfillTag(uint32_t flags, termNode *node, const char *engineTag, int32_t tagLength);
int32_t ESfillTag(uint32_t flags, termNode *node, const char *engineTag, int32_t tagLength);
int32_t FRfillTag(uint32_t flags, termNode *node, const char *engineTag, int32_t tagLength);
int32_t PTfillTag(uint32_t flags, termNode *node, const char *engineTag, int32_t tagLength);
int32_t ITfillTag(uint32_t flags, termNode *node, const char *engineTag, int32_t tagLength);
int32_t ZHfillTag(uint32_t flags, termNode *node, const char *engineTag, int32_t tagLength);

// Rule mappers: by the tag's first characters.
int32_t deFillTag(uint32_t flags, termNode *node, const char *engineTag, int32_t tagLength);
int32_t frFillTag(uint32_t flags, termNode *node, const char *engineTag, int32_t tagLength);
int32_t zhFillTag(uint32_t flags, termNode *node, const char *engineTag, int32_t tagLength);
int32_t nlFillTag(uint32_t flags, termNode *node, const char *engineTag, int32_t tagLength);
int32_t svFillTag(uint32_t flags, termNode *node, const char *engineTag, int32_t tagLength);
int32_t plFillTag(uint32_t flags, termNode *node, const char *engineTag, int32_t tagLength);
int32_t jpFillTag(uint32_t flags, termNode *node, const char *engineTag, int32_t tagLength);

// The associative-array mapper: looks the tag up in the pairs that
// bldAssocArray entered (English, Arabic, or Korean for any other
// language): in the host's "tkeaa" array for nodes of the host pool, in a
// frozen copy of the same pairs for nodes of an arena (no host routine
// runs on a worker), and in the copy alone when the host gave no array. Before
// bldAssocArray, and after kxFreeAssocArray, every tag is copied. The
// pairs are only read while documents are parsed, so any number of
// threads may map at once.
int32_t fillTag(uint32_t flags, termNode *node, const char *engineTag, int32_t tagLength);
// Enters the language's table ("english…": English, "arabic…": Arabic,
// else Korean) in place of any earlier one (which is released first): the
// host's extension "tkeaa" is loaded, an array made from it and every pair
// added, tag as key and role as value; the frozen copy is made beside it.
// Returns 0, or the host's code when it gave no whole array (0x80000803
// when its pool ran out); then no array is kept and the copy serves alone,
// with the same roles.
int32_t bldAssocArray(const char *language);
// Releases the array, then the extension, and the copy.
void kxFreeAssocArray();

// The mapper a language's engine selects (names compared as prefixes):
// German deFillTag, Spanish ESfillTag, French frFillTag, Portuguese
// PTfillTag, Italian ITfillTag, Dutch nlFillTag, Swedish svFillTag,
// Polish plFillTag, the Chinese names zhFillTag, Japanese jpFillTag, any
// other fillTag.
kxTagMapperFn kxMapperFor(const char *language);
