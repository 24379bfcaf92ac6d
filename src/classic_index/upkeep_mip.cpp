#include "classic_index/upkeep_mip.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "classic_index/classic_read.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_patch.h"
#include "classic_index/upkeep_bool.h"
#include "classic_index/upkeep_context.h"
#include "classic_index/upkeep_internal.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/g_hash.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"

namespace {

constexpr uint32_t kAbsent = 100000000;
using patch_t = kx_index_main_index_patch;

void write_table(FILE *f, uint32_t n, const dl_tab *t) {
  kx_write_int32_t(f, static_cast<int32_t>(n));
  for (uint32_t i = 0; i < n; ++i) kx_write_int32_t(f, get_at_dl_tab(t, i));
}

std::vector<int32_t> list_in(const patch_t *p, uint32_t doc, bool *found) {
  std::vector<int32_t> v;
  const uint32_t start = p != nullptr && p->lists != nullptr ? get_info_g_hash_long(doc, p->lists) : kAbsent;
  *found = start != kAbsent;
  if (!*found) return v;
  for (uint32_t k = start; k < p->list_length && k < p->list->size; ++k) {
    if (p->list->cells[k] == static_cast<int32_t>(kAbsent)) break;
    v.push_back(p->list->cells[k]);
  }
  return v;
}

// The document's list joins the patch (a new start when it had one).
void put_list(patch_t *p, uint32_t doc, const std::vector<int32_t> &entries) {
  if (get_info_g_hash_long(doc, p->lists) == kAbsent) set_at_dl_tab(p->list_docs, p->list_doc_count++, static_cast<int32_t>(doc));
  add_elt_g_hash_long(p->lists, doc, p->list_length);
  for (int32_t t : entries) set_at_dl_tab(p->list, p->list_length++, t);
  set_at_dl_tab(p->list, p->list_length++, static_cast<int32_t>(kAbsent));
}

void put_deleted(patch_t *p, uint32_t doc) {
  if (get_info_g_hash_long(doc, p->deleted_map) != kAbsent) return;
  add_elt_g_hash_long(p->deleted_map, doc, 1);
  set_at_dl_tab(p->deleted, p->deleted_count++, static_cast<int32_t>(doc));
}

const char *string_of(const patch_t *p, uint32_t t) {
  const uint32_t o = t < p->string_count ? static_cast<uint32_t>(get_at_dl_tab(p->string_offsets, t)) : 0;
  return o != 0 && o < p->string_length ? p->strings->buffer + o : nullptr;
}

void put_string(patch_t *p, uint32_t t, const char *s) {
  if (string_of(p, t) != nullptr || s == nullptr) return;
  if (t >= p->string_count) p->string_count = t + 1;
  set_at_dl_tab(p->string_offsets, t, static_cast<int32_t>(p->string_length));
  const uint64_t n = std::strlen(s) + 1;
  if (p->string_length + n > p->strings->capacity) renew_d_string(p->strings, 2 * (p->string_length + n));
  std::memcpy(p->strings->buffer + p->string_length, s, n);
  p->string_length += static_cast<uint32_t>(n);
  p->strings->length = p->string_length;
}

// The current list of a document: this patch's, the index's loaded
// main-index patch's, or the document table's.
std::vector<int32_t> current_list(const patch_t *p, const kx_index *index, uint32_t doc) {
  bool found = false;
  std::vector<int32_t> v = list_in(p, doc, &found);
  if (found) return v;
  v = list_in(static_cast<const patch_t *>(index->main_index_patch), doc, &found);
  if (found) return v;
  dl_tab *out = init_dl_tab(16);
  const int32_t n = get_bt_kx_index_docs(out, doc, index->docs);
  v.assign(out->cells, out->cells + n);
  free_dl_tab(out);
  return v;
}

std::string address_of(const std::string &line) {
  const size_t arrow = line.find(" <== ");
  return arrow == std::string::npos ? line : line.substr(0, arrow);
}

std::pair<std::string, std::string> field_value(const std::string &line) {
  const size_t arrow = line.find(" <== ");
  if (arrow == std::string::npos) return {};
  const std::string rest = line.substr(arrow + 5);
  const size_t colon = rest.find(':');
  return {rest.substr(0, colon), colon == std::string::npos ? std::string() : rest.substr(colon + 1)};
}

patch_t *copy_shape(const patch_t *a) {
  patch_t *p = init_kx_index_main_index_patch();
  if (p == nullptr) return nullptr;
  p->doc_count = a->doc_count;
  p->highest_new_term_id = a->highest_new_term_id;
  return p;
}

void copy_strings(patch_t *p, const patch_t *a) {
  for (uint32_t t = 0; t < a->string_count; ++t) put_string(p, t, string_of(a, t));
  p->string_count = std::max(p->string_count, a->string_count);
}

}  // namespace

