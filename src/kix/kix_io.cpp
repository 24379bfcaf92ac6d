// Index object: the file P.idx.
#include <cstring>
#include <string>

#include "encodings/character_normalizer.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "kix/field_mapping.h"
#include "kix/kix.h"
#include "kix/kix_concordance.h"
#include "kix/kix_docs.h"
#include "kix/kix_error_log.h"
#include "kix/kix_stream.h"
#include "segment/universal_tokenizer.h"
#include "tokenize/gram_tokenizer.h"
#include "tokenize/tokenizer_o.h"

namespace {

template <class T>
T *take(kix_in &in, uint64_t count) {
  if (count > UINT64_MAX / sizeof(T) || !in.need(count * sizeof(T))) return nullptr;
  auto *cells = static_cast<T *>(kx_alloc0(count == 0 ? sizeof(T) : count * sizeof(T)));
  if (cells == nullptr) {
    in.bad = true;
    return nullptr;
  }
  bool ok = sizeof(T) == 8 ? in.u64s(reinterpret_cast<uint64_t *>(cells), count)
                           : in.i32s(reinterpret_cast<int32_t *>(cells), count);
  if (!ok) {
    kx_free(cells);
    return nullptr;
  }
  return cells;
}

bool refuse() {
  write_to_error_log_kix("corrupted idx file\n");
  return false;
}

}  // namespace

int32_t write_kix(const kix *x, FILE *stream) {
  if (x == nullptr || stream == nullptr || x->docs == nullptr) return 0;
  const uint32_t n = x->nb_terms;
  kx_write_int32_t(stream, static_cast<int32_t>(n));
  bool ok = kix_write_i32s(stream, x->ld, n) && kix_write_i32s(stream, x->ft, n) &&
            kix_write_u64s(stream, reinterpret_cast<const uint64_t *>(x->tocpos), n) &&
            kix_write_i32s(stream, x->toc_skip_pos, n);
  kx_write_int32_t(stream, static_cast<int32_t>(x->size_toc_skip));
  ok = ok && kix_write_u64s(stream, x->skip, x->size_toc_skip);
  kx_write_int32_t(stream, static_cast<int32_t>(x->skip_interval));
  ok = ok && write_kix_docs(x->docs, stream);
  kx_write_int32_t(stream, x->context_level);
  if (x->context_level > 1) {
    ok = ok && kix_write_u64s(stream, reinterpret_cast<const uint64_t *>(x->first_context), x->docs->nb_docs);
    kx_write_size_t(stream, x->nb_contexts);
    ok = ok && kix_write_u64s(stream, x->context_offsets, x->nb_contexts);
  }
  if (x->tokenizer == nullptr || x->mapping == nullptr) return 0;
  write_tokenizer_o(x->tokenizer, stream);
  ok = ok && write_field_mapping(stream, x->mapping);
  kx_write_int32_t(stream, x->has_concordance ? 1 : 0);
  if (x->has_concordance) ok = ok && write_kix_concordance(stream, x->concordance);
  return ok && !ferror(stream) ? 1 : 0;
}

int32_t save_kix(const char *prefix, const kix *x) {
  if (prefix == nullptr || x == nullptr) return -1;
  const std::string p = prefix;
  if (!kix_write_file((p + ".idx").c_str(), [x](FILE *stream) { return write_kix(x, stream) != 0; })) {
    write_to_error_log_kix("can't write idx file\n");
    return -1;
  }
  character_normalizer *normalizer = get_global_character_normalizer();
  if (normalizer == nullptr) return 0;
  return kix_write_file((p + ".cn").c_str(),
                        [normalizer](FILE *stream) { return write_character_normalizer(normalizer, stream) == 0; })
             ? 0
             : -1;
}

