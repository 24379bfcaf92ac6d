// Memory images of the index and of its nested document table, field
// mapping and concordance record.
//
// Index header (400 bytes, little-endian; pointer slots 8 bytes):
//   0 reference count   4 kind   8 member count   12 context level
//   16 mmap level   20 skip interval   24 concordance flag
//   28 wildcard limit   96 base   104 mapping   112 mapping length
//   120 region   144 term count   152 ld   160 ft   168 tocpos
//   176 toc_skip_pos   184 skip   192 skip cell count   216 first contexts
//   224 context offsets   232 context count (64-bit)   272 document table
//   280 field mapping   352 concordance   376, 384 always 0
// Document table header (240): 0 N, 4 V, 8 global count, 12 garbage break,
//   16 lowest date, 20 highest date, 24 vdoc of each document, 32 types,
//   40 first documents, 48 url offsets, 56 urls, 64 url bytes, 72 info
//   offsets, 80 infos, 88 info bytes (64-bit), 96 dates, 104 to-date flag,
//   112 to-dates, 120 boolean offsets, 128 boolean count, 136 boolean ids,
//   144 int sorter flag, 152 int sorter, 160 term-count flag, 168 term
//   counts, 176/192/208 x/y/z flags, 184/200/216 x/y/z, 224 int fields,
//   232 int field count.
// Field mapping header (32): 0 reference count, 4 standard count,
//   8 standard fields, 16 integer count, 24 integer fields (frozen
//   generic string hashes).
// Concordance header (48): 0 offsets, 8 entry count, 24 total length,
//   32 coder.
// Every other header byte is 0.
#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/g_hash.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "kix/field_mapping.h"
#include "kix/kix.h"
#include "kix/kix_concordance.h"
#include "kix/kix_docs.h"
#include "kix/kix_image.h"
#include "kix/kix_image_sink.h"

