#include "classic_index/builder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "classic_index/alpha_byte.h"
#include "classic_index/documents.h"
#include "classic_index/file_collection.h"
#include "classic_index/hufftab.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_io.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/g_hash.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t kAbsent = static_cast<uint32_t>(KX_ABSENT);

// Per term, gathered in the first pass.
struct term_stats {
  uint32_t cf = 0;        // occurrences
  uint32_t df = 0;        // documents
  uint32_t last = kAbsent;
};

// One token of the stream: its term id and word start.
struct stream_token {
  uint32_t term;
  int32_t word_start;
};

dl_tab *table_of(const std::vector<int32_t> &values) {
  dl_tab *t = init_dl_tab(static_cast<uint32_t>(values.size()) + 1);
  if (t == nullptr) return nullptr;
  if (!values.empty()) std::memcpy(t->cells, values.data(), values.size() * sizeof(int32_t));
  return t;
}

// Norm of one document from its distinct terms' counts.
float norm_of(const std::vector<std::pair<uint32_t, uint32_t>> &counts,
              const std::vector<term_stats> &terms, uint32_t n_docs) {
  const double m = static_cast<double>(n_docs) + 1.0;
  double sum = 0;
  for (const auto &[t, tf] : counts) {
    const double w = std::log(m / static_cast<double>(terms[t].df)) * static_cast<double>(tf);
    sum += w * w;
  }
  return static_cast<float>(std::sqrt(sum));
}

// Each document i has i as external id, parent and boolean-term owner, an
// empty boolean-term list, and the external-to-internal map says so.
bool fill_ids(kx_index_docs *d, uint32_t n) {
  d->n = n;
  d->extern_ids = init_dl_tab(n + 1);
  d->extern_to_intern = init_g_hash_long(n + 16);
  if (d->extern_ids == nullptr || d->extern_to_intern == nullptr) return false;
  const int32_t end = KX_ABSENT;
  for (uint32_t i = 0; i < n; ++i) {
    const int32_t v = static_cast<int32_t>(i);
    if (set_at_dl_tab(d->extern_ids, i, v) == nullptr || set_at_dl_tab(d->parent_ids, i, v) == nullptr ||
        set_at_dl_tab(d->bt_owners, i, v) == nullptr)
      return false;
    add_elt_g_hash_long(d->extern_to_intern, i, i);
    add_bt_kx_index_docs(&end, 1, i, d);
  }
  return true;
}

}  // namespace

