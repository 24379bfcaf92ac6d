#include "kix/kix_postings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "classic_index/alpha_byte.h"
#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/float_matrix.h"
#include "foundation/tables.h"
#include "kix/kix.h"
#include "kix/kix_docs.h"
#include "kix/kix_error_log.h"
#include "kix/reverse_alpha_byte.h"

namespace {

int code_length(uint64_t v) {
  unsigned char b[9];
  return compress_one_long_alpha_byte(b, v);
}

// Appends the body (count, then the runs) at `at` of `body`; its length.
uint64_t write_body(d_string *body, const int32_t *hoc, const int32_t *cid, const int32_t *pid,
                    uint32_t count, bool context) {
  uint64_t need = 9ull * (1 + uint64_t{count} * (context ? 3 : 1));
  if (!d_string_adjust_size(body, need + 1)) return 0;
  auto *p = reinterpret_cast<unsigned char *>(body->buffer);
  uint64_t n = compress_one_long_alpha_byte(p, count);
  auto run = [&](const int32_t *values) {
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t v = static_cast<uint32_t>(values[i]);
      n += compress_one_long_alpha_byte(p + n, static_cast<uint32_t>(v - previous));
      previous = v;
    }
  };
  run(hoc);
  if (context) {
    run(cid);
    run(pid);
  }
  return n;
}

// Writes one posting at `at` of out: delta, P, body, reverse H.
uint64_t write_posting(d_string *out, uint64_t at, uint32_t delta, const unsigned char *body,
                       uint64_t c) {
  const uint64_t d = code_length(delta);
  uint64_t r = code_length(d + c + 1);
  uint64_t p = c + r;
  uint64_t g = code_length(p);
  uint64_t h = d + g + c;
  if (static_cast<uint64_t>(code_length(h)) != r) {
    ++r;
    p = c + r;
    g = code_length(p);
    h = d + g + c;
    if (static_cast<uint64_t>(code_length(h)) != r) {
      end_process_kix("pointers wrong\n");
      return 0;
    }
  }
  const uint64_t total = d + g + c + r;
  if (!d_string_adjust_size(out, at + total + 1)) return 0;
  auto *q = reinterpret_cast<unsigned char *>(out->buffer) + at;
  uint64_t n = compress_one_long_alpha_byte(q, delta);
  n += compress_one_long_alpha_byte(q + n, p);
  memcpy(q + n, body, c);
  n += c;
  n += reverse_compress_one_long_alpha_byte(q + n, h);
  return n;
}

struct triple {
  uint32_t doc;
  uint32_t hoc;
  uint32_t row;
};

bool corrupt() {
  end_process_kix("data corrupt\n");
  return false;
}

}  // namespace

uint64_t compress_one_doc_toc_kix(d_string *out, const dl_tab *hoc, const dl_tab *cid,
                                  const dl_tab *pid, uint32_t delta, uint32_t count,
                                  int32_t context_flag, d_string *scratch) {
  if (out == nullptr || hoc == nullptr || hoc->size < count) return 0;
  const bool context = context_flag != 0;
  if (context && (cid == nullptr || pid == nullptr || cid->size < count || pid->size < count)) return 0;
  d_string *body = scratch != nullptr ? scratch : init_d_string(100);
  if (body == nullptr) return 0;
  uint64_t c = write_body(body, hoc->cells, context ? cid->cells : nullptr,
                          context ? pid->cells : nullptr, count, context);
  uint64_t n = c != 0 ? write_posting(out, 0, delta, reinterpret_cast<unsigned char *>(body->buffer), c) : 0;
  if (scratch == nullptr) free_d_string(body);
  return n;
}

int compress_toc_kix_compare(const void *a, const void *b) {
  const auto *x = static_cast<const triple *>(a);
  const auto *y = static_cast<const triple *>(b);
  if (x->doc != y->doc) return x->doc < y->doc ? -1 : 1;
  if (x->hoc != y->hoc) return x->hoc < y->hoc ? -1 : 1;
  if (x->row != y->row) return x->row < y->row ? -1 : 1;
  return 0;
}

