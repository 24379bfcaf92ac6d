// The associative-array extension "tkeaa" of the host toolkit: text keys
// mapped to text values, for lookups that need no order.
//
// A module loads the extension by a name held one 32-bit unit per
// character ("tkeaa", case-blind; trailing blanks and zero units do not
// count) and makes arrays through it:
//  - a key is the bytes up to its first NUL within the given length (a
//    negative length: up to the NUL); keys compare byte for byte;
//  - a value is a NUL-terminated text, copied with its NUL into memory of
//    the array's pool; find hands back that copy, valid until the array is
//    destroyed;
//  - a key is held once: adding it again keeps the first value and answers
//    QUV_TKEAA_KEY_EXISTS (nothing is added);
//  - the creation record is zero-filled by the caller, which then names
//    QUV_TKEAA_KIND_TEXT for both the key and the value kind; any other
//    kind is refused.
// An array in the step's memory (the default) is destroyed by the host
// when the step ends; one in a long-lived pool stays until destroyed.
// Pool exhaustion answers QUV_TKEAA_NO_MEMORY and leaves the array as it
// was. The codes are the ordered-tree extension's, whose string trees hold
// the pairs.
#pragma once

#include <cstdint>

#include "host/host_table.h"
#include "host/tkbplus_routines.h"

struct quv_tkeaa_ext;  // a loaded extension (opaque)
struct quv_tkeaa;      // one associative array (opaque)

enum : int32_t {
  QUV_TKEAA_NO_MEMORY = QUV_TKB_NO_MEMORY,
  QUV_TKEAA_BAD_ARGUMENT = QUV_TKB_BAD_ARGUMENT,
  QUV_TKEAA_NO_EXTENSION = QUV_TKB_NO_EXTENSION,
  QUV_TKEAA_KEY_EXISTS = QUV_TKB_KEY_EXISTS,
  QUV_TKEAA_NOT_FOUND = QUV_TKB_NOT_FOUND,
};

// Key and value kinds of the creation record.
enum : int32_t {
  QUV_TKEAA_KIND_TEXT = 1,
};

struct quv_tkeaa_params {
  int32_t key_kind;    // QUV_TKEAA_KIND_TEXT
  int32_t value_kind;  // QUV_TKEAA_KIND_TEXT
  quv_pool *pool;      // pool for the pairs; null: the step's pool
  int32_t reserved[4]; // zero
};

struct quv_tkeaa_routines {
  uint32_t size;  // sizeof(quv_tkeaa_routines) as the host built it

  int32_t (*load)(const uint32_t *name, int32_t count, quv_tkeaa_ext **out);
  // Unloads it; arrays made through it stay usable until destroyed.
  int32_t (*unload)(quv_tkeaa_ext *ext);
  int32_t (*create)(quv_tkeaa_ext *ext, const quv_tkeaa_params *params, quv_tkeaa **out);
  // Frees every pair and the array.
  int32_t (*destroy)(quv_tkeaa *array);
  // Adds the pair (value, key).
  int32_t (*add)(quv_tkeaa *array, const char *value, const char *key, int32_t key_len);
  // The value of a key and its length without the NUL (either may be null);
  // QUV_TKEAA_NOT_FOUND when absent.
  int32_t (*find)(quv_tkeaa *array, const char *key, int32_t key_len, const char **value,
                  int32_t *value_len);
  int32_t (*count)(quv_tkeaa *array, int64_t *pairs);
};

// ---- Call stubs (module side). Without a host or without the family they
// answer QUV_RC_NOT_SERVED.
int32_t tkeaa_load(const uint32_t *name, int32_t count, quv_tkeaa_ext **ext);
int32_t tkeaa_unload(quv_tkeaa_ext *ext);
int32_t tkeaa_create(quv_tkeaa_ext *ext, const quv_tkeaa_params *params, quv_tkeaa **array);
int32_t tkeaa_destroy(quv_tkeaa *array);
int32_t tkeaa_add(quv_tkeaa *array, const char *value, const char *key, int32_t key_len);
int32_t tkeaa_find(quv_tkeaa *array, const char *key, int32_t key_len, const char **value,
                   int32_t *value_len);
int32_t tkeaa_count(quv_tkeaa *array, int64_t *pairs);
