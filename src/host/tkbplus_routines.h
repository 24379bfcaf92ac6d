// The ordered-tree extension "tkbplus" of the host toolkit.
//
// A module loads the extension by name ("tkbplus", case-blind) and makes
// trees through it. A tree keeps entries (key, data) in key order:
//  - key kinds: QUV_TKB_KEY_FIXED (key_width bytes compared as unsigned
//    bytes; a shorter key is blank-padded to the width, a longer one is
//    refused with QUV_TKB_BAD_KEY), QUV_TKB_KEY_STRING (bytes up to the
//    first NUL within the given length, or up to the NUL when the length is
//    negative; compared as unsigned bytes, a prefix first), QUV_TKB_KEY_INT32
//    (a 4-byte int in machine order, compared signed), QUV_TKB_KEY_DOUBLE
//    (an 8-byte double, compared numerically);
//  - a tree made with `duplicates` keeps every entry of a key, in insertion
//    order; a tree without it keeps one entry per key;
//  - the data of an entry is copied into memory of the tree's pool. Its
//    address stays the same until the entry's data is replaced by a longer
//    one, or the tree is emptied or destroyed, so callers may keep the
//    pointer and update the data in place;
//  - keys handed back (cursor) point into the tree and are valid as long as
//    the entry; fixed keys come back key_width bytes long, string keys
//    without their NUL.
// A tree whose pool does not outlive the step (the default) is destroyed by
// the host when the step ends; one in a long-lived pool stays until
// destroyed. Every routine answers 0 or a code below. Pool exhaustion
// answers QUV_TKB_NO_MEMORY and leaves the tree as it was.
#pragma once

#include <cstdint>

#include "host/host_table.h"

struct quv_tkb_ext;     // a loaded extension (opaque)
struct quv_tkb_tree;    // one tree (opaque)
struct quv_tkb_cursor;  // a cursor over one tree (opaque)

enum : int32_t {
  QUV_TKB_NO_MEMORY = static_cast<int32_t>(0x803fc002u),  // pool exhausted
  QUV_TKB_BAD_ARGUMENT = static_cast<int32_t>(0x803fc003u),
  QUV_TKB_BAD_KEY = static_cast<int32_t>(0x803fc004u),     // wrong length for the key kind
  QUV_TKB_NO_EXTENSION = static_cast<int32_t>(0x803fc005u),  // no extension of that name
  QUV_TKB_KEY_EXISTS = static_cast<int32_t>(0x803fc2eeu),
  QUV_TKB_NOT_FOUND = static_cast<int32_t>(0x803fc2efu),   // absent key; end of a cursor
};

// Key kinds.
enum : int32_t {
  QUV_TKB_KEY_INT32 = 2,
  QUV_TKB_KEY_FIXED = 4,
  QUV_TKB_KEY_DOUBLE = 8,
  QUV_TKB_KEY_STRING = 18,
};

// Insert flags.
enum : int32_t {
  // In a tree with duplicates: add only when the key is absent, else answer
  // QUV_TKB_KEY_EXISTS as a tree without duplicates does.
  QUV_TKB_IF_ABSENT = 0x1,
};

// Cursor steps.
enum : int32_t {
  QUV_TKB_NEXT = 0,      // the next entry
  QUV_TKB_NEXT_KEY = 1,  // the first entry of the next run of equal keys
};

// Creation parameters.
struct quv_tkb_params {
  int32_t key_kind;    // QUV_TKB_KEY_*
  int32_t key_width;   // bytes of a fixed key (QUV_TKB_KEY_FIXED only, 1..65535)
  quv_pool *pool;      // pool for entries and data; null: the step's pool
  int32_t duplicates;  // 1: keep every entry of a key, in insertion order
  int32_t copy_data;   // always 1: data is copied into the pool
  int32_t scratch;     // 1: the tree is emptied and refilled often (a hint only)
};

struct quv_tkbplus_routines {
  uint32_t size;  // sizeof(quv_tkbplus_routines) as the host built it

  // Loads the extension of that name (name_len < 0: NUL-terminated).
  int32_t (*load)(const char *name, int32_t name_len, quv_tkb_ext **out);
  // Unloads it; trees made through it stay usable until destroyed.
  int32_t (*unload)(quv_tkb_ext *ext);

