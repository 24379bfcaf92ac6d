// Parsed statement records as the host's statement parser leaves them.
//
// One record per statement, in the order written; the procedure statement's
// record is the first. Modules read them by flag number and slot number;
// the host owns the memory, which lives until the step ends.
#pragma once

#include <cstdint>
#include <cstring>

// Value kinds of a slot.
enum : uint8_t {
  QUV_SLOT_INTEGER = 1,
  QUV_SLOT_FILEREF = 2,
  QUV_SLOT_VARLIST = 3,
  QUV_SLOT_STRING = 5,
  QUV_SLOT_NUMLIST = 6,    // integer list: value.count numbers at `numbers`
  QUV_SLOT_VARNUM = 7,     // variable of a data set: value.number, name in `text`
  QUV_SLOT_NAMES = 8,      // screened name record at `names`
  QUV_SLOT_DATASET = 17,
  QUV_SLOT_CHOICE = 33,
};

// A name screened by a procedure's hook (catalogue entries and their
// passwords): six fields, each a 16-bit length and 32 blank-padded
// characters. The hook fills it; the parser only hands it over.
constexpr int32_t QUV_NAME_PART_LENGTH = 32;
struct quv_name_part {
  uint16_t length;
  char text[QUV_NAME_PART_LENGTH];
};
struct quv_name_record {
  quv_name_part part[6];
};

// A data set named in a statement. `mode` 1 input, 2 output, 5 update or
// create. The data-set layer opens it on demand.
struct quv_dsref {
  const char *name;     // as written (NUL-terminated)
  char libref[9];       // upper case, NUL-terminated; "WORK" for one-level names
  char member[33];      // upper case, NUL-terminated
  int32_t mode;
  int32_t name_class;   // token class of the name (NAMEX, COMPOUND, QS, ...)
  const char *options;  // text inside "( ... )", NUL-terminated, or null
};

// One element of a list slot (strings, names, variables).
struct quv_stmt_item {
  const char *text;  // NUL-terminated
  int32_t length;
  int32_t line;
};

struct quv_stmt_slot {
  uint8_t given;   // 1 when the option was given
  uint8_t kind;    // QUV_SLOT_*
  uint8_t pad[6];
  union {
    double number;         // integers, numbers and fixed choices
    int64_t count;         // list slots: number of items; strings: length
    quv_dsref *dataset;    // data set slots
  } value;
  const char *text;        // strings and file reference names (NUL-terminated)
  quv_stmt_item *items;    // list slots
  int32_t line;            // line of the option
  int32_t reserved;
  const double *numbers;   // integer lists (QUV_SLOT_NUMLIST)
  quv_name_record *names;  // screened names (QUV_SLOT_NAMES)
};


constexpr int32_t QUV_STMT_FLAG_BYTES = 32;  // flags 0 .. 255

struct quv_stmt {
  char name[8];      // statement keyword, blank-padded
  int32_t nslots;    // slots 1 .. nslots are valid
  int32_t line;      // line of the statement's first token
  uint8_t flags[QUV_STMT_FLAG_BYTES];  // flag n: bit 7 - (n % 8) of byte n / 8
  quv_stmt_slot *slots;                // slots[0] unused
  quv_stmt *next;
};

inline bool quv_stmt_flag(const quv_stmt *s, int32_t n) {
  if (!s || n < 0 || n >= QUV_STMT_FLAG_BYTES * 8) return false;
  return (s->flags[n / 8] >> (7 - n % 8)) & 1;
}

inline const quv_stmt_slot *quv_stmt_get_slot(const quv_stmt *s, int32_t slot) {
  if (!s || slot < 1 || slot > s->nslots || !s->slots) return nullptr;
  return &s->slots[slot];
}

inline bool quv_stmt_given(const quv_stmt *s, int32_t slot) {
  const quv_stmt_slot *p = quv_stmt_get_slot(s, slot);
  return p && p->given;
}

inline bool quv_stmt_is(const quv_stmt *s, const char *keyword) {
  if (!s) return false;
  char padded[8];
  std::memset(padded, ' ', 8);
  size_t n = std::strlen(keyword);
  std::memcpy(padded, keyword, n < 8 ? n : 8);
  return std::memcmp(s->name, padded, 8) == 0;
}
