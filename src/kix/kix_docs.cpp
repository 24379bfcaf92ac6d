// Document table: the record, filling it, and its getters.
#include "kix/kix_docs.h"

#include <cstring>
#include <initializer_list>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "kix/kix_alph.h"

namespace {

template <class T>
bool grow(T **cells, uint64_t *capacity, uint64_t need) {
  if (need <= *capacity) return true;
  uint64_t n = *capacity * 2 > need ? *capacity * 2 : need;
  if (n < 16) n = 16;
  auto *bigger = static_cast<T *>(kx_realloc(*cells, n * sizeof(T)));
  if (bigger == nullptr) return false;
  memset(bigger + *capacity, 0, (n - *capacity) * sizeof(T));
  *cells = bigger;
  *capacity = n;
  return true;
}

bool grow_vdocs(kix_docs *d, uint64_t need) {
  uint64_t cap = d->vdoc_capacity;
  if (need <= cap) return true;
  uint64_t n = cap * 2 > need ? cap * 2 : need;
  if (n < 16) n = 16;
  if (n > UINT32_MAX / 4) return false;
  bool ok = true;
  auto one = [&](auto **cells) {
    uint64_t c = cap;
    if (ok && !grow(cells, &c, n)) ok = false;
  };
  one(&d->first_doc_id);
  one(&d->url_offsets);
  one(&d->info_offsets);
  one(&d->dates);
  one(&d->bool_offsets);
  if (d->has_to_dates) one(&d->to_dates);
  if (d->has_int_sorter) one(&d->int_sorter);
  if (d->has_term_counts) one(&d->term_counts);
  if (d->has_x) one(&d->x);
  if (d->has_y) one(&d->y);
  if (d->has_z) one(&d->z);
  if (ok && d->nb_int_fields != 0) {
    uint64_t c = cap * d->nb_int_fields;
    ok = grow(&d->int_fields, &c, n * d->nb_int_fields);
  }
  if (ok) d->vdoc_capacity = static_cast<uint32_t>(n);
  return ok;
}

}  // namespace

kix_docs *init_kix_docs() { return static_cast<kix_docs *>(kx_alloc0(sizeof(kix_docs))); }

void rm_kix_docs(kix_docs *d, int32_t) {
  if (d == nullptr || d->relocated) return;
  for (void *p : {static_cast<void *>(d->info_id), static_cast<void *>(d->type),
                  static_cast<void *>(d->first_doc_id), static_cast<void *>(d->url_offsets),
                  static_cast<void *>(d->urls), static_cast<void *>(d->info_offsets),
                  static_cast<void *>(d->infos), static_cast<void *>(d->dates),
                  static_cast<void *>(d->to_dates), static_cast<void *>(d->bool_offsets),
                  static_cast<void *>(d->bool_ids), static_cast<void *>(d->int_sorter),
                  static_cast<void *>(d->term_counts), static_cast<void *>(d->x),
                  static_cast<void *>(d->y), static_cast<void *>(d->z),
                  static_cast<void *>(d->int_fields)})
    kx_free(p);
  kx_free(d);
}

uint32_t add_vdoc_kix_docs(kix_docs *d, const char *url, const char *info, int32_t date,
                           const int32_t *types, uint32_t nb_fields, const int32_t *bool_ids,
                           uint32_t nb_bool_ids) {
  if (d == nullptr || d->relocated) return KIX_ABSENT;
  url = url != nullptr ? url : "";
  info = info != nullptr ? info : "";
  const uint32_t v = d->nb_vdocs;
  const uint64_t n = d->nb_docs;
  const uint64_t url_n = strlen(url) + 1, info_n = strlen(info) + 1;
  uint64_t doc_cap = d->doc_capacity, doc_cap2 = d->doc_capacity;
  uint64_t url_cap = d->urls_capacity, bool_cap = d->bool_capacity;
  if (n + nb_fields >= KIX_ABSENT || v + 1 >= KIX_ABSENT ||
      d->urls_length + url_n > UINT32_MAX || d->nb_bool_ids + uint64_t{nb_bool_ids} > UINT32_MAX ||
      !grow_vdocs(d, v + 1) || !grow(&d->info_id, &doc_cap, n + nb_fields) ||
      !grow(&d->type, &doc_cap2, n + nb_fields) || !grow(&d->urls, &url_cap, d->urls_length + url_n) ||
      !grow(&d->infos, &d->infos_capacity, d->infos_length + info_n) ||
      !grow(&d->bool_ids, &bool_cap, uint64_t{d->nb_bool_ids} + nb_bool_ids))
    return KIX_ABSENT;
  d->doc_capacity = static_cast<uint32_t>(doc_cap < doc_cap2 ? doc_cap : doc_cap2);
  d->urls_capacity = static_cast<uint32_t>(url_cap);
  d->bool_capacity = static_cast<uint32_t>(bool_cap);
  d->first_doc_id[v] = static_cast<int32_t>(n);
  for (uint32_t i = 0; i < nb_fields; ++i) {
    d->info_id[n + i] = static_cast<int32_t>(v);
    d->type[n + i] = types != nullptr ? types[i] : 0;
  }
  d->url_offsets[v] = static_cast<int32_t>(d->urls_length);
  memcpy(d->urls + d->urls_length, url, url_n);
  d->urls_length += static_cast<uint32_t>(url_n);
  d->info_offsets[v] = static_cast<int64_t>(d->infos_length);
  memcpy(d->infos + d->infos_length, info, info_n);
  d->infos_length += info_n;
  d->dates[v] = date;
  if (d->has_to_dates) d->to_dates[v] = date;
  d->bool_offsets[v] = static_cast<int32_t>(d->nb_bool_ids);
  if (nb_bool_ids != 0) memcpy(d->bool_ids + d->nb_bool_ids, bool_ids, nb_bool_ids * 4ull);
  d->nb_bool_ids += nb_bool_ids;
  d->nb_docs = static_cast<uint32_t>(n + nb_fields);
  d->nb_vdocs = v + 1;
  d->garbage_break = d->nb_docs;
  return v;
}

