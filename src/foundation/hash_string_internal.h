// Pieces of the string hash table shared by its core, stream and image code.
#pragma once

#include <cstdint>

#include "foundation/hash_string.h"

namespace hs_internal {

// A heap table with exactly `nb_buckets` buckets, no keys, a used-bucket
// list of `used_capacity` entries and node and key regions whose first
// blocks hold `first_block` bytes. Null when an allocation failed.
hash_string *new_heap_table(uint32_t nb_buckets, uint32_t used_capacity, uint32_t first_block);

// Appends bucket b to the used-bucket list, doubling the list when needed.
bool append_used_bucket(hash_string *table, uint32_t b);

// A node and room for `length` key bytes plus a NUL from the table's
// regions or arenas, key copied and terminated, linked at the head of
// bucket b (the bucket goes on the used-bucket list when it was empty).
// Does not touch the number of keys or the key-number mapping. Null when
// storage ran out (nothing is linked then).
hs_list *link_new_node(hash_string *table, uint32_t b, const void *key, uint32_t length,
                       uint32_t value);

}  // namespace hs_internal