// Reads the P.idx body into a record; false after the message.
bool read_body_kix(kix *x, FILE *stream) {
  kix_in in(stream);
  uint32_t n = 0;
  if (!in.count(&n, 20)) return refuse();
  x->nb_terms = n;
  if (!(x->ld = take<int32_t>(in, n)) || !(x->ft = take<int32_t>(in, n)) ||
      !(x->tocpos = take<int64_t>(in, n)) || !(x->toc_skip_pos = take<int32_t>(in, n)))
    return refuse();
  uint32_t m = 0;
  if (!in.count(&m, 8) || !(x->skip = take<uint64_t>(in, m))) return refuse();
  x->size_toc_skip = m;
  x->skip_interval = static_cast<uint32_t>(in.i32());
  if (in.bad) return refuse();
  x->docs = read_kix_docs(stream);
  if (x->docs == nullptr) return false;
  kix_in rest(stream);
  x->context_level = rest.i32();
  if (rest.bad || x->context_level < 0) return refuse();
  if (x->context_level > 1) {
    const uint32_t docs = x->docs->nb_docs;
    if (!(x->first_context = take<int64_t>(rest, docs))) return refuse();
    int64_t k = rest.i64();
    if (rest.bad || k < 0 || !(x->context_offsets = take<uint64_t>(rest, static_cast<uint64_t>(k)))) return refuse();
    x->nb_contexts = static_cast<uint64_t>(k);
  }
  if (!check_directory_kix(x)) return refuse();
  x->tokenizer = universal_read_tokenizer_o(stream);
  if (x->tokenizer == nullptr) return refuse();
  add_count_tokenizer_o(x->tokenizer);
  if (x->tokenizer->kind == TKZ_KIND_GRAM && x->tokenizer->impl != nullptr)
    set_glue_dashes_gram_tokenizer(static_cast<gram_tokenizer *>(x->tokenizer->impl));
  x->mapping = read_field_mapping(stream);
  if (x->mapping == nullptr) return false;
  kix_in tail(stream);
  x->has_concordance = tail.i32() != 0;
  if (tail.bad) return refuse();
  if (x->has_concordance) {
    x->concordance = read_kix_concordance(stream);
    if (x->concordance == nullptr) return false;
  }
  return true;
}

int32_t check_directory_kix(const kix *x) {
  if (x == nullptr || x->docs == nullptr) return 0;
  const uint32_t n = x->nb_terms, m = x->size_toc_skip;
  // Lists in term order, skip cells in term order, last documents below N.
  for (uint32_t t = 0; t < n; ++t) {
    if (x->tocpos[t] < 0 || (t > 0 && x->tocpos[t] < x->tocpos[t - 1])) return 0;
    if (x->toc_skip_pos[t] < 0 || static_cast<uint32_t>(x->toc_skip_pos[t]) > m ||
        (t > 0 && x->toc_skip_pos[t] < x->toc_skip_pos[t - 1]) || x->ft[t] < 0)
      return 0;
    if (x->ft[t] > 0 && static_cast<uint32_t>(x->ld[t]) >= x->docs->nb_docs) return 0;
  }
  if (x->context_level > 1) {
    const uint32_t docs = x->docs->nb_docs;
    for (uint32_t d = 0; d < docs; ++d)
      if (x->first_context[d] < 0 || static_cast<uint64_t>(x->first_context[d]) > x->nb_contexts ||
          (d > 0 && x->first_context[d] < x->first_context[d - 1]))
        return 0;
    for (uint64_t e = 1; e < x->nb_contexts; ++e)
      if (x->context_offsets[e] < x->context_offsets[e - 1]) return 0;
  }
  return 1;
}

kix *read_kix(FILE *stream, plmr *region) {
  if (stream == nullptr) return nullptr;
  kix *x = init_with_plmr_kix(region);
  if (x == nullptr) return nullptr;
  if (!read_body_kix(x, stream)) {
    rm_kix(x, 0);
    return nullptr;
  }
  return x;
}

int32_t check_toc_kix(const kix *x, uint64_t size_toc) {
  if (x == nullptr) return 0;
  for (uint32_t t = 0; t < x->nb_terms; ++t) {
    if (static_cast<uint64_t>(x->tocpos[t]) > size_toc) return 0;
    const uint64_t end = t + 1 < x->nb_terms ? static_cast<uint64_t>(x->tocpos[t + 1]) : size_toc;
    const uint32_t from = static_cast<uint32_t>(x->toc_skip_pos[t]);
    const uint32_t to = t + 1 < x->nb_terms ? static_cast<uint32_t>(x->toc_skip_pos[t + 1]) : x->size_toc_skip;
    // Skip pairs point at postings inside the term's own list.
    if ((to - from) % 2 != 0) return 0;
    for (uint32_t c = from; c + 1 < to; c += 2)
      if (x->skip[c + 1] < static_cast<uint64_t>(x->tocpos[t]) || x->skip[c + 1] >= end) return 0;
  }
  return 1;
}
