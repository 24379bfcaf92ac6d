// Call stubs of the data-set family: each jumps through the table's
// data-set sub-table; a missing host, family or slot answers
// QUV_RC_NOT_SERVED.
#include <cstring>

#include "host/dataset_routines.h"
#include "host/host.h"
#include "host/table_slot.h"

namespace {

template <typename F>
F ds_slot(F quv_dataset_routines::*member) {
  return quv_family_slot(&quv_host_table::datasets, member);
}

}  // namespace

#define QUV_DS_CALL(member, fail, ...)                 \
  do {                                                 \
    auto fn = ds_slot(&quv_dataset_routines::member);  \
    if (!fn) return fail;                              \
    return fn(__VA_ARGS__);                            \
  } while (0)

int32_t xoopen(const char *name, int32_t name_len, int32_t mode, quv_dataset **out) {
  if (out) *out = nullptr;
  QUV_DS_CALL(open, QUV_RC_NOT_SERVED, name, name_len, mode, out);
}
// Preparing a data set for reading starts it from its first observation.
int32_t xffile(quv_dataset *ds, int32_t, int32_t, int32_t) {
  QUV_DS_CALL(rewind, QUV_RC_NOT_SERVED, ds);
}
int32_t xoinfo(quv_dataset *ds, int32_t item, int64_t *value, char *buf, int32_t size) {
  QUV_DS_CALL(info, QUV_RC_NOT_SERVED, ds, item, value, buf, size);
}
int32_t xvfind(quv_dataset *ds, const char *name, int32_t name_len) {
  QUV_DS_CALL(var_find, 0, ds, name, name_len);
}
int32_t xvname(quv_dataset *ds, int32_t varnum, quv_var_info *out) {
  QUV_DS_CALL(var_info, QUV_RC_NOT_SERVED, ds, varnum, out);
}
// Every variable is always readable through xvget1f/xvget1c: nothing to select.
int32_t xvallvr(quv_dataset *ds) {
  return ds_slot(&quv_dataset_routines::open) && ds ? 0 : QUV_RC_NOT_SERVED;
}
int32_t xvsele(quv_dataset *ds, int32_t varnum, void *addr) {
  QUV_DS_CALL(bind, QUV_RC_NOT_SERVED, ds, varnum, addr);
}
int32_t xvread(quv_dataset *ds) { QUV_DS_CALL(read_next, QUV_RC_NOT_SERVED, ds); }
int32_t xvreadn(quv_dataset *ds, int64_t obs) {
  QUV_DS_CALL(read_obs, QUV_RC_NOT_SERVED, ds, obs);
}
int32_t xvrewnd(quv_dataset *ds) { QUV_DS_CALL(rewind, QUV_RC_NOT_SERVED, ds); }
int32_t xvget1f(quv_dataset *ds, int32_t varnum, double *value) {
  QUV_DS_CALL(get_num, QUV_RC_NOT_SERVED, ds, varnum, value);
}
int32_t xvget1c(quv_dataset *ds, int32_t varnum, char *buf, int32_t size) {
  QUV_DS_CALL(get_char, QUV_RC_NOT_SERVED, ds, varnum, buf, size);
}
const char *xvrecrd(quv_dataset *ds) { QUV_DS_CALL(record, nullptr, ds); }
int32_t xvget1v(quv_dataset *ds, int32_t varnum, const char **text, int32_t *length) {
  QUV_DS_CALL(get_char_view, QUV_RC_NOT_SERVED, ds, varnum, text, length);
}
// Opening the definitions needs no work of its own: define() starts them.
int32_t xvputi(quv_dataset *ds, int32_t, int32_t) {
  return ds_slot(&quv_dataset_routines::define) && ds ? 0 : QUV_RC_NOT_SERVED;
}
int32_t xvnamei(quv_var_info *info) {
  if (!info) return QUV_RC_FAILURE;
  std::memset(info, 0, sizeof *info);
  info->label = "";
  return 0;
}
int32_t xvputd(quv_dataset *ds, const char *name, int32_t name_len, int32_t type,
               int32_t length, int32_t position, const char *label) {
  QUV_DS_CALL(define, QUV_RC_NOT_SERVED, ds, name, name_len, type, length, position, label);
}
int32_t xvpute(quv_dataset *ds) { QUV_DS_CALL(define_end, QUV_RC_NOT_SERVED, ds); }
int32_t xvput1(quv_dataset *ds, int32_t varnum, const void *value, int32_t len) {
  QUV_DS_CALL(put, QUV_RC_NOT_SERVED, ds, varnum, value, len);
}
int32_t xoadd(quv_dataset *ds) { QUV_DS_CALL(add, QUV_RC_NOT_SERVED, ds); }
int32_t xoaddn(quv_dataset *ds, const void *records, int32_t count) {
  QUV_DS_CALL(add_many, QUV_RC_NOT_SERVED, ds, records, count);
}
int32_t xoupd(quv_dataset *ds) { QUV_DS_CALL(update, QUV_RC_NOT_SERVED, ds); }
int32_t xoclose(quv_dataset *ds, int32_t mode) {
  QUV_DS_CALL(close, QUV_RC_NOT_SERVED, ds, mode);
}
int32_t xomsg(quv_dataset *ds) { QUV_DS_CALL(message, QUV_RC_NOT_SERVED, ds); }
int32_t xoreopn(quv_dataset *ds, int32_t) { QUV_DS_CALL(reopen, QUV_RC_NOT_SERVED, ds); }
int32_t xikdef2(quv_dataset *ds, const char *name, int32_t nvars, const int32_t *varnums,
                int32_t *id) {
  QUV_DS_CALL(index_define, QUV_RC_NOT_SERVED, ds, name, nvars, varnums, id);
}
// An index is usable as soon as it is defined: activating it is a check.
int32_t xikset(quv_dataset *ds, int32_t id) {
  return ds_slot(&quv_dataset_routines::index_point) && ds && id > 0 ? 0 : QUV_RC_NOT_SERVED;
}
int32_t xikpnt(quv_dataset *ds, int32_t id, const char *low, int32_t low_cmp, const char *high,
               int32_t high_cmp) {
  QUV_DS_CALL(index_point, QUV_RC_NOT_SERVED, ds, id, low, low_cmp, high, high_cmp);
}
int32_t xoget(quv_dataset *ds) { QUV_DS_CALL(index_next, QUV_RC_NOT_SERVED, ds); }
int32_t xikdrop(quv_dataset *ds, int32_t id) {
  QUV_DS_CALL(index_drop, QUV_RC_NOT_SERVED, ds, id);
}
int32_t xvlabel(quv_dataset *ds, int32_t varnum, const char *label, int32_t label_len) {
  QUV_DS_CALL(set_label, QUV_RC_NOT_SERVED, ds, varnum, label, label_len);
}
int32_t xvformat(quv_dataset *ds, int32_t varnum, int32_t width, int32_t decimals) {
  QUV_DS_CALL(set_format, QUV_RC_NOT_SERVED, ds, varnum, width, decimals);
}
int32_t xoexist(const char *name, int32_t name_len) {
  auto fn = ds_slot(&quv_dataset_routines::exists);
  if (!fn) return QUV_RC_NOT_SERVED;
  int32_t exists = 0;
  int32_t rc = fn(name, name_len, &exists);
  if (rc != 0) return rc < 0 ? rc : QUV_RC_FAILURE;
  return exists ? 1 : 0;
}
