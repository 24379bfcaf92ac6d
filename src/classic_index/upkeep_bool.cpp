#include "classic_index/upkeep_bool.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/upkeep_context.h"
#include "classic_index/upkeep_internal.h"
#include "classic_index/upkeep_postings.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"

namespace {

constexpr uint32_t kAbsent = 100000000;

std::string encoded(const std::string &prefix, const std::string &field, const std::string &value,
                    bool any_white) {
  auto white = [&](unsigned char c) { return any_white ? std::isspace(c) != 0 : c == ' '; };
  size_t end = value.size();
  while (end > 0 && white(static_cast<unsigned char>(value[end - 1]))) --end;
  size_t start = 0;
  while (start < end && white(static_cast<unsigned char>(value[start]))) ++start;
  if (start == end) return std::string();
  std::string t = prefix + field + "-";
  for (size_t k = start; k < end; ++k) t += "x" + std::to_string(static_cast<unsigned char>(value[k]));
  return t;
}

struct address_update {
  std::string address, field, value;
};

address_update split_update(const std::string &line) {
  address_update u;
  const size_t arrow = line.find(" <== ");
  if (arrow == std::string::npos) {
    u.address = line;
    return u;
  }
  u.address = line.substr(0, arrow);
  const std::string rest = line.substr(arrow + 5);
  const size_t colon = rest.find(':');
  u.field = rest.substr(0, colon);
  if (colon != std::string::npos) u.value = rest.substr(colon + 1);
  return u;
}

std::pair<std::string, std::string> split_field(const std::string &line) {
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return {line, std::string()};
  return {line.substr(0, colon), line.substr(colon + 1)};
}

// The id of the term, added to the alphabet; a new id above the highest
// raises it and extends the per-term tables.
uint32_t add_term(kx_index *index, const std::string &term) {
  ALPH_O *a = index->alph;
  if (a == nullptr || a->inAddString == nullptr || term.empty()) return kAbsent;
  const uint32_t t = a->inAddString(a, term.c_str());
  if (t >= kAbsent) return kAbsent;
  if (t > index->highest_term_id) {
    for (uint32_t u = index->highest_term_id + 1; u <= t; ++u) {
      set_at_dl_tab(index->ft, u, 0);
      set_at_dl_tab(index->tdpos, u, static_cast<int32_t>(kAbsent));
      set_at_dl_tab(index->lastdoc, u, static_cast<int32_t>(kAbsent));
      if (index->doc_ft != nullptr) set_at_dl_tab(index->doc_ft, u, 0);
    }
    index->highest_term_id = t;
  }
  return t;
}

uint32_t find_term(const kx_index *index, const std::string &term) {
  ALPH_O *a = index->alph;
  if (a == nullptr || a->inString == nullptr || term.empty()) return kAbsent;
  return a->inString(a, term.c_str(), nullptr);
}

}  // namespace

void register_bool_string_kx_upkeep(kx_index_docs *d, uint32_t t, const std::string &s) {
  if (d->bt_string_offsets == nullptr) d->bt_string_offsets = init_dl_tab(t + 1);
  if (d->bt_buffer == nullptr) {
    d->bt_buffer = init_d_string(1000);
    d->bt_buffer_length = 1;
  }
  if (d->bt_string_offsets == nullptr || d->bt_buffer == nullptr) return;
  if (t >= d->bt_string_count) d->bt_string_count = t + 1;
  set_at_dl_tab(d->bt_string_offsets, t, static_cast<int32_t>(d->bt_buffer_length));
  const uint64_t need = static_cast<uint64_t>(d->bt_buffer_length) + s.size() + 1;
  if (need > d->bt_buffer->capacity) renew_d_string(d->bt_buffer, 2 * need);
  if (need > d->bt_buffer->capacity) return;
  std::memcpy(d->bt_buffer->buffer + d->bt_buffer_length, s.c_str(), s.size() + 1);
  d->bt_buffer_length = static_cast<uint32_t>(need);
  d->bt_buffer->length = need;
  d->bt_strings_flag = 1;
}

