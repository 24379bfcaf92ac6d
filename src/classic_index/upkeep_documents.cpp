#include "classic_index/upkeep_documents.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/upkeep_context.h"
#include "classic_index/upkeep_internal.h"
#include "classic_index/upkeep_postings.h"
#include "foundation/d_string.h"
#include "foundation/g_hash.h"
#include "foundation/hooks.h"
#include "foundation/list_set.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/hf_ascii.h"

namespace {

constexpr uint32_t kAbsent = 100000000;

dl_tab *table_of(const std::vector<int32_t> &v) {
  dl_tab *t = init_dl_tab(v.empty() ? 1 : static_cast<uint32_t>(v.size()));
  if (t == nullptr) return nullptr;
  if (!v.empty()) std::memcpy(t->cells, v.data(), v.size() * 4);
  if (v.empty()) t->cells[0] = 0;
  return t;
}

d_string *bytes_of(const std::string &s, uint64_t capacity) {
  d_string *d = init_d_string(capacity > s.size() + 1 ? capacity : s.size() + 1);
  if (d == nullptr) return nullptr;
  memcpy_d_string(d, s.data(), s.size());
  return d;
}

std::string info_string(const kx_index *index, uint32_t i) {
  d_string *s = init_d_string(64);
  get_string_info_kx_index(s, index, i);
  std::string r(s->buffer, s->length);
  free_d_string(s);
  return r;
}

// A 0-ended string of a buffer of `length` bytes, from `offset`.
std::string string_in(const d_string *buffer, uint64_t length, uint64_t offset) {
  if (buffer == nullptr || offset >= length) return std::string();
  const char *p = buffer->buffer + offset;
  return std::string(p, strnlen(p, length - offset));
}

// The documents in their new order (order[new] = old) and the new number
// of each old one (kAbsent when removed), moved through every per-document
// table of the document table.
void move_documents(kx_index *index, const std::vector<uint32_t> &order, const std::vector<uint32_t> &new_of,
                    bool reversal) {
  kx_index_docs *d = index->docs;
  const uint32_t n = d->n;
  const uint32_t m = static_cast<uint32_t>(order.size());
  auto moved_table = [&](dl_tab **slot) {
    if (*slot == nullptr) return;
    std::vector<int32_t> v(m);
    for (uint32_t i = 0; i < m; ++i) v[i] = get_at_dl_tab(*slot, order[i]);
    dl_tab *t = table_of(v);
    if (t == nullptr) return;
    free_dl_tab(*slot);
    *slot = t;
  };
  // Information strings, decoded when coded.
  {
    std::string buffer;
    std::vector<int32_t> offsets(m + 1);
    for (uint32_t i = 0; i < m; ++i) {
      offsets[i] = static_cast<int32_t>(buffer.size());
      buffer += info_string(index, order[i]);
      buffer.push_back('\0');
    }
    offsets[m] = static_cast<int32_t>(buffer.size());
    const uint64_t capacity = d->info != nullptr ? d->info->capacity + 1 : 0;
    dl_tab *t = table_of(offsets);
    d_string *s = bytes_of(buffer, capacity);
    if (t != nullptr && s != nullptr) {
      free_dl_tab(d->info_offsets);
      free_d_string(d->info);
      d->info_offsets = t;
      d->info = s;
      d->info_length = static_cast<uint32_t>(buffer.size());
      if (d->info_bits != nullptr) free_bit_vector(d->info_bits);
      if (d->info_code != nullptr) free_hf_ascii(d->info_code);
      d->info_bits = nullptr;
      d->info_code = nullptr;
      d->info_compressed = 0;
      d->docs_per_info = 0;
    } else {
      free_dl_tab(t);
      free_d_string(s);
    }
  }
  moved_table(&d->dates);
  if (d->date_range_flag == 1) moved_table(&d->end_dates);
  moved_table(&d->token_counts);
  moved_table(&d->extern_ids);
  moved_table(&d->parent_ids);
  if (d->bt_owners != nullptr) {
    moved_table(&d->bt_owners);
    for (uint32_t i = 0; i < m; ++i) {
      const uint32_t o = static_cast<uint32_t>(d->bt_owners->cells[i]);
      if (o < n) d->bt_owners->cells[i] = static_cast<int32_t>(new_of[o] != kAbsent ? new_of[o] : i);
    }
  }
  // Per-document bytes.
  auto moved_bytes = [&](d_string **slot, uint32_t length, uint32_t stride, uint32_t room) -> bool {
    if (*slot == nullptr || stride == 0) return false;
    std::string v(static_cast<size_t>(m) * stride, '\0');
    for (uint32_t i = 0; i < m; ++i)
      for (uint32_t k = 0; k < stride; ++k) {
        const uint64_t at = static_cast<uint64_t>(order[i]) * stride + k;
        if (at < length && at < (*slot)->capacity) v[static_cast<size_t>(i) * stride + k] = (*slot)->buffer[at];
      }
    d_string *s = bytes_of(v, room);
    if (s == nullptr) return false;
    free_d_string(*slot);
    *slot = s;
    return true;
  };
  if (d->doc_types != nullptr) moved_bytes(&d->doc_types, n, 1, m + 1);
  if (d->type_bits != nullptr && d->type_stride > 0 &&
      moved_bytes(&d->type_bits, d->type_length, static_cast<uint32_t>(d->type_stride), 0))
    d->type_length = m * static_cast<uint32_t>(d->type_stride);
  if (reversal) {
    // Disabled flags turn with the documents, one byte beyond them.
    if (d->disabled == nullptr) d->disabled = init_d_string(m + 1);
    std::string v(m + 1, '\0');
    for (uint32_t i = 0; i < m; ++i)
      if (order[i] < d->disabled_length && order[i] < d->disabled->capacity) v[i] = d->disabled->buffer[order[i]];
    d_string *s = bytes_of(v, m + 2);
    if (s != nullptr) {
      free_d_string(d->disabled);
      d->disabled = s;
      d->disabled_length = m + 1;
    }
  } else if (d->disabled != nullptr) {
    std::memset(d->disabled->buffer, 0, d->disabled->capacity);
    d->disabled_length = m < d->disabled->capacity ? m : static_cast<uint32_t>(d->disabled->capacity);
  }
  if (d->norms_flag && d->norms != nullptr) {
    auto *norms = static_cast<float *>(kx_alloc0(sizeof(float) * (m > 0 ? m : 1)));
    if (norms != nullptr) {
      for (uint32_t i = 0; i < m; ++i) norms[i] = order[i] < d->norms_capacity ? d->norms[order[i]] : 0.0f;
      kx_free(d->norms);
      d->norms = norms;
      d->norms_capacity = m > 0 ? m : 1;
    }
  }
  if (d->string_id_offsets != nullptr) {
    std::string buffer;
    std::vector<int32_t> offsets(m);
    for (uint32_t i = 0; i < m; ++i) {
      offsets[i] = static_cast<int32_t>(buffer.size());
      buffer += string_in(d->string_ids, d->string_id_length,
                          static_cast<uint32_t>(get_at_dl_tab(d->string_id_offsets, order[i])));
      buffer.push_back('\0');
    }
    dl_tab *t = table_of(offsets);
    d_string *s = bytes_of(buffer, 0);
    if (t != nullptr && s != nullptr) {
      free_dl_tab(d->string_id_offsets);
      free_d_string(d->string_ids);
      d->string_id_offsets = t;
      d->string_ids = s;
      d->string_id_length = static_cast<uint32_t>(buffer.size());
    } else {
      free_dl_tab(t);
      free_d_string(s);
    }
  }
  if (d->btpos != nullptr && d->bt_list != nullptr) {
    std::vector<int32_t> btpos(m), list;
    for (uint32_t i = 0; i < m; ++i) {
      btpos[i] = static_cast<int32_t>(list.size());
      const uint32_t start = static_cast<uint32_t>(get_at_dl_tab(d->btpos, order[i]));
      for (uint32_t k = start; k < d->bt_list_length && k < d->bt_list->size; ++k) {
        const int32_t t = d->bt_list->cells[k];
        if (t == static_cast<int32_t>(kAbsent)) break;
        list.push_back(t);
      }
      list.push_back(static_cast<int32_t>(kAbsent));
    }
    dl_tab *a = table_of(btpos), *b = table_of(list);
    if (a != nullptr && b != nullptr) {
      free_dl_tab(d->btpos);
      free_dl_tab(d->bt_list);
      d->btpos = a;
      d->bt_list = b;
      d->bt_list_length = static_cast<uint32_t>(list.size());
    } else {
      free_dl_tab(a);
      free_dl_tab(b);
    }
  }
  if (d->extern_ids != nullptr) {
    g_hash_long *map = init_g_hash_long(m > 0 ? m : 1);
    if (map != nullptr) {
      for (uint32_t i = 0; i < m; ++i) add_elt_g_hash_long(map, static_cast<uint32_t>(d->extern_ids->cells[i]), i);
      if (d->extern_to_intern != nullptr) free_g_hash_long(d->extern_to_intern);
      d->extern_to_intern = map;
    }
  }
  d->n = m;
}

bool is_disabled(const kx_index_docs *d, uint32_t i) {
  return d->disabled != nullptr && i < d->disabled_length && i < d->disabled->capacity && d->disabled->buffer[i] != 0;
}

bool refuse_image(const kx_index *index) {
  if (index->owner_tag != -1) return false;
  pup_exeption(KX_LEVEL_ERROR, "the index is a memory image\n");
  return true;
}

// Every term's postings through the writer, each posting's new number given
// by renumber (kAbsent drops it); per term its offset, kept count and the
// new number of its last kept posting. reverse_order writes each list from
// its last posting.
bool rewrite_postings(kx_index *index, const std::string &prefix, const std::vector<uint32_t> &renumber,
                      bool reverse_order, std::vector<int32_t> *tdpos, std::vector<int32_t> *ft,
                      std::vector<int32_t> *lastdoc) {
  upkeep_postings_writer w(index);
  const uint32_t terms = index->highest_term_id + 1;
  tdpos->assign(terms, 0);
  ft->assign(terms, 0);
  lastdoc->assign(terms, 0);
  std::vector<upkeep_posting> list;
  for (uint32_t t = 0; t < terms; ++t) {
    (*tdpos)[t] = static_cast<int32_t>(w.begin_term());
    if (!read_term_postings_kx_upkeep(index, t, &list)) return false;
    const size_t count = list.size();
    for (size_t j = 0; j < count; ++j) {
      const upkeep_posting &p = list[reverse_order ? count - 1 - j : j];
      const uint32_t doc = p.doc < renumber.size() ? renumber[p.doc] : kAbsent;
      if (doc == kAbsent) continue;
      if (!w.put(p, doc)) {
        report_kx_upkeep_error("%s: cannot read the occurrence positions\n",
                               index->occurrence_path != nullptr ? index->occurrence_path->buffer : "");
        return false;
      }
      ++(*ft)[t];
      (*lastdoc)[t] = static_cast<int32_t>(doc);
    }
  }
  return install_postings_kx_upkeep(index, prefix, w);
}

void install_term_tables(kx_index *index, const std::vector<int32_t> &tdpos, const std::vector<int32_t> &ft,
                         const std::vector<int32_t> &lastdoc) {
  for (auto [slot, v] : {std::pair{&index->tdpos, &tdpos}, std::pair{&index->ft, &ft}, std::pair{&index->lastdoc, &lastdoc}}) {
    dl_tab *t = table_of(*v);
    if (t == nullptr) continue;
    free_dl_tab(*slot);
    *slot = t;
  }
}

void disable_units(kx_index *index, uint64_t input_id, uint32_t f) {
  for (uint32_t i = 0; i < f; ++i) {
    const uint64_t e = input_id * f + i;
    if (e >= kAbsent) return;
    const uint32_t j = get_internal_universal_id_kx_index(static_cast<uint32_t>(e), index);
    if (j != kAbsent) disable_doc_kx_index_docs(j, index);
  }
}

}  // namespace

