// Minimal acyclic acceptors built straight from a sorted word list: each
// word is added as a path, and once a branch of the previous word can no
// longer change it is either merged into an equivalent registered state or
// registered itself. Only the minimal automaton of the words so far and the
// path of the last word are ever held.
//
// A word's value v ends up as type v + 1 on its final state (0 means not
// final), so values run from 0 to 99999998; an entry with another value is
// refused ("The value %ld of \"%s\" is outside 0 to 99999998; the entry is
// skipped.\n", level 0) and the build goes on without it.
//
// States merged away and never reused stay as unreachable states of type 0
// without transitions (they count in the number of states).
#pragma once

#include <cstdint>

struct FSOBJECT;
struct AT_L44;

// Word sources: called with a cursor word that starts at 0 and belongs to
// the source, and a word that receives the entry's value; the next word, or
// null at the end. Byte words end with a 0 byte; label words with 100000001.
using incmin_byte_source = const char *(*)(uint32_t *cursor, uint32_t *value, void *data);
using incmin_label_source = const uint32_t *(*)(uint32_t *cursor, uint32_t *value, void *data);

// The automaton of the byte words, which must come in strictly increasing
// byte order (unsigned; a prefix first). A word that is not greater than
// the one before is reported ("List not sorted: %s and %s in the wrong
// order", previous then new, level 0) and skipped; empty words are skipped.
// byte_labels non-zero: an AT_L13; zero: an AT_L44 without alphabet whose
// labels are the byte values. Props: acyclic, deterministic and band-0
// subsequential yes, tree no. Null when no automaton could be made.
FSOBJECT *inc_build_from_iterator_at_l44(incmin_byte_source next, void *data, int32_t byte_labels);
// The same over label words (unsigned order); a smaller word is reported
// ("List not sorted", level 0) and skipped, an equal one skipped silently.
// Always an AT_L44 without alphabet.
FSOBJECT *inc_build_from_long_iterator_at_l44(incmin_label_source next, void *data);
// The words of a text file, one "WORD,VALUE" entry a line: the word is all
// before the line's last comma, the value the decimal number after it.
// Empty lines and lines without a comma are skipped. "Unable to open %s."
// (level 0) and null when the file cannot be opened.
FSOBJECT *txt_incmin_at_l44(const char *path, int32_t byte_labels);

// The replace-or-register step on state s of a build (see the .cpp): 1 when
// s had a transition to process, else 0.
struct incmin_builder;
int32_t rep_or_reg_incmin(incmin_builder *builder, uint32_t state);