kx_index *mem_build_from_collection_o_kx_index(collection_o *collection, index_type *type,
                                               int32_t verbose) {
  if (PUP_FAILED(collection != NULL)) return nullptr;
  ALPH_O *alph = init_default_alph_o(1000);
  kx_index_docs *docs = init_kx_index_docs(100000, type);
  index_token *it = init_index_token();
  document_o *doc = collection->initDocument_o != nullptr ? collection->initDocument_o(collection) : nullptr;
  auto fail = [&]() -> kx_index * {
    if (it != nullptr) rm_index_token(it);
    if (doc != nullptr && collection->rmDocO != nullptr) collection->rmDocO(collection, doc);
    rm_kx_index_docs(docs, 0);
    if (alph != nullptr && alph->rmO != nullptr) alph->rmO(alph, 0);
    return nullptr;
  };
  if (alph == nullptr || docs == nullptr || it == nullptr || doc == nullptr) return fail();

  // First pass: term ids, counts and the token stream.
  std::vector<term_stats> terms;
  std::vector<stream_token> stream;
  std::vector<uint64_t> doc_starts;  // first stream position of each document
  uint64_t postings = 0;
  uint32_t n_docs = 0;
  for (document_o *d = collection->firstDoc(collection, doc); d != nullptr;
       d = collection->nextDoc(collection, doc)) {
    const uint32_t i = n_docs;
    if (verbose) {
      if (i % 10 == 0)
        std::fprintf(stderr, "\nCataloging Document #%u...", i + 1);
      else
        std::fprintf(stderr, "#%u...", i + 1);
      std::fflush(stderr);
    }
    doc_starts.push_back(stream.size());
    int32_t count = 0;
    for (index_token *t = first_token_document_o(doc, it); t != nullptr; t = next_token_document_o(doc, it)) {
      const char *text = it->text != nullptr ? it->text->buffer : "";
      const uint32_t term = alph->inAddString(alph, text);
      if (term == kAbsent) continue;
      ++count;
      if (term >= terms.size()) terms.resize(static_cast<size_t>(term) + 1);
      term_stats &s = terms[term];
      if (s.last != i) {
        s.last = i;
        s.df++;
        postings++;
      }
      s.cf++;
      stream.push_back({term, it->word_start});
    }
    store_info_kx_index_docs(docs, i, doc, nullptr);
    set_at_dl_tab(docs->token_counts, i, count);
    ++n_docs;
  }
  rm_index_token(it);
  it = nullptr;
  if (collection->rmDocO != nullptr) collection->rmDocO(collection, doc);
  doc = nullptr;

  uint32_t n_terms = alph->nbStrings(alph);
  if (terms.size() > n_terms) n_terms = static_cast<uint32_t>(terms.size());
  terms.resize(n_terms);
  if (postings * 3 > UINT32_MAX || stream.size() > UINT32_MAX) return fail();

  // Second pass: regions in order of first appearance, postings and
  // occurrences, and the norms.
  std::vector<int32_t> tdpos(n_terms ? n_terms : 1, KX_ABSENT), occ_start(n_terms, 0);
  std::vector<int32_t> lastdoc(n_terms ? n_terms : 1, KX_ABSENT);
  std::vector<uint32_t> fill(n_terms, 0), occ_fill(n_terms, 0), pass_last(n_terms, kAbsent);
  std::vector<int32_t> cells(postings * 3), occurrences(stream.size());
  std::vector<uint32_t> in_doc(n_terms, 0);
  uint32_t region = 0, occ_region = 0;
  docs->norms = static_cast<float *>(kx_alloc0(sizeof(float) * (n_docs + 1)));
  if (docs->norms == nullptr) return fail();
  docs->norms_capacity = n_docs + 1;
  docs->norms_flag = 1;
  std::vector<std::pair<uint32_t, uint32_t>> counts;
  std::vector<uint32_t> seen;
  for (uint32_t i = 0; i < n_docs; ++i) {
    const uint64_t from = doc_starts[i];
    const uint64_t to = i + 1 < n_docs ? doc_starts[i + 1] : stream.size();
    seen.clear();
    for (uint64_t k = from; k < to; ++k) {
      const uint32_t t = stream[k].term;
      if (tdpos[t] == KX_ABSENT) {
        tdpos[t] = static_cast<int32_t>(region);
        occ_start[t] = static_cast<int32_t>(occ_region);
        region += 3 * terms[t].df;
        occ_region += terms[t].cf;
      }
      if (in_doc[t]++ == 0) seen.push_back(t);
      uint32_t slot = static_cast<uint32_t>(tdpos[t]) + fill[t];
      if (pass_last[t] != i) {
        pass_last[t] = i;
        slot = static_cast<uint32_t>(tdpos[t]) + fill[t];
        cells[slot] = static_cast<int32_t>(i);
        cells[slot + 1] = 0;
        cells[slot + 2] = occ_start[t] + static_cast<int32_t>(occ_fill[t]);
        fill[t] += 3;
        lastdoc[t] = static_cast<int32_t>(i);
      }
      cells[static_cast<uint32_t>(tdpos[t]) + fill[t] - 3 + 1]++;
      occurrences[static_cast<uint32_t>(occ_start[t]) + occ_fill[t]++] = stream[k].word_start;
    }
    counts.clear();
    for (uint32_t t : seen) {
      counts.emplace_back(t, in_doc[t]);
      in_doc[t] = 0;
    }
    docs->norms[i] = norm_of(counts, terms, n_docs);
  }
  // Terms the alphabet holds but no token named keep an empty region.
  for (uint32_t t = 0; t < n_terms; ++t)
    if (tdpos[t] == KX_ABSENT) tdpos[t] = static_cast<int32_t>(region);

  if (!fill_ids(docs, n_docs)) return fail();

  kx_index *index = init_kx_index();
  if (index == nullptr) return fail();
  std::vector<int32_t> ft(n_terms ? n_terms : 1, 0), cf(n_terms ? n_terms : 1, 0);
  for (uint32_t t = 0; t < n_terms; ++t) {
    ft[t] = static_cast<int32_t>(terms[t].df);
    cf[t] = static_cast<int32_t>(terms[t].cf);
  }
  index->alph = alph;
  index->docs = docs;
  if (type != nullptr) type->ref_count++;
  index->type = type;
  tokenizer_o *tk = collection->getTokenizer != nullptr ? collection->getTokenizer(collection) : nullptr;
  if (tk != nullptr) add_count_tokenizer_o(tk);
  index->tokenizer = tk;
  index->term_count = static_cast<uint32_t>(stream.size());
  index->alphabet_size = n_terms;
  index->highest_term_id = n_terms > 0 ? n_terms - 1 : 0;
  index->ft = table_of(ft);
  index->collection_frequency = table_of(cf);
  index->tdpos = table_of(tdpos);
  index->lastdoc = table_of(lastdoc);
  index->posting_width = 3;
  index->postings_in_file = 0;
  index->memory_posting_count = static_cast<uint32_t>(postings);
  index->memory_postings = table_of(cells);
  index->occurrences_in_file = 0;
  index->occurrence_count = static_cast<uint32_t>(stream.size());
  index->memory_occurrences = table_of(occurrences);
  if (index->ft == nullptr || index->collection_frequency == nullptr || index->tdpos == nullptr ||
      index->lastdoc == nullptr || index->memory_postings == nullptr || index->memory_occurrences == nullptr) {
    rm_kx_index(index, 0);
    return nullptr;
  }
  return index;
}