kx_index_main_index_patch *init_kx_index_main_index_patch() {
  auto *p = static_cast<patch_t *>(kx_alloc0(sizeof(patch_t)));
  if (p == nullptr) return nullptr;
  p->string_offsets = init_dl_tab(100000);
  p->strings = init_d_string(1000);
  p->string_length = 1;
  p->lists = init_g_hash_long(1000);
  p->list_docs = init_dl_tab(1000);
  p->list = init_dl_tab(1000);
  p->deleted_map = init_g_hash_long(1000);
  p->deleted = init_dl_tab(1000);
  if (p->string_offsets == nullptr || p->strings == nullptr || p->lists == nullptr || p->list_docs == nullptr ||
      p->list == nullptr || p->deleted_map == nullptr || p->deleted == nullptr) {
    rm_kx_index_main_index_patch(p);
    return nullptr;
  }
  std::memset(p->string_offsets->cells, 0, p->string_offsets->size * 4);
  std::memset(p->strings->buffer, 0, p->strings->capacity);
  p->strings->length = 1;
  return p;
}

void rm_kx_index_main_index_patch(kx_index_main_index_patch *p) {
  if (p == nullptr) return;
  for (g_hash_long *m : {p->lists, p->deleted_map})
    if (m != nullptr) free_g_hash_long(m);
  for (dl_tab *t : {p->string_offsets, p->list_docs, p->list, p->deleted}) free_dl_tab(t);
  free_d_string(p->strings);
  free_d_string(p->deleted_flags);
  kx_free(p);
}

int write_kx_index_main_index_patch(FILE *f, const kx_index_main_index_patch *p) {
  if (PUP_FAILED(f != NULL) || PUP_FAILED(p != NULL)) return 0;
  kx_write_int32_t(f, static_cast<int32_t>(p->highest_new_term_id));
  write_table(f, p->string_count, p->string_offsets);
  kx_write_int32_t(f, static_cast<int32_t>(p->string_length));
  std::vector<unsigned char> block(4ull * p->string_length, 0);
  std::memcpy(block.data(), p->strings->buffer, std::min<uint64_t>(p->string_length, p->strings->capacity));
  if (!block.empty() && std::fwrite(block.data(), 1, block.size(), f) != block.size()) return 0;
  if (!write_g_hash_long(f, p->lists)) return 0;
  write_table(f, p->list_doc_count, p->list_docs);
  write_table(f, p->list_length, p->list);
  if (!write_g_hash_long(f, p->deleted_map)) return 0;
  write_table(f, p->deleted_count, p->deleted);
  kx_write_int32_t(f, static_cast<int32_t>(p->doc_count));
  return std::ferror(f) ? 0 : 1;
}