namespace {

constexpr uint64_t kGHashRecord = 24;

uint64_t block(uint64_t bytes) { return amem_size(bytes); }

// ---- sizes -------------------------------------------------------------------

uint64_t docs_size(const kix_docs *d) {
  const uint64_t n = d->nb_docs, v = d->nb_vdocs;
  // Vdoc of each document and types; first documents and url offsets;
  // urls; info offsets; infos; dates; boolean offsets; boolean ids.
  uint64_t s = block(KIX_DOCS_IMAGE_HEADER) + block(4 * n) * 2 + block(4 * v) * 2 + block(d->urls_length) +
               block(8 * v) + block(d->infos_length) + block(4 * v) + block(4 * v) + block(4ull * d->nb_bool_ids);
  if (d->has_to_dates) s += block(4 * v);
  if (d->has_int_sorter) s += block(4 * v);
  if (d->has_term_counts) s += block(4 * v);
  s += (d->has_x ? block(4 * v) : 0) + (d->has_y ? block(4 * v) : 0) + (d->has_z ? block(4 * v) : 0);
  if (d->nb_int_fields != 0) s += block(4ull * d->nb_int_fields * v);
  return s;
}

void freeze_mapping(const field_mapping *m) {
  // The image holds the frozen form, which is what writing a mapping makes.
  freeze_g_hash_string(const_cast<g_hash_string *>(m->std_fields));
  freeze_g_hash_string(const_cast<g_hash_string *>(m->int_fields));
}

uint64_t mapping_size(const field_mapping *m) {
  freeze_mapping(m);
  return block(FIELD_MAPPING_IMAGE_HEADER) + block(mem_g_hash_string(m->std_fields)) +
         block(mem_g_hash_string(m->int_fields));
}

uint64_t concordance_size(const kix_concordance *c) {
  return block(KIX_CONCORDANCE_IMAGE_HEADER) + block(8ull * c->nb_entries) + block(mem_hf_ascii(c->coder));
}

// ---- writers -----------------------------------------------------------------

uint64_t emit_docs(kix_image_sink &out, const kix_docs *d) {
  const uint64_t n = d->nb_docs, v = d->nb_vdocs;
  const uint64_t at = out.reserve(KIX_DOCS_IMAGE_HEADER);
  unsigned char h[KIX_DOCS_IMAGE_HEADER] = {};
  kx_put_le32(h + 0, d->nb_docs);
  kx_put_le32(h + 4, d->nb_vdocs);
  kx_put_le32(h + 8, static_cast<uint32_t>(d->global_nb_docs));
  kx_put_le32(h + 12, d->garbage_break);
  kx_put_le32(h + 16, d->lowest_date);
  kx_put_le32(h + 20, d->highest_date);
  kx_put_le64(h + 24, out.raw(d->info_id, 4 * n));
  kx_put_le64(h + 32, out.raw(d->type, 4 * n));
  kx_put_le64(h + 40, out.raw(d->first_doc_id, 4 * v));
  kx_put_le64(h + 48, out.raw(d->url_offsets, 4 * v));
  kx_put_le64(h + 56, out.raw(d->urls, d->urls_length));
  kx_put_le32(h + 64, d->urls_length);
  kx_put_le64(h + 72, out.raw(d->info_offsets, 8 * v));
  kx_put_le64(h + 80, out.raw(d->infos, d->infos_length));
  kx_put_le64(h + 88, d->infos_length);
  kx_put_le64(h + 96, out.raw(d->dates, 4 * v));
  kx_put_le32(h + 104, d->has_to_dates ? 1 : 0);
  if (d->has_to_dates) kx_put_le64(h + 112, out.raw(d->to_dates, 4 * v));
  kx_put_le64(h + 120, out.raw(d->bool_offsets, 4 * v));
  kx_put_le32(h + 128, d->nb_bool_ids);
  kx_put_le64(h + 136, out.raw(d->bool_ids, 4ull * d->nb_bool_ids));
  kx_put_le32(h + 144, d->has_int_sorter ? 1 : 0);
  if (d->has_int_sorter) kx_put_le64(h + 152, out.raw(d->int_sorter, 4 * v));
  kx_put_le32(h + 160, d->has_term_counts ? 1 : 0);
  if (d->has_term_counts) kx_put_le64(h + 168, out.raw(d->term_counts, 4 * v));
  const int32_t flags[] = {d->has_x, d->has_y, d->has_z};
  const float *axes[] = {d->x, d->y, d->z};
  for (int k = 0; k < 3; ++k) {
    kx_put_le32(h + 176 + 16 * k, flags[k] ? 1 : 0);
    if (flags[k]) kx_put_le64(h + 184 + 16 * k, out.raw(axes[k], 4 * v));
  }
  if (d->nb_int_fields != 0) kx_put_le64(h + 224, out.raw(d->int_fields, 4ull * d->nb_int_fields * v));
  kx_put_le32(h + 232, d->nb_int_fields);
  out.put(at, h, sizeof h);
  return out.address(at);
}

uint64_t emit_mapping(kix_image_sink &out, const field_mapping *m) {
  freeze_mapping(m);
  const uint64_t at = out.reserve(FIELD_MAPPING_IMAGE_HEADER);
  unsigned char h[FIELD_MAPPING_IMAGE_HEADER] = {};
  kx_put_le32(h + 0, static_cast<uint32_t>(m->ref_count));
  kx_put_le32(h + 4, static_cast<uint32_t>(m->nb_std_fields));
  kx_put_le32(h + 16, static_cast<uint32_t>(m->nb_int_fields));
  const g_hash_string *hashes[] = {m->std_fields, m->int_fields};
  for (int k = 0; k < 2; ++k)
    kx_put_le64(h + 8 + 16 * k,
                out.nested([&](void *b) { return serialize_g_hash_string(b, hashes[k]); },
                           [&](FILE *f) { return serialize_to_file_g_hash_string(f, hashes[k]); }));
  out.put(at, h, sizeof h);
  return out.address(at);
}

uint64_t emit_concordance(kix_image_sink &out, const kix_concordance *c) {
  const uint64_t at = out.reserve(KIX_CONCORDANCE_IMAGE_HEADER);
  unsigned char h[KIX_CONCORDANCE_IMAGE_HEADER] = {};
  kx_put_le64(h + 0, out.raw(c->offsets, 8ull * c->nb_entries));
  kx_put_le32(h + 8, c->nb_entries);
  kx_put_le64(h + 24, c->total_length);
  kx_put_le64(h + 32, out.nested([&](void *b) { return serialize_hf_ascii(b, c->coder); },
                                 [&](FILE *f) { return serialize_to_file_hf_ascii(f, c->coder); }));
  out.put(at, h, sizeof h);
  return out.address(at);
}

bool imageable(const kix *x) { return x != nullptr && x->kind == KIX_LOCAL && x->docs != nullptr; }

uint64_t emit(kix_image_sink &out, const kix *x) {
  if (!imageable(x)) return 0;
  const uint64_t n = x->nb_terms;
  const uint64_t at = out.reserve(KIX_IMAGE_HEADER);
  unsigned char h[KIX_IMAGE_HEADER] = {};
  kx_put_le32(h + 0, static_cast<uint32_t>(x->ref_count));
  kx_put_le32(h + 4, static_cast<uint32_t>(x->kind));
  kx_put_le32(h + 12, static_cast<uint32_t>(x->context_level));
  kx_put_le32(h + 16, static_cast<uint32_t>(x->mmap_level));
  kx_put_le32(h + 20, x->skip_interval);
  kx_put_le32(h + 24, x->has_concordance ? 1 : 0);
  kx_put_le32(h + 28, static_cast<uint32_t>(x->wildcard_limit));
  kx_put_le64(h + 96, out.base());
  kx_put_le32(h + 144, x->nb_terms);
  kx_put_le64(h + 152, out.raw(x->ld, 4 * n));
  kx_put_le64(h + 160, out.raw(x->ft, 4 * n));
  kx_put_le64(h + 168, out.raw(x->tocpos, 8 * n));
  kx_put_le64(h + 176, out.raw(x->toc_skip_pos, 4 * n));
  kx_put_le64(h + 184, out.raw(x->skip, 8ull * x->size_toc_skip));
  kx_put_le32(h + 192, x->size_toc_skip);
  if (x->context_level > 1) {
    kx_put_le64(h + 216, out.raw(x->first_context, 8ull * x->docs->nb_docs));
    kx_put_le64(h + 224, out.raw(x->context_offsets, 8 * x->nb_contexts));
    kx_put_le64(h + 232, x->nb_contexts);
  }
  kx_put_le64(h + 272, emit_docs(out, x->docs));
  if (x->mapping != nullptr) kx_put_le64(h + 280, emit_mapping(out, x->mapping));
  if (x->has_concordance && x->concordance != nullptr && x->concordance->coder != nullptr)
    kx_put_le64(h + 352, emit_concordance(out, x->concordance));
  out.put(at, h, sizeof h);
  out.finish();
  return out.ok ? out.cursor : 0;
}

// ---- readers -----------------------------------------------------------------

template <class T>
T *alloc_in(plmr *region) {
  auto *p = static_cast<T *>(plmr_alloc(region, sizeof(T)));
  if (p != nullptr) memset(p, 0, sizeof(T));
  return p;
}

// A relocated block of `count` elements of `width` bytes (alignment 4 or 8).
template <class T>
T *slot(const unsigned char *h, uint32_t at, uint64_t delta, int sign, uint64_t count, int *ok) {
  if (count > UINT64_MAX / sizeof(T)) {
    *ok = 0;
    return nullptr;
  }
  const unsigned char *p = kix_image_slot(h, at, delta, sign, count * sizeof(T), ok, 8);
  if (p == nullptr && count != 0) *ok = 0;
  return reinterpret_cast<T *>(const_cast<unsigned char *>(p));
}

kix_docs *relocate_docs(const unsigned char *h, uint64_t delta, int sign, plmr *region) {
  if (h == nullptr || !am_in_relocation_window(h, KIX_DOCS_IMAGE_HEADER)) return nullptr;
  kix_docs *d = alloc_in<kix_docs>(region);
  if (d == nullptr) return nullptr;
  d->relocated = 1;
  d->nb_docs = kx_get_le32(h + 0);
  d->nb_vdocs = kx_get_le32(h + 4);
  d->global_nb_docs = static_cast<int32_t>(kx_get_le32(h + 8));
  d->garbage_break = kx_get_le32(h + 12);
  d->lowest_date = kx_get_le32(h + 16);
  d->highest_date = kx_get_le32(h + 20);
  const uint64_t n = d->nb_docs, v = d->nb_vdocs;
  int ok = 1;
  d->info_id = slot<int32_t>(h, 24, delta, sign, n, &ok);
  d->type = slot<int32_t>(h, 32, delta, sign, n, &ok);
  d->first_doc_id = slot<int32_t>(h, 40, delta, sign, v, &ok);
  d->url_offsets = slot<int32_t>(h, 48, delta, sign, v, &ok);
  d->urls_length = kx_get_le32(h + 64);
  d->urls = slot<char>(h, 56, delta, sign, d->urls_length, &ok);
  d->info_offsets = slot<int64_t>(h, 72, delta, sign, v, &ok);
  d->infos_length = kx_get_le64(h + 88);
  d->infos = slot<char>(h, 80, delta, sign, d->infos_length, &ok);
  d->dates = slot<int32_t>(h, 96, delta, sign, v, &ok);
  d->has_to_dates = kx_get_le32(h + 104) != 0;
  if (d->has_to_dates) d->to_dates = slot<int32_t>(h, 112, delta, sign, v, &ok);
  d->bool_offsets = slot<int32_t>(h, 120, delta, sign, v, &ok);
  d->nb_bool_ids = kx_get_le32(h + 128);
  d->bool_ids = slot<int32_t>(h, 136, delta, sign, d->nb_bool_ids, &ok);
  d->has_int_sorter = kx_get_le32(h + 144) != 0;
  if (d->has_int_sorter) d->int_sorter = slot<int32_t>(h, 152, delta, sign, v, &ok);
  d->has_term_counts = kx_get_le32(h + 160) != 0;
  if (d->has_term_counts) d->term_counts = slot<int32_t>(h, 168, delta, sign, v, &ok);
  int32_t *flags[] = {&d->has_x, &d->has_y, &d->has_z};
  float **axes[] = {&d->x, &d->y, &d->z};
  for (int k = 0; k < 3; ++k) {
    *flags[k] = kx_get_le32(h + 176 + 16 * k) != 0;
    if (*flags[k]) *axes[k] = slot<float>(h, 184 + 16 * k, delta, sign, v, &ok);
  }
  d->nb_int_fields = kx_get_le32(h + 232);
  if (d->nb_int_fields != 0) d->int_fields = slot<int32_t>(h, 224, delta, sign, uint64_t{d->nb_int_fields} * v, &ok);
  if (!ok || (am_relocation_window_open() && !check_kix_docs(d))) return nullptr;
  return d;
}

field_mapping *relocate_mapping(const unsigned char *h, uint64_t delta, int sign, plmr *region) {
  if (h == nullptr || !am_in_relocation_window(h, FIELD_MAPPING_IMAGE_HEADER)) return nullptr;
  field_mapping *m = alloc_in<field_mapping>(region);
  if (m == nullptr) return nullptr;
  m->relocated = 1;
  // The stored count was the writer's; the copy has one holder, its index.
  m->ref_count = 0;
  m->nb_std_fields = static_cast<int32_t>(kx_get_le32(h + 4));
  m->nb_int_fields = static_cast<int32_t>(kx_get_le32(h + 16));
  int ok = 1;
  g_hash_string **hashes[] = {&m->std_fields, &m->int_fields};
  for (int k = 0; k < 2; ++k) {
    const unsigned char *p = kix_image_slot(h, 8 + 16 * k, delta, sign, kGHashRecord, &ok);
    if (!ok || p == nullptr) return nullptr;
    *hashes[k] = offset_pointers_g_hash_string_with_plmr(reinterpret_cast<const g_hash_string *>(p), delta, sign, region);
    if (*hashes[k] == nullptr || (*hashes[k])->frozen == nullptr) return nullptr;
  }
  if (am_relocation_window_open() && !check_field_mapping(m)) return nullptr;
  return m;
}

kix_concordance *relocate_concordance(const unsigned char *h, uint64_t delta, int sign, plmr *region) {
  if (h == nullptr || !am_in_relocation_window(h, KIX_CONCORDANCE_IMAGE_HEADER)) return nullptr;
  kix_concordance *c = alloc_in<kix_concordance>(region);
  if (c == nullptr) return nullptr;
  c->relocated = 1;
  c->nb_entries = kx_get_le32(h + 8);
  c->total_length = kx_get_le64(h + 24);
  int ok = 1;
  c->offsets = slot<uint64_t>(h, 0, delta, sign, c->nb_entries, &ok);
  const unsigned char *coder = kix_image_slot(h, 32, delta, sign, 8, &ok);
  if (!ok || coder == nullptr) return nullptr;
  c->coder = offset_pointers_hf_ascii_with_plmr(coder, delta, sign, region);
  if (c->coder == nullptr) return nullptr;
  for (uint32_t i = 0; i < c->nb_entries; ++i)
    if (c->offsets[i] > c->total_length || (i > 0 && c->offsets[i] < c->offsets[i - 1])) return nullptr;
  return c;
}

kix *relocate(const unsigned char *h, uint64_t delta, int sign, plmr *region) {
  kix *x = alloc_in<kix>(region);
  if (x == nullptr) return nullptr;
  x->relocated = 1;
  x->region = region;
  x->lock_fd = -1;
  // The stored count was the writer's; the copy has one holder, its reader.
  x->ref_count = 0;
  x->kind = static_cast<int32_t>(kx_get_le32(h + 4));
  x->context_level = static_cast<int32_t>(kx_get_le32(h + 12));
  x->mmap_level = static_cast<int32_t>(kx_get_le32(h + 16));
  x->skip_interval = kx_get_le32(h + 20);
  x->has_concordance = kx_get_le32(h + 24) != 0;
  x->wildcard_limit = static_cast<int32_t>(kx_get_le32(h + 28));
  x->image_base = kx_get_le64(h + 96);
  x->nb_terms = kx_get_le32(h + 144);
  x->size_toc_skip = kx_get_le32(h + 192);
  if (x->kind != KIX_LOCAL || x->context_level < 0) return nullptr;
  const uint64_t n = x->nb_terms;
  int ok = 1;
  x->ld = slot<int32_t>(h, 152, delta, sign, n, &ok);
  x->ft = slot<int32_t>(h, 160, delta, sign, n, &ok);
  x->tocpos = slot<int64_t>(h, 168, delta, sign, n, &ok);
  x->toc_skip_pos = slot<int32_t>(h, 176, delta, sign, n, &ok);
  x->skip = slot<uint64_t>(h, 184, delta, sign, x->size_toc_skip, &ok);
  int doc_ok = 1;
  x->docs = relocate_docs(kix_image_slot(h, 272, delta, sign, KIX_DOCS_IMAGE_HEADER, &doc_ok), delta, sign, region);
  if (!ok || !doc_ok || x->docs == nullptr) return nullptr;
  if (x->context_level > 1) {
    x->nb_contexts = kx_get_le64(h + 232);
    x->first_context = slot<int64_t>(h, 216, delta, sign, x->docs->nb_docs, &ok);
    x->context_offsets = slot<uint64_t>(h, 224, delta, sign, x->nb_contexts, &ok);
  }
  if (kx_get_le64(h + 280) != 0) {
    int m_ok = 1;
    x->mapping = relocate_mapping(kix_image_slot(h, 280, delta, sign, FIELD_MAPPING_IMAGE_HEADER, &m_ok), delta, sign, region);
    if (!m_ok || x->mapping == nullptr) return nullptr;
  }
  if (x->has_concordance) {
    int c_ok = 1;
    x->concordance = relocate_concordance(kix_image_slot(h, 352, delta, sign, KIX_CONCORDANCE_IMAGE_HEADER, &c_ok),
                                          delta, sign, region);
    if (!c_ok || x->concordance == nullptr) return nullptr;
  }
  if (!ok || (am_relocation_window_open() && !check_directory_kix(x))) return nullptr;
  return x;
}

}  // namespace

