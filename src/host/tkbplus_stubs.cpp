// Call stubs of the ordered-tree extension: each jumps through the table's
// tkbplus sub-table; a missing host, family or slot answers
// QUV_RC_NOT_SERVED.
#include <cstddef>

#include "host/host.h"
#include "host/table_slot.h"
#include "host/tkbplus_routines.h"

namespace {

template <typename F>
F tkb_slot(F quv_tkbplus_routines::*member) {
  return quv_family_slot(&quv_host_table::tkbplus, member);
}

}  // namespace

#define QUV_TKB_CALL(member, fail, ...)                \
  do {                                                 \
    auto fn = tkb_slot(&quv_tkbplus_routines::member); \
    if (!fn) return fail;                              \
    return fn(__VA_ARGS__);                            \
  } while (0)

int32_t tkb_load(const char *name, int32_t name_len, quv_tkb_ext **ext) {
  if (ext) *ext = nullptr;
  QUV_TKB_CALL(load, QUV_RC_NOT_SERVED, name, name_len, ext);
}
int32_t tkb_unload(quv_tkb_ext *ext) { QUV_TKB_CALL(unload, QUV_RC_NOT_SERVED, ext); }
int32_t tkb_create(quv_tkb_ext *ext, const quv_tkb_params *params, quv_tkb_tree **tree) {
  if (tree) *tree = nullptr;
  QUV_TKB_CALL(create, QUV_RC_NOT_SERVED, ext, params, tree);
}
int32_t tkb_destroy(quv_tkb_tree *tree) { QUV_TKB_CALL(destroy, QUV_RC_NOT_SERVED, tree); }
int32_t tkb_insert(quv_tkb_tree *tree, const void *key, int32_t key_len, const void *data,
                   int32_t data_len, int32_t flags, void **stored, int32_t *stored_len) {
  QUV_TKB_CALL(insert, QUV_RC_NOT_SERVED, tree, key, key_len, data, data_len, flags, stored,
               stored_len);
}
int32_t tkb_replace(quv_tkb_tree *tree, const void *key, int32_t key_len, const void *data,
                    int32_t data_len) {
  QUV_TKB_CALL(replace, QUV_RC_NOT_SERVED, tree, key, key_len, data, data_len);
}
int32_t tkb_find(quv_tkb_tree *tree, const void *key, int32_t key_len, void **data,
                 int32_t *data_len) {
  QUV_TKB_CALL(find, QUV_RC_NOT_SERVED, tree, key, key_len, data, data_len);
}
int32_t tkb_empty(quv_tkb_tree *tree) { QUV_TKB_CALL(empty, QUV_RC_NOT_SERVED, tree); }
int32_t tkb_count(quv_tkb_tree *tree, int64_t *entries) {
  if (entries) *entries = 0;
  QUV_TKB_CALL(count, QUV_RC_NOT_SERVED, tree, entries);
}
int32_t tkb_key_width(quv_tkb_tree *tree) { QUV_TKB_CALL(key_width, 0, tree); }
int32_t tkb_cursor_open(quv_tkb_tree *tree, quv_tkb_cursor **cursor) {
  if (cursor) *cursor = nullptr;
  QUV_TKB_CALL(cursor_open, QUV_RC_NOT_SERVED, tree, cursor);
}
int32_t tkb_cursor_next(quv_tkb_cursor *cursor, int32_t step, const void **key,
                        int32_t *key_len, void **data, int32_t *data_len) {
  QUV_TKB_CALL(cursor_next, QUV_RC_NOT_SERVED, cursor, step, key, key_len, data, data_len);
}
int32_t tkb_cursor_seek(quv_tkb_cursor *cursor, const void *key, int32_t key_len,
                        const void **key_out, int32_t *key_out_len, void **data,
                        int32_t *data_len) {
  QUV_TKB_CALL(cursor_seek, QUV_RC_NOT_SERVED, cursor, key, key_len, key_out, key_out_len, data,
               data_len);
}
int32_t tkb_cursor_close(quv_tkb_cursor *cursor) {
  QUV_TKB_CALL(cursor_close, QUV_RC_NOT_SERVED, cursor);
}
