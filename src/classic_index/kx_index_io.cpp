#include "classic_index/kx_index_io.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "classic_index/alph_i.h"
#include "classic_index/alpha_byte.h"
#include "classic_index/classic_read.h"
#include "classic_index/fast_sets.h"
#include "classic_index/gf_document_adapter.h"
#include "classic_index/hufftab.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_patch.h"
#include "classic_index/postings_internal.h"
#include "encodings/lexicons/clmatcher.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t kAlphMark = 8533;
constexpr int kMaxAuxNesting = 4;

void write_block(FILE *f, const dl_tab *t, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) kx_write_int32_t(f, get_at_dl_tab(t, static_cast<uint32_t>(i)));
}

void write_cstring(FILE *f, const char *text) {
  const char *s = text != nullptr ? text : "";
  std::fwrite(s, 1, std::strlen(s) + 1, f);
}

const char *text_of(const d_string *s) { return s != nullptr ? s->buffer : ""; }

// What a save of an index built in memory writes in place of its own
// postings fields: the postings and occurrences as files.
struct file_postings {
  dl_tab *tdpos = nullptr;  // byte offsets in the postings file
  std::string td_path, tocc_path;
};

void write_default_tokenizer(FILE *f) {
  charset_tkize *set = init_from_regset_charset_tkize(latin1_word_class());
  tokenizer_o *tk = set != nullptr ? charset_tkize_to_tokenizer_o(set) : nullptr;
  if (tk == nullptr) {
    if (set != nullptr) rm_charset_tkize(set, 0);
    kx_write_int32_t(f, 0);
    return;
  }
  write_tokenizer_o(tk, f);
  rm_tokenizer_o(tk, 0);
}

int write_record(FILE *f, kx_index *index, const file_postings *saved, bool with_alph) {
  kx_write_int32_t(f, KX_INDEX_TYPE);
  kx_write_int32_t(f, KX_INDEX_VERSION);
  index_type zero{};
  write_index_type(f, index->type != nullptr ? index->type : &zero);
  kx_write_int32_t(f, index->stored_word);
  if (index->tokenizer != nullptr)
    write_tokenizer_o(index->tokenizer, f);
  else
    write_default_tokenizer(f);
  if (index->docs != nullptr) {
    write_kx_index_docs(f, index->docs);
  } else {
    kx_index_docs *empty = init_kx_index_docs(0, nullptr);
    write_kx_index_docs(f, empty);
    rm_kx_index_docs(empty, 0);
  }
  kx_write_int32_t(f, static_cast<int32_t>(index->term_count));
  kx_write_int32_t(f, static_cast<int32_t>(index->alphabet_size));
  if (with_alph && index->alph != nullptr) {
    kx_write_int32_t(f, kAlphMark);
    write_alph_o(f, index->alph);
  } else {
    kx_write_int32_t(f, KX_ABSENT);
  }
  const uint64_t terms = static_cast<uint64_t>(index->highest_term_id) + 1;
  kx_write_int32_t(f, static_cast<int32_t>(index->highest_term_id));
  write_block(f, index->ft, terms);
  write_block(f, saved != nullptr ? saved->tdpos : index->tdpos, terms);
  write_block(f, index->lastdoc, terms);
  kx_write_int32_t(f, static_cast<int32_t>(index->posting_width));
  const bool postings_in_file = saved != nullptr || index->postings_in_file;
  kx_write_int32_t(f, postings_in_file ? 1 : 0);
  const uint32_t m = saved != nullptr ? 0 : index->memory_posting_count;
  kx_write_int32_t(f, static_cast<int32_t>(m));
  if (postings_in_file)
    write_cstring(f, saved != nullptr ? saved->td_path.c_str() : text_of(index->postings_path));
  else
    write_block(f, index->memory_postings, static_cast<uint64_t>(m) * index->posting_width);
  const bool occ_in_file = saved != nullptr ? !saved->tocc_path.empty() : index->occurrences_in_file;
  kx_write_int32_t(f, occ_in_file ? 1 : 0);
  kx_write_int32_t(f, static_cast<int32_t>(index->occurrence_count));
  if (occ_in_file) {
    const char *path = saved != nullptr ? saved->tocc_path.c_str()
                                        : (index->occurrence_path != nullptr ? index->occurrence_path->buffer : nullptr);
    if (path != nullptr) {
      kx_write_int32_t(f, 1);
      write_cstring(f, path);
    } else {
      kx_write_int32_t(f, 0);
    }
  } else {
    write_block(f, index->memory_occurrences, index->occurrence_count);
  }
  const bool aux = index->has_aux && index->aux != nullptr;
  kx_write_int32_t(f, aux ? 1 : 0);
  if (aux) write_record(f, index->aux, nullptr, with_alph);
  kx_write_int32_t(f, static_cast<int32_t>(index->tc_flag));
  if (index->tc_flag) {
    write_block(f, index->tc_lengths, index->term_count);
    write_block(f, index->tc_offsets, index->term_count);
    const bool coded = index->tc_coded && index->tc_code != nullptr;
    kx_write_int32_t(f, coded ? 1 : 0);
    if (coded) write_hufftab(f, index->tc_code);
  }
  kx_write_int32_t(f, static_cast<int32_t>(index->tcx_flag));
  if (index->tcx_flag) {
    write_block(f, index->tcx_b, index->term_count);
    write_block(f, index->tcx_a, index->term_count);
  }
  kx_write_int32_t(f, static_cast<int32_t>(index->doc_ft_flag));
  if (index->doc_ft_flag) write_block(f, index->doc_ft, terms);
  return std::ferror(f) ? 0 : 1;
}

