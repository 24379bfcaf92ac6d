// Call stubs of the destination family.
#include "host/destination_routines.h"
#include "host/host.h"
#include "host/table_slot.h"

namespace {

template <typename F>
F dest_slot(F quv_destination_routines::*member) {
  return quv_family_slot(&quv_host_table::destinations, member);
}

}  // namespace

int32_t xdcurr(char *buf, int32_t size, int32_t *kind) {
  auto fn = dest_slot(&quv_destination_routines::current);
  return fn ? fn(buf, size, kind) : QUV_RC_NOT_SERVED;
}
int32_t xdroute(int32_t kind, const char *name, int32_t name_len) {
  auto fn = dest_slot(&quv_destination_routines::route);
  return fn ? fn(kind, name, name_len) : QUV_RC_NOT_SERVED;
}
int32_t xdselect(int32_t which) {
  auto fn = dest_slot(&quv_destination_routines::select);
  return fn ? fn(which) : QUV_RC_NOT_SERVED;
}
quv_dest_control *xdcontrol() {
  auto fn = dest_slot(&quv_destination_routines::control);
  return fn ? fn() : nullptr;
}
int32_t xdput(const char *text, int32_t len) {
  auto fn = dest_slot(&quv_destination_routines::put_line);
  return fn ? fn(text, len) : QUV_RC_NOT_SERVED;
}
int32_t xdflush() {
  auto fn = dest_slot(&quv_destination_routines::flush);
  return fn ? fn() : QUV_RC_NOT_SERVED;
}
int32_t xdnewpg() {
  auto fn = dest_slot(&quv_destination_routines::new_page);
  return fn ? fn() : QUV_RC_NOT_SERVED;
}
int32_t xoptset(const char *name, const char *value, int32_t value_len) {
  auto fn = dest_slot(&quv_destination_routines::set_option);
  return fn ? fn(name, value, value_len) : QUV_RC_NOT_SERVED;
}
