// System V shared memory segments holding memory images of read-only
// objects, shared between processes. Segments are neither detached nor
// removed here: they outlive the process until removed explicitly.
#pragma once

#include <cstdint>

// Creates a new segment of `size` bytes for `key` (exclusive creation,
// owner read/write only), attaches it where the system chooses and fills it
// with zeros. Returns its address, or null after reporting
// "Cannot create shared memory segment\n" at level 0 (the segment exists
// already, the size is refused, a limit is reached, attaching failed).
void *kx_create_shmem(int32_t key, uint64_t size);

// Attaches the existing segment of `key` (whose size must be at least
// `size`). Returns its address, or null after reporting
// "Cannot access shared memory segment\n" at level 0.
void *kx_get_shmem(int32_t key, uint64_t size);