// ---- Reading ------------------------------------------------------------------------

bool read_cstring(classic_source &in, d_string **out) {
  std::vector<char> bytes;
  if (!in.cstring(&bytes)) return false;
  if (out == nullptr) return true;
  *out = strdup_d_string(bytes.data());
  return *out != nullptr;
}

dl_tab *read_table(classic_source &in, uint64_t n) {
  if (n > UINT32_MAX - 1 || !in.room(n)) {
    in.fail();
    return nullptr;
  }
  return in.table(n, static_cast<uint32_t>(n) + 1);
}

kx_index *bad_record(kx_index *index, classic_source &in) {
  in.fail();
  rm_kx_index(index, 0);
  pup_exeption(KX_LEVEL_ERROR, "Bad classic index in file.\n");
  return nullptr;
}

// The memory postings of every term must lie inside their table.
bool memory_postings_hold(const kx_index *index) {
  const uint64_t cells = static_cast<uint64_t>(index->memory_posting_count) * index->posting_width;
  for (uint32_t t = 0; t <= index->highest_term_id; ++t) {
    const uint64_t ft = static_cast<uint32_t>(get_at_dl_tab(index->ft, t));
    if (ft == 0) continue;
    const uint64_t start = static_cast<uint32_t>(get_at_dl_tab(index->tdpos, t));
    if (start + ft * index->posting_width > cells) return false;
  }
  return true;
}

struct read_mode {
  bool old;  // read_kx_index_old: version 1 only, keep the stored paths
};

