// Call stubs of the associative-array extension: each jumps through the
// table's tkeaa sub-table; a missing host, family or slot answers
// QUV_RC_NOT_SERVED.
#include <cstddef>

#include "host/host.h"
#include "host/table_slot.h"
#include "host/tkeaa_routines.h"

namespace {

template <typename F>
F tkeaa_slot(F quv_tkeaa_routines::*member) {
  return quv_family_slot(&quv_host_table::tkeaa, member);
}

}  // namespace

#define QUV_TKEAA_CALL(member, ...)                        \
  do {                                                     \
    auto fn = tkeaa_slot(&quv_tkeaa_routines::member);     \
    if (!fn) return QUV_RC_NOT_SERVED;                     \
    return fn(__VA_ARGS__);                                \
  } while (0)

int32_t tkeaa_load(const uint32_t *name, int32_t count, quv_tkeaa_ext **ext) {
  if (ext) *ext = nullptr;
  QUV_TKEAA_CALL(load, name, count, ext);
}
int32_t tkeaa_unload(quv_tkeaa_ext *ext) { QUV_TKEAA_CALL(unload, ext); }
int32_t tkeaa_create(quv_tkeaa_ext *ext, const quv_tkeaa_params *params, quv_tkeaa **array) {
  if (array) *array = nullptr;
  QUV_TKEAA_CALL(create, ext, params, array);
}
int32_t tkeaa_destroy(quv_tkeaa *array) { QUV_TKEAA_CALL(destroy, array); }
int32_t tkeaa_add(quv_tkeaa *array, const char *value, const char *key, int32_t key_len) {
  QUV_TKEAA_CALL(add, array, value, key, key_len);
}
int32_t tkeaa_find(quv_tkeaa *array, const char *key, int32_t key_len, const char **value,
                   int32_t *value_len) {
  if (value) *value = nullptr;
  if (value_len) *value_len = 0;
  QUV_TKEAA_CALL(find, array, key, key_len, value, value_len);
}
int32_t tkeaa_count(quv_tkeaa *array, int64_t *pairs) {
  if (pairs) *pairs = 0;
  QUV_TKEAA_CALL(count, array, pairs);
}
