// `int_queue`: a first-in, first-out ring of 32-bit integers under one
// kxnlock, the hand-over point between a server's accepting thread and its
// workers. Fixed in size or allowed to grow (up to a maximum).
//
// Takers wait at most once per call: a wake-up that finds the queue empty
// (another taker was faster, or a spurious wake-up) answers 0 and the
// worker simply calls again.
#pragma once

#include <cstdint>

struct kxnlock;

struct int_queue {
  int32_t ref_count;
  int32_t owner;
  kxnlock *lock;  // owned; guards every other field
  uint32_t capacity;
  uint32_t count;
  uint32_t head;  // oldest element; 100000000 until the first one arrives
  uint32_t tail;  // cell that receives the next element
  int32_t *cells;
  int32_t growable;
  int32_t maximum;  // largest capacity growth may reach; <= 0: no limit
};

int_queue *init_int_queue(uint32_t capacity);
int_queue *init_growable_int_queue(uint32_t capacity, int32_t growable, int32_t maximum);
// Only the owner releases: frees at a reference count below 2, else
// decrements.
void rm_int_queue(int_queue *q, int32_t owner);
// 1 when added, 0 when full and unable to grow. Wakes one waiting taker.
int en_int_queue(int_queue *q, int32_t value);
// 1 with the oldest element through out, else 0. On an empty queue ms = -1
// waits once without limit, ms > 0 waits once up to ms, any other ms
// answers 0 at once.
int de_int_queue_with_timeout(int_queue *q, int32_t *out, int32_t ms);
int de_int_queue(int_queue *q, int32_t *out);
int de_int_queue_with_infinite_timeout(int_queue *q, int32_t *out);
uint32_t nb_elements_int_queue(int_queue *q);
