#include "classic_index/upkeep_patch.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "classic_index/classic_read.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_patch.h"
#include "classic_index/upkeep_bool.h"
#include "classic_index/upkeep_internal.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/g_hash.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "foundation/tables.h"

namespace {

constexpr uint32_t kAbsent = 100000000;

void write_table(FILE *f, uint32_t n, const dl_tab *t) {
  kx_write_int32_t(f, static_cast<int32_t>(n));
  for (uint32_t i = 0; i < n; ++i) kx_write_int32_t(f, get_at_dl_tab(t, i));
}

// Lines of a stream without their line end; empty ones skipped.
template <class F>
void each_line(FILE *in, F f) {
  for_each_stream_line_kx_upkeep(in, [&](const std::string &line, uint32_t) { f(line); });
}

bool two_numbers(const std::string &line, uint32_t *a, uint32_t *b) {
  const size_t comma = line.find(',');
  return comma != std::string::npos && parse_decimal_kx_upkeep(line.substr(0, comma), a) &&
         parse_decimal_kx_upkeep(line.substr(comma + 1), b);
}

// Internal number of the external id in the index's own table (not its
// auxiliary index's), or kAbsent.
uint32_t own_document(const kx_index *index, uint32_t external) {
  const g_hash_long *map = index != nullptr && index->docs != nullptr ? index->docs->extern_to_intern : nullptr;
  const uint32_t i = map != nullptr ? get_info_g_hash_long(external, map) : kAbsent;
  return i < get_nb_doc_kx_index(index) ? i : kAbsent;
}

bool frozen(const g_hash_long *map) { return map != nullptr && map->dynamic == nullptr; }

bool end_process(const char *text) {
  kx_end_process(text);
  return false;
}

void free_maps(g_hash_long *a, g_hash_long *b, g_hash_long *c) {
  for (g_hash_long *m : {a, b, c})
    if (m != nullptr) free_g_hash_long(m);
}

}  // namespace

// ---- Record and file -------------------------------------------------------------------

kx_index_patch *init_kx_index_patch() {
  auto *p = static_cast<kx_index_patch *>(kx_alloc0(sizeof(kx_index_patch)));
  if (p == nullptr) return nullptr;
  p->bool_terms = init_g_hash_long(1000);
  p->types = init_g_hash_long(1000);
  p->lists = init_g_hash_long(1000);
  p->terms = init_dl_tab(1000);
  p->type_docs = init_dl_tab(1000);
  p->list_docs = init_dl_tab(1000);
  p->list = init_dl_tab(1000);
  if (p->bool_terms == nullptr || p->types == nullptr || p->lists == nullptr || p->terms == nullptr ||
      p->type_docs == nullptr || p->list_docs == nullptr || p->list == nullptr) {
    rm_kx_index_patch(p);
    return nullptr;
  }
  return p;
}

void rm_kx_index_patch(kx_index_patch *p) {
  if (p == nullptr) return;
  free_maps(p->bool_terms, p->types, p->lists);
  for (dl_tab *t : {p->terms, p->type_docs, p->list_docs, p->list}) free_dl_tab(t);
  kx_free(p);
}

int write_kx_index_patch(FILE *f, kx_index_patch *p) {
  if (PUP_FAILED(f != NULL) || PUP_FAILED(p != NULL)) return 0;
  kx_write_int32_t(f, static_cast<int32_t>(p->highest_term_id));
  if (!write_g_hash_long(f, p->bool_terms)) return 0;
  write_table(f, p->term_count, p->terms);
  if (!write_g_hash_long(f, p->types)) return 0;
  write_table(f, p->type_count, p->type_docs);
  if (!write_g_hash_long(f, p->lists)) return 0;
  write_table(f, p->list_doc_count, p->list_docs);
  write_table(f, p->list_length, p->list);
  return std::ferror(f) ? 0 : 1;
}