  int32_t (*create)(quv_tkb_ext *ext, const quv_tkb_params *params, quv_tkb_tree **out);
  // Frees every entry and the tree; open cursors on it become invalid.
  int32_t (*destroy)(quv_tkb_tree *tree);
  // Adds an entry. In a tree without duplicates (or with QUV_TKB_IF_ABSENT)
  // an existing key answers QUV_TKB_KEY_EXISTS, adds nothing, and hands back
  // the first stored entry's data and length through stored/stored_len when
  // they are not null. On success they receive the new entry's data.
  // data may be null with data_len 0 (an entry with no data).
  int32_t (*insert)(quv_tkb_tree *tree, const void *key, int32_t key_len, const void *data,
                    int32_t data_len, int32_t flags, void **stored, int32_t *stored_len);
  // Replaces the data of the first entry of a key (QUV_TKB_NOT_FOUND when
  // absent). Data no longer than the stored block is copied in place.
  int32_t (*replace)(quv_tkb_tree *tree, const void *key, int32_t key_len, const void *data,
                     int32_t data_len);
  // The first entry of a key: its data and length (either may be null).
  int32_t (*find)(quv_tkb_tree *tree, const void *key, int32_t key_len, void **data,
                  int32_t *data_len);
  // Removes every entry; the tree stays usable.
  int32_t (*empty)(quv_tkb_tree *tree);
  int32_t (*count)(quv_tkb_tree *tree, int64_t *entries);
  // The width of a fixed key, 4 or 8 for numbers, 0 for string keys.
  int32_t (*key_width)(quv_tkb_tree *tree);

  // A cursor starts before the first entry.
  int32_t (*cursor_open)(quv_tkb_tree *tree, quv_tkb_cursor **out);
  // Steps (QUV_TKB_NEXT or QUV_TKB_NEXT_KEY) and hands back the entry's key,
  // key length, data and data length (any may be null); QUV_TKB_NOT_FOUND
  // at the end. Entries inserted while a cursor walks appear when their key
  // lies ahead of it.
  int32_t (*cursor_next)(quv_tkb_cursor *cursor, int32_t step, const void **key,
                         int32_t *key_len, void **data, int32_t *data_len);
  // Positions at the first entry of a key and hands it back as cursor_next
  // does; the next step goes on after it. An absent key answers
  // QUV_TKB_NOT_FOUND and leaves the cursor before the first greater key.
  int32_t (*cursor_seek)(quv_tkb_cursor *cursor, const void *key, int32_t key_len,
                         const void **key_out, int32_t *key_out_len, void **data,
                         int32_t *data_len);
  int32_t (*cursor_close)(quv_tkb_cursor *cursor);
};

// ---- Call stubs (module side). Without a host or without the family they
// answer QUV_RC_NOT_SERVED (null or 0 for the non-code answers).
int32_t tkb_load(const char *name, int32_t name_len, quv_tkb_ext **ext);
int32_t tkb_unload(quv_tkb_ext *ext);
int32_t tkb_create(quv_tkb_ext *ext, const quv_tkb_params *params, quv_tkb_tree **tree);
int32_t tkb_destroy(quv_tkb_tree *tree);
int32_t tkb_insert(quv_tkb_tree *tree, const void *key, int32_t key_len, const void *data,
                   int32_t data_len, int32_t flags, void **stored, int32_t *stored_len);
int32_t tkb_replace(quv_tkb_tree *tree, const void *key, int32_t key_len, const void *data,
                    int32_t data_len);
int32_t tkb_find(quv_tkb_tree *tree, const void *key, int32_t key_len, void **data,
                 int32_t *data_len);
int32_t tkb_empty(quv_tkb_tree *tree);
int32_t tkb_count(quv_tkb_tree *tree, int64_t *entries);
int32_t tkb_key_width(quv_tkb_tree *tree);
int32_t tkb_cursor_open(quv_tkb_tree *tree, quv_tkb_cursor **cursor);
int32_t tkb_cursor_next(quv_tkb_cursor *cursor, int32_t step, const void **key,
                        int32_t *key_len, void **data, int32_t *data_len);
int32_t tkb_cursor_seek(quv_tkb_cursor *cursor, const void *key, int32_t key_len,
                        const void **key_out, int32_t *key_out_len, void **data,
                        int32_t *data_len);
int32_t tkb_cursor_close(quv_tkb_cursor *cursor);