// ---- Addresses ---------------------------------------------------------------------------

uint32_t calc_url_hash_value_kx_index(const char *text, uint32_t m) {
  if (text == nullptr || m == 0) return 0;
  uint32_t h = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p)
    h = (h * 128u + *p) % m;
  return h;
}

std::string address_of_info_kx_upkeep(const std::string &info) {
  if (info.compare(0, 4, "url=") != 0) return std::string();
  const size_t end = info.find_first_of("\r\n", 4);
  return info.substr(4, end == std::string::npos ? std::string::npos : end - 4);
}

url_table_kx_upkeep::url_table_kx_upkeep(const kx_index *index) {
  n_ = get_nb_doc_kx_index(index);
  m_ = 2 * n_;
  if (n_ == 0) return;
  lists_ = init_long_list_set(m_, 1);
  for (uint32_t i = 0; i < n_; ++i) {
    std::string a = address_of_info_kx_upkeep(info_string(index, i));
    if (a.empty() && info_string(index, i).compare(0, 4, "url=") != 0) continue;
    push_cell_long_list_set(lists_, static_cast<int32_t>(calc_url_hash_value_kx_index(a.c_str(), m_)),
                            static_cast<int32_t>(i));
    addresses_.resize(n_);
    addresses_[i] = std::move(a);
  }
}

