// Boolean document lists, phrases and per-document filters of the classic
// index.
#include "classic_index/query_lists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/postings.h"
#include "classic_index/postings_internal.h"
#include "classic_index/query_bool.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_result.h"
#include "foundation/d_string.h"
#include "foundation/g_hash.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t kNone = 100000000;
using list = std::vector<int32_t>;

bool allowed_doc(const d_string *allowed, uint32_t d) {
  // The map's bytes are its buffer (a map may hold 0 bytes, so its length
  // is no bound); bytes past the capacity allow nothing.
  return allowed != nullptr && d < allowed->capacity && allowed->buffer[d] != 0;
}

list docs_of(uint32_t term, const kx_index *index) {
  list v;
  if (term > index->highest_term_id || get_ft_kx_index(term, index) == 0) return v;
  dl_tab *t = init_dl_tab(16);
  const uint32_t n = get_docs_kx_index(t, term, index);
  if (t != nullptr) v.assign(t->cells, t->cells + std::min<uint32_t>(n, t->size));
  free_dl_tab(t);
  return v;
}

list sorted_union(const list &a, const list &b) {
  list out;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] < b[j]) out.push_back(a[i++]);
    else if (b[j] < a[i]) out.push_back(b[j++]);
    else {
      out.push_back(a[i++]);
      ++j;
    }
  }
  out.insert(out.end(), a.begin() + static_cast<long>(i), a.end());
  out.insert(out.end(), b.begin() + static_cast<long>(j), b.end());
  return out;
}

uint32_t store(dl_tab *out, const list &v) {
  if (!v.empty()) set_at_dl_tab(out, static_cast<uint32_t>(v.size() - 1), 0);
  for (size_t i = 0; i < v.size(); ++i) out->cells[i] = v[i];
  return static_cast<uint32_t>(v.size());
}

list filtered(const list &v, const d_string *allowed) {
  list out;
  for (int32_t d : v)
    if (allowed_doc(allowed, static_cast<uint32_t>(d))) out.push_back(d);
  return out;
}

// The token positions of a posting: freq gaps at a byte offset of ".tocc".
std::vector<uint32_t> positions_of(const kx_index *index, uint32_t offset, uint32_t freq) {
  std::vector<uint32_t> p;
  if (index->occurrence_file == nullptr || freq == 0) return p;
  const uint64_t want = static_cast<uint64_t>(freq) * 5;
  std::vector<unsigned char> bytes(want);
  const uint64_t got =
      locked_read(index->occurrence_file, index->occurrence_file_size, offset, want, bytes.data());
  const unsigned char *at = bytes.data(), *end = bytes.data() + got;
  uint32_t position = 0;
  for (uint32_t k = 0; k < freq; ++k) {
    uint32_t gap = 0;
    const int n = decode_bounded_32(at, end, &gap);
    if (n == 0) break;
    at += n;
    position += gap;
    p.push_back(position);
  }
  return p;
}

struct posting_list {
  std::vector<int32_t> cells;
  uint32_t count = 0;
  uint32_t stride = 3;
};

posting_list postings_of(uint32_t term, const kx_index *index) {
  posting_list p;
  const uint32_t w = index->posting_width;
  p.stride = index->blocked_flag ? std::min<uint32_t>(w, 3) : w;
  if (term > index->highest_term_id) return p;
  dl_tab *t = init_dl_tab(16);
  uint32_t n = get_td_kx_index(t, term, index);
  if (t == nullptr || p.stride < 3) n = 0;
  else if (static_cast<uint64_t>(n) * p.stride > t->size) n = t->size / p.stride;
  if (n > 0) p.cells.assign(t->cells, t->cells + static_cast<uint64_t>(n) * p.stride);
  p.count = n;
  free_dl_tab(t);
  return p;
}

