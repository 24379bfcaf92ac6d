// Byte-string tokenizer files over saved Unicode tokenizers: a Chinese
// tokenizer (kind 544590807) over the Unicode tokenizer file, with a
// character map, written as a universal tokenizer file (header family 0,
// type 8872393, then the kind code and the Chinese kind's stream form).
#pragma once

#include <cstdint>

struct chmap;

// Over any Unicode tokenizer the Chinese tokenizer carries (Korean and
// Japanese shortest-path, Chinese UTF-8 dictionary, Thai). 1 when written;
// 0 after "Can't open tkzo to write\n" on the standard error stream (nothing
// written), when the Unicode tokenizer file does not load, or when the
// Chinese tokenizer cannot carry its kind (the partial output removed).
int32_t build_chinese_tkzo_from_utkzo(const char *output, const char *utkzo, const chmap *map, int32_t encoding);
// The same over a saved Thai tokenizer, input encoding 85 (UTF-8).
int32_t build_thai_tkzo_from_utkzo(const char *output, const char *thai_utkzo, const chmap *map);
