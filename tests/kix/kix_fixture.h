// A small saved index made by hand for the loader, image and query-side
// tests: one field-level document per vdoc, the given tokens at positions
// 0, 1, 2, …, the postings, the alphabet, the document table, a field
// mapping with one field "body", a character-set tokenizer, and, on
// request, a context per document (context level 2 and up) and the
// concordance of the documents' texts (tokens joined by blanks).
#pragma once

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/float_matrix.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "kix/field_mapping.h"
#include "kix/kix.h"
#include "kix/kix_alph.h"
#include "kix/kix_concordance.h"
#include "kix/kix_context.h"
#include "kix/kix_docs.h"
#include "kix/kix_image.h"
#include "kix/kix_postings.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace kix_fixture {

using documents = std::vector<std::vector<std::string>>;

struct made {
  kix *index = nullptr;
  std::vector<unsigned char> toc, ctx, ccd;
};

inline void put_file(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<unsigned char> file_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

template <class T>
T *cells_of(const std::vector<T> &v) {
  auto *p = static_cast<T *>(kx_alloc0((v.empty() ? 1 : v.size()) * sizeof(T)));
  for (size_t i = 0; i < v.size(); ++i) p[i] = v[i];
  return p;
}

// The index of the documents; `alph` (shared, one reference taken) or a
// new alphabet.
inline made make(const documents &docs, int32_t context_level = 0, bool concordance = false,
                 uint32_t skip_interval = 4, kix_alph *alph = nullptr) {
  made m;
  kix *x = init_kix();
  m.index = x;
  if (alph != nullptr) ++alph->ref_count;
  x->alph = alph != nullptr ? alph : init_kix_alph();
  x->context_level = context_level;
  x->skip_interval = skip_interval;
  x->docs = init_kix_docs();
  x->mapping = init_field_mapping();
  add_std_field_field_mapping(x->mapping, "body");
  // Runs of ASCII letters and digits.
  x->tokenizer = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  add_count_tokenizer_o(x->tokenizer);  // the index's holding, as a loaded index has it
  // Occurrences per term: document, position, context, third value.
  std::map<uint32_t, std::vector<std::vector<int32_t>>> occ;
  const int32_t type = 0;
  for (size_t d = 0; d < docs.size(); ++d) {
    std::string url = "doc" + std::to_string(d), info = "n=" + std::to_string(d);
    add_vdoc_kix_docs(x->docs, url.c_str(), info.c_str(), static_cast<int32_t>(d + 1), &type, 1, nullptr, 0);
    for (size_t p = 0; p < docs[d].size(); ++p) {
      std::string t = docs[d][p];
      uint32_t id = get_id_kix_alph(x->alph, t.data(), 1, 0, 1, nullptr);
      auto &rows = occ[id];
      if (rows.empty()) rows.resize(4);
      rows[0].push_back(static_cast<int32_t>(d));
      rows[1].push_back(static_cast<int32_t>(p));
      rows[2].push_back(0);
      rows[3].push_back(static_cast<int32_t>(p));
    }
  }
  const uint32_t n = id_space_kix_alph(x->alph);
  std::vector<int32_t> ld(n), ft(n), skip_pos(n);
  std::vector<int64_t> tocpos(n);
  std::vector<uint64_t> skip;
  d_string *list = init_d_string(64);
  dsz_tab *pairs = init_dsz_tab(8);
  dt_engine *pool = init_dt_engine();
  for (uint32_t t = 0; t < n; ++t) {
    tocpos[t] = static_cast<int64_t>(m.toc.size());
    skip_pos[t] = static_cast<int32_t>(skip.size());
    auto it = occ.find(t);
    if (it == occ.end()) continue;
    auto &rows = it->second;
    std::vector<dl_tab *> tabs;
    for (auto &r : rows) {
      dl_tab *tab = init_dl_tab(static_cast<uint32_t>(r.size()));
      for (uint32_t i = 0; i < r.size(); ++i) set_at_dl_tab(tab, i, r[i]);
      tabs.push_back(tab);
    }
    uint32_t nb = 0, last = 0;
    uint64_t len = compress_toc_kix(list, pairs, &nb, &last, tabs[1], tabs[2], tabs[3], tabs[0],
                                    static_cast<uint32_t>(rows[0].size()), context_level, skip_interval, pool);
    for (uint32_t i = 0; i < nb; ++i) {
      skip.push_back(get_at_dsz_tab(pairs, 2 * i));
      skip.push_back(get_at_dsz_tab(pairs, 2 * i + 1) + m.toc.size());
    }
    ld[t] = static_cast<int32_t>(last);
    int32_t postings = 0;
    for (size_t i = 0; i < rows[0].size(); ++i)
      if (i == 0 || rows[0][i] != rows[0][i - 1]) ++postings;
    ft[t] = postings;
    const auto *b = reinterpret_cast<const unsigned char *>(list->buffer);
    m.toc.insert(m.toc.end(), b, b + len);
    for (dl_tab *tab : tabs) free_dl_tab(tab);
  }
  free_d_string(list);
  free_dsz_tab(pairs);
  rm_dt_engine(pool, 0);
  x->nb_terms = n;
  x->ld = cells_of(ld);
  x->ft = cells_of(ft);
  x->tocpos = cells_of(tocpos);
  x->toc_skip_pos = cells_of(skip_pos);
  x->skip = cells_of(skip);
  x->size_toc_skip = static_cast<uint32_t>(skip.size());
  x->docs->garbage_break = x->docs->nb_docs;
  if (context_level > 1) {
    std::vector<int64_t> first;
    std::vector<uint64_t> offsets;
    kix_context *c = init_kix_context();
    d_string *entry = init_d_string(64);
    for (size_t d = 0; d < docs.size(); ++d) {
      first.push_back(static_cast<int64_t>(d));
      offsets.push_back(m.ctx.size());
      clear_kix_context(c);
      c->level = context_level;
      for (size_t p = 0; p < docs[d].size(); ++p) {
        std::string t = docs[d][p];
        add_token_kix_context(c, static_cast<int32_t>(get_id_kix_alph(x->alph, t.data(), 0, 0, 0, nullptr)),
                              static_cast<int32_t>(p), 0, 0);
      }
      uint64_t len = encode_kix_context(entry, c, nullptr);
      m.ctx.insert(m.ctx.end(), entry->buffer, entry->buffer + len);
    }
    rm_kix_context(c, 0);
    free_d_string(entry);
    x->first_context = cells_of(first);
    x->context_offsets = cells_of(offsets);
    x->nb_contexts = offsets.size();
    x->size_ctx = m.ctx.size();
  }
  if (concordance) {
    std::vector<std::string> texts;
    for (const auto &d : docs) {
      std::string s;
      for (const auto &t : d) s += (s.empty() ? "" : " ") + t;
      texts.push_back(s);
    }
    kix_concordance *c = init_kix_concordance();
    c->coder = make_coder_kix_concordance(texts.empty() ? "" : texts[0].c_str());
    std::vector<uint64_t> offsets;
    bit_vector *bits = init_bit_vector(64);
    for (const auto &s : texts) {
      offsets.push_back(m.ccd.size());
      if (bits->byte_size < s.size() * 4 + 16) {
        free_bit_vector(bits);
        bits = init_bit_vector(static_cast<uint32_t>(s.size() * 32 + 128));
      }
      uint64_t len = hf_ascii_encode_concordance_kix(bits, s.c_str(), c->coder);
      m.ccd.insert(m.ccd.end(), bits->bytes, bits->bytes + len);
    }
    free_bit_vector(bits);
    c->offsets = cells_of(offsets);
    c->nb_entries = static_cast<uint32_t>(offsets.size());
    c->total_length = m.ccd.size();
    x->has_concordance = 1;
    x->concordance = c;
  }
  return m;
}

// P.idx, P.toc, P.alph and, when there are some, P.ctx and P.ccd.
inline bool save(const made &m, const std::string &prefix) {
  if (save_kix(prefix.c_str(), m.index) != 0) return false;
  put_file(prefix + ".toc", m.toc);
  if (m.index->context_level > 1) put_file(prefix + ".ctx", m.ctx);
  if (m.index->has_concordance) put_file(prefix + ".ccd", m.ccd);
  return save_kix_alph(m.index->alph, (prefix + ".alph").c_str()) == 1;
}

// The memory images as well: P.sidx, P.salph (the alphabet frozen) and P.tkzo.
inline bool save_images(const made &m, const std::string &prefix) {
  freeze_kix_alph(m.index->alph);
  uint64_t size = 0;
  return create_mmapfile_kix(m.index, (prefix + ".sidx").c_str(), &size) == 1 &&
         create_mmapfile_kix_alph(m.index->alph, (prefix + ".salph").c_str(), &size) == 1 &&
         save_tokenizer_o((prefix + ".tkzo").c_str(), m.index->tokenizer) == 1;
}

}  // namespace kix_fixture