uint64_t mem_kix(const kix *x) {
  if (!imageable(x)) return 0;
  const uint64_t n = x->nb_terms;
  uint64_t s = block(KIX_IMAGE_HEADER) + block(4 * n) * 3 + block(8 * n) + block(8ull * x->size_toc_skip);
  if (x->context_level > 1) s += block(8ull * x->docs->nb_docs) + block(8 * x->nb_contexts);
  s += docs_size(x->docs);
  if (x->mapping != nullptr) s += mapping_size(x->mapping);
  if (x->has_concordance && x->concordance != nullptr && x->concordance->coder != nullptr)
    s += concordance_size(x->concordance);
  return s;
}

uint64_t serialize_kix(void *buffer, const kix *x) {
  if (buffer == nullptr) return 0;
  kix_image_sink out = kix_image_sink::to_buffer(buffer);
  return emit(out, x);
}

uint64_t serialize_to_file_kix(FILE *stream, const kix *x) {
  if (stream == nullptr) return 0;
  kix_image_sink out = kix_image_sink::to_stream(stream);
  return emit(out, x);
}

kix *offset_pointers_kix_with_plmr(const void *image, uint64_t delta, int sign, plmr *region) {
  if (image == nullptr || !am_in_relocation_window(image, KIX_IMAGE_HEADER)) return nullptr;
  // Header copies go to the caller's region, or to one the copy owns.
  plmr *own = region == nullptr ? am_image_region() : nullptr;
  plmr *into = region != nullptr ? region : own;
  if (into == nullptr) return nullptr;
  kix *x = relocate(static_cast<const unsigned char *>(image), delta, sign, into);
  if (x == nullptr) {
    if (own != nullptr) am_free_image_region(own);
    return nullptr;
  }
  x->region = region;
  x->image_region = own;
  return x;
}