url_table_kx_upkeep::~url_table_kx_upkeep() {
  if (lists_ != nullptr) rm_long_list_set(lists_, 0);
}

uint32_t url_table_kx_upkeep::find(const char *address) const {
  if (lists_ == nullptr || address == nullptr || addresses_.empty()) return kAbsent;
  dl_tab *out = init_dl_tab(8);
  const int32_t count =
      dump_list_long_list_set(out, static_cast<int32_t>(calc_url_hash_value_kx_index(address, m_)), lists_);
  uint32_t found = kAbsent;
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t doc = static_cast<uint32_t>(out->cells[k]);
    if (doc < addresses_.size() && addresses_[doc] == address) {
      found = doc;
      break;
    }
  }
  free_dl_tab(out);
  return found;
}

uint32_t find_document_by_url_kx_index(const kx_index *index, const char *address) {
  if (index == nullptr) return kAbsent;
  return url_table_kx_upkeep(index).find(address);
}

// ---- Disabling ---------------------------------------------------------------------------

void disable_document_with_id_kx_index(kx_index *index, void *, const char *path,
                                       const collection_context *context) {
  if (PUP_FAILED(index != NULL) || PUP_FAILED(path != NULL)) return;
  const uint32_t f = index_field_count_kx_upkeep(context);
  for_each_line_kx_upkeep(path, [&](const std::string &line, uint32_t number) {
    uint32_t d = 0;
    if (!parse_decimal_kx_upkeep(line, &d)) {
      report_kx_upkeep_line(path, number, "not a document id");
      return;
    }
    disable_units(index, d, f);
  });
}

