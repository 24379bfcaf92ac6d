// The driver's entry table over the Unicode tagger (morphology/u_htagger.h):
// loading and releasing "*.uhtagger" files, one engine per thread, the
// Unicode sentence tokenizer over the tagger's own Unicode tokenizer with
// its cursor, sentences and tagging of UTF-8 text. The module entries hand
// it to kxSetUnicodeEntries before loading a language.
#pragma once

#include "driver/unicode_entries.h"

const kxUnicodeEntries *kxUhtaggerEntries();