list phrase_docs(const int32_t *terms, const kx_index *index) {
  list out;
  if (terms == nullptr || static_cast<uint32_t>(terms[0]) == kNone) return out;
  if (index->postings_in_file == 0 || index->posting_width < 3) {
    // Positions are read from the occurrence file, which these postings
    // do not lead to.
    pup_exeption(1, "Phrase queries need postings in a file with occurrence positions.\n");
    return out;
  }
  std::vector<posting_list> lists;
  for (const int32_t *t = terms; static_cast<uint32_t>(*t) != kNone; ++t)
    lists.push_back(postings_of(static_cast<uint32_t>(*t), index));
  const posting_list &first = lists[0];
  std::vector<uint32_t> at(lists.size(), 0);
  for (uint32_t k = 0; k < first.count; ++k) {
    const int32_t *p = &first.cells[static_cast<uint64_t>(k) * first.stride];
    const int32_t a = p[0];
    // Each further term must hold a.
    std::vector<std::vector<uint32_t>> pos(lists.size());
    bool holds = true;
    for (size_t m = 1; m < lists.size() && holds; ++m) {
      const posting_list &l = lists[m];
      while (at[m] < l.count && l.cells[static_cast<uint64_t>(at[m]) * l.stride] < a) ++at[m];
      if (at[m] >= l.count || l.cells[static_cast<uint64_t>(at[m]) * l.stride] != a) {
        holds = false;
        break;
      }
      const int32_t *q = &l.cells[static_cast<uint64_t>(at[m]) * l.stride];
      pos[m] = positions_of(index, static_cast<uint32_t>(q[2]), static_cast<uint32_t>(q[1]));
    }
    if (!holds) continue;
    const std::vector<uint32_t> p0 = positions_of(index, static_cast<uint32_t>(p[2]), static_cast<uint32_t>(p[1]));
    for (uint32_t start : p0) {
      bool all = true;
      for (size_t m = 1; m < lists.size() && all; ++m) {
        const uint64_t want = static_cast<uint64_t>(start) + m;
        bool found = false;
        for (uint32_t v : pos[m]) {
          if (v > want) break;
          if (v == want) {
            found = true;
            break;
          }
        }
        all = found;
      }
      if (all) {
        out.push_back(a);
        break;
      }
    }
  }
  return out;
}

// The boolean terms of the document's owner.
bool owner_has_term(uint32_t doc, const kx_index *index, const int32_t *terms, uint32_t n) {
  const kx_index_docs *docs = index->docs;
  if (docs == nullptr || docs->bt_list == nullptr || docs->btpos == nullptr) return false;
  return bt_list_holds_any_kx_index_docs(docs, static_cast<uint32_t>(get_at_dl_tab(docs->bt_owners, doc)), terms, n);
}

int32_t type_of(uint32_t doc, const kx_index *index) {
  const kx_index_docs *docs = index->docs;
  if (docs == nullptr || docs->doc_types == nullptr || doc >= docs->doc_types->length) return 0;
  return static_cast<unsigned char>(docs->doc_types->buffer[doc]);
}

bool type_in(int32_t type, const int32_t *types, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (types[i] == type) return true;
  return false;
}

}  // namespace

// ---- OR queries with phrases --------------------------------------------------------