kx_index *read_record(classic_source &in, read_mode mode, int depth, d_string **td_path,
                      d_string **tocc_path) {
  const uint32_t kind = in.u32();
  if (in.bad()) {
    pup_exeption(KX_LEVEL_ERROR, "Bad classic index in file.\n");
    return nullptr;
  }
  if (kind != static_cast<uint32_t>(KX_INDEX_TYPE)) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Unknown object type (%u)\n", kind));
    return nullptr;
  }
  const uint32_t version = in.u32();
  if (in.bad() || (mode.old ? version != 1 : (version < 1 || version > 3))) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Unknown version (%u)\n", version));
    return nullptr;
  }
  kx_index *index = init_kx_index();
  if (index == nullptr) return nullptr;
  FILE *f = in.stream();
  index->type = read_index_type(f);
  in.resync();
  if (index->type == nullptr) return bad_record(index, in);
  index->stored_word = in.i32();
  if (in.bad()) return bad_record(index, in);
  index->tokenizer = version == 1 ? read_tokenizer_o(f) : read_cl_tokenizer_o(f);
  in.resync();
  if (index->tokenizer == nullptr) return bad_record(index, in);
  index->docs = read_kx_index_docs(f);
  in.resync();
  if (index->docs == nullptr) return bad_record(index, in);
  index->term_count = in.u32();
  index->alphabet_size = in.u32();
  const int32_t alph_mark = version == 1 ? kAlphMark : in.i32();
  if (in.bad()) return bad_record(index, in);
  if (alph_mark == kAlphMark) {
    index->alph = read_i_alph_o(f);
    in.resync();
    if (index->alph == nullptr) return bad_record(index, in);
  } else if (alph_mark != KX_ABSENT) {
    return bad_record(index, in);
  }
  index->highest_term_id = in.u32();
  const uint64_t terms = static_cast<uint64_t>(index->highest_term_id) + 1;
  if (in.bad() || !in.room(terms, 12)) return bad_record(index, in);
  if ((index->ft = read_table(in, terms)) == nullptr || (index->tdpos = read_table(in, terms)) == nullptr ||
      (index->lastdoc = read_table(in, terms)) == nullptr)
    return bad_record(index, in);
  index->posting_width = in.u32();
  index->postings_in_file = in.u32();
  index->memory_posting_count = in.u32();
  if (in.bad() || index->posting_width < 2 || index->posting_width > 4) return bad_record(index, in);
  if (index->postings_in_file) {
    d_string *path = nullptr;
    if (!read_cstring(in, &path)) return bad_record(index, in);
    // The stored path is the old reader's; the loader names the file itself.
    if (mode.old || version == 3) {
      index->postings_path = path;
    } else {
      free_d_string(path);
    }
  } else {
    const uint64_t cells = static_cast<uint64_t>(index->memory_posting_count) * index->posting_width;
    if ((index->memory_postings = read_table(in, cells)) == nullptr || !memory_postings_hold(index))
      return bad_record(index, in);
  }
  index->occurrences_in_file = in.u32();
  index->occurrence_count = in.u32();
  if (in.bad()) return bad_record(index, in);
  bool aux_present = true;  // whether fields 21 and 22 follow
  if (index->occurrences_in_file) {
    const int32_t word = in.i32();
    if (in.bad()) return bad_record(index, in);
    if (word != 0 && !read_cstring(in, &index->occurrence_path)) return bad_record(index, in);
    if (version == 1 && word == 0) aux_present = false;
  } else {
    if ((index->memory_occurrences = read_table(in, index->occurrence_count)) == nullptr)
      return bad_record(index, in);
    if (version == 1) aux_present = false;
  }
  if (aux_present) {
    const int32_t has_aux = in.i32();
    if (in.bad()) return bad_record(index, in);
    if (has_aux) {
      if (depth >= kMaxAuxNesting) return bad_record(index, in);
      kx_index *aux = read_record(in, mode, depth + 1, nullptr, nullptr);
      if (aux == nullptr) return bad_record(index, in);
      index->aux = aux;
      index->has_aux = 1;
    }
  }
  if (version >= 2) {
    index->tc_flag = in.u32();
    if (in.bad()) return bad_record(index, in);
    if (index->tc_flag) {
      if ((index->tc_lengths = read_table(in, index->term_count)) == nullptr ||
          (index->tc_offsets = read_table(in, index->term_count)) == nullptr)
        return bad_record(index, in);
      index->tc_coded = in.u32();
      if (in.bad() || index->tc_coded > 1) return bad_record(index, in);
      if (index->tc_coded) {
        index->tc_code = init_hufftab(1000);
        const int ok = index->tc_code != nullptr && read_hufftab(f, index->tc_code);
        in.resync();
        if (!ok) return bad_record(index, in);
      }
    }
  }
  if (version >= 3) {
    index->tcx_flag = in.u32();
    if (in.bad()) return bad_record(index, in);
    if (index->tcx_flag && ((index->tcx_b = read_table(in, index->term_count)) == nullptr ||
                            (index->tcx_a = read_table(in, index->term_count)) == nullptr))
      return bad_record(index, in);
    index->doc_ft_flag = in.u32();
    if (in.bad()) return bad_record(index, in);
    if (index->doc_ft_flag && (index->doc_ft = read_table(in, terms)) == nullptr)
      return bad_record(index, in);
  }
  if (in.bad()) return bad_record(index, in);
  if (td_path != nullptr) *td_path = index->postings_path;
  if (tocc_path != nullptr) *tocc_path = index->occurrence_path;
  return index;
}

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

