// Document table: its part of P.idx.
#include <cstring>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "kix/kix_docs.h"
#include "kix/kix_error_log.h"
#include "kix/kix_stream.h"

namespace {

void write_floats(FILE *stream, const float *values, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) kx_write_float(stream, values[i]);
}

template <class T>
T *take(kix_in &in, uint64_t count) {
  if (!in.need(count * sizeof(T))) return nullptr;
  auto *cells = static_cast<T *>(kx_alloc0(count == 0 ? 1 : count * sizeof(T)));
  if (cells == nullptr) {
    in.bad = true;
    return nullptr;
  }
  bool ok;
  if constexpr (sizeof(T) == 8) {
    ok = in.u64s(reinterpret_cast<uint64_t *>(cells), count);
  } else if constexpr (sizeof(T) == 4) {
    ok = in.i32s(reinterpret_cast<int32_t *>(cells), count);
  } else {
    ok = in.bytes(cells, count);
  }
  if (!ok) {
    kx_free(cells);
    return nullptr;
  }
  return cells;
}

bool ends_inside(const char *buffer, uint64_t length) { return length == 0 || buffer[length - 1] == 0; }

kix_docs *refuse(kix_docs *d) {
  write_to_error_log_kix("corrupted document table\n");
  rm_kix_docs(d, 0);
  return nullptr;
}

}  // namespace

// Everything a reader of the table later trusts.
int32_t check_kix_docs(const kix_docs *d) {
  if (d == nullptr) return 0;
  const uint32_t n = d->nb_docs, v = d->nb_vdocs;
  if (d->garbage_break > n) return false;
  if ((v != 0 && (d->urls_length == 0 || d->infos_length == 0)) ||
      !ends_inside(d->urls, d->urls_length) || !ends_inside(d->infos, d->infos_length))
    return false;
  int32_t previous = 0;
  for (uint32_t i = 0; i < v; ++i) {
    if (d->first_doc_id[i] < previous || static_cast<uint32_t>(d->first_doc_id[i]) > n) return false;
    previous = d->first_doc_id[i];
    if (d->url_offsets[i] < 0 || static_cast<uint32_t>(d->url_offsets[i]) >= d->urls_length) return false;
    if (d->info_offsets[i] < 0 || static_cast<uint64_t>(d->info_offsets[i]) >= d->infos_length) return false;
    if (d->bool_offsets[i] < 0 || static_cast<uint32_t>(d->bool_offsets[i]) > d->nb_bool_ids ||
        (i > 0 && d->bool_offsets[i] < d->bool_offsets[i - 1]))
      return false;
  }
  if (v != 0 && d->first_doc_id[0] != 0) return false;
  // Every document lies in the range its vdoc owns.
  for (uint32_t i = 0; i < n; ++i) {
    int32_t owner = d->info_id[i];
    if (owner < 0 || static_cast<uint32_t>(owner) >= v) return false;
    uint32_t from = static_cast<uint32_t>(d->first_doc_id[owner]);
    uint32_t to = static_cast<uint32_t>(owner) + 1 < v ? static_cast<uint32_t>(d->first_doc_id[owner + 1]) : n;
    if (i < from || i >= to) return false;
  }
  return true;
}

