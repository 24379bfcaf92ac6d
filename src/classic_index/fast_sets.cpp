#include "classic_index/fast_sets.h"

#include <algorithm>
#include <vector>

#include "classic_index/classic_read.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "foundation/binio.h"
#include "foundation/hash_long.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

constexpr uint32_t kAbsent = static_cast<uint32_t>(KX_ABSENT);

bool append_pair(fast_sets *s, uint32_t doc, uint32_t set) {
  const uint32_t i = static_cast<uint32_t>(s->nb_pairs);
  if (i == 0 || static_cast<uint32_t>(s->pair_docs->cells[i - 1]) != doc)
    add_elt_hash_long(s->first_pair, doc, i);
  if (set_at_dl_tab(s->pair_docs, i, static_cast<int32_t>(doc)) == nullptr ||
      set_at_dl_tab(s->pair_sets, i, static_cast<int32_t>(set)) == nullptr)
    return false;
  s->nb_pairs++;
  return true;
}

}  // namespace

fast_sets *init_fast_sets() {
  fast_sets *s = static_cast<fast_sets *>(kx_alloc0(sizeof(fast_sets)));
  if (s == nullptr) return nullptr;
  s->pair_docs = init_dl_tab(1000);
  s->pair_sets = init_dl_tab(1000);
  s->first_pair = init_hash_long(1000);
  if (s->pair_docs == nullptr || s->pair_sets == nullptr || s->first_pair == nullptr) {
    free_fast_sets(s);
    return nullptr;
  }
  return s;
}

void free_fast_sets(fast_sets *s) {
  if (s == nullptr) return;
  free_dl_tab(s->pair_docs);
  free_dl_tab(s->pair_sets);
  if (s->first_pair != nullptr) free_hash_long(s->first_pair);
  kx_free(s);
}

fast_sets *load_fast_sets(const char *path) {
  FILE *stream = std::fopen(path, "rb");
  if (stream == nullptr) return nullptr;
  fast_sets *s = read_fast_sets(stream);
  std::fclose(stream);
  return s;
}

fast_sets *read_fast_sets(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  classic_source in(stream);
  const int32_t n = in.i32();
  if (in.bad() || n < 0 || !in.room(static_cast<uint64_t>(n), 8)) {
    pup_exeption(KX_LEVEL_ERROR, "Bad document sets in file.\n");
    return nullptr;
  }
  fast_sets *s = init_fast_sets();
  if (s == nullptr) return nullptr;
  const uint32_t cells = static_cast<uint32_t>(n) + 1;
  if (!adjust_size_dl_tab(s->pair_docs, cells) || !adjust_size_dl_tab(s->pair_sets, cells) ||
      !in.i32s(s->pair_docs->cells, n) || !in.i32s(s->pair_sets->cells, n)) {
    free_fast_sets(s);
    pup_exeption(KX_LEVEL_ERROR, "Bad document sets in file.\n");
    return nullptr;
  }
  s->nb_pairs = n;
  uint32_t previous = kAbsent;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t doc = static_cast<uint32_t>(s->pair_docs->cells[i]);
    if (i == 0 || doc != previous) add_elt_hash_long(s->first_pair, doc, static_cast<uint32_t>(i));
    previous = doc;
  }
  return s;
}

int write_fast_sets(FILE *stream, const fast_sets *s) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(s != NULL)) return 0;
  kx_write_int32_t(stream, s->nb_pairs);
  kx_write_int32_array(stream, s->pair_docs->cells, static_cast<size_t>(s->nb_pairs));
  kx_write_int32_array(stream, s->pair_sets->cells, static_cast<size_t>(s->nb_pairs));
  return std::ferror(stream) ? 0 : 1;
}

int32_t get_sets_fast_sets(dl_tab *out, uint32_t doc, const fast_sets *s) {
  if (s == nullptr || out == nullptr) return 0;
  const uint32_t first = get_info_hash_long(doc, s->first_pair);
  if (first == kAbsent) return 0;
  int32_t count = 0;
  for (uint32_t i = first; i < static_cast<uint32_t>(s->nb_pairs) &&
                           static_cast<uint32_t>(s->pair_docs->cells[i]) == doc;
       ++i)
    set_at_dl_tab(out, static_cast<uint32_t>(count++), s->pair_sets->cells[i]);
  return count;
}