void preprocess_boolean_or_query_with_phrase_and_star(internal_query *q, const char *text,
                                                      const kx_index *index, query_engine *) {
  clear_internal_query(q);
  if (text == nullptr) text = "";
  std::string outside;
  std::vector<std::string> quoted;
  for (const char *p = text; *p != '\0';) {
    if (*p == '"') {
      const char *close = std::strchr(p + 1, '"');
      const char *stop = close != nullptr ? close : p + std::strlen(p);
      quoted.emplace_back(p + 1, stop);
      outside += ' ';
      p = close != nullptr ? close + 1 : stop;
    } else {
      outside += *p++;
    }
  }
  tokenizer_o *tk = index->tokenizer;
  ALPH_O *alph = index->alph;
  if (tk == nullptr || tk->getToken == nullptr || alph == nullptr) return;
  token *t = tk->getToken(tk);
  if (t == nullptr) return;
  uint32_t used = 0;
  for (const std::string &part : quoted) {
    std::vector<int32_t> ids;
    bool absent = false;
    for (token *r = tk->first_token(tk, t, part.c_str()); r != nullptr;
         r = tk->next_token(tk, t, part.c_str())) {
      const uint32_t id = alph->inString(alph, t->word != nullptr ? t->word->buffer : "", nullptr);
      if (id == kNone) absent = true;
      ids.push_back(static_cast<int32_t>(id));
    }
    if (absent) continue;
    set_at_dl_tab(q->phrase_starts, static_cast<uint32_t>(q->nb_phrases), static_cast<int32_t>(used));
    for (int32_t id : ids) set_at_dl_tab(q->phrase_terms, used++, id);
    set_at_dl_tab(q->phrase_terms, used++, static_cast<int32_t>(kNone));
    ++q->nb_phrases;
  }
  for (token *r = tk->first_token(tk, t, outside.c_str()); r != nullptr;
       r = tk->next_token(tk, t, outside.c_str())) {
    const uint32_t id = alph->inString(alph, t->word != nullptr ? t->word->buffer : "", nullptr);
    if (id != kNone) set_at_dl_tab(q->term_ids, static_cast<uint32_t>(q->nb_terms++), static_cast<int32_t>(id));
  }
  if (tk->rmToken != nullptr) tk->rmToken(tk, t, t->owner);
}

uint32_t get_td_query_kx_index(dl_tab *out, const d_string *allowed, const char *text,
                               const kx_index *index, void *, query_engine *engine) {
  internal_query *q = engine->iquery;
  preprocess_boolean_or_query_with_phrase_and_star(q, text, index, engine);
  list docs;
  for (int32_t i = 0; i < q->nb_terms; ++i)
    docs = sorted_union(docs, filtered(docs_of(static_cast<uint32_t>(q->term_ids->cells[i]), index), allowed));
  for (int32_t k = 0; k < q->nb_phrases; ++k) {
    const uint32_t start = static_cast<uint32_t>(get_at_dl_tab(q->phrase_starts, static_cast<uint32_t>(k)));
    if (start >= q->phrase_terms->size) continue;
    docs = sorted_union(docs, filtered(phrase_docs(q->phrase_terms->cells + start, index), allowed));
  }
  return store(out, docs);
}

uint32_t query_boolean_kx_index(d_string *out, const char *text, const kx_index *index) {
  clear_d_string(out);
  const uint32_t n = get_nb_doc_kx_index(index);
  d_string *allowed = init_d_string(n + 1);
  std::memset(allowed->buffer, 1, n);
  set_last_char_pos_d_string(allowed, n);
  query_engine *engine = init_query_engine();
  dl_tab *docs = init_dl_tab(100);
  const uint32_t count = get_td_query_kx_index(docs, allowed, text, index, nullptr, engine);
  for (uint32_t i = 0; i < count; ++i) append_sprintf_d_string(out, "%d\n", docs->cells[i]);
  free_dl_tab(docs);
  rm_query_engine(engine, nullptr, 0);
  free_d_string(allowed);
  return count;
}

// ---- Document lists -----------------------------------------------------------------

uint32_t get_td_filter_kx_index(dl_tab *out, const d_string *allowed, uint32_t term,
                                const kx_index *index) {
  return store(out, filtered(docs_of(term, index), allowed));
}

uint32_t add_td_filter_kx_index(dl_tab *out, dl_tab *scratch, uint32_t count, const int32_t *l,
                                const d_string *allowed, uint32_t term, const kx_index *index) {
  const list mine = filtered(docs_of(term, index), allowed);
  store(scratch, mine);
  return store(out, sorted_union(list(l, l + count), mine));
}

uint32_t get_compound_docs_kx_index(dl_tab *out, const int32_t *terms, const kx_index *index) {
  return store(out, phrase_docs(terms, index));
}