kix *offset_pointers_kix(const void *image, uint64_t delta, int sign) {
  return offset_pointers_kix_with_plmr(image, delta, sign, nullptr);
}

kix *deserialize_kix(const void *image, plmr *region) {
  if (image == nullptr) return nullptr;
  uint64_t delta;
  int sign;
  am_delta_sign(image, kx_get_le64(static_cast<const unsigned char *>(image) + 96), &delta, &sign);
  return offset_pointers_kix_with_plmr(image, delta, sign, region);
}

int write_mmapfile_kix(const kix *x, FILE *stream, uint64_t *size) {
  const uint64_t n = mem_kix(x);
  if (n == 0 || stream == nullptr) return 0;
  void *buffer = am_image_buffer(n);
  if (buffer == nullptr) return 0;
  int ok = serialize_kix(buffer, x) == n && am_write_image_buffer(stream, buffer, n);
  kx_free(buffer);
  if (ok && size != nullptr) *size = n;
  return ok;
}

int create_mmapfile_kix(const kix *x, const char *path, uint64_t *size) {
  FILE *stream = am_open_image_file(path, "wb");
  if (stream == nullptr) return 0;
  int ok = write_mmapfile_kix(x, stream, size);
  return am_close_image_file(stream) == 0 ? ok : 0;
}