namespace {

// A boolean term added by an address operation: flagged, and its string
// registered when it is new beyond the highest term id.
uint32_t add_bool_term(kx_index *index, const std::string &term) {
  const uint32_t before = index->highest_term_id;
  const uint32_t t = add_term(index, term);
  if (t == kAbsent) return t;
  set_bool_term_flag_kx_index_docs(index->docs, t);
  if (t > before) register_bool_string_kx_upkeep(index->docs, t, term);
  return t;
}

std::vector<int32_t> entries_of(const kx_index_docs *d, uint32_t i) {
  std::vector<int32_t> v;
  if (d->btpos == nullptr || d->bt_list == nullptr) return v;
  for (uint32_t k = static_cast<uint32_t>(get_at_dl_tab(d->btpos, i)); k < d->bt_list_length && k < d->bt_list->size;
       ++k) {
    if (d->bt_list->cells[k] == static_cast<int32_t>(kAbsent)) break;
    v.push_back(d->bt_list->cells[k]);
  }
  return v;
}

// Every document's list through the edit (which may ask for sorting); the
// new lists replace the old.
void rebuild_lists(kx_index_docs *d, const std::function<bool(uint32_t, std::vector<int32_t> &)> &edit) {
  std::vector<int32_t> btpos(d->n), list;
  for (uint32_t i = 0; i < d->n; ++i) {
    std::vector<int32_t> e = entries_of(d, i);
    if (edit(i, e)) e.erase(sort_bt(e.data(), e.data() + e.size()) - e.data() + e.begin(), e.end());
    btpos[i] = static_cast<int32_t>(list.size());
    list.insert(list.end(), e.begin(), e.end());
    list.push_back(static_cast<int32_t>(kAbsent));
  }
  dl_tab *a = init_dl_tab(btpos.empty() ? 1 : static_cast<uint32_t>(btpos.size()));
  dl_tab *b = init_dl_tab(static_cast<uint32_t>(list.size()));
  if (a == nullptr || b == nullptr) {
    free_dl_tab(a);
    free_dl_tab(b);
    return;
  }
  if (!btpos.empty()) std::memcpy(a->cells, btpos.data(), btpos.size() * 4);
  std::memcpy(b->cells, list.data(), list.size() * 4);
  free_dl_tab(d->btpos);
  free_dl_tab(d->bt_list);
  d->btpos = a;
  d->bt_list = b;
  d->bt_list_length = static_cast<uint32_t>(list.size());
}

struct pair_doc_term {
  uint32_t doc, term;
};

// Lists rebuilt with the updated terms removed everywhere and the pairs
// (in increasing document order) joining their documents.
void apply_pairs(kx_index_docs *d, const std::set<int32_t> &updated, const std::vector<pair_doc_term> &pairs) {
  size_t k = 0;
  rebuild_lists(d, [&](uint32_t i, std::vector<int32_t> &e) {
    e.erase(std::remove_if(e.begin(), e.end(), [&](int32_t t) { return updated.count(t) != 0; }), e.end());
    bool added = false;
    while (k < pairs.size() && pairs[k].doc == i) {
      e.push_back(static_cast<int32_t>(pairs[k++].term));
      added = true;
    }
    return added;
  });
}

bool usable(const kx_index *index) { return index != nullptr && index->docs != nullptr; }

// Address-update lines added as boolean terms: pairs sorted by document.
std::vector<pair_doc_term> added_by_address(kx_index *index, const char *path, std::set<int32_t> *updated) {
  std::vector<pair_doc_term> pairs;
  const url_table_kx_upkeep urls(index);
  for_each_line_kx_upkeep(path, [&](const std::string &line, uint32_t number) {
    const address_update u = split_update(line);
    const uint32_t doc = urls.find(u.address.c_str());
    if (doc == kAbsent) return;
    const uint32_t t = add_bool_term(index, boolean_term_kx_upkeep(u.field, u.value));
    if (t == kAbsent) {
      report_kx_upkeep_line(path, number, "no boolean term");
      return;
    }
    if (updated != nullptr) updated->insert(static_cast<int32_t>(t));
    pairs.push_back({doc, t});
  });
  std::stable_sort(pairs.begin(), pairs.end(), [](const pair_doc_term &a, const pair_doc_term &b) { return a.doc < b.doc; });
  return pairs;
}

bool rewrite(kx_index *index, const std::string &prefix, const std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> &pending,
             const std::set<uint32_t> &emptied) {
  upkeep_postings_writer w(index);
  const uint32_t terms = index->highest_term_id + 1;
  std::vector<int32_t> tdpos(terms);
  std::vector<upkeep_posting> list;
  for (uint32_t t = 0; t < terms; ++t) {
    tdpos[t] = static_cast<int32_t>(w.begin_term());
    auto p = pending.find(t);
    if (p != pending.end()) {
      for (const auto &[unit, freq] : p->second) {
        // A new posting has no occurrence positions: zero positions of its
        // frequency keep the occurrence file's form.
        const upkeep_posting q{unit, freq, 0, 0};
        if (index->posting_width >= 3) {
          if (!w.put_without_positions(q, unit)) return false;
        } else if (!w.put(q, unit)) {
          return false;
        }
      }
      continue;
    }
    if (emptied.count(t) != 0) continue;
    if (!read_term_postings_kx_upkeep(index, t, &list)) return false;
    for (const upkeep_posting &q : list)
      if (!w.put(q, q.doc)) return false;
  }
  if (!install_postings_kx_upkeep(index, prefix, w)) return false;
  dl_tab *t = init_dl_tab(terms);
  if (t != nullptr) {
    std::memcpy(t->cells, tdpos.data(), tdpos.size() * 4);
    free_dl_tab(index->tdpos);
    index->tdpos = t;
  }
  return true;
}

}  // namespace