uint64_t size_of(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

void cannot_open(const std::string &path) {
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s: cannot open file\n", path.c_str()));
}

void passed_over(const std::string &path) {
  PUP_THROW_EXCEPTION(KX_LEVEL_WARNING,
                      init_sprintf_d_string("%s: passed over: no index patch services\n", path.c_str()));
}

// Opens a file the index reads on demand; false after the message.
bool open_companion(const std::string &path, FILE **file, d_string **stored_path, uint64_t *size) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    cannot_open(path);
    return false;
  }
  if (*file != nullptr) p_fclose(*file);
  *file = f;
  if (stored_path != nullptr) {
    free_d_string(*stored_path);
    *stored_path = strdup_d_string(path.c_str());
  }
  if (size != nullptr) *size = kx_get_file_size_fp(f);
  return true;
}

// n int32 values of a file into a table of `cells` cells (zeros where the
// file runs short).
dl_tab *values_of_file(const std::string &path, uint32_t cells) {
  dl_tab *t = init_dl_tab(cells > 0 ? cells : 1);
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr || t == nullptr) {
    if (f != nullptr) std::fclose(f);
    return t;
  }
  kx_read_int32_array(f, t->cells, cells);
  std::fclose(f);
  return t;
}

// P".idxp": the postings patch table and the boolean terms that replace
// the document table's own.
bool read_postings_patch(kx_index *index, const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return true;
  classic_source in(f);
  kx_index_docs *d = index->docs;
  bool ok = false;
  dl_tab *counts = nullptr, *offsets = nullptr, *btpos = nullptr, *list = nullptr;
  d_string *flags = nullptr;
  do {
    const int32_t m = in.i32();
    if (in.bad() || m < 0 || !in.room(static_cast<uint64_t>(m) + 1, 8)) break;
    if ((counts = in.table(static_cast<uint64_t>(m) + 1)) == nullptr) break;
    if ((offsets = in.table(static_cast<uint64_t>(m) + 1)) == nullptr) break;
    if ((btpos = in.table(d->n, d->n + 1)) == nullptr) break;
    const int32_t l = in.i32();
    if (in.bad() || l < 0 || (list = in.table(static_cast<uint64_t>(l), static_cast<uint32_t>(l) + 1)) == nullptr)
      break;
    const int32_t b = in.i32();
    if (in.bad() || b < 0 || !in.room(static_cast<uint64_t>(b), 1)) break;
    if ((flags = init_d_string(static_cast<uint64_t>(b))) == nullptr || !in.bytes(flags->buffer, b)) break;
    bool within = true;
    for (uint32_t i = 0; i < d->n; ++i)
      if (static_cast<uint32_t>(btpos->cells[i]) > static_cast<uint32_t>(l)) within = false;
    if (!within) break;
    index->patched_term_count = static_cast<uint32_t>(m);
    free_dl_tab(index->patch_counts);
    free_dl_tab(index->patch_offsets);
    index->patch_counts = counts;
    index->patch_offsets = offsets;
    free_dl_tab(d->btpos);
    free_dl_tab(d->bt_list);
    free_d_string(d->bt_flags);
    d->btpos = btpos;
    d->bt_list = list;
    d->bt_list_length = static_cast<uint32_t>(l);
    d->bt_flags = flags;
    d->bt_flags_length = static_cast<uint32_t>(b);
    index->postings_patch_flag = 1;
    counts = offsets = btpos = list = nullptr;
    flags = nullptr;
    ok = true;
  } while (false);
  free_dl_tab(counts);
  free_dl_tab(offsets);
  free_dl_tab(btpos);
  free_dl_tab(list);
  free_d_string(flags);
  std::fclose(f);
  if (!ok) pup_exeption(KX_LEVEL_ERROR, "Bad postings patch in file.\n");
  return ok;
}

