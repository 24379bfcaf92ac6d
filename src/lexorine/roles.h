// Roles and attributes of terms: the fixed role lists, the entity test, the
// normalisation of role values read from data sets (shared with the lists
// and the synonym reader), and the 8-byte attribute a term record carries.
#pragma once

#include <cstdint>

struct termRecord;  // lexorine/term_table.h

constexpr int32_t ZX_POS_COUNT = 18;
constexpr int32_t ZX_ENT_COUNT = 19;
constexpr int32_t ZX_BOTH_COUNT = 37;

// Part-of-speech roles, entity roles, and both (part-of-speech roles first).
extern const char *const zx_pos[ZX_POS_COUNT];
extern const char *const zx_ent[ZX_ENT_COUNT];
extern const char *const zx_both[ZX_BOTH_COUNT];

// The attribute texts, 8 bytes blank-padded (the NUL is not part of them).
constexpr int32_t ZX_ATTR_WIDTH = 8;
extern const char ZX_ATTR_ALPHA[9];
extern const char ZX_ATTR_NUM[9];
extern const char ZX_ATTR_PUNCT[9];
extern const char ZX_ATTR_MIXED[9];
extern const char ZX_ATTR_ABBR[9];
extern const char ZX_ATTR_ENTITY[9];
extern const char ZX_ATTR_UNKNOWN[9];

// 1 when the role is an entity role: any role of positive length that is
// not byte-equal to a part-of-speech role ("NOUN_GROUP" included; callers
// that must exclude it test it themselves).
int32_t isEntity(const char *role, int32_t length);

// 1 when the text is exactly (same length, same bytes) one of the 18
// part-of-speech roles.
int32_t isPosRole(const char *role, int32_t length);

// Normalises a role value of `length` bytes in place and returns its length
// without trailing characters that are not letters. The host's missing
// pattern (bytes 7 and 8 both 0xFF) blanks the buffer and gives 0. A value
// equal, without regard to case, to a part-of-speech role is rewritten in
// that role's own spelling ("verbadj" becomes "VerbAdj", "ascii" "ASCII"),
// so that it compares equal to the roles the providers write.
int32_t fixRoleCase(char *role, int32_t length);

// Sets the record's attribute from the classes of the text's bytes (the
// session's character-class table): letters and blanks "Alpha", else
// punctuation and blanks "Punct", else digits and blanks "Num", else more
// than one letter and a final "." "Abbr", else "Mixed". An empty text is
// "Alpha". Returns 0.
int32_t assignAttribute(const char *text, int32_t length, termRecord *record);

// Sets the record's attribute from a provider's attribute code (1 Alpha,
// 2 Num, 4 Punct, 8 Entity, 16 Abbr, 32 Mixed, anything else Unknown).
// Returns 0.
int32_t assignAttNum(int32_t code, termRecord *record);
