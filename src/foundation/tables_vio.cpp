// dl_tab over a vio_handle: the same bytes as write_dl_tab / read_dl_tab.
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/vio_handle.h"

namespace {

// Bytes between the position and the end, or -1 when the handle cannot say.
int64_t handle_bytes_left(vio_handle *handle) {
  int32_t here = tell_vio_handle(handle);
  if (here < 0 || seek_vio_handle(handle, 0, VIO_SEEK_END) != 0) return -1;
  int32_t end = tell_vio_handle(handle);
  if (seek_vio_handle(handle, here, VIO_SEEK_START) != 0 || end < here) return -1;
  return static_cast<int64_t>(end) - here;
}

}  // namespace

int vio_write_dl_tab(vio_handle *handle, const dl_tab *t) {
  if (PUP_FAILED(handle != NULL) || PUP_FAILED(t != NULL)) return 0;
  write_le_int32_vio_handle(handle, static_cast<int32_t>(t->size));
  if (t->size > 0) write_le_int32_array_vio_handle(handle, t->cells, t->size);
  return 1;
}

dl_tab *vio_read_dl_tab(vio_handle *handle, dl_tab *t) {
  if (PUP_FAILED(handle != NULL)) return nullptr;
  uint32_t n = static_cast<uint32_t>(read_le_int32_vio_handle(handle));
  // A size the data cannot hold (a damaged or truncated object, or the
  // all-ones value of a read past the end) must not size the table.
  int64_t left = handle_bytes_left(handle);
  uint64_t bytes = 4ull * n;
  uint64_t bytes_left = static_cast<uint64_t>(left);
  if (left >= 0 && PUP_FAILED(bytes <= bytes_left)) return nullptr;
  if (t == nullptr) {
    t = init_dl_tab(n);
    if (t == nullptr) return nullptr;
  } else if (!dl_tab_adjust_size(t, n)) {
    return nullptr;
  }
  if (n > 0) read_le_int32_array_vio_handle(handle, t->cells, n);
  return t;
}