kx_index *fail_load(kx_index *index) {
  rm_kx_index(index, 0);
  return nullptr;
}

}  // namespace

int write_kx_index(FILE *stream, kx_index *index) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(index != NULL)) return 0;
  return write_record(stream, index, nullptr, true);
}

kx_index *read_idx_kx_index(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  classic_source in(stream);
  return read_record(in, read_mode{false}, 0, nullptr, nullptr);
}

kx_index *load_kx_index(const char *prefix) {
  if (PUP_FAILED(prefix != NULL)) return nullptr;
  const std::string p(prefix);
  const std::string idx = p + ".idx";
  if (!exists(idx) || size_of(idx) == 0) return nullptr;
  FILE *f = std::fopen(idx.c_str(), "rb");
  if (f == nullptr) return nullptr;
  kx_index *index = nullptr;
  {
    classic_source in(f);
    in.i32();
    in.i32();
    if (!in.bad()) index = read_record(in, read_mode{false}, 0, nullptr, nullptr);
  }
  p_fclose(f);
  if (index == nullptr) return nullptr;
  // A nested auxiliary record is not the auxiliary index: P".aux" is.
  if (index->has_aux) {
    rm_kx_index(index->aux, 0);
    index->aux = nullptr;
    index->has_aux = 0;
  }
  if (index->postings_in_file &&
      !open_companion(p + ".td", &index->postings_file, &index->postings_path, &index->postings_file_size))
    return fail_load(index);
  if (index->occurrences_in_file) {
    free_d_string(index->occurrence_path);
    index->occurrence_path = strdup_d_string((p + ".tocc").c_str());
    if (index->posting_width > 2 &&
        !open_companion(p + ".tocc", &index->occurrence_file, nullptr, &index->occurrence_file_size))
      return fail_load(index);
  }
  if (exists(p + ".concpos")) {
    FILE *c = std::fopen((p + ".concpos").c_str(), "rb");
    if (c != nullptr) {
      index->concpos = read_dl_tab(c);
      std::fclose(c);
      if (!open_companion(p + ".conc", &index->concordance_file, &index->concordance_path, nullptr))
        return fail_load(index);
    }
  }
  if (exists(p + ".aux.idx")) {
    kx_index *aux = load_kx_index((p + ".aux").c_str());
    if (aux != nullptr) {
      switch_aux_kx_index(index, aux);
      rm_kx_index(aux, 0);  // the index holds it now
    }
  }
  if (exists(p + ".modif")) {
    if (kx_index_patch_service_table().load_type_changes != nullptr)
      kx_index_patch_service_table().load_type_changes(index, (p + ".modif").c_str());
    else
      passed_over(p + ".modif");
  }
  if (index->type != nullptr && index->type->token_positions) {
    index->prefix = strdup_d_string(prefix);
    free_dl_tab(index->txtpos);
    index->txtpos = values_of_file(p + ".txtpos", get_nb_doc_kx_index(index));
    // One value a term: at most as many as the table of terms or the file holds.
    uint64_t cells = index->term_count;
    const uint64_t bound = std::max<uint64_t>(index->highest_term_id + 1ull, size_of(p + ".tknpos") / 4);
    if (cells > bound) cells = bound;
    free_dl_tab(index->tknpos);
    index->tknpos = values_of_file(p + ".tknpos", static_cast<uint32_t>(cells));
    if (exists(p + ".tokens")) index->token_file = std::fopen((p + ".tokens").c_str(), "rb");
  }
  if (index->tc_flag && !open_companion(p + ".tc", &index->tc_file, nullptr, &index->tc_file_size))
    return fail_load(index);
  if (index->tcx_flag && !open_companion(p + ".tcx", &index->tcx_file, nullptr, nullptr))
    return fail_load(index);
  if (!read_postings_patch(index, p + ".idxp")) return fail_load(index);
  if (exists(p + ".tdp")) index->postings_patch_file = std::fopen((p + ".tdp").c_str(), "rb");
  if (index->alph == nullptr) {
    FILE *a = std::fopen((p + ".alph").c_str(), "rb");
    if (a == nullptr) {
      cannot_open(p + ".alph");
      return fail_load(index);
    }
    index->alph = read_i_alph_o(a);
    p_fclose(a);
    if (index->alph == nullptr) return fail_load(index);
    index->alph->ref_count = 1;
  }
  if (exists(p + ".patch")) {
    kx_index_patch_services &s = kx_index_patch_service_table();
    if (s.read != nullptr && s.init != nullptr) {
      if (index->patch == nullptr) index->patch = s.init();
      FILE *pf = std::fopen((p + ".patch").c_str(), "rb");
      if (pf != nullptr && index->patch != nullptr) s.read(index->patch, pf);
      if (pf != nullptr) std::fclose(pf);
    } else {
      passed_over(p + ".patch");
    }
  }
  index->sets = load_fast_sets((p + ".fas").c_str());
  for (auto [name, slot] : {std::pair{"vant.set1", &index->set1}, std::pair{"vant.set2", &index->set2}}) {
    if (!exists(name)) continue;
    *slot = load_clmatcher(name);
    if (*slot != nullptr) (*slot)->ref_count++;
  }
  if (exists(p + ".cat.idx")) index->category = load_kx_index((p + ".cat").c_str());
  return index;
}