int32_t write_kix_docs(const kix_docs *d, FILE *stream) {
  if (d == nullptr || stream == nullptr) return 0;
  const uint32_t n = d->nb_docs, v = d->nb_vdocs;
  kx_write_int32_t(stream, static_cast<int32_t>(n));
  kx_write_int32_t(stream, static_cast<int32_t>(v));
  bool ok = kix_write_i32s(stream, d->info_id, n) && kix_write_i32s(stream, d->type, n) &&
            kix_write_i32s(stream, d->url_offsets, v);
  kx_write_int32_t(stream, static_cast<int32_t>(d->urls_length));
  if (ok && d->urls_length != 0) ok = fwrite(d->urls, 1, d->urls_length, stream) == d->urls_length;
  ok = ok && kix_write_u64s(stream, reinterpret_cast<const uint64_t *>(d->info_offsets), v);
  kx_write_size_t(stream, d->infos_length);
  if (ok && d->infos_length != 0) ok = fwrite(d->infos, 1, d->infos_length, stream) == d->infos_length;
  ok = ok && kix_write_i32s(stream, d->first_doc_id, v);
  kx_write_int32_t(stream, static_cast<int32_t>(d->garbage_break));
  kx_write_int32_t(stream, static_cast<int32_t>(d->lowest_date));
  kx_write_int32_t(stream, static_cast<int32_t>(d->highest_date));
  ok = ok && kix_write_i32s(stream, d->dates, v);
  kx_write_int32_t(stream, d->has_to_dates ? 1 : 0);
  if (d->has_to_dates) ok = ok && kix_write_i32s(stream, d->to_dates, v);
  ok = ok && kix_write_i32s(stream, d->bool_offsets, v);
  kx_write_int32_t(stream, static_cast<int32_t>(d->nb_bool_ids));
  ok = ok && kix_write_i32s(stream, d->bool_ids, d->nb_bool_ids);
  kx_write_int32_t(stream, d->global_nb_docs);
  kx_write_int32_t(stream, d->has_int_sorter ? 1 : 0);
  if (d->has_int_sorter) ok = ok && kix_write_i32s(stream, d->int_sorter, v);
  const float *axes[] = {d->x, d->y, d->z};
  const int32_t flags[] = {d->has_x, d->has_y, d->has_z};
  for (int k = 0; k < 3; ++k) {
    kx_write_int32_t(stream, flags[k] ? 1 : 0);
    if (flags[k]) write_floats(stream, axes[k], v);
  }
  kx_write_int32_t(stream, d->has_term_counts ? 1 : 0);
  if (d->has_term_counts) ok = ok && kix_write_i32s(stream, d->term_counts, v);
  kx_write_int32_t(stream, static_cast<int32_t>(d->nb_int_fields));
  if (d->nb_int_fields != 0)
    ok = ok && kix_write_i32s(stream, d->int_fields, uint64_t{d->nb_int_fields} * v);
  return ok && !ferror(stream) ? 1 : 0;
}

kix_docs *read_kix_docs(FILE *stream) {
  if (stream == nullptr) return nullptr;
  kix_docs *d = init_kix_docs();
  if (d == nullptr) return nullptr;
  kix_in in(stream);
  uint32_t n = 0, v = 0;
  if (!in.count(&n, 8) || !in.count(&v, 0)) return refuse(d);
  d->nb_docs = n;
  d->nb_vdocs = v;
  if (!(d->info_id = take<int32_t>(in, n)) || !(d->type = take<int32_t>(in, n)) ||
      !(d->url_offsets = take<int32_t>(in, v)) || !in.count(&d->urls_length, 1) ||
      !(d->urls = take<char>(in, d->urls_length)) ||
      !(d->info_offsets = take<int64_t>(in, v)))
    return refuse(d);
  int64_t il = in.i64();
  if (in.bad || il < 0 || !in.need(static_cast<uint64_t>(il))) return refuse(d);
  d->infos_length = static_cast<uint64_t>(il);
  if (!(d->infos = take<char>(in, d->infos_length)) || !(d->first_doc_id = take<int32_t>(in, v)))
    return refuse(d);
  d->garbage_break = static_cast<uint32_t>(in.i32());
  d->lowest_date = static_cast<uint32_t>(in.i32());
  d->highest_date = static_cast<uint32_t>(in.i32());
  if (!(d->dates = take<int32_t>(in, v))) return refuse(d);
  d->has_to_dates = in.i32() != 0;
  if (d->has_to_dates && !(d->to_dates = take<int32_t>(in, v))) return refuse(d);
  if (!(d->bool_offsets = take<int32_t>(in, v)) || !in.count(&d->nb_bool_ids, 4) ||
      !(d->bool_ids = take<int32_t>(in, d->nb_bool_ids)))
    return refuse(d);
  d->global_nb_docs = in.i32();
  d->has_int_sorter = in.i32() != 0;
  if (d->has_int_sorter && !(d->int_sorter = take<int32_t>(in, v))) return refuse(d);
  float **axes[] = {&d->x, &d->y, &d->z};
  int32_t *flags[] = {&d->has_x, &d->has_y, &d->has_z};
  for (int k = 0; k < 3; ++k) {
    *flags[k] = in.i32() != 0;
    if (*flags[k] && !(*axes[k] = take<float>(in, v))) return refuse(d);
  }
  d->has_term_counts = in.i32() != 0;
  if (d->has_term_counts && !(d->term_counts = take<int32_t>(in, v))) return refuse(d);
  uint32_t c = 0;
  if (!in.count(&c, 0)) return refuse(d);
  d->nb_int_fields = c;
  if (c != 0 && !(d->int_fields = take<int32_t>(in, uint64_t{c} * v))) return refuse(d);
  if (in.bad || !check_kix_docs(d)) return refuse(d);
  d->doc_capacity = n;
  d->vdoc_capacity = v;
  d->urls_capacity = d->urls_length;
  d->infos_capacity = d->infos_length;
  d->bool_capacity = d->nb_bool_ids;
  return d;
}