std::string boolean_term_kx_upkeep(const std::string &field, const std::string &value) {
  return encoded("xybt-", field, value, true);
}

std::string std_boolean_term_kx_upkeep(const std::string &field, const std::string &value) {
  return encoded("stbt-", field, value, false);
}

int32_t *sort_bt(int32_t *first, int32_t *last) {
  if (first == nullptr || last <= first) return first;
  std::sort(first, last);
  return std::unique(first, last);
}

int long_compare_kx_index_docs(const void *a, const void *b) {
  const uint32_t x = *static_cast<const uint32_t *>(a), y = *static_cast<const uint32_t *>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

int long2_compare_kx_index_docs(const void *a, const void *b) {
  const int c = long_compare_kx_index_docs(a, b);
  if (c != 0) return c;
  return long_compare_kx_index_docs(static_cast<const uint32_t *>(a) + 1, static_cast<const uint32_t *>(b) + 1);
}

void update_bool_kx_index(kx_index *index, const char *path) {
  if (PUP_FAILED(usable(index)) || PUP_FAILED(path != NULL)) return;
  std::set<int32_t> updated;
  std::vector<pair_doc_term> pairs;
  const uint32_t n = index->docs->n;
  for_each_line_kx_upkeep(path, [&](const std::string &line, uint32_t number) {
    const size_t comma = line.find(',');
    uint32_t doc = 0;
    if (comma == std::string::npos || comma + 1 >= line.size() || !parse_decimal_kx_upkeep(line.substr(0, comma), &doc) ||
        doc >= n) {
      report_kx_upkeep_line(path, number, "not a document number and a term");
      return;
    }
    const uint32_t t = add_term(index, line.substr(comma + 1));
    if (t == kAbsent) return;
    set_bool_term_flag_kx_index_docs(index->docs, t);
    updated.insert(static_cast<int32_t>(t));
    pairs.push_back({doc, t});
  });
  apply_pairs(index->docs, updated, pairs);
}

void update_bool_with_url_kx_index(kx_index *index, const char *path) {
  if (PUP_FAILED(usable(index)) || PUP_FAILED(path != NULL)) return;
  std::set<int32_t> updated;
  const std::vector<pair_doc_term> pairs = added_by_address(index, path, &updated);
  apply_pairs(index->docs, updated, pairs);
}

void update_bool_with_url_kx_index_docs(kx_index *index, const char *add_path, const char *remove_path) {
  if (PUP_FAILED(usable(index)) || PUP_FAILED(add_path != NULL) || PUP_FAILED(remove_path != NULL)) return;
  std::set<std::pair<uint32_t, int32_t>> removed;
  {
    const url_table_kx_upkeep urls(index);
    for_each_line_kx_upkeep(remove_path, [&](const std::string &line, uint32_t) {
      const address_update u = split_update(line);
      const uint32_t doc = urls.find(u.address.c_str());
      const uint32_t t = find_term(index, boolean_term_kx_upkeep(u.field, u.value));
      if (doc != kAbsent && t != kAbsent) removed.insert({doc, static_cast<int32_t>(t)});
    });
  }
  const std::vector<pair_doc_term> pairs = added_by_address(index, add_path, nullptr);
  size_t k = 0;
  rebuild_lists(index->docs, [&](uint32_t i, std::vector<int32_t> &e) {
    e.erase(std::remove_if(e.begin(), e.end(), [&](int32_t t) { return removed.count({i, t}) != 0; }), e.end());
    bool added = false;
    while (k < pairs.size() && pairs[k].doc == i) {
      e.push_back(static_cast<int32_t>(pairs[k++].term));
      added = true;
    }
    return added;
  });
}

void delete_bool_kx_index_docs(kx_index *index, const char *path) {
  if (PUP_FAILED(usable(index)) || PUP_FAILED(path != NULL)) return;
  std::set<int32_t> gone;
  for_each_line_kx_upkeep(path, [&](const std::string &line, uint32_t) {
    const auto [field, value] = split_field(line);
    const uint32_t t = find_term(index, boolean_term_kx_upkeep(field, value));
    if (t != kAbsent) gone.insert(static_cast<int32_t>(t));
  });
  rebuild_lists(index->docs, [&](uint32_t, std::vector<int32_t> &e) {
    e.erase(std::remove_if(e.begin(), e.end(), [&](int32_t t) { return gone.count(t) != 0; }), e.end());
    return false;
  });
}

int32_t update_td_with_url_kx_index(kx_index *index, const char *prefix, const collection_context *context,
                                    const char *path) {
  if (PUP_FAILED(usable(index)) || PUP_FAILED(prefix != NULL) || PUP_FAILED(path != NULL)) return 0;
  if (index->owner_tag == -1) {
    pup_exeption(KX_LEVEL_ERROR, "the index is a memory image\n");
    return 0;
  }
  if (!check_target_kx_upkeep(index, prefix)) return 0;
  const kx_upkeep_context_services &s = kx_upkeep_context_service_table();
  const uint32_t n = index->docs->n;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;  // term, unit
  bool stopped = false;
  {
    const url_table_kx_upkeep urls(index);
    for_each_line_kx_upkeep(path, [&](const std::string &line, uint32_t number) {
      if (stopped) return;
      const address_update u = split_update(line);
      const uint32_t g = urls.find(u.address.c_str());
      if (g == kAbsent) return;
      const int32_t m = context != nullptr && s.index_field_number != nullptr
                            ? s.index_field_number(context, u.field.c_str())
                            : -1;
      if (m < 0) {
        d_string *text = init_sprintf_d_string("no such a field %s\n", u.field.c_str());
        kx_end_process(text != nullptr ? text->buffer : "no such a field\n");
        free_d_string(text);
        stopped = true;
        return;
      }
      const uint64_t unit = static_cast<uint64_t>(g) + static_cast<uint32_t>(m);
      if (unit >= n) {
        report_kx_upkeep_line(path, number, "the field's unit is beyond the documents");
        return;
      }
      const uint32_t t = add_term(index, std_boolean_term_kx_upkeep(u.field, u.value));
      if (t == kAbsent) {
        report_kx_upkeep_line(path, number, "no boolean term");
        return;
      }
      pairs.push_back({t, static_cast<uint32_t>(unit)});
    });
  }
  if (stopped) return 0;
  std::sort(pairs.begin(), pairs.end());
  std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> pending;  // term: (unit, freq)
  for (const auto &[t, unit] : pairs) {
    auto &v = pending[t];
    if (!v.empty() && v.back().first == unit)
      ++v.back().second;
    else
      v.push_back({unit, 1});
  }
  std::vector<int32_t> old_ft, old_lastdoc;
  for (uint32_t t = 0; t <= index->highest_term_id; ++t) {
    old_ft.push_back(get_at_dl_tab(index->ft, t));
    old_lastdoc.push_back(get_at_dl_tab(index->lastdoc, t));
  }
  for (const auto &[t, v] : pending) {
    set_at_dl_tab(index->ft, t, static_cast<int32_t>(v.size()));
    set_at_dl_tab(index->lastdoc, t, static_cast<int32_t>(v.back().first));
  }
  if (!rewrite(index, prefix, pending, {})) {
    for (uint32_t t = 0; t < old_ft.size(); ++t) {
      set_at_dl_tab(index->ft, t, old_ft[t]);
      set_at_dl_tab(index->lastdoc, t, old_lastdoc[t]);
    }
    return 0;
  }
  return 1;
}

int32_t delete_td_with_url_kx_index(kx_index *index, const char *prefix, void *, const char *path) {
  if (PUP_FAILED(usable(index)) || PUP_FAILED(prefix != NULL) || PUP_FAILED(path != NULL)) return 0;
  if (index->owner_tag == -1) {
    pup_exeption(KX_LEVEL_ERROR, "the index is a memory image\n");
    return 0;
  }
  if (!check_target_kx_upkeep(index, prefix)) return 0;
  std::set<uint32_t> gone;
  for_each_line_kx_upkeep(path, [&](const std::string &line, uint32_t) {
    const auto [field, value] = split_field(line);
    const uint32_t t = find_term(index, std_boolean_term_kx_upkeep(field, value));
    if (t != kAbsent && t <= index->highest_term_id) gone.insert(t);
  });
  if (!rewrite(index, prefix, {}, gone)) return 0;
  for (uint32_t t : gone) {
    set_at_dl_tab(index->ft, t, 0);
    set_at_dl_tab(index->lastdoc, t, 0);
  }
  return 1;
}