void disable_document_kx_index(kx_index *index, void *, const char *path, const collection_context *context) {
  if (PUP_FAILED(index != NULL) || PUP_FAILED(path != NULL)) return;
  const uint32_t f = index_field_count_kx_upkeep(context);
  const url_table_kx_upkeep urls(index);
  for_each_line_kx_upkeep(path, [&](const std::string &line, uint32_t number) {
    const uint32_t e = urls.find(line.c_str());
    if (e == kAbsent) {
      report_kx_upkeep_line(path, number, "no document has this address");
      return;
    }
    for (uint32_t i = 0; i < f; ++i) disable_doc_kx_index_docs(e + i, index);
  });
}

void disable_document_kx_index_old(kx_index *index, void *, const char *path, const collection_context *context) {
  if (PUP_FAILED(index != NULL) || PUP_FAILED(path != NULL)) return;
  const kx_upkeep_context_services &s = kx_upkeep_context_service_table();
  const uint32_t f = index_field_count_kx_upkeep(context);
  for_each_line_kx_upkeep(path, [&](const std::string &line, uint32_t number) {
    int32_t entry = -1;
    if (context == nullptr || s.check_file_type == nullptr || s.document_id_of_file == nullptr ||
        s.check_file_type(&entry, line.c_str(), context) != 1) {
      report_kx_upkeep_line(path, number, "not a document type of the collection");
      return;
    }
    const int64_t d = s.document_id_of_file(context, index->tokenizer, line.c_str(), entry);
    if (d < 0 || d >= kAbsent) {
      report_kx_upkeep_line(path, number, "no document id");
      return;
    }
    disable_units(index, static_cast<uint64_t>(d), f);
  });
}