uint32_t get_compound_td_filter_kx_index(dl_tab *out, const d_string *allowed,
                                         const int32_t *terms, const kx_index *index) {
  return store(out, filtered(phrase_docs(terms, index), allowed));
}

uint32_t add_compound_td_filter_kx_index(dl_tab *out, dl_tab *scratch, uint32_t count,
                                         const int32_t *l, const d_string *allowed,
                                         const int32_t *terms, const kx_index *index) {
  const list mine = filtered(phrase_docs(terms, index), allowed);
  store(scratch, mine);
  return store(out, sorted_union(list(l, l + count), mine));
}

int get_bool_docs(d_string *out, const internal_bool_query *q, const kx_index *index) {
  if (q->group_sizes == nullptr || q->nb_bool_groups == 0) return 0;
  list held;
  for (uint32_t g = 1; g <= q->nb_bool_groups; ++g) {
    list clause;
    for (uint32_t j = 0; j < q->group_sizes[g]; ++j)
      clause = sorted_union(clause, docs_of(static_cast<uint32_t>(q->group_terms[g][j]), index));
    if (g == 1) {
      held = clause;
    } else {
      list both;
      std::set_intersection(held.begin(), held.end(), clause.begin(), clause.end(),
                            std::back_inserter(both));
      held.swap(both);
    }
    if (held.empty()) return 0;
  }
  for (int32_t d : held) set_at_d_string(out, static_cast<uint32_t>(d), 'x');
  return 0;
}

void sort_docs_kx_index(int32_t *values, float *companions, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t j = i + 1; j < n; ++j)
      if (static_cast<uint32_t>(values[j]) < static_cast<uint32_t>(values[i])) {
        std::swap(values[i], values[j]);
        if (companions != nullptr) std::swap(companions[i], companions[j]);
      }
}

uint32_t merge_docs_kx_index(int32_t *out, float *out_relevances, const int32_t *a,
                             const float *relevances, uint32_t n, const int32_t *b, uint32_t nb) {
  uint32_t k = 0, j = 0;
  for (uint32_t i = 0; i < n; ++i) {
    while (j < nb && static_cast<uint32_t>(b[j]) < static_cast<uint32_t>(a[i])) ++j;
    if (j < nb && b[j] == a[i]) {
      out[k] = a[i];
      if (out_relevances != nullptr && relevances != nullptr) out_relevances[k] = relevances[i];
      ++k;
    }
  }
  return k;
}

void convert_to_universal_internal_ids_kx_index(int32_t *values, uint32_t n, const kx_index *index) {
  const g_hash_long *main_map = index->docs != nullptr ? index->docs->extern_to_intern : nullptr;
  const kx_index *aux = index->has_aux ? index->aux : nullptr;
  const g_hash_long *aux_map = aux != nullptr && aux->docs != nullptr ? aux->docs->extern_to_intern : nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t v = static_cast<uint32_t>(values[i]);
    uint32_t id = main_map != nullptr ? get_info_g_hash_long(v, main_map) : kNone;
    if (id == kNone && aux_map != nullptr) {
      id = get_info_g_hash_long(v, aux_map);
      if (id != kNone) id += get_nb_doc_kx_index(index);
    }
    values[i] = static_cast<int32_t>(id);
  }
}

void convert_to_external_ids_kx_index(int32_t *values, uint32_t n, const kx_index *index) {
  for (uint32_t i = 0; i < n; ++i)
    values[i] = static_cast<int32_t>(get_extern_doc_id_kx_index(index, static_cast<uint32_t>(values[i])));
}

