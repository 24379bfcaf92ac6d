// Call stubs of the format family: each jumps through the table's format
// sub-table; a missing host, family or slot answers null or
// QUV_RC_NOT_SERVED.
#include "host/format_routines.h"
#include "host/host.h"
#include "host/table_slot.h"

namespace {

template <typename F>
F fmt_slot(F quv_format_routines::*member) {
  return quv_family_slot(&quv_host_table::formats, member);
}

}  // namespace

const quv_format *xfmfind(const char *name, int32_t name_len, int32_t kind) {
  auto fn = fmt_slot(&quv_format_routines::find);
  return fn ? fn(name, name_len, kind) : nullptr;
}

int32_t xfmput(const quv_format *fmt, int32_t width, int32_t decimals, const void *value,
               int32_t value_len, char *out, int32_t out_size, int32_t *out_len) {
  if (out_len) *out_len = 0;
  auto fn = fmt_slot(&quv_format_routines::put);
  if (!fn) return QUV_RC_NOT_SERVED;
  return fn(fmt, width, decimals, value, value_len, out, out_size, out_len);
}

int32_t xfminp(const quv_format *fmt, int32_t width, int32_t decimals, const char *text,
               int32_t text_len, void *out, int32_t out_size, int32_t *out_len) {
  if (out_len) *out_len = 0;
  auto fn = fmt_slot(&quv_format_routines::input);
  if (!fn) return QUV_RC_NOT_SERVED;
  return fn(fmt, width, decimals, text, text_len, out, out_size, out_len);
}