int read_kx_index_patch(kx_index_patch *p, FILE *f) {
  if (PUP_FAILED(p != NULL) || PUP_FAILED(f != NULL)) return 0;
  classic_source in(f);
  g_hash_long *maps[3] = {};
  dl_tab *tables[4] = {};
  uint32_t counts[4] = {};
  bool ok = false;
  const uint32_t highest = in.u32();
  do {
    if (in.bad() || highest >= kAbsent) break;
    int k = 0;
    for (; k < 3; ++k) {
      maps[k] = read_g_hash_long(f);
      in.resync();
      if (maps[k] == nullptr) break;
      const uint32_t n = in.u32();
      if (in.bad() || !in.room(n)) break;
      if ((tables[k] = in.table(n, n + 1)) == nullptr) break;
      counts[k] = n;
      if (k == 2) {
        const uint32_t d = in.u32();
        if (in.bad() || !in.room(d)) break;
        if ((tables[3] = in.table(d, d + 1)) == nullptr) break;
        counts[3] = d;
      }
    }
    if (k < 3) break;
    // Every list start lies in the list; every term is at most the highest.
    bool within = true;
    for (uint32_t i = 0; i < counts[2]; ++i) {
      const uint32_t start = get_info_g_hash_long(static_cast<uint32_t>(tables[2]->cells[i]), maps[2]);
      if (start != kAbsent && start > counts[3]) within = false;
    }
    for (uint32_t i = 0; i < counts[0]; ++i)
      if (static_cast<uint32_t>(tables[0]->cells[i]) > highest) within = false;
    if (!within) break;
    ok = true;
  } while (false);
  if (!ok) {
    free_maps(maps[0], maps[1], maps[2]);
    for (dl_tab *t : tables) free_dl_tab(t);
    pup_exeption(KX_LEVEL_ERROR, "Bad index patch in file.\n");
    return 0;
  }
  for (g_hash_long *m : maps) freeze_g_hash_long(m);
  free_maps(p->bool_terms, p->types, p->lists);
  for (dl_tab *t : {p->terms, p->type_docs, p->list_docs, p->list}) free_dl_tab(t);
  p->highest_term_id = highest;
  p->bool_terms = maps[0];
  p->types = maps[1];
  p->lists = maps[2];
  p->terms = tables[0];
  p->term_count = counts[0];
  p->type_docs = tables[1];
  p->type_count = counts[1];
  p->list_docs = tables[2];
  p->list_doc_count = counts[2];
  p->list = tables[3];
  p->list_length = counts[3];
  return 1;
}

// ---- Building ---------------------------------------------------------------------------

int32_t build_kx_index_patch(kx_index_patch *p, FILE *f, const kx_index *index) {
  if (PUP_FAILED(p != NULL) || PUP_FAILED(f != NULL) || PUP_FAILED(index != NULL)) return 0;
  if (frozen(p->bool_terms) || frozen(p->lists)) return end_process("the index patch is read only\n") ? 1 : 0;
  bool ok = true;
  uint32_t previous = kAbsent;
  each_line(f, [&](const std::string &line) {
    if (!ok) return;
    uint32_t external = 0, term = 0;
    if (!two_numbers(line, &external, &term)) return;
    const uint32_t doc = own_document(index, external);
    if (doc == kAbsent) {
      ok = end_process("unknow doc id in the patch\n");
      return;
    }
    if (term > p->highest_term_id || p->term_count == 0) p->highest_term_id = std::max(p->highest_term_id, term);
    if (get_info_g_hash_long(term, p->bool_terms) == kAbsent) {
      add_elt_g_hash_long(p->bool_terms, term, 1);
      set_at_dl_tab(p->terms, p->term_count++, static_cast<int32_t>(term));
    }
    if (doc != previous) {
      if (p->list_length > 0) set_at_dl_tab(p->list, p->list_length++, static_cast<int32_t>(kAbsent));
      add_elt_g_hash_long(p->lists, doc, p->list_length);
      set_at_dl_tab(p->list_docs, p->list_doc_count++, static_cast<int32_t>(doc));
      previous = doc;
    }
    set_at_dl_tab(p->list, p->list_length++, static_cast<int32_t>(term));
  });
  if (p->list_length > 0 && get_at_dl_tab(p->list, p->list_length - 1) != static_cast<int32_t>(kAbsent))
    set_at_dl_tab(p->list, p->list_length++, static_cast<int32_t>(kAbsent));
  return ok ? 1 : 0;
}

int32_t apply_type_to_kx_index_patch(kx_index_patch *p, FILE *f, const kx_index *index) {
  if (PUP_FAILED(p != NULL) || PUP_FAILED(f != NULL) || PUP_FAILED(index != NULL)) return 0;
  if (frozen(p->types)) return end_process("the index patch is read only\n") ? 1 : 0;
  bool ok = true;
  each_line(f, [&](const std::string &line) {
    if (!ok) return;
    uint32_t external = 0, type = 0;
    if (!two_numbers(line, &external, &type)) return;
    const uint32_t doc = own_document(index, external);
    if (doc == kAbsent) {
      ok = end_process("unknow doc id in the patch\n");
      return;
    }
    set_at_dl_tab(p->type_docs, p->type_count++, static_cast<int32_t>(doc));
    add_elt_g_hash_long(p->types, doc, type);
  });
  return ok ? 1 : 0;
}

// ---- Applying ---------------------------------------------------------------------------