uint32_t restrict_query_kx_index(int32_t *out, float *out_relevances, const int32_t *documents,
                                 const float *relevances, uint32_t n, const int32_t *terms,
                                 uint32_t nb_terms, const int32_t *types, uint32_t nb_types,
                                 const kx_index *index) {
  std::vector<int32_t> docs(documents, documents + n);
  std::vector<float> rels(relevances, relevances + n);
  convert_to_universal_internal_ids_kx_index(docs.data(), n, index);
  bool all_boolean = true;
  for (uint32_t i = 0; i < nb_terms; ++i)
    if (is_a_bool_term_kx_index(static_cast<uint32_t>(terms[i]), index) == 0) all_boolean = false;
  uint32_t k = 0;
  if (!all_boolean) {
    sort_docs_kx_index(docs.data(), rels.data(), n);
    list typed;
    dl_tab *t = init_dl_tab(16);
    for (uint32_t i = 0; i < nb_terms; ++i) {
      const uint32_t term = static_cast<uint32_t>(terms[i]);
      uint32_t count = term_doc_list_kx_index(t, index, term, 0);
      const bool patch = index->postings_patch_flag != 0 &&
                         (term <= index->highest_term_id || term <= index->patched_term_count);
      const uint32_t w = patch ? 2 : (index->blocked_flag ? std::min<uint32_t>(index->posting_width, 3)
                                                           : index->posting_width);
      if (w == 0 || t == nullptr) continue;
      count = std::min<uint32_t>(count, t->size / w);
      for (uint32_t p = 0; p < count; ++p) {
        const int32_t d = t->cells[static_cast<uint64_t>(p) * w];
        if (type_in(type_of(static_cast<uint32_t>(d), index), types, nb_types)) typed.push_back(d);
      }
    }
    free_dl_tab(t);
    std::sort(typed.begin(), typed.end(),
              [](int32_t x, int32_t y) { return static_cast<uint32_t>(x) < static_cast<uint32_t>(y); });
    typed.erase(std::unique(typed.begin(), typed.end()), typed.end());
    k = merge_docs_kx_index(out, out_relevances, docs.data(), rels.data(), n, typed.data(),
                            static_cast<uint32_t>(typed.size()));
  } else {
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t d = static_cast<uint32_t>(docs[i]);
      if (!type_in(type_of(d, index), types, nb_types) || !owner_has_term(d, index, terms, nb_terms))
        continue;
      out[k] = docs[i];
      if (out_relevances != nullptr) out_relevances[k] = rels[i];
      ++k;
    }
  }
  convert_to_external_ids_kx_index(out, k, index);
  return k;
}

uint32_t tokenize_text_kx_index(dl_tab *out, const char *text, const kx_index *index) {
  const ALPH_O *alph = index->has_aux && index->aux != nullptr ? index->aux->alph : index->alph;
  if (alph == nullptr || text == nullptr) return 0;
  uint32_t count = 0;
  std::string word;
  auto look_up = [&]() {
    if (word.empty()) return;
    const uint32_t id = alph->inString(const_cast<ALPH_O *>(alph), word.c_str(), nullptr);
    if (id != kNone) set_at_dl_tab(out, count++, static_cast<int32_t>(id));
    word.clear();  // an unknown word is dropped, never joined to the next
  };
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p == ' ') look_up();
    else word += *p;
  }
  look_up();
  return count;
}

// ---- Per-document tests -------------------------------------------------------------

int is_doc_has_bool_term(uint32_t document, const internal_bool_query *q, const kx_index *index,
                         dl_tab *) {
  if (q->group_sizes == nullptr) return 1;
  for (uint32_t g = 1; g <= q->nb_bool_groups; ++g)
    if (q->group_sizes[g] == 0 ||
        !owner_has_term(document, index, q->group_terms[g], q->group_sizes[g]))
      return 0;
  return 1;
}

int is_doc_type_match(uint32_t document, const internal_bool_query *q, const kx_index *index) {
  if (q->nb_doc_types == 0) return 1;
  return type_in(type_of(document, index), q->doc_types, static_cast<uint32_t>(q->nb_doc_types)) ? 1 : 0;
}