int create_mmapfile_direct_kix(const kix *x, const char *path) {
  FILE *stream = am_open_image_file(path, "w+b");
  if (stream == nullptr) return 0;
  int ok = serialize_to_file_kix(stream, x) != 0;
  return am_close_image_file(stream) == 0 ? ok : 0;
}

void *share_mem_kix(const kix *x, int32_t key, uint64_t *size) {
  const uint64_t n = mem_kix(x);
  if (n == 0) return nullptr;
  if (size != nullptr) *size = n;
  void *segment = am_create_image_segment(key, n);
  if (segment != nullptr) serialize_kix(segment, x);
  return segment;
}

kix *get_mmap_kix_with_plmr(const char *path, plmr *region) {
  uint64_t length = 0;
  void *m = am_mmap_image_file(path, &length);
  if (m == nullptr) return nullptr;
  kix *x = nullptr;
  if (length >= KIX_IMAGE_HEADER) {
    am_relocation_window window(m, length);
    x = deserialize_kix(m, region);
  }
  if (x == nullptr) {
    am_unmap_image(m, length);
    am_report_load_error();
    return nullptr;
  }
  x->image_mapping = m;
  x->image_length = length;
  return x;
}

kix *get_mmap_kix(const char *path) {
  plmr *region = am_image_region();
  if (region == nullptr) return nullptr;
  kix *x = get_mmap_kix_with_plmr(path, region);
  if (x == nullptr) {
    am_free_image_region(region);
    return nullptr;
  }
  x->image_region = region;
  x->region = nullptr;
  return x;
}