const char *get_url_kix_docs(const kix_docs *d, uint32_t v) {
  if (d == nullptr || v >= d->nb_vdocs || d->urls == nullptr) return nullptr;
  return d->urls + d->url_offsets[v];
}

const char *get_info_kix_docs(const kix_docs *d, uint32_t v) {
  if (d == nullptr || v >= d->nb_vdocs || d->infos == nullptr) return nullptr;
  return d->infos + d->info_offsets[v];
}

int32_t get_info_field_kix_docs(d_string *out, const kix_docs *d, uint32_t v, const char *name) {
  if (out != nullptr) clear_d_string(out);
  const char *text = get_info_kix_docs(d, v);
  if (text == nullptr || *text == 0 || name == nullptr) return 0;
  const size_t n = strlen(name);
  for (const char *line = text; *line;) {
    // A line names the field only when "=" or the line's end follows the
    // name: "tit" is not the name of "title=x".
    if (strncmp(line, name, n) == 0 &&
        (line[n] == '=' || line[n] == '\n' || line[n] == 0)) {
      const char *value = line + n + (line[n] == '=' ? 1 : 0);
      const char *end = strchr(value, '\n');
      if (out != nullptr) memcpy_d_string(out, value, end ? static_cast<uint64_t>(end - value) : strlen(value));
      return 1;
    }
    const char *next = strchr(line, '\n');
    if (next == nullptr) break;
    line = next + 1;
  }
  return 0;
}

uint32_t get_bool_terms_kix_docs(const int32_t **out, const kix_docs *d, uint32_t v) {
  if (out != nullptr) *out = nullptr;
  if (d == nullptr || v >= d->nb_vdocs || d->bool_offsets == nullptr) return 0;
  uint32_t from = static_cast<uint32_t>(d->bool_offsets[v]);
  uint32_t to = v + 1 < d->nb_vdocs ? static_cast<uint32_t>(d->bool_offsets[v + 1]) : d->nb_bool_ids;
  if (from > to || to > d->nb_bool_ids) return 0;
  if (out != nullptr) *out = d->bool_ids + from;
  return to - from;
}

int compare_kix_docs(const void *x, const void *y) {
  uint32_t a = *static_cast<const uint32_t *>(x), b = *static_cast<const uint32_t *>(y);
  if (a == b) {
    kx_exception(KX_LEVEL_ERROR, "Boolean term corrupt\n");
    return 0;
  }
  return a > b ? 1 : -1;
}

int32_t get_boolean_string_ig_doc(d_string *out, const char *term) {
  if (out == nullptr) return 0;
  clear_d_string(out);
  if (term == nullptr) return 0;
  int32_t kind = strncmp(term, "xybt-", 5) == 0 ? 1 : strncmp(term, "stbt-", 5) == 0 ? 2 : 0;
  if (kind == 0) return 0;
  const char *p = term + 5;
  const char *dash = strchr(p, '-');
  if (dash == nullptr) {
    strcpy_d_string(out, p);
    return kind;
  }
  memcpy_d_string(out, p, static_cast<uint64_t>(dash - p));
  d_string_add_char(out, ':');
  for (p = dash + 1; *p == 'x';) {
    ++p;
    unsigned value = 0;
    while (*p >= '0' && *p <= '9') value = value * 10 + static_cast<unsigned>(*p++ - '0');
    d_string_add_char(out, static_cast<char>(value & 0xFF));
  }
  return kind;
}
