// A bounded queue that keeps the N largest values offered to it: a
// min-heap in a host pool whose root is the smallest value kept, so that
// an offer below it is refused at once. Nothing is freed item by item.
#pragma once

#include <cstdint>

struct quv_pool;

struct prqPair {
  double value;
  int64_t item;
};

struct prqQueue {
  int32_t size;
  int32_t capacity;
  prqPair **pairs;  // capacity + 1 entries, used from index 1; heap order
};

// A new empty queue in `pool`, or null when the pool cannot supply the
// record. When the pair array cannot be had: 710/800 and the step ends
// with 800.
prqQueue *mk_prq(quv_pool *pool, int32_t capacity);
// Offers (item, value). A full queue refuses a value below its root and
// lets an equal or larger one replace it. Returns 0, or 800 after 710/800
// when the pool cannot supply the pair (the queue is unchanged).
int32_t prq_insert(quv_pool *pool, prqQueue *queue, int64_t item, double value);