kix *get_shmem_kix(int32_t key, uint64_t size) {
  void *segment = am_attach_image_segment(key, size);
  if (segment == nullptr) return nullptr;
  kix *x = nullptr;
  {
    am_relocation_window window(segment, size);
    x = deserialize_kix(segment, nullptr);
  }
  if (x == nullptr) am_report_load_error();
  return x;
}

void free_mmap_kix(kix *x) {
  if (x == nullptr) return;
  if (x->image_mapping != nullptr) am_unmap_image(x->image_mapping, x->image_length);
  x->image_mapping = nullptr;
  free_d_string(x->prefix);  // a heap string; a region's goes with it
  free_d_string(x->host);
  if (x->image_region != nullptr) am_free_image_region(x->image_region);
}

// ---- Nested images on their own --------------------------------------------------

namespace {

// A nested record's image on its own, through its emit: the bytes written
// (the end aligned), or 0 when a write failed.
template <class Record>
uint64_t image_alone(kix_image_sink out, uint64_t (*emit)(kix_image_sink &, const Record *), const Record *r) {
  emit(out, r);
  out.finish();
  return out.ok ? out.cursor : 0;
}

}  // namespace

uint64_t mem_kix_docs(const kix_docs *d) { return d != nullptr ? docs_size(d) : 0; }