int32_t apply_patch_kx_index(kx_index *index, const kx_index_patch *p) {
  if (PUP_FAILED(index != NULL) || PUP_FAILED(p != NULL) || PUP_FAILED(index->docs != NULL)) return 0;
  kx_index_docs *d = index->docs;
  // Checked first, so that a refused patch changes nothing.
  for (uint32_t k = 0; k < p->type_count; ++k) {
    const uint32_t doc = static_cast<uint32_t>(get_at_dl_tab(p->type_docs, k));
    const uint32_t v = get_info_g_hash_long(doc, p->types);
    if (v != kAbsent && v >= 256) {
      d_string *text = init_sprintf_d_string("wrong type in applying patch to index doc=%d\n", static_cast<int32_t>(doc));
      kx_end_process(text != nullptr ? text->buffer : "wrong type in applying patch to index\n");
      free_d_string(text);
      return 0;
    }
  }
  const uint32_t old_highest = index->highest_term_id;
  if (p->highest_term_id > index->highest_term_id && p->highest_term_id < kAbsent)
    index->highest_term_id = p->highest_term_id;
  const uint32_t highest = index->highest_term_id;
  for (uint32_t k = 0; k < p->type_count; ++k) {
    const uint32_t doc = static_cast<uint32_t>(get_at_dl_tab(p->type_docs, k));
    const uint32_t v = get_info_g_hash_long(doc, p->types);
    if (v == kAbsent || doc >= d->n) continue;
    if (d->doc_types == nullptr) d->doc_types = init_d_string(d->n + 1);
    set_at_d_string(d->doc_types, doc, static_cast<char>(v));
  }
  // Flags for every id up to highest + 1.
  if (d->bt_flags == nullptr) d->bt_flags = init_d_string(highest + 2);
  if (d->bt_flags->capacity < highest + 2ull) renew_d_string(d->bt_flags, highest + 2ull);
  for (uint32_t k = d->bt_flags_length; k < highest + 2u && k < d->bt_flags->capacity; ++k) d->bt_flags->buffer[k] = 0;
  if (d->bt_flags_length < highest + 2u) d->bt_flags_length = highest + 2u;
  for (uint32_t k = 0; k < p->term_count; ++k) {
    const uint32_t t = static_cast<uint32_t>(get_at_dl_tab(p->terms, k));
    if (t <= highest && get_info_g_hash_long(t, p->bool_terms) != kAbsent && t < d->bt_flags->capacity)
      d->bt_flags->buffer[t] = 1;
  }
  for (uint32_t t = old_highest + 1; t <= highest; ++t) {
    set_at_dl_tab(index->ft, t, 0);
    set_at_dl_tab(index->tdpos, t, static_cast<int32_t>(kAbsent));
    set_at_dl_tab(index->lastdoc, t, static_cast<int32_t>(kAbsent));
  }
  // Lists: patch entries and old entries, sorted, no repeats.
  std::vector<int32_t> btpos(d->n), list;
  dl_tab *scratch = init_dl_tab(16);
  for (uint32_t i = 0; i < d->n; ++i) {
    std::vector<int32_t> e;
    const uint32_t start = get_info_g_hash_long(i, p->lists);
    if (start != kAbsent)
      for (uint32_t k = start; k < p->list_length && k < p->list->size; ++k) {
        if (p->list->cells[k] == static_cast<int32_t>(kAbsent)) break;
        e.push_back(p->list->cells[k]);
      }
    const int32_t n = get_bt_kx_index_docs(scratch, i, d);
    for (int32_t k = 0; k < n; ++k) e.push_back(scratch->cells[k]);
    if (start != kAbsent) e.erase(e.begin() + (sort_bt(e.data(), e.data() + e.size()) - e.data()), e.end());
    btpos[i] = static_cast<int32_t>(list.size());
    list.insert(list.end(), e.begin(), e.end());
    list.push_back(static_cast<int32_t>(kAbsent));
  }
  free_dl_tab(scratch);
  dl_tab *a = init_dl_tab(btpos.empty() ? 1 : static_cast<uint32_t>(btpos.size()));
  dl_tab *b = init_dl_tab(list.empty() ? 1 : static_cast<uint32_t>(list.size()));
  if (a == nullptr || b == nullptr) {
    free_dl_tab(a);
    free_dl_tab(b);
    return 0;
  }
  if (!btpos.empty()) std::memcpy(a->cells, btpos.data(), btpos.size() * 4);
  if (!list.empty()) std::memcpy(b->cells, list.data(), list.size() * 4);
  free_dl_tab(d->btpos);
  free_dl_tab(d->bt_list);
  d->btpos = a;
  d->bt_list = b;
  d->bt_list_length = static_cast<uint32_t>(list.size());
  return 1;
}

