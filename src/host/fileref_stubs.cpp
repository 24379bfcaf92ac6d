// Call stubs of the file-reference family: each jumps through the table's
// file-reference sub-table; a missing host, family or slot answers
// QUV_RC_NOT_SERVED.
#include <cstddef>

#include "host/fileref_routines.h"
#include "host/host.h"
#include "host/table_slot.h"

namespace {

template <typename F>
F fr_slot(F quv_fileref_routines::*member) {
  return quv_family_slot(&quv_host_table::filerefs, member);
}

}  // namespace

int32_t xxrasgn(const char *name, int32_t name_len, const char *path, int32_t path_len,
                char *name_out) {
  auto fn = fr_slot(&quv_fileref_routines::assign);
  if (!fn) return QUV_RC_NOT_SERVED;
  return fn(name, name_len, path, path_len, name_out);
}

int32_t xxrinfo(const char *name, int32_t name_len, char *buf, int32_t size, int32_t *length) {
  auto fn = fr_slot(&quv_fileref_routines::path);
  if (!fn) {
    if (buf && size > 0) buf[0] = 0;
    if (length) *length = 0;
    return QUV_RC_NOT_SERVED;
  }
  return fn(name, name_len, buf, size, length);
}

// A yes-or-no test of a file reference: 1, 0, or the routine's failure.
static int32_t yes_or_no(int32_t (*quv_fileref_routines::*member)(const char *, int32_t, int32_t *), const char *name,
                         int32_t name_len) {
  auto fn = fr_slot(member);
  if (!fn) return QUV_RC_NOT_SERVED;
  int32_t answer = 0;
  int32_t rc = fn(name, name_len, &answer);
  return rc != 0 ? rc : (answer ? 1 : 0);
}

int32_t xxrexsp(const char *name, int32_t name_len) {
  return yes_or_no(&quv_fileref_routines::exists, name, name_len);
}

int32_t xxrdasg(const char *name, int32_t name_len) {
  auto fn = fr_slot(&quv_fileref_routines::release);
  if (!fn) return QUV_RC_NOT_SERVED;
  return fn(name, name_len);
}

int32_t xxrisdir(const char *name, int32_t name_len) {
  return yes_or_no(&quv_fileref_routines::is_directory, name, name_len);
}