// ---- Saving -------------------------------------------------------------------------

namespace {

void put_code(std::vector<unsigned char> &out, uint32_t v) {
  unsigned char b[5];
  const int n = compress_one_long_alpha_byte_32(b, v);
  out.insert(out.end(), b, b + n);
}

// The file form of memory postings: per term in id order its postings, each
// as the document gap, the frequency and (width 3 or 4) the gap of its
// start in the occurrence file, whose positions are written as gaps from 0
// within the posting.
bool postings_to_files(const kx_index *index, file_postings *saved, std::vector<unsigned char> *td,
                       std::vector<unsigned char> *tocc) {
  const uint32_t w = index->posting_width;
  const bool occurrences = w >= 3 && index->memory_occurrences != nullptr;
  saved->tdpos = init_dl_tab(index->highest_term_id + 1);
  if (saved->tdpos == nullptr) return false;
  const int32_t *cells = index->memory_postings != nullptr ? index->memory_postings->cells : nullptr;
  const uint64_t ncells = static_cast<uint64_t>(index->memory_posting_count) * w;
  for (uint32_t t = 0; t <= index->highest_term_id; ++t) {
    if (td->size() > UINT32_MAX) return false;
    saved->tdpos->cells[t] = static_cast<int32_t>(td->size());
    const uint64_t ft = static_cast<uint32_t>(get_at_dl_tab(index->ft, t));
    const uint64_t start = static_cast<uint32_t>(get_at_dl_tab(index->tdpos, t));
    if (ft == 0) continue;
    if (cells == nullptr || start + ft * w > ncells) return false;
    uint32_t last_doc = 0, last_offset = 0, last_fourth = 0;
    for (uint64_t k = 0; k < ft; ++k) {
      const int32_t *p = cells + start + k * w;
      const uint32_t doc = static_cast<uint32_t>(p[0]);
      const uint32_t freq = static_cast<uint32_t>(p[1]);
      put_code(*td, doc - last_doc);
      put_code(*td, freq);
      last_doc = doc;
      if (w >= 3) {
        const uint32_t offset = occurrences ? static_cast<uint32_t>(tocc->size()) : static_cast<uint32_t>(p[2]);
        put_code(*td, offset - last_offset);
        last_offset = offset;
        if (occurrences) {
          uint32_t previous = 0;
          const uint32_t first = static_cast<uint32_t>(p[2]);
          for (uint32_t j = 0; j < freq; ++j) {
            const uint32_t pos = static_cast<uint32_t>(get_at_dl_tab(index->memory_occurrences, first + j));
            put_code(*tocc, pos - previous);
            previous = pos;
          }
          if (tocc->size() > UINT32_MAX) return false;
        }
      }
      if (w >= 4) {
        put_code(*td, static_cast<uint32_t>(p[3]) - last_fourth);
        last_fourth = static_cast<uint32_t>(p[3]);
      }
    }
  }
  return true;
}

struct output {
  std::string path;
  kx_output_file file{};
  bool begun = false;
};

bool begin(output &o) {
  const char *reason = nullptr;
  if (!kx_begin_output_file(o.path.c_str(), &o.file, &reason)) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                        init_sprintf_d_string("%s: cannot open file for writing\n", o.path.c_str()));
    return false;
  }
  o.begun = true;
  return true;
}