// ---- Deleting and reversing ----------------------------------------------------------------

int32_t delete_disabled_documents_kx_index(kx_index *index, const char *prefix) {
  if (PUP_FAILED(index != NULL) || PUP_FAILED(prefix != NULL) || PUP_FAILED(index->docs != NULL)) return 0;
  if (refuse_image(index) || !check_target_kx_upkeep(index, prefix)) return 0;
  const kx_index_docs *d = index->docs;
  const uint32_t n = d->n;
  std::vector<uint32_t> order, new_of(n, kAbsent);
  for (uint32_t i = 0; i < n; ++i)
    if (!is_disabled(d, i)) {
      new_of[i] = static_cast<uint32_t>(order.size());
      order.push_back(i);
    }
  std::vector<int32_t> tdpos, ft, lastdoc;
  if (!rewrite_postings(index, prefix, new_of, false, &tdpos, &ft, &lastdoc)) return 0;
  install_term_tables(index, tdpos, ft, lastdoc);
  move_documents(index, order, new_of, false);
  return 1;
}

int32_t reverse_kx_index(kx_index *index, const char *prefix) {
  if (PUP_FAILED(index != NULL) || PUP_FAILED(prefix != NULL) || PUP_FAILED(index->docs != NULL)) return 0;
  if (refuse_image(index) || !check_target_kx_upkeep(index, prefix)) return 0;
  const uint32_t n = index->docs->n;
  const uint32_t terms = index->highest_term_id + 1;
  std::vector<int32_t> doc_ft(terms);
  for (uint32_t t = 0; t < terms; ++t) doc_ft[t] = static_cast<int32_t>(get_doc_ft_kx_index(index, t, 1));
  std::vector<uint32_t> order(n), new_of(n);
  for (uint32_t i = 0; i < n; ++i) {
    order[i] = n - 1 - i;
    new_of[i] = n - 1 - i;
  }
  std::vector<int32_t> tdpos, ft, lastdoc;
  if (!rewrite_postings(index, prefix, new_of, true, &tdpos, &ft, &lastdoc)) return 0;
  // ft is unchanged by a reversal: the counts read back are the same.
  install_term_tables(index, tdpos, ft, lastdoc);
  if (dl_tab *t = table_of(doc_ft)) {
    free_dl_tab(index->doc_ft);
    index->doc_ft = t;
    index->doc_ft_flag = 1;
  }
  move_documents(index, order, new_of, true);
  return 1;
}

// ---- Compression of the information strings -----------------------------------------------

