// Call stubs of the external-file family: each jumps through the table's
// external-file sub-table; a missing host, family or slot answers
// QUV_RC_NOT_SERVED.
#include <cstddef>
#include <cstring>

#include "host/extfile_routines.h"
#include "host/host.h"
#include "host/table_slot.h"

namespace {

template <typename F>
F xf_slot(F quv_extfile_routines::*member) {
  return quv_family_slot(&quv_host_table::extfiles, member);
}

int32_t c_len(const char *s) { return s ? static_cast<int32_t>(std::strlen(s)) : 0; }

}  // namespace

#define QUV_XF_CALL(member, ...)                       \
  do {                                                 \
    auto fn = xf_slot(&quv_extfile_routines::member);  \
    if (!fn) return QUV_RC_NOT_SERVED;                 \
    return fn(__VA_ARGS__);                            \
  } while (0)

int32_t wxasgn(quv_extfile **file, const char *fileref, const char *device, const char *path,
               int32_t path_len, int32_t flags) {
  if (file) *file = nullptr;
  QUV_XF_CALL(assign, fileref, c_len(fileref), device, c_len(device), path, path_len, flags,
              file);
}
int32_t wxopen(quv_extfile *file, int32_t mode, int32_t record_length) {
  QUV_XF_CALL(open, file, mode, record_length);
}
int32_t wxread(quv_extfile *file, void *buf, int32_t size, int32_t *length) {
  if (length) *length = 0;
  QUV_XF_CALL(read, file, buf, size, length);
}
int32_t wxinfo(quv_extfile *file, int32_t item, double *value) {
  QUV_XF_CALL(info, file, item, value, nullptr, 0);
}
int32_t wxwrite(quv_extfile *file, const void *buf, int32_t length) {
  QUV_XF_CALL(write, file, buf, length);
}
int32_t wxdelet(quv_extfile *file) { QUV_XF_CALL(remove, file); }
int32_t wxclose(quv_extfile *file) { QUV_XF_CALL(close, file); }
