#include "foundation/int_queue.h"

#include <vector>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/locks.h"

int_queue *init_growable_int_queue(uint32_t capacity, int32_t growable, int32_t maximum) {
  // A ring needs at least one cell; the modulo arithmetic divides by it.
  if (PUP_FAILED(capacity > 0)) return nullptr;
  auto *q = static_cast<int_queue *>(kx_alloc0(sizeof(int_queue)));
  if (q == nullptr) return nullptr;
  q->cells = static_cast<int32_t *>(kx_alloc0(static_cast<uint64_t>(capacity) * sizeof(int32_t)));
  q->lock = init_kxnlock();
  if (q->cells == nullptr || q->lock == nullptr) {
    kx_free(q->cells);
    free_kxnlock(q->lock);
    kx_free(q);
    return nullptr;
  }
  q->capacity = capacity;
  q->head = KX_ABSENT;
  q->tail = 0;
  q->growable = growable;
  if (maximum > 0 && static_cast<uint32_t>(maximum) < capacity)
    maximum = static_cast<int32_t>(capacity > INT32_MAX ? INT32_MAX : capacity);
  q->maximum = maximum;
  return q;
}

int_queue *init_int_queue(uint32_t capacity) {
  return init_growable_int_queue(capacity, 0,
                                 static_cast<int32_t>(capacity > INT32_MAX ? INT32_MAX : capacity));
}

void rm_int_queue(int_queue *q, int32_t owner) {
  if (q == nullptr || owner != q->owner) return;
  if (q->ref_count >= 2) {
    q->ref_count--;
    return;
  }
  kx_free(q->cells);
  free_kxnlock(q->lock);
  kx_free(q);
}

namespace {

// Called under the lock on a full growable queue. Lays the elements out
// again so that the oldest stays at head and the order is kept. 1, or 0
// when the queue may not or cannot grow (it is left as it was).
int grow(int_queue *q) {
  uint64_t wanted = static_cast<uint64_t>(q->capacity) * 2;
  if (q->maximum > 0) {
    if (q->capacity >= static_cast<uint32_t>(q->maximum)) return 0;
    if (wanted > static_cast<uint32_t>(q->maximum)) wanted = static_cast<uint32_t>(q->maximum);
  }
  if (wanted > UINT32_MAX / sizeof(int32_t)) return 0;
  std::vector<int32_t> ordered;
  ordered.reserve(q->count);
  for (uint32_t k = 0; k < q->count; ++k) ordered.push_back(q->cells[(q->head + k) % q->capacity]);
  auto *cells = static_cast<int32_t *>(kx_realloc(q->cells, wanted * sizeof(int32_t)));
  if (cells == nullptr) return 0;
  q->cells = cells;
  q->capacity = static_cast<uint32_t>(wanted);
  for (uint32_t k = 0; k < q->count; ++k) q->cells[(q->head + k) % q->capacity] = ordered[k];
  q->tail = (q->head + q->count) % q->capacity;
  return 1;
}

// Under the lock, on a non-empty queue.
int32_t take(int_queue *q) {
  int32_t value = q->cells[q->head];
  q->head = (q->head + 1) % q->capacity;
  q->count--;
  return value;
}

}  // namespace

int en_int_queue(int_queue *q, int32_t value) {
  if (PUP_FAILED(q != NULL)) return 0;
  lock_kxnlock(q->lock);
  if (q->count == q->capacity && (q->growable == 0 || !grow(q))) {
    unlock_kxnlock(q->lock);
    return 0;
  }
  if (q->count == 0) q->head = q->tail;
  q->cells[q->tail] = value;
  q->tail = (q->tail + 1) % q->capacity;
  q->count++;
  notify_kxnlock(q->lock);
  unlock_kxnlock(q->lock);
  return 1;
}

int de_int_queue_with_timeout(int_queue *q, int32_t *out, int32_t ms) {
  if (PUP_FAILED(q != NULL)) return 0;
  lock_kxnlock(q->lock);
  if (q->count == 0) {
    if (ms == -1)
      wait_kxnlock(q->lock);
    else if (ms > 0)
      wait_with_timeout_kxnlock(q->lock, static_cast<uint32_t>(ms));
  }
  int answer = 0;
  if (q->count > 0) {
    int32_t value = take(q);
    if (out != nullptr) *out = value;
    answer = 1;
  }
  unlock_kxnlock(q->lock);
  return answer;
}

int de_int_queue(int_queue *q, int32_t *out) { return de_int_queue_with_timeout(q, out, 0); }

int de_int_queue_with_infinite_timeout(int_queue *q, int32_t *out) {
  return de_int_queue_with_timeout(q, out, -1);
}

uint32_t nb_elements_int_queue(int_queue *q) {
  if (PUP_FAILED(q != NULL)) return 0;
  lock_kxnlock(q->lock);
  uint32_t n = q->count;
  unlock_kxnlock(q->lock);
  return n;
}
