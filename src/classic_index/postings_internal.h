// The postings readers' shared pieces: the process-wide lock, the fetch of
// a list's bytes and the bounded alpha-byte decoding.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <cstdio>

#include "classic_index/alpha_byte.h"

struct kx_index;

// Makes the process-wide lock; a test replaces it to see a failure reported.
extern int (*td_list_lock_create)(pthread_mutex_t *lock);
// The lock, made on first use (one-time initialisation).
pthread_mutex_t *td_list_lock();

// Up to `want` bytes of the stream from `offset` into out, by one read under
// the lock; fewer at the end of the stream (whose size is `size`, or asked
// of the stream when 0).
uint64_t locked_read(FILE *stream, uint64_t size, uint64_t offset, uint64_t want, unsigned char *out);

// Up to `want` postings bytes of the index from `offset`: from the mapped
// postings, the preloaded copy or the postings file, as the index has them.
uint64_t fetch_postings(const kx_index *index, uint64_t offset, uint64_t want, unsigned char *out);

// One value of the 32-bit code from p when its whole form lies before end:
// the bytes read, or 0.
inline int decode_bounded_32(const unsigned char *p, const unsigned char *end, uint32_t *v) {
  if (p >= end) return 0;
  const int n = alpha_byte_length_32(*p);
  if (end - p < n) return 0;
  return decompress_one_long_alpha_byte_32(v, p);
}
