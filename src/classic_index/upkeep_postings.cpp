#include "classic_index/upkeep_postings.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "classic_index/alpha_byte.h"
#include "classic_index/kx_index.h"
#include "classic_index/postings.h"
#include "classic_index/postings_internal.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "foundation/tables.h"

namespace {

void put_code(std::vector<unsigned char> &out, uint32_t v) {
  unsigned char b[5];
  const int n = compress_one_long_alpha_byte_32(b, v);
  out.insert(out.end(), b, b + n);
}

bool same_file(const std::string &a, const char *b) {
  struct stat sa, sb;
  return b != nullptr && stat(a.c_str(), &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

void cannot_write(const std::string &path) {
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s: cannot open file for writing\n", path.c_str()));
}

bool write_all(const std::string &path, const std::vector<unsigned char> &bytes, kx_output_file *out) {
  const char *reason = nullptr;
  if (!kx_begin_output_file(path.c_str(), out, &reason)) return false;
  FILE *f = std::fopen(out->name, "wb");
  bool ok = f != nullptr && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  if (!ok) kx_end_output_file(out, 0, &reason);
  return ok;
}

}  // namespace

bool read_term_postings_kx_upkeep(const kx_index *index, uint32_t term, std::vector<upkeep_posting> *out) {
  out->clear();
  if (term > index->highest_term_id || get_at_dl_tab(index->ft, term) == 0) return true;
  dl_tab *t = init_dl_tab(16);
  if (t == nullptr) return false;
  const uint32_t w = index->posting_width;
  const uint32_t n = get_td_kx_index(t, term, index);
  out->reserve(n);
  for (uint64_t k = 0; k < n; ++k) {
    const int32_t *p = t->cells + k * w;
    out->push_back({static_cast<uint32_t>(p[0]), static_cast<uint32_t>(p[1]), w >= 3 ? static_cast<uint32_t>(p[2]) : 0,
                    w >= 4 ? static_cast<uint32_t>(p[3]) : 0});
  }
  free_dl_tab(t);
  return true;
}

upkeep_postings_writer::upkeep_postings_writer(const kx_index *source)
    : src_(source), width_(source->posting_width) {}

uint32_t upkeep_postings_writer::begin_term() {
  last_doc_ = last_occ_ = last_fourth_ = 0;
  if (td_.size() > UINT32_MAX) ok_ = false;
  return static_cast<uint32_t>(td_.size());
}

void upkeep_postings_writer::put_head(const upkeep_posting &p, uint32_t doc) {
  put_code(td_, doc - last_doc_);
  put_code(td_, p.freq);
  last_doc_ = doc;
  if (width_ >= 3) {
    const uint32_t at = static_cast<uint32_t>(tocc_.size());
    put_code(td_, at - last_occ_);
    last_occ_ = at;
  }
}

void upkeep_postings_writer::put_tail(const upkeep_posting &p) {
  if (width_ >= 3 && tocc_.size() > UINT32_MAX) ok_ = false;
  if (width_ >= 4) {
    put_code(td_, p.fourth - last_fourth_);
    last_fourth_ = p.fourth;
  }
}

bool upkeep_postings_writer::put(const upkeep_posting &p, uint32_t doc) {
  put_head(p, doc);
  if (width_ >= 3) {
    if (src_->occurrences_in_file) {
      // The source's codes, copied as they stand: gaps within the posting.
      // One read of the longest form the posting's codes can take; the
      // codes are then measured in it.
      if (src_->occurrence_file == nullptr) return false;
      scratch_.resize(static_cast<size_t>(p.freq) * 5);
      const uint64_t got = p.freq == 0 ? 0
                                       : locked_read(src_->occurrence_file, src_->occurrence_file_size, p.occ,
                                                     scratch_.size(), scratch_.data());
      const unsigned char *at = scratch_.data(), *end = at + got;
      for (uint32_t j = 0; j < p.freq; ++j) {
        uint32_t v = 0;
        const int len = decode_bounded_32(at, end, &v);
        if (len <= 0) return false;
        at += len;
      }
      tocc_.insert(tocc_.end(), static_cast<const unsigned char *>(scratch_.data()), at);
    } else {
      uint32_t previous = 0;
      for (uint32_t j = 0; j < p.freq; ++j) {
        const uint32_t pos = static_cast<uint32_t>(get_at_dl_tab(src_->memory_occurrences, p.occ + j));
        put_code(tocc_, pos - previous);
        previous = pos;
      }
    }
  }
  put_tail(p);
  return true;
}

bool upkeep_postings_writer::put_without_positions(const upkeep_posting &p, uint32_t doc) {
  put_head(p, doc);
  if (width_ >= 3)
    for (uint32_t j = 0; j < p.freq; ++j) put_code(tocc_, 0);
  put_tail(p);
  return true;
}

bool check_target_kx_upkeep(const kx_index *index, const std::string &prefix) {
  const std::string td = prefix + ".td", tocc = prefix + ".tocc";
  const bool reads_td = index->postings_in_file && index->mapped_postings == nullptr &&
                        index->postings_path != nullptr && same_file(td, index->postings_path->buffer);
  const bool reads_tocc = index->posting_width >= 3 && index->occurrences_in_file &&
                          index->occurrence_path != nullptr && same_file(tocc, index->occurrence_path->buffer);
  if (reads_td || reads_tocc) {
    cannot_write(reads_td ? td : tocc);
    return false;
  }
  return true;
}

bool install_postings_kx_upkeep(kx_index *index, const std::string &prefix, const upkeep_postings_writer &w) {
  const std::string td = prefix + ".td", tocc = prefix + ".tocc";
  const bool positions = index->posting_width >= 3;
  kx_output_file out_td{}, out_tocc{};
  const char *reason = nullptr;
  if (!w.ok() || !write_all(td, w.td(), &out_td)) {
    cannot_write(td);
    return false;
  }
  if (positions && !write_all(tocc, w.tocc(), &out_tocc)) {
    kx_end_output_file(&out_td, 0, &reason);
    cannot_write(tocc);
    return false;
  }
  if (!kx_end_output_file(&out_td, 1, &reason)) {
    if (positions) kx_end_output_file(&out_tocc, 0, &reason);
    cannot_write(td);
    return false;
  }
  if (positions && !kx_end_output_file(&out_tocc, 1, &reason)) {
    cannot_write(tocc);
    return false;
  }
  FILE *f = std::fopen(td.c_str(), "rb");
  FILE *g = positions ? std::fopen(tocc.c_str(), "rb") : nullptr;
  if (f == nullptr || (positions && g == nullptr)) {
    if (f != nullptr) p_fclose(f);
    if (g != nullptr) p_fclose(g);
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s: cannot open file\n", td.c_str()));
    return false;
  }
  if (index->postings_file != nullptr) p_fclose(index->postings_file);
  index->postings_file = f;
  free_d_string(index->postings_path);
  index->postings_path = strdup_d_string(td.c_str());
  index->postings_file_size = w.td().size();
  if (index->mapped_postings != nullptr)
    munmap(const_cast<unsigned char *>(index->mapped_postings), index->mapped_postings_length);
  index->mapped_postings = nullptr;
  index->mapped_postings_length = 0;
  index->preloaded_flag = 0;
  kx_free(index->preloaded);
  index->preloaded = nullptr;
  index->blocked_flag = 0;
  index->postings_in_file = 1;
  free_dl_tab(index->memory_postings);
  index->memory_postings = nullptr;
  index->memory_posting_count = 0;
  if (positions) {
    if (index->occurrence_file != nullptr) p_fclose(index->occurrence_file);
    index->occurrence_file = g;
    free_d_string(index->occurrence_path);
    index->occurrence_path = strdup_d_string(tocc.c_str());
    index->occurrence_file_size = w.tocc().size();
    index->occurrences_in_file = 1;
    free_dl_tab(index->memory_occurrences);
    index->memory_occurrences = nullptr;
  }
  return true;
}