d_string *compress_kx_index(kx_index *index) {
  if (PUP_FAILED(index != NULL) || PUP_FAILED(index->docs != NULL)) return nullptr;
  kx_index_docs *d = index->docs;
  if (d->info_compressed) return nullptr;
  int32_t counts[256];
  for (int32_t &c : counts) c = 1;
  for (uint32_t k = 0; k < d->info_length && d->info != nullptr && k < d->info->capacity; ++k)
    ++counts[static_cast<unsigned char>(d->info->buffer[k])];
  hf_ascii *code = make_hf_code_hf_ascii(counts);
  if (code == nullptr) return nullptr;
  bit_vector *bv = init_bit_vector(d->info_length * 8 + 64);
  d_string *empty = init_d_string(10);
  std::vector<int32_t> offsets(d->n + 1);
  uint64_t bits = 0;
  bool ok = bv != nullptr && empty != nullptr;
  for (uint32_t i = 0; ok && i < d->n; ++i) {
    if (bits > INT32_MAX) ok = false;
    offsets[i] = static_cast<int32_t>(bits);
    const std::string s = info_string(index, i);
    for (size_t k = 0; ok && k <= s.size(); ++k) {
      const int32_t used = encode_bv_hf_ascii(bv, static_cast<uint32_t>(bits),
                                              k < s.size() ? static_cast<unsigned char>(s[k]) : 0, code);
      if (used <= 0) ok = false;
      bits += static_cast<uint64_t>(used);
    }
  }
  offsets[d->n] = static_cast<int32_t>(bits);
  dl_tab *t = ok ? table_of(offsets) : nullptr;
  if (!ok || t == nullptr) {
    free_hf_ascii(code);
    if (bv != nullptr) free_bit_vector(bv);
    free_d_string(empty);
    free_dl_tab(t);
    return nullptr;
  }
  const uint32_t size = static_cast<uint32_t>(bits / 8 + 10);
  if (bv->byte_size < size)
    adjust_size_bv(bv, size);
  else
    cut_size_bv(bv, size);
  free_dl_tab(d->info_offsets);
  d->info_offsets = t;
  free_d_string(d->info);
  d->info = empty;
  d->info_length = 9;
  d->info_bits = bv;
  d->info_code = code;
  d->info_compressed = 1;
  d->docs_per_info = 1;
  return empty;
}

// ---- Per-term statistics -------------------------------------------------------------------

uint32_t get_doc_ft_kx_index(kx_index *index, uint32_t term, int32_t compute) {
  if (PUP_FAILED(index != NULL)) return 0;
  if (term > index->highest_term_id) return 0;
  if (index->doc_ft != nullptr) {
    const int32_t v = get_at_dl_tab(index->doc_ft, term);
    if (v != 0 || compute == 0) return static_cast<uint32_t>(v);
  } else if (compute == 0) {
    return 0;
  } else {
    index->doc_ft = init_dl_tab(index->highest_term_id + 1);
    if (index->doc_ft != nullptr) std::memset(index->doc_ft->cells, 0, index->doc_ft->size * 4);
  }
  std::vector<upkeep_posting> list;
  if (!read_term_postings_kx_upkeep(index, term, &list)) return 0;
  const dl_tab *parents = index->docs != nullptr ? index->docs->parent_ids : nullptr;
  uint32_t runs = 0;
  int32_t previous = static_cast<int32_t>(kAbsent);
  for (const upkeep_posting &p : list) {
    const int32_t parent = get_at_dl_tab(parents, p.doc);
    if (parent != previous) ++runs;
    previous = parent;
  }
  return runs;
}

void compute_boolean_term_ft_kx_index(kx_index *index) {
  if (PUP_FAILED(index != NULL) || index->docs == nullptr || index->ft == nullptr) return;
  const kx_index_docs *d = index->docs;
  const uint32_t terms = index->highest_term_id + 1;
  for (uint32_t t = 0; t < terms && t < d->bt_flags_length; ++t)
    if (d->bt_flags != nullptr && t < d->bt_flags->capacity && d->bt_flags->buffer[t] == 1) set_at_dl_tab(index->ft, t, 0);
  if (d->btpos == nullptr || d->bt_list == nullptr) return;
  for (uint32_t i = 0; i < d->n; ++i) {
    const uint32_t start = static_cast<uint32_t>(get_at_dl_tab(d->btpos, i));
    for (uint32_t k = start; k < d->bt_list_length && k < d->bt_list->size; ++k) {
      const uint32_t t = static_cast<uint32_t>(d->bt_list->cells[k]);
      if (t == kAbsent) break;
      if (t < terms) set_at_dl_tab(index->ft, t, get_at_dl_tab(index->ft, t) + 1);
    }
  }
}