bool end_all(std::vector<output> &outs, bool complete) {
  bool ok = complete;
  for (output &o : outs) {
    if (!o.begun) continue;
    const char *reason = nullptr;
    if (!kx_end_output_file(&o.file, ok ? 1 : 0, &reason) && ok) {
      PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s: cannot write file (%s)\n",
                                                                o.path.c_str(), reason ? reason : ""));
      ok = false;
    }
    o.begun = false;
  }
  return ok;
}

bool write_bytes_to(const output &o, const std::vector<unsigned char> &bytes) {
  FILE *f = std::fopen(o.file.name, "wb");
  if (f == nullptr) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int save_index_kx_index(const char *prefix, kx_index *index) {
  if (PUP_FAILED(prefix != NULL) || PUP_FAILED(index != NULL)) return 0;
  const std::string p(prefix);
  const bool in_memory = !index->postings_in_file;
  file_postings saved;
  std::vector<unsigned char> td, tocc;
  if (in_memory) {
    saved.td_path = p + ".td";
    if (index->posting_width >= 3 && index->memory_occurrences != nullptr) saved.tocc_path = p + ".tocc";
    if (!postings_to_files(index, &saved, &td, &tocc)) {
      free_dl_tab(saved.tdpos);
      pup_exeption(KX_LEVEL_ERROR, "The index's postings do not fit the postings file.\n");
      return 0;
    }
  }
  // An index reading its postings (and occurrences) from files of another
  // prefix takes copies of them along, and its record names the copies.
  std::vector<unsigned char> *copy_td = nullptr, *copy_tocc = nullptr;
  d_string *kept_td_path = nullptr, *kept_tocc_path = nullptr;
  if (!in_memory && index->postings_file != nullptr && p + ".td" != text_of(index->postings_path)) {
    const uint64_t size = index->postings_file_size;
    td.resize(size);
    if (locked_read(index->postings_file, size, 0, size, td.data()) != size) {
      pup_exeption(KX_LEVEL_ERROR, "The index's postings file cannot be read.\n");
      return 0;
    }
    copy_td = &td;
  }
  if (!in_memory && index->occurrences_in_file && index->occurrence_file != nullptr &&
      p + ".tocc" != text_of(index->occurrence_path)) {
    const uint64_t size = index->occurrence_file_size;
    tocc.resize(size);
    if (locked_read(index->occurrence_file, size, 0, size, tocc.data()) != size) {
      pup_exeption(KX_LEVEL_ERROR, "The index's occurrence file cannot be read.\n");
      return 0;
    }
    copy_tocc = &tocc;
  }
  if (copy_td != nullptr) {
    kept_td_path = index->postings_path;
    index->postings_path = strdup_d_string((p + ".td").c_str());
  }
  if (copy_tocc != nullptr) {
    kept_tocc_path = index->occurrence_path;
    index->occurrence_path = strdup_d_string((p + ".tocc").c_str());
  }
  auto restore_paths = [&] {
    if (copy_td != nullptr) {
      free_d_string(index->postings_path);
      index->postings_path = kept_td_path;
    }
    if (copy_tocc != nullptr) {
      free_d_string(index->occurrence_path);
      index->occurrence_path = kept_tocc_path;
    }
  };
  std::vector<output> outs;
  outs.push_back({p + ".idx"});
  const bool with_alph = index->alph != nullptr;
  if (with_alph) outs.push_back({p + ".alph"});
  if (in_memory || copy_td != nullptr) outs.push_back({p + ".td"});
  if (!saved.tocc_path.empty() || copy_tocc != nullptr) outs.push_back({p + ".tocc"});
  auto named = [&](const std::string &suffix) -> output & {
    for (output &o : outs)
      if (o.path == p + suffix) return o;
    return outs[0];
  };
  bool ok = true;
  for (output &o : outs)
    if (ok && !begin(o)) ok = false;
  if (ok && with_alph) {
    FILE *f = std::fopen(named(".alph").file.name, "wb");
    ok = f != nullptr && write_alph_o(f, index->alph) == 1;
    if (f != nullptr && p_fclose(f) != 0) ok = false;
  }
  if (ok) {
    FILE *f = std::fopen(named(".idx").file.name, "wb");
    ok = f != nullptr;
    if (ok) {
      write_file_type(f, KX_FAMILY_ONE, KX_INDEX_TYPE);
      ok = write_record(f, index, in_memory ? &saved : nullptr, false) == 1;
      if (p_fclose(f) != 0) ok = false;
    }
  }
  if (ok && (in_memory || copy_td != nullptr)) ok = write_bytes_to(named(".td"), td);
  if (ok && (!saved.tocc_path.empty() || copy_tocc != nullptr)) ok = write_bytes_to(named(".tocc"), tocc);
  restore_paths();
  free_dl_tab(saved.tdpos);
  if (!ok) {
    end_all(outs, false);
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s: cannot write file\n", prefix));
    return 0;
  }
  return end_all(outs, true) ? 1 : 0;
}

// ---- Older readers ------------------------------------------------------------------

namespace {

bool open_stored(kx_index *index) {
  if (index->postings_in_file && index->postings_path != nullptr &&
      !open_companion(index->postings_path->buffer, &index->postings_file, nullptr,
                      &index->postings_file_size))
    return false;
  if (index->occurrences_in_file && index->occurrence_path != nullptr &&
      !open_companion(index->occurrence_path->buffer, &index->occurrence_file, nullptr,
                      &index->occurrence_file_size))
    return false;
  return !index->has_aux || index->aux == nullptr || open_stored(index->aux);
}

}  // namespace

kx_index *read_kx_index_old(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  classic_source in(stream);
  kx_index *index = read_record(in, read_mode{true}, 0, nullptr, nullptr);
  if (index == nullptr) return nullptr;
  if (!open_stored(index)) return fail_load(index);
  return index;
}

kx_index *load_kx_index_old(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) {
    cannot_open(path);
    return nullptr;
  }
  int32_t family = 0;
  const uint32_t type = static_cast<uint32_t>(read_file_type(f, &family));
  if (type != static_cast<uint32_t>(KX_INDEX_TYPE)) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s: unknown file type (%u)\n", path, type));
    p_fclose(f);
    return nullptr;
  }
  kx_index *index = read_kx_index_old(f);
  p_fclose(f);
  return index;
}

kx_index *load_with_type_modif_kx_index_old(const char *prefix) {
  const std::string p(prefix);
  kx_index *index = load_kx_index_old((p + ".idx").c_str());
  if (index == nullptr) return nullptr;
  if (exists(p + ".modif")) {
    if (kx_index_patch_service_table().load_type_changes != nullptr)
      kx_index_patch_service_table().load_type_changes(index, (p + ".modif").c_str());
    else
      passed_over(p + ".modif");
  }
  return index;
}
