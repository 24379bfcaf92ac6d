// Outside bytes into the text index's stream readers: the first byte picks
// the reader (term alphabet, document table, P.idx body, concordance
// record, router file, field mapping); what one accepts answers its
// getters over every entry it claims and is written out again.
#include <cstdint>
#include <cstdio>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "fuzz_scratch.h"
#include "kix/field_mapping.h"
#include "kix/kix.h"
#include "kix/kix_alph.h"
#include "kix/kix_concordance.h"
#include "kix/kix_docs.h"
#include "kix/kix_loader.h"
#include "quiet_reports.h"

namespace {

void walk_alph(kix_alph *a, FILE *sink) {
  for (uint32_t i = 0; i < a->nb_ids && i < 4096; ++i) {
    const char *s = get_string_kix_alph(a, i);
    get_id_word_type_kix_alph(a, i);
    if (s != nullptr) {
      d_string *copy = strdup_d_string(s);
      get_id_kix_alph(a, copy->buffer, 0, 0, 0, nullptr);
      free_d_string(copy);
    }
  }
  if (sink != nullptr) write_kix_alph(a, sink);
}

void walk_docs(const kix_docs *d, FILE *sink) {
  d_string *out = init_d_string(16);
  for (uint32_t v = 0; v < d->nb_vdocs && v < 4096; ++v) {
    get_url_kix_docs(d, v);
    get_info_kix_docs(d, v);
    get_info_field_kix_docs(out, d, v, "title");
    const int32_t *ids = nullptr;
    get_bool_terms_kix_docs(&ids, d, v);
  }
  free_d_string(out);
  if (sink != nullptr) write_kix_docs(d, sink);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_reports::quiet();
  if (size < 1) return 0;
  FILE *stream = fuzz_scratch::stream(data + 1, size - 1);
  if (stream == nullptr) return 0;
  FILE *sink = fopen("/dev/null", "wb");
  switch (data[0] % 6) {
    case 0:
      if (kix_alph *a = read_kix_alph(stream)) {
        walk_alph(a, sink);
        rm_kix_alph(a, 0);
      }
      break;
    case 1:
      if (kix_docs *d = read_kix_docs(stream)) {
        walk_docs(d, sink);
        rm_kix_docs(d, 0);
      }
      break;
    case 2:
      if (kix *x = read_kix(stream, nullptr)) {
        walk_docs(x->docs, nullptr);
        for (uint32_t t = 0; t < x->nb_terms && t < 4096; ++t) get_ft_kix(x, t);
        if (sink != nullptr) write_kix(x, sink);
        rm_kix(x, 0);
      }
      break;
    case 3:
      if (kix_concordance *c = read_kix_concordance(stream)) {
        if (sink != nullptr) write_kix_concordance(sink, c);
        rm_kix_concordance(c, 0);
      }
      break;
    case 4:
      if (kix_router *r = read_kix_router(stream)) {
        walk_alph(r->alph, nullptr);
        get_std_field_id_field_mapping("body", r->mapping);
        rm_kix_router(r, 0);
      }
      break;
    default:
      if (field_mapping *m = read_field_mapping(stream)) {
        get_std_field_id_field_mapping("body", m);
        get_int_field_id_field_mapping("year", m);
        if (sink != nullptr) write_field_mapping(sink, m);
        rm_field_mapping(m, 0);
      }
      break;
  }
  if (sink != nullptr) p_fclose(sink);
  p_fclose(stream);
  return 0;
}