uint64_t compress_toc_kix(d_string *out, dsz_tab *skip, uint32_t *nb_skips, uint32_t *last_doc,
                          const dl_tab *hoc, const dl_tab *cid, const dl_tab *pid,
                          const dl_tab *doc, uint32_t count, int32_t context_level,
                          uint32_t skip_interval, dt_engine *pool) {
  if (nb_skips != nullptr) *nb_skips = 0;
  if (count == 0) return 0;
  const bool context = context_level != 0;
  if (out == nullptr || hoc == nullptr || doc == nullptr || hoc->size < count || doc->size < count ||
      (context && (cid == nullptr || pid == nullptr || cid->size < count || pid->size < count)))
    return 0;
  if (skip_interval == 0) skip_interval = 1;
  d_string *order = pool != nullptr ? get_ds_dt_engine(pool) : init_d_string(100);
  d_string *body = pool != nullptr ? get_ds_dt_engine(pool) : init_d_string(100);
  dl_tab *runs = pool != nullptr ? get_dl_dt_engine(pool) : init_dl_tab(100);
  uint64_t total = 0;
  uint32_t entries = 0;
  bool ok = order != nullptr && body != nullptr && runs != nullptr &&
            d_string_adjust_size(order, uint64_t{count} * sizeof(triple) + 16) &&
            dl_tab_adjust_size(runs, count * (context ? 3u : 1u));
  if (ok) {
    auto *t = reinterpret_cast<triple *>(order->buffer);
    for (uint32_t i = 0; i < count; ++i)
      t[i] = {static_cast<uint32_t>(doc->cells[i]), static_cast<uint32_t>(hoc->cells[i]), i};
    std::sort(t, t + count, [](const triple &x, const triple &y) {
      return compress_toc_kix_compare(&x, &y) < 0;
    });
    uint32_t previous = 0, written = 0;
    for (uint32_t i = 0; i < count && ok;) {
      uint32_t j = i;
      while (j < count && t[j].doc == t[i].doc) ++j;
      const uint32_t k = j - i;
      if (written % skip_interval == 0) {
        if (skip != nullptr && (!set_at_dsz_tab(skip, 2ull * entries, written == 0 ? 0 : previous) ||
                                !set_at_dsz_tab(skip, 2ull * entries + 1, total)))
          ok = false;
        ++entries;
      }
      int32_t *h = runs->cells;
      int32_t *c = context ? runs->cells + k : nullptr;
      int32_t *p = context ? runs->cells + 2 * k : nullptr;
      for (uint32_t m = 0; m < k; ++m) {
        h[m] = static_cast<int32_t>(t[i + m].hoc);
        if (context) {
          c[m] = cid->cells[t[i + m].row];
          p[m] = pid->cells[t[i + m].row];
        }
      }
      uint64_t blen = write_body(body, h, c, p, k, context);
      uint32_t delta = written == 0 ? t[i].doc : t[i].doc - previous;
      uint64_t n = blen != 0 ? write_posting(out, total, delta, reinterpret_cast<unsigned char *>(body->buffer), blen) : 0;
      if (n == 0) ok = false;
      total += n;
      previous = t[i].doc;
      ++written;
      i = j;
    }
    if (ok && last_doc != nullptr) *last_doc = previous;
  }
  if (pool != nullptr) {
    release_ds_dt_engine(pool, order);
    release_ds_dt_engine(pool, body);
    release_dl_dt_engine(pool, runs);
  } else {
    free_d_string(order);
    free_d_string(body);
    free_dl_tab(runs);
  }
  if (!ok) return 0;
  if (nb_skips != nullptr) *nb_skips = entries;
  out->length = total;
  return total;
}

