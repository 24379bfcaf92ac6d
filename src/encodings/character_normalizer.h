// Character normaliser: replaces every byte of a text by a string of its
// own (an empty string drops the byte). One normaliser may be made the
// process-wide one.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct d_strings;

constexpr int32_t CHARACTER_NORMALIZER_TYPE = 226040706;
constexpr int32_t CHARACTER_NORMALIZER_VERSION = 1;

struct character_normalizer {
  d_strings *entries;  // 256 entries, entry b the replacement of byte b
};

// A normaliser whose 256 entries are empty.
character_normalizer *init_character_normalizer();
// -1 for null, else 0.
int free_character_normalizer(character_normalizer *normalizer);
int clear_character_normalizer(character_normalizer *normalizer);
// Entry of the low 8 bits of `byte` becomes a copy of text; -1 when the
// normaliser or text is null or the byte is 0.
int add_mapping_character_normalizer(character_normalizer *normalizer, int32_t byte,
                                     const char *text);
// Empties out and appends the entry of every byte of text; out's buffer, or
// null when an argument is null.
char *apply_character_normalizer(const character_normalizer *normalizer, const char *text,
                                 d_string *out);
// File form: int32 226040706, int32 1, then the entries as d_strings.
int write_character_normalizer(const character_normalizer *normalizer, FILE *stream);
int save_character_normalizer(const character_normalizer *normalizer, const char *path);
// Empties every entry, then reads the file form: 0, or -1 (every entry left
// empty) for another type or version or a damaged entry table.
int read_character_normalizer(character_normalizer *normalizer, FILE *stream);
// -1 with the entries unchanged when the path cannot be opened.
int load_character_normalizer(character_normalizer *normalizer, const char *path);
// Makes the normaliser the process-wide one; a different former one is
// freed. Returns 0.
int set_global_character_normalizer(character_normalizer *normalizer);
character_normalizer *get_global_character_normalizer();