kx_index *build_from_local_files_kx_index(const char *const *paths, tokenizer_o *tokenizer,
                                          index_type *type) {
  collection_o *c = local_files_to_collection_o(paths, tokenizer);
  if (c == nullptr) return nullptr;
  kx_index *index = mem_build_from_collection_o_kx_index(c, type, 1);
  if (c->rmO != nullptr) c->rmO(c, 0);
  return index;
}

// ---- Co-occurrence lists ------------------------------------------------------------

int compress_tc_kx_index(kx_index *index) {
  if (PUP_FAILED(index != NULL)) return 0;
  if (!index->tc_flag || index->tc_file == nullptr || index->prefix == nullptr ||
      index->tc_offsets == nullptr || index->tc_lengths == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, "The index has no co-occurrence lists to code.\n");
    return 0;
  }
  if (index->tc_coded) {
    pup_exeption(KX_LEVEL_ERROR, "The co-occurrence lists are coded already.\n");
    return 0;
  }
  const std::string p(index->prefix->buffer);
  const uint32_t n = index->term_count;
  hufftab *code = index->tc_code != nullptr ? index->tc_code : init_hufftab(1000000);
  if (code == nullptr) return 0;
  std::rewind(index->tc_file);
  if (build_hufftab(index->tc_file, code) != 1) {
    if (code != index->tc_code) rm_hufftab(code);
    return 0;
  }
  std::vector<std::vector<unsigned char>> coded(n);
  std::vector<int32_t> values;
  d_string *buffer = init_d_string(1000);
  if (buffer == nullptr) {
    if (code != index->tc_code) rm_hufftab(code);
    return 0;
  }
  bool ok = true;
  for (uint32_t t = 0; ok && t < n; ++t) {
    const uint32_t length = static_cast<uint32_t>(get_at_dl_tab(index->tc_lengths, t));
    const uint64_t offset = static_cast<uint64_t>(static_cast<uint32_t>(get_at_dl_tab(index->tc_offsets, t))) * 4;
    if (offset + static_cast<uint64_t>(length) * 4 > index->tc_file_size) {
      ok = false;
      break;
    }
    values.assign(length, 0);
    if (length > 0) {
      std::fseek(index->tc_file, static_cast<long>(offset), SEEK_SET);
      for (uint32_t k = 0; k < length; ++k) values[k] = kx_read_int32_t(index->tc_file);
    }
    unsigned char head[5];
    const int hn = compress_one_long_alpha_byte_32(head, length);
    coded[t].assign(head, head + hn);
    const uint64_t bytes = length > 0 ? compress_long_buff_hufftab(buffer, values.data(), length, code) : 0;
    if (length > 0 && bytes == 0) ok = false;
    else coded[t].insert(coded[t].end(), buffer->buffer, buffer->buffer + bytes);
  }
  free_d_string(buffer);
  if (!ok) {
    if (code != index->tc_code) rm_hufftab(code);
    pup_exeption(KX_LEVEL_ERROR, "The co-occurrence lists do not fit their file.\n");
    return 0;
  }
  FILE *tcz = std::fopen((p + ".tcz").c_str(), "wb");
  if (tcz == nullptr) {
    if (code != index->tc_code) rm_hufftab(code);
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s.tcz: cannot open file for writing\n", p.c_str()));
    return 0;
  }
  uint64_t total = 0;
  for (uint32_t t = 0; t < n; ++t) {
    std::fwrite(coded[t].data(), 1, coded[t].size(), tcz);
    set_at_dl_tab(index->tc_lengths, t, static_cast<int32_t>(coded[t].size()));
    set_at_dl_tab(index->tc_offsets, t, static_cast<int32_t>(total));
    total += coded[t].size();
  }
  const bool written = std::ferror(tcz) == 0;
  p_fclose(tcz);
  index->tc_code = code;
  index->tc_coded = 1;
  if (index->tc_file != nullptr) p_fclose(index->tc_file);
  index->tc_file = std::fopen((p + ".tcz").c_str(), "rb");
  index->tc_file_size = total;
  FILE *idxz = std::fopen((p + ".idxz").c_str(), "wb");
  if (!written || idxz == nullptr) {
    if (idxz != nullptr) p_fclose(idxz);
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s.idxz: cannot write file\n", p.c_str()));
    return 0;
  }
  write_file_type(idxz, 0, KX_INDEX_TYPE);
  const int r = write_kx_index(idxz, index);
  if (p_fclose(idxz) != 0 || r != 1) return 0;
  return 1;
}