int read_kx_index_main_index_patch(kx_index_main_index_patch *p, FILE *f) {
  if (PUP_FAILED(p != NULL) || PUP_FAILED(f != NULL)) return 0;
  classic_source in(f);
  patch_t r{};
  bool ok = false;
  do {
    r.highest_new_term_id = in.u32();
    r.string_count = in.u32();
    if (in.bad() || !in.room(r.string_count)) break;
    if ((r.string_offsets = in.table(r.string_count, r.string_count + 1)) == nullptr) break;
    r.string_length = in.u32();
    if (in.bad() || r.string_length == 0 || !in.room(r.string_length, 4)) break;
    if ((r.strings = init_d_string(4ull * r.string_length + 1)) == nullptr) break;
    if (!in.bytes(r.strings->buffer, 4ull * r.string_length)) break;
    r.strings->length = r.string_length;
    if (r.strings->buffer[r.string_length - 1] != 0) break;  // the last string ends inside
    bool within = true;
    for (uint32_t t = 0; t < r.string_count; ++t)
      if (static_cast<uint32_t>(r.string_offsets->cells[t]) >= r.string_length) within = false;
    if (!within) break;
    if ((r.lists = read_g_hash_long(f)) == nullptr) break;
    in.resync();
    r.list_doc_count = in.u32();
    if (in.bad() || !in.room(r.list_doc_count)) break;
    if ((r.list_docs = in.table(r.list_doc_count, r.list_doc_count + 1)) == nullptr) break;
    r.list_length = in.u32();
    if (in.bad() || !in.room(r.list_length)) break;
    if ((r.list = in.table(r.list_length, r.list_length + 1)) == nullptr) break;
    for (uint32_t k = 0; k < r.list_doc_count; ++k) {
      const uint32_t start = get_info_g_hash_long(static_cast<uint32_t>(r.list_docs->cells[k]), r.lists);
      if (start != kAbsent && start > r.list_length) within = false;
    }
    if (!within) break;
    if ((r.deleted_map = read_g_hash_long(f)) == nullptr) break;
    in.resync();
    r.deleted_count = in.u32();
    if (in.bad() || !in.room(r.deleted_count)) break;
    if ((r.deleted = in.table(r.deleted_count, r.deleted_count + 1)) == nullptr) break;
    r.doc_count = in.u32();
    if (in.bad()) break;
    ok = true;
  } while (false);
  if (!ok) {
    for (g_hash_long *m : {r.lists, r.deleted_map})
      if (m != nullptr) free_g_hash_long(m);
    for (dl_tab *t : {r.string_offsets, r.list_docs, r.list, r.deleted}) free_dl_tab(t);
    free_d_string(r.strings);
    pup_exeption(KX_LEVEL_ERROR, "Bad main-index patch in file.\n");
    return 0;
  }
  freeze_g_hash_long(r.lists);
  freeze_g_hash_long(r.deleted_map);
  for (g_hash_long *m : {p->lists, p->deleted_map})
    if (m != nullptr) free_g_hash_long(m);
  for (dl_tab *t : {p->string_offsets, p->list_docs, p->list, p->deleted}) free_dl_tab(t);
  free_d_string(p->strings);
  free_d_string(p->deleted_flags);
  *p = r;
  return 1;
}

int32_t build_kx_index_main_index_patch(kx_index_main_index_patch *p, const char *deletions, const char *additions,
                                        const char *removals, kx_index *index, const collection_context *context) {
  if (PUP_FAILED(p != NULL) || PUP_FAILED(index != NULL) || PUP_FAILED(index->docs != NULL)) return 0;
  if (p->lists->dynamic == nullptr || p->deleted_map->dynamic == nullptr) {
    kx_end_process("the main-index patch is read only\n");
    return 0;
  }
  const uint32_t f = index_field_count_kx_upkeep(context);
  p->doc_count = index->docs->n;
  const url_table_kx_upkeep urls(index);
  bool ok = true;
  auto owner = [&](uint32_t j) {
    const int32_t o = index->docs->bt_owners != nullptr && j < index->docs->bt_owners->size
                          ? index->docs->bt_owners->cells[j]
                          : static_cast<int32_t>(j);
    return o >= 0 && static_cast<uint32_t>(o) < index->docs->n ? static_cast<uint32_t>(o) : j;
  };
  if (deletions != nullptr)
    for_each_line_kx_upkeep(deletions, [&](const std::string &line, uint32_t) {
      if (!ok) return;
      const uint32_t j = urls.find(line.c_str());
      if (j == kAbsent) return;
      if (j + 1 < f) {
        kx_end_process("mip corrupt\n");
        ok = false;
        return;
      }
      for (uint32_t k = 0; k < f; ++k) put_deleted(p, j - k);
    });
  if (!ok) return 0;
  if (removals != nullptr)
    for_each_line_kx_upkeep(removals, [&](const std::string &line, uint32_t) {
      const uint32_t j = urls.find(address_of(line).c_str());
      if (j == kAbsent) return;
      const auto [field, value] = field_value(line);
      const std::string term = boolean_term_kx_upkeep(field, value);
      ALPH_O *a = index->alph;
      const uint32_t t = a != nullptr && a->inString != nullptr && !term.empty() ? a->inString(a, term.c_str(), nullptr)
                                                                                   : kAbsent;
      if (t == kAbsent) return;
      const uint32_t o = owner(j);
      std::vector<int32_t> e = current_list(p, index, o);
      e.erase(std::remove(e.begin(), e.end(), static_cast<int32_t>(t)), e.end());
      put_list(p, o, e);
    });
  if (additions != nullptr)
    for_each_line_kx_upkeep(additions, [&](const std::string &line, uint32_t number) {
      const uint32_t j = urls.find(address_of(line).c_str());
      if (j == kAbsent) return;
      const auto [field, value] = field_value(line);
      const std::string term = boolean_term_kx_upkeep(field, value);
      ALPH_O *a = index->alph;
      if (a == nullptr || a->inAddString == nullptr || term.empty()) {
        report_kx_upkeep_line(additions, number, "no boolean term");
        return;
      }
      const uint32_t t = a->inAddString(a, term.c_str());
      if (t >= kAbsent) return;
      if (t > index->highest_term_id) {
        p->highest_new_term_id = std::max(p->highest_new_term_id, t);
        put_string(p, t, term.c_str());
      }
      const uint32_t o = owner(j);
      std::vector<int32_t> e = current_list(p, index, o);
      if (std::find(e.begin(), e.end(), static_cast<int32_t>(t)) == e.end()) {
        auto at = std::find_if(e.begin(), e.end(), [&](int32_t x) { return x > static_cast<int32_t>(t); });
        e.insert(at, static_cast<int32_t>(t));
      }
      put_list(p, o, e);
    });
  return 1;
}

