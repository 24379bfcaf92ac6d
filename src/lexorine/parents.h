// Parent and child terms. During the step the parent table maps a child's
// term key to a parent record (from the synonym list, from stems, or from
// an input key); at the end normalizeParentTree resolves chains, makes
// every parent a term of the term table, adds the children's frequencies to
// their parents and builds the two look-up tables of the KEY writer.
#pragma once

#include <cstdint>

#include "host/tkbplus_routines.h"

// Parent record layout: int32 source (1 synonym list, 0 stem or input key),
// int32 parent term length, int32 parent role length (0: none), then the
// parent text, which has the form of a term-table key: the term, with a
// role one blank and the role, then a NUL. Stored padded to a multiple of
// 16 bytes.
constexpr int32_t PARENT_RECORD_HEAD = 12;

// A checked view of a stored parent record.
struct parentView {
  int32_t source;
  int32_t termLength;
  int32_t roleLength;  // 0: no role
  const char *text;    // the parent text (term[ role]), NUL-terminated
  const char *role;    // inside text; null without a role
  int32_t keyLength;   // length of text without its NUL
};

// Bytes a parent record of these lengths takes (rounded up to 16).
int32_t parentRecordLength(int32_t termLength, int32_t roleLength);

// Writes a parent record into buf (capacity bytes; padding zeroed) and
// returns its length, or -1 when it does not fit or a length is negative.
// roleLength <= 0 means no role.
int32_t buildParentRecord(char *buf, int32_t capacity, int32_t source, const char *term,
                          int32_t termLength, const char *role, int32_t roleLength);

// Checks a stored record against its length and fills the view. False for
// a record too short for the lengths it declares.
bool readParentRecord(const void *data, int32_t length, parentView *view);

// The number of replacements after which a chain of parents stops (cycles).
constexpr int32_t PARENT_CHAIN_LIMIT = 99;

// Resolves every parent-table entry and fills the term table and the two
// look-up tables it creates (string keys, in the tree extension's default
// pool): *childToParent (child key -> final parent record, unique) and
// *parentToChildren (parent text -> child key with its NUL, one entry per
// child in the order met). New parent terms get numbers from nextTermNum
// on. Returns 0, 0x80000803 when a table or cursor cannot be made, or the
// failing tree code. Tables made before a failure are handed back.
int32_t normalizeParentTree(quv_tkb_ext *ext, quv_tkb_tree *termTable, quv_tkb_tree *parentTable,
                            int32_t nextTermNum, quv_tkb_tree **childToParent,
                            quv_tkb_tree **parentToChildren);
