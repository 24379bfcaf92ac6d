// Morphology and tags into the item graph: per word, root items ("r_" and
// the root) and tag items (":" and the tag) with their relations, and a side
// path a -> x ("#wp", no item), x -> x+1 (the word item), x+1 -> b (each tag
// item) through two auxiliary states taken in word order from state n + 1.
#pragma once

#include <cstdint>

struct tei;

// Word j's analysis text (entries root:tag separated by commas): a root
// item per distinct root, a tag item per distinct tag related to the root
// of its entry, POS_EXCL from each tag item to the word's earlier ones, and
// the side path from *next_state, which moves on by 2. An entry without ':'
// adds its root and no tag. The number of tag items added.
uint32_t add_word_analyses_tei(tei *graph, uint32_t j, const char *analysis, uint32_t *next_state);
// Word i's one root (up to its first ':') and one tag from a tagger: a root
// item, a tag item, their relations and a side path from *next_state.
void add_word_tag_tei(tei *graph, uint32_t i, const char *root, const char *tag, uint32_t *next_state);