kx_index_main_index_patch *union_kx_index_main_index_patch(const kx_index_main_index_patch *a,
                                                           const kx_index_main_index_patch *b) {
  if (PUP_FAILED(a != NULL) || PUP_FAILED(b != NULL)) return nullptr;
  if (a->doc_count != b->doc_count) {
    kx_end_process("can't union two patch without the same document sets\n");
    return nullptr;
  }
  patch_t *p = copy_shape(a);
  if (p == nullptr) return nullptr;
  p->highest_new_term_id = std::max(a->highest_new_term_id, b->highest_new_term_id);
  for (const patch_t *x : {a, b})
    for (uint32_t k = 0; k < x->deleted_count; ++k) put_deleted(p, static_cast<uint32_t>(get_at_dl_tab(x->deleted, k)));
  copy_strings(p, a);
  copy_strings(p, b);
  bool found = false;
  for (uint32_t k = 0; k < b->list_doc_count; ++k) {
    const uint32_t d = static_cast<uint32_t>(get_at_dl_tab(b->list_docs, k));
    if (get_info_g_hash_long(d, p->lists) == kAbsent) put_list(p, d, list_in(b, d, &found));
  }
  for (uint32_t k = 0; k < a->list_doc_count; ++k) {
    const uint32_t d = static_cast<uint32_t>(get_at_dl_tab(a->list_docs, k));
    if (get_info_g_hash_long(d, p->lists) == kAbsent) put_list(p, d, list_in(a, d, &found));
  }
  return p;
}

kx_index_main_index_patch *reverse_patch_kx_index_main_index_patch(const kx_index_main_index_patch *a) {
  if (PUP_FAILED(a != NULL)) return nullptr;
  patch_t *p = copy_shape(a);
  if (p == nullptr) return nullptr;
  const uint32_t n = a->doc_count;
  auto turned = [n](uint32_t d) { return d < n ? n - 1 - d : d; };
  for (uint32_t k = 0; k < a->deleted_count; ++k) put_deleted(p, turned(static_cast<uint32_t>(get_at_dl_tab(a->deleted, k))));
  copy_strings(p, a);
  // The whole patch list is copied; each document keeps its start.
  for (uint32_t k = 0; k < a->list_length; ++k) set_at_dl_tab(p->list, k, get_at_dl_tab(a->list, k));
  p->list_length = a->list_length;
  for (uint32_t k = 0; k < a->list_doc_count; ++k) {
    const uint32_t d = static_cast<uint32_t>(get_at_dl_tab(a->list_docs, k));
    set_at_dl_tab(p->list_docs, p->list_doc_count++, static_cast<int32_t>(turned(d)));
    add_elt_g_hash_long(p->lists, turned(d), get_info_g_hash_long(d, a->lists));
  }
  return p;
}

