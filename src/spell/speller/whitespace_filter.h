// The suggestion filter of phases that may insert a blank between two
// dictionary words: a split is kept only when each part is longer than one
// byte, there is one blank, and the case does not change across it.
#pragma once

#include <cstdint>

struct speller_phase;

// 1 to keep the suggestion, 0 to drop it.
int32_t filter_whitespace(const speller_phase *phase, const char *word, const char *suggestion);
