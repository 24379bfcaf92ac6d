// Language identifiers: 141 languages with ids 2 to 142, their UTF-8 twins
// at id + 142, and the two Chinese display ids 285 and 286.
#pragma once

#include <cstdint>

struct d_string;

constexpr int32_t LINGP_FIRST_LANGUAGE = 2;
constexpr int32_t LINGP_LAST_LANGUAGE = 142;
constexpr int32_t LINGP_UTF8_OFFSET = 142;
constexpr int32_t LINGP_CHINESE_SIMPLIFIED = 285;
constexpr int32_t LINGP_CHINESE_TRADITIONAL = 286;

// Name or ISO code (ASCII case ignored, nothing trimmed) to an id; "UTF8_"
// before a name or "-UTF8" after it gives the twin. 0 when not recognised.
int32_t language_str_to_id(const char *text);
// The upper-case English name into out; "LINGP_UNKNOWN_LANGUAGE" for ids
// without one. Returns out's text.
char *id_to_str_lingp_language(d_string *out, int32_t id);
// The ISO code as constant text; "xx" for ids without one.
const char *id_to_str_iso_lingp_language(int32_t id);
char *id_to_iso_lingp_language(d_string *out, int32_t id);
// Copies the code into dst, which holds at least 4 bytes; returns dst.
char *id_to_iso_str_lingp_language(char *dst, int32_t id);