uint32_t decompress_list_toc_kix(dl_tab *hoc, dl_tab *cid, dl_tab *pid, dl_tab *doc,
                                 const unsigned char *list, uint64_t length, int32_t context_level,
                                 uint32_t nb_docs) {
  const bool context = context_level != 0;
  if (hoc == nullptr || doc == nullptr || (context && (cid == nullptr || pid == nullptr))) return 0;
  if (length == 0) return 0;
  if (list == nullptr) return 0;
  const unsigned char *p = list;
  const unsigned char *const end = list + length;
  uint32_t rows = 0;
  uint64_t running = 0;
  uint32_t postings = 0;
  // One code that must end at or before `limit`.
  auto code = [](const unsigned char **at, const unsigned char *limit, uint64_t *v) {
    if (*at >= limit || alpha_byte_length(**at) > limit - *at) return false;
    *at += decompress_one_long_alpha_byte(v, *at);
    return true;
  };
  while (p < end) {
    uint64_t delta = 0, payload = 0, k = 0;
    const unsigned char *const posting = p;
    if (!code(&p, end, &delta)) return corrupt(), 0;
    if (postings > 0 && delta == 0) return corrupt(), 0;
    running += delta;
    if (running >= nb_docs || running > UINT32_MAX) return corrupt(), 0;
    if (!code(&p, end, &payload) || payload > static_cast<uint64_t>(end - p)) return corrupt(), 0;
    const unsigned char *next = p + payload;
    // The back pointer closes the posting; the body lies before it.
    if (next == p) return corrupt(), 0;
    const unsigned char *body_end = next - reverse_alpha_byte_length(next[-1]);
    uint64_t back = 0;
    if (body_end < p) return corrupt(), 0;
    reverse_decompress_one_long_alpha_byte(&back, next);
    if (back != static_cast<uint64_t>(body_end - posting)) return corrupt(), 0;
    if (!code(&p, body_end, &k) || k == 0 || k > static_cast<uint64_t>(body_end - p)) return corrupt(), 0;
    const uint64_t needed = uint64_t{rows} + k;
    if (needed >= UINT32_MAX) return corrupt(), 0;
    if (!dl_tab_adjust_size(hoc, static_cast<uint32_t>(needed)) ||
        !dl_tab_adjust_size(doc, static_cast<uint32_t>(needed)) ||
        (context && (!dl_tab_adjust_size(cid, static_cast<uint32_t>(needed)) ||
                     !dl_tab_adjust_size(pid, static_cast<uint32_t>(needed)))))
      return 0;
    auto run = [&](dl_tab *into) {
      uint32_t sum = 0;
      for (uint64_t i = 0; i < k; ++i) {
        uint64_t v = 0;
        if (!code(&p, body_end, &v) || v > UINT32_MAX) return false;
        sum += static_cast<uint32_t>(v);
        into->cells[rows + i] = static_cast<int32_t>(sum);
      }
      return true;
    };
    for (uint64_t i = 0; i < k; ++i) doc->cells[rows + i] = static_cast<int32_t>(running);
    if (!run(hoc) || (context && (!run(cid) || !run(pid)))) return corrupt(), 0;
    // The body must fill the posting up to its back pointer.
    if (p != body_end) return corrupt(), 0;
    rows = static_cast<uint32_t>(needed);
    p = next;
    ++postings;
  }
  return rows;
}

namespace {

int32_t range_in(const kix *index, uint32_t term, uint64_t size, uint64_t *start, uint64_t *end) {
  if (index == nullptr || term >= index->nb_terms || index->tocpos == nullptr) return 0;
  const int64_t from = index->tocpos[term];
  const int64_t to = term + 1 < index->nb_terms ? index->tocpos[term + 1] : static_cast<int64_t>(size);
  if (from < 0 || to < from || static_cast<uint64_t>(to) > size) return 0;
  *start = static_cast<uint64_t>(from);
  *end = static_cast<uint64_t>(to);
  return 1;
}

}  // namespace

int32_t toc_range_kix(const kix *index, uint32_t term, uint64_t *start, uint64_t *end) {
  return index != nullptr ? range_in(index, term, index->size_toc, start, end) : 0;
}

namespace {

bool local_or_refuse(const kix *index) {
  if (index == nullptr) return false;
  if (index->kind != KIX_LOCAL) {
    end_process_kix("only local index is allowed\n");
    return false;
  }
  return true;
}

uint32_t documents_of(const kix *index) {
  return index->docs != nullptr ? index->docs->nb_docs : UINT32_MAX;
}

}  // namespace

uint32_t decompress_toc_kix(dl_tab *hoc, dl_tab *cid, dl_tab *pid, dl_tab *doc, const kix *index,
                            uint32_t term) {
  if (!local_or_refuse(index)) return 0;
  uint64_t start = 0, end = 0;
  if (index->toc == nullptr || !toc_range_kix(index, term, &start, &end)) return 0;
  return decompress_list_toc_kix(hoc, cid, pid, doc, index->toc + start, end - start,
                                 index->context_level, documents_of(index));
}

uint32_t decompress_from_file_toc_kix(dl_tab *hoc, dl_tab *cid, dl_tab *pid, dl_tab *doc,
                                      const kix *index, uint32_t term, FILE *toc,
                                      d_string *scratch) {
  if (!local_or_refuse(index) || toc == nullptr || scratch == nullptr) return 0;
  // The postings need not be mapped: the file gives the last list's end.
  struct stat st;
  if (fstat(fileno(toc), &st) != 0 || st.st_size < 0) return 0;
  uint64_t start = 0, end = 0;
  if (!range_in(index, term, static_cast<uint64_t>(st.st_size), &start, &end) || end == start) return 0;
  const uint64_t n = end - start;
  if (!d_string_adjust_size(scratch, n + 1)) return 0;
  if (fseeko(toc, static_cast<off_t>(start), SEEK_SET) != 0 || fread(scratch->buffer, 1, n, toc) != n)
    return corrupt(), 0;
  scratch->length = n;
  return decompress_list_toc_kix(hoc, cid, pid, doc, reinterpret_cast<unsigned char *>(scratch->buffer),
                                 n, index->context_level, documents_of(index));
}
