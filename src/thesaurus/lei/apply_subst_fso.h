// Label substitution: an automaton copied into an empty one while selected
// band-0 labels are replaced by sequences of words.
//
// The substitution text holds entries "KEY=VALUE" separated by '|'; VALUE
// is words separated by '/'. A transition whose band-0 text equals the KEY
// of the first matching entry becomes a path spelling VALUE's words (new
// states between them), is dropped when VALUE is empty, and is copied as it
// is when no entry matches. Labels are carried by text into the
// destination's alphabets. With `variants`, each word that starts with a
// lower-case ASCII letter gets parallel transitions for its capitalised
// form and, when longer than one byte, its upper-case form.
#pragma once

#include <cstdint>

struct FSOBJECT;  // fst/fsobject.h

// The most bands a source may have.
constexpr uint32_t SUBST_MAX_BANDS = 9;

// 1 when copied; 0 with the destination untouched when the source has more
// than 9 bands or the destination another number of bands.
int32_t apply_subst_fso(FSOBJECT *destination, FSOBJECT *source, const char *substitution,
                        int32_t variants);
