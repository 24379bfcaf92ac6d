// Parts of a package that its builders make from text: the ASCII case
// semantic of packages whose words are UTF-8, and phrase automata from tag
// lines.
#pragma once

#include <cstdio>

struct FSOBJECT;
struct case_semantic;
struct wtagger;

// "A" to "Z" lower-case to "a" to "z"; every other byte, UTF-8 sequences
// included, stays as it is.
case_semantic *init_ascii_case_semantic_language_pkg();
// One phrase a line, the tags of its words separated by blanks ("A N"):
// over the tagged word lattice, each word reads the separator, its tag and
// then any form and word text. The tagger's tag alphabet labels the
// automaton. None after "line %u: unknown tag %s\n" (level 0) for a tag the
// tagger lacks; none, without a message, for a text without a tag.
FSOBJECT *build_tag_pattern_language_pkg(FILE *lines, wtagger *tagger);
