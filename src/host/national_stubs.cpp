// Call stubs of the national-language extension: each jumps through the
// table's national sub-table; a missing host, family or slot answers
// QUV_RC_NOT_SERVED.
#include <cstddef>

#include "host/host.h"
#include "host/table_slot.h"
#include "host/national_routines.h"

namespace {

template <typename F>
F nls_slot(F quv_national_routines::*member) {
  return quv_family_slot(&quv_host_table::national, member);
}

}  // namespace

#define QUV_NLS_CALL(member, fail, ...)                 \
  do {                                                  \
    auto fn = nls_slot(&quv_national_routines::member); \
    if (!fn) return fail;                               \
    return fn(__VA_ARGS__);                             \
  } while (0)

int32_t nls_load(const char *name, int32_t name_len, quv_nls **nls) {
  if (nls) *nls = nullptr;
  QUV_NLS_CALL(load, QUV_RC_NOT_SERVED, name, name_len, nls);
}
int32_t nls_unload(quv_nls *nls) { QUV_NLS_CALL(unload, QUV_RC_NOT_SERVED, nls); }
int32_t nls_encoding_number(quv_nls *nls, const char *name, int32_t name_len, int32_t *number) {
  if (number) *number = 0;
  QUV_NLS_CALL(encoding_number, QUV_RC_NOT_SERVED, nls, name, name_len, number);
}
int32_t nls_encoding_number_wide(quv_nls *nls, const uint32_t *name, int32_t count,
                                 int32_t *number) {
  if (number) *number = 0;
  QUV_NLS_CALL(encoding_number_wide, QUV_RC_NOT_SERVED, nls, name, count, number);
}
int32_t nls_encoding_name(quv_nls *nls, int32_t number, char *buf, int32_t size,
                          int32_t *length) {
  QUV_NLS_CALL(encoding_name, QUV_RC_NOT_SERVED, nls, number, buf, size, length);
}
int32_t nls_session_encoding(quv_nls *nls, int32_t *number) {
  if (number) *number = 0;
  QUV_NLS_CALL(session_encoding, QUV_RC_NOT_SERVED, nls, number);
}
int32_t nls_session_locale(quv_nls *nls, int32_t *code, char *enc4) {
  if (code) *code = 0;
  QUV_NLS_CALL(session_locale, QUV_RC_NOT_SERVED, nls, code, enc4);
}
int32_t nls_printable(quv_nls *nls, int32_t byte) { QUV_NLS_CALL(printable, 0, nls, byte); }
int32_t nls_transcoder_create(quv_nls *nls, int32_t from, int32_t to, quv_transcoder **t) {
  if (t) *t = nullptr;
  QUV_NLS_CALL(transcoder_create, QUV_RC_NOT_SERVED, nls, from, to, t);
}
int32_t nls_transcoder_destroy(quv_transcoder *t) {
  QUV_NLS_CALL(transcoder_destroy, QUV_RC_NOT_SERVED, t);
}
int32_t nls_transcoder_identity(quv_transcoder *t) { QUV_NLS_CALL(transcoder_identity, 0, t); }
int32_t nls_transcode_size(quv_transcoder *t, const void *in, int32_t in_len, int32_t *out_len) {
  if (out_len) *out_len = 0;
  QUV_NLS_CALL(transcode_size, QUV_RC_NOT_SERVED, t, in, in_len, out_len);
}
int32_t nls_transcode(quv_transcoder *t, const void *in, int32_t in_len, void *out,
                      int32_t out_size, int32_t *out_len) {
  if (out_len) *out_len = 0;
  QUV_NLS_CALL(transcode, QUV_RC_NOT_SERVED, t, in, in_len, out, out_size, out_len);
}
int32_t nls_unicode_transcoder_create(quv_nls *nls, int32_t from, int32_t request,
                                      quv_transcoder **t) {
  if (t) *t = nullptr;
  QUV_NLS_CALL(unicode_transcoder_create, QUV_RC_NOT_SERVED, nls, from, request, t);
}
int32_t nls_code_point_class(quv_nls *nls, uint32_t code_point, int32_t *bit) {
  if (bit) *bit = 0;
  QUV_NLS_CALL(code_point_class, QUV_RC_NOT_SERVED, nls, code_point, bit);
}