// ---- Type changes -----------------------------------------------------------------------

namespace {

// The byte and mask of bit a of field k of document i, or false.
bool type_bit(const kx_index_docs *d, uint32_t i, uint32_t k, uint32_t a, uint64_t *byte, unsigned char *mask) {
  if (d == nullptr || d->type_bits == nullptr || d->type_widths == nullptr || k >= d->nb_type_fields ||
      d->type_stride <= 0 || i >= d->n)
    return false;
  if (d->type_widths[k] < 0 || a >= static_cast<uint32_t>(d->type_widths[k])) return false;
  uint64_t start = 0;
  for (uint32_t j = 0; j < k; ++j) start += static_cast<uint32_t>(std::max(d->type_widths[j], 0));
  const uint64_t p = start + a;
  if (p / 8 >= static_cast<uint64_t>(d->type_stride)) return false;
  *byte = static_cast<uint64_t>(i) * static_cast<uint32_t>(d->type_stride) + p / 8;
  if (*byte >= d->type_length || *byte >= d->type_bits->capacity) return false;
  *mask = static_cast<unsigned char>(0x80u >> (p % 8));
  return true;
}

int32_t set_bit(kx_index_docs *d, uint32_t i, uint32_t k, uint32_t a, uint32_t v) {
  uint64_t byte = 0;
  unsigned char mask = 0;
  if (!type_bit(d, i, k, a, &byte, &mask)) return 0;
  auto *b = reinterpret_cast<unsigned char *>(d->type_bits->buffer) + byte;
  *b = v != 0 ? static_cast<unsigned char>(*b | mask) : static_cast<unsigned char>(*b & ~mask);
  return 1;
}

}  // namespace

int32_t set_type_value_with_externid_kx_index_type(kx_index *index, uint32_t external, uint32_t k, uint32_t a,
                                                   uint32_t v) {
  if (PUP_FAILED(index != NULL)) return 0;
  const uint32_t i = own_document(index, external);
  if (i != kAbsent) return set_bit(index->docs, i, k, a, v);
  if (index->has_aux && index->aux != nullptr) {
    const uint32_t j = own_document(index->aux, external);
    if (j != kAbsent) return set_bit(index->aux->docs, j, k, a, v);
  }
  return 0;
}

int32_t set_type_value_kx_index_type(kx_index *index, const char *number, uint32_t k, uint32_t a, uint32_t v) {
  if (PUP_FAILED(index != NULL) || PUP_FAILED(number != NULL)) return 0;
  uint32_t i = 0;
  if (!parse_decimal_kx_upkeep(number, &i) || index->docs == nullptr || i >= index->docs->n) return 0;
  return set_bit(index->docs, i, k, a, v);
}

int32_t get_type_value_kx_index_type(const kx_index *index, uint32_t i, uint32_t k, uint32_t a) {
  if (index == nullptr) return 0;
  uint64_t byte = 0;
  unsigned char mask = 0;
  if (!type_bit(index->docs, i, k, a, &byte, &mask)) return 0;
  return (static_cast<unsigned char>(index->docs->type_bits->buffer[byte]) & mask) != 0 ? 1 : 0;
}

void read_type_change_kx_index_type(kx_index *index, FILE *f) {
  if (PUP_FAILED(index != NULL) || PUP_FAILED(f != NULL)) return;
  each_line(f, [&](const std::string &line) {
    if (line[0] < '0' || line[0] > '9') return;
    uint32_t v[4];
    size_t at = 0;
    for (int j = 0; j < 4; ++j) {
      const size_t tab = j < 3 ? line.find('\t', at) : line.size();
      if (tab == std::string::npos || !parse_decimal_kx_upkeep(line.substr(at, tab - at), &v[j])) return;
      at = tab + 1;
    }
    set_type_value_with_externid_kx_index_type(index, v[0], v[1], v[2], v[3]);
  });
}

void load_type_change_kx_index_type(kx_index *index, const char *path) {
  if (PUP_FAILED(index != NULL) || PUP_FAILED(path != NULL)) return;
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return;
  read_type_change_kx_index_type(index, f);
  std::fclose(f);
}

void rm_main_index_patch_kx_upkeep(void *patch);

kx_index_patch_services upkeep_kx_index_patch_services() {
  kx_index_patch_services s{};
  s.init = init_kx_index_patch;
  s.rm = rm_kx_index_patch;
  s.read = read_kx_index_patch;
  s.load_type_changes = load_type_change_kx_index_type;
  s.rm_main_index_patch = rm_main_index_patch_kx_upkeep;
  return s;
}