int32_t is_doc_in_fast_sets(uint32_t doc, int32_t n, const int32_t *wanted, const fast_sets *s) {
  if (n == 0) return 1;
  if (s == nullptr) return 0;
  const uint32_t first = get_info_hash_long(doc, s->first_pair);
  if (first == kAbsent) return 0;
  for (uint32_t i = first; i < static_cast<uint32_t>(s->nb_pairs) &&
                           static_cast<uint32_t>(s->pair_docs->cells[i]) == doc;
       ++i)
    for (int32_t k = 0; k < n; ++k)
      if (s->pair_sets->cells[i] == wanted[k]) return 1;
  return 0;
}

int cmp_fast_sets(const void *a, const void *b) {
  const fast_sets_op &x = *static_cast<const fast_sets_op *>(a);
  const fast_sets_op &y = *static_cast<const fast_sets_op *>(b);
  if (x.document != y.document) return x.document < y.document ? -1 : 1;
  if (x.set != y.set) return x.set < y.set ? -1 : 1;
  if (x.position != y.position) return x.position < y.position ? -1 : 1;
  return 0;
}

int merge_fast_sets(fast_sets *result, const fast_sets *old, dl_tab *op_docs, dl_tab *op_sets,
                    dl_tab *op_actions, int32_t n) {
  if (PUP_FAILED(result != NULL) || PUP_FAILED(result != old)) return 0;
  if (n < 0) n = 0;
  std::vector<fast_sets_op> ops(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    ops[i] = {static_cast<uint32_t>(get_at_dl_tab(op_docs, i)),
              static_cast<uint32_t>(get_at_dl_tab(op_sets, i)), get_at_dl_tab(op_actions, i),
              static_cast<uint32_t>(i)};
  std::sort(ops.begin(), ops.end(), [](const fast_sets_op &a, const fast_sets_op &b) {
    return cmp_fast_sets(&a, &b) < 0;
  });
  int32_t m = 0;
  for (const fast_sets_op &op : ops) {
    if (op.document == kAbsent && op.set == kAbsent) {
      if (m > 0) ops[m - 1].action = op.action;
      continue;
    }
    ops[m++] = op;
  }
  ops.resize(static_cast<size_t>(m));
  for (int32_t i = 0; i < m; ++i) {
    set_at_dl_tab(op_docs, i, static_cast<int32_t>(ops[i].document));
    set_at_dl_tab(op_sets, i, static_cast<int32_t>(ops[i].set));
    set_at_dl_tab(op_actions, i, ops[i].action);
  }
  result->nb_pairs = 0;
  clear_hash_long(result->first_pair);
  bool ok = true;
  const int32_t nold = old != nullptr ? old->nb_pairs : 0;
  int32_t i = 0, j = 0;
  while (ok && i < nold && j < m) {
    const uint32_t od = static_cast<uint32_t>(old->pair_docs->cells[i]);
    const uint32_t os = static_cast<uint32_t>(old->pair_sets->cells[i]);
    const fast_sets_op &op = ops[j];
    if (od < op.document || (od == op.document && os < op.set)) {
      ok = append_pair(result, od, os);
      ++i;
    } else if (op.document < od || (op.document == od && op.set < os)) {
      if (op.action == 1) ok = append_pair(result, op.document, op.set);
      ++j;
    } else {
      if (op.action == 1) ok = append_pair(result, od, os);
      ++i;
      ++j;
    }
  }
  for (; ok && i < nold; ++i)
    ok = append_pair(result, static_cast<uint32_t>(old->pair_docs->cells[i]),
                     static_cast<uint32_t>(old->pair_sets->cells[i]));
  for (; ok && j < m; ++j)
    if (ops[j].action == 1) ok = append_pair(result, ops[j].document, ops[j].set);
  return ok ? 1 : 0;
}

void convert_to_internal_ids_fast_sets(kx_index *index) {
  if (index == nullptr || index->sets == nullptr) return;
  fast_sets *s = index->sets;
  hash_long *fresh = init_hash_long(1000);
  if (fresh == nullptr) return;
  free_hash_long(s->first_pair);
  s->first_pair = fresh;
  uint32_t previous = 0;
  for (int32_t i = 0; i < s->nb_pairs; ++i) {
    const uint32_t external = static_cast<uint32_t>(s->pair_docs->cells[i]);
    const uint32_t internal = get_internal_universal_id_kx_index(external, index);
    s->pair_docs->cells[i] = static_cast<int32_t>(internal);
    if (i == 0 || external != previous) add_elt_hash_long(s->first_pair, internal, static_cast<uint32_t>(i));
    previous = external;
  }
}