namespace {

// The next main posting of a clause term: the file form decodes at the
// stored byte offset; other forms read the whole list and take the next.
bool next_main_doc(const kx_index *index, uint32_t term, uint32_t &read, uint32_t &offset,
                   uint32_t &last, uint32_t &doc, bool consume) {
  const uint32_t ft = get_ft_kx_index(term, index);
  if (read >= ft) return false;
  const uint32_t w = index->posting_width < 2 ? 2 : index->posting_width;
  if (index->postings_in_file != 0 && index->blocked_flag == 0) {
    std::vector<unsigned char> bytes(static_cast<size_t>(w) * 5);
    const uint64_t got = fetch_postings(index, offset, bytes.size(), bytes.data());
    const unsigned char *at = bytes.data(), *end = bytes.data() + got;
    uint32_t gap = 0, skip = 0;
    int n = decode_bounded_32(at, end, &gap);
    if (n == 0) return false;
    uint32_t used = static_cast<uint32_t>(n);
    for (uint32_t k = 1; k < w; ++k) {
      n = decode_bounded_32(at + used, end, &skip);
      if (n == 0) return false;
      used += static_cast<uint32_t>(n);
    }
    doc = last + gap;
    if (consume) {
      offset += used;
      last = doc;
      ++read;
    }
    return true;
  }
  const list all = docs_of(term, index);
  if (read >= all.size()) return false;
  doc = static_cast<uint32_t>(all[read]);
  if (consume) {
    last = doc;
    ++read;
  }
  return true;
}

bool next_patch_doc(const kx_index *index, uint32_t term, uint32_t &read, uint32_t &doc,
                    bool consume) {
  if (index->postings_patch_flag == 0 || index->postings_patch_file == nullptr) return false;
  const uint32_t count = static_cast<uint32_t>(std::max(0, get_at_dl_tab(index->patch_counts, term)));
  if (read >= count) return false;
  const uint32_t w = index->posting_width < 2 ? 2 : index->posting_width;
  const uint64_t offset =
      (static_cast<uint64_t>(static_cast<uint32_t>(get_at_dl_tab(index->patch_offsets, term))) +
       static_cast<uint64_t>(read) * w) * 4;
  unsigned char b[4];
  if (locked_read(index->postings_patch_file, 0, offset, 4, b) != 4) return false;
  doc = static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
  if (consume) ++read;
  return true;
}

int in_bool_tds(uint32_t target, internal_bool_query *q, const kx_index *index, bool patch) {
  if (q->group_sizes == nullptr) return 1;
  for (uint32_t g = 1; g <= q->nb_bool_groups; ++g) {
    bool held = false;
    for (uint32_t j = 0; j < q->group_sizes[g] && !held; ++j) {
      const uint32_t term = static_cast<uint32_t>(q->group_terms[g][j]);
      uint32_t &read = q->read_counts[g][j];
      uint32_t &offset = q->file_positions[g][j];
      uint32_t &last = q->last_docs[g][j];
      if (read > 0 && last == target) held = true;
      uint32_t doc = 0;
      while (!held && next_main_doc(index, term, read, offset, last, doc, false) && doc <= target) {
        next_main_doc(index, term, read, offset, last, doc, true);
        if (doc == target) held = true;
      }
      if (held || !patch) continue;
      uint32_t &patch_read = q->patch_counts[g][j];
      uint32_t &patch_last = q->patch_positions[g][j];
      if (patch_read > 0 && patch_last == target) held = true;
      while (!held && next_patch_doc(index, term, patch_read, doc, false) && doc <= target) {
        next_patch_doc(index, term, patch_read, doc, true);
        patch_last = doc;
        if (doc == target) held = true;
      }
    }
    if (!held) return 0;
  }
  return 1;
}

}  // namespace

int is_doc_in_bool_tds(uint32_t document, internal_bool_query *q, const kx_index *index) {
  return in_bool_tds(document, q, index, true);
}

int is_doc_in_bool_tds_old(uint32_t document, internal_bool_query *q, const kx_index *index) {
  return in_bool_tds(document, q, index, false);
}