void apply_patch_kx_index_main_index_patch(kx_index *index, void *, const kx_index_main_index_patch *p) {
  if (PUP_FAILED(index != NULL) || PUP_FAILED(p != NULL) || PUP_FAILED(index->docs != NULL)) return;
  kx_index_docs *d = index->docs;
  for (uint32_t k = 0; k < p->deleted_count; ++k) {
    const uint32_t doc = static_cast<uint32_t>(get_at_dl_tab(p->deleted, k));
    if (doc < d->n) disable_doc_kx_index_docs(doc, index);
  }
  struct doc_list {
    uint32_t doc;
    std::vector<int32_t> terms;
  };
  std::vector<doc_list> pending;
  bool found = false;
  for (uint32_t k = 0; k < p->list_doc_count; ++k) {
    const uint32_t doc = static_cast<uint32_t>(get_at_dl_tab(p->list_docs, k));
    doc_list l{doc, list_in(p, doc, &found)};
    for (int32_t t : l.terms) {
      const uint32_t u = static_cast<uint32_t>(t);
      if (u >= kAbsent) continue;
      if (u > index->highest_term_id) {
        for (uint32_t v = index->highest_term_id + 1; v <= u; ++v) {
          set_at_dl_tab(index->ft, v, 0);
          set_at_dl_tab(index->tdpos, v, static_cast<int32_t>(kAbsent));
          set_at_dl_tab(index->lastdoc, v, static_cast<int32_t>(kAbsent));
        }
        index->highest_term_id = u;
        if (const char *s = string_of(p, u)) register_bool_string_kx_upkeep(d, u, s);
      }
      set_bool_term_flag_kx_index_docs(d, u);
    }
    pending.push_back(std::move(l));
  }
  std::vector<int32_t> btpos(d->n), list;
  dl_tab *scratch = init_dl_tab(16);
  size_t next = 0;
  for (uint32_t i = 0; i < d->n; ++i) {
    btpos[i] = static_cast<int32_t>(list.size());
    if (next < pending.size() && pending[next].doc == i) {
      list.insert(list.end(), pending[next].terms.begin(), pending[next].terms.end());
      ++next;
    } else {
      const int32_t n = get_bt_kx_index_docs(scratch, i, d);
      list.insert(list.end(), scratch->cells, scratch->cells + n);
    }
    list.push_back(static_cast<int32_t>(kAbsent));
  }
  free_dl_tab(scratch);
  dl_tab *a = init_dl_tab(btpos.empty() ? 1 : static_cast<uint32_t>(btpos.size()));
  dl_tab *b = init_dl_tab(list.empty() ? 1 : static_cast<uint32_t>(list.size()));
  if (a == nullptr || b == nullptr) {
    free_dl_tab(a);
    free_dl_tab(b);
    return;
  }
  if (!btpos.empty()) std::memcpy(a->cells, btpos.data(), btpos.size() * 4);
  if (!list.empty()) std::memcpy(b->cells, list.data(), list.size() * 4);
  free_dl_tab(d->btpos);
  free_dl_tab(d->bt_list);
  d->btpos = a;
  d->bt_list = b;
  d->bt_list_length = static_cast<uint32_t>(list.size());
}

int32_t load_kx_index_main_index_patch_kx_index(kx_index *index, const char *prefix) {
  if (PUP_FAILED(index != NULL) || PUP_FAILED(prefix != NULL)) return 0;
  FILE *f = std::fopen((std::string(prefix) + ".mip").c_str(), "rb");
  if (f == nullptr) return 0;
  patch_t *p = init_kx_index_main_index_patch();
  const int ok = p != nullptr ? read_kx_index_main_index_patch(p, f) : 0;
  std::fclose(f);
  if (!ok) {
    rm_kx_index_main_index_patch(p);
    return 0;
  }
  const uint32_t n = get_nb_doc_kx_index(index);
  if (p->doc_count != n) {
    rm_kx_index_main_index_patch(p);
    kx_end_process("the patch and the index mismatch\n");
    return 0;
  }
  p->deleted_flags = init_d_string(n + 10);
  if (p->deleted_flags == nullptr) {
    rm_kx_index_main_index_patch(p);
    return 0;
  }
  std::memset(p->deleted_flags->buffer, 0, n + 10);
  p->deleted_flags->length = n + 10;
  for (uint32_t k = 0; k < p->deleted_count; ++k) {
    const uint32_t doc = static_cast<uint32_t>(get_at_dl_tab(p->deleted, k));
    if (doc < n + 10) p->deleted_flags->buffer[doc] = 1;
  }
  kx_index_patch_services &s = kx_index_patch_service_table();
  if (index->main_index_patch != nullptr && s.rm_main_index_patch != nullptr) s.rm_main_index_patch(index->main_index_patch);
  index->main_index_patch = p;
  return 1;
}

void rm_main_index_patch_kx_upkeep(void *patch) {
  rm_kx_index_main_index_patch(static_cast<kx_index_main_index_patch *>(patch));
}