uint64_t serialize_kix_docs(void *buffer, const kix_docs *d) {
  if (buffer == nullptr || d == nullptr) return 0;
  return image_alone(kix_image_sink::to_buffer(buffer), emit_docs, d);
}

uint64_t serialize_to_file_kix_docs(FILE *stream, const kix_docs *d) {
  if (stream == nullptr || d == nullptr) return 0;
  return image_alone(kix_image_sink::to_stream(stream), emit_docs, d);
}

kix_docs *offset_pointers_kix_docs_with_plmr(const void *image, uint64_t delta, int sign, plmr *region) {
  return region != nullptr ? relocate_docs(static_cast<const unsigned char *>(image), delta, sign, region) : nullptr;
}

kix_docs *offset_pointers_kix_docs(const void *, uint64_t, int) {
  // The document table's arrays stay in the image: its copy lives in the
  // region of the index it is nested in.
  return nullptr;
}

uint64_t mem_field_mapping(const field_mapping *m) { return m != nullptr ? mapping_size(m) : 0; }

uint64_t serialize_field_mapping(void *buffer, const field_mapping *m) {
  if (buffer == nullptr || m == nullptr) return 0;
  return image_alone(kix_image_sink::to_buffer(buffer), emit_mapping, m);
}

uint64_t serialize_to_file_field_mapping(FILE *stream, const field_mapping *m) {
  if (stream == nullptr || m == nullptr) return 0;
  return image_alone(kix_image_sink::to_stream(stream), emit_mapping, m);
}

field_mapping *offset_pointers_field_mapping_with_plmr(const void *image, uint64_t delta, int sign,
                                                       plmr *region) {
  return region != nullptr ? relocate_mapping(static_cast<const unsigned char *>(image), delta, sign, region)
                           : nullptr;
}

field_mapping *offset_pointers_field_mapping(const void *, uint64_t, int) { return nullptr; }

uint64_t mem_kix_concordance(const kix_concordance *c) {
  return c != nullptr && c->coder != nullptr ? concordance_size(c) : 0;
}

uint64_t serialize_kix_concordance(void *buffer, const kix_concordance *c) {
  if (buffer == nullptr || c == nullptr || c->coder == nullptr) return 0;
  return image_alone(kix_image_sink::to_buffer(buffer), emit_concordance, c);
}

uint64_t serialize_to_file_kix_concordance(FILE *stream, const kix_concordance *c) {
  if (stream == nullptr || c == nullptr || c->coder == nullptr) return 0;
  return image_alone(kix_image_sink::to_stream(stream), emit_concordance, c);
}

kix_concordance *offset_pointers_kix_concordance_with_plmr(const void *image, uint64_t delta, int sign,
                                                           plmr *region) {
  return region != nullptr
             ? relocate_concordance(static_cast<const unsigned char *>(image), delta, sign, region)
             : nullptr;
}

kix_concordance *offset_pointers_kix_concordance(const void *, uint64_t, int) { return nullptr; }
