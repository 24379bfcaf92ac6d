#include "classic_index/postings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "classic_index/hufftab.h"
#include "classic_index/kx_index.h"
#include "classic_index/postings_internal.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

constexpr uint32_t kAbsent = static_cast<uint32_t>(KX_ABSENT);
constexpr uint32_t kBlockOf = 20;  // postings in a block of the blocked form

int create_default(pthread_mutex_t *lock) { return pthread_mutex_init(lock, nullptr); }

pthread_mutex_t the_lock;
pthread_once_t lock_once = PTHREAD_ONCE_INIT;
bool lock_made = false;

void make_lock() {
  if (td_list_lock_create(&the_lock) != 0) {
    kx_end_process("Cannot create the postings lock.\n");
    return;
  }
  lock_made = true;
}

uint64_t stream_size(FILE *stream) {
  struct stat st;
  return fstat(fileno(stream), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

uint32_t ft_of(const kx_index *index, uint32_t term) {
  if (index == nullptr || index->ft == nullptr || term > index->highest_term_id) return 0;
  return static_cast<uint32_t>(get_at_dl_tab(index->ft, term));
}

uint64_t tdpos_of(const kx_index *index, uint32_t term) {
  return static_cast<uint32_t>(get_at_dl_tab(index->tdpos, term));
}

bool grow(dl_tab *t, uint64_t cells) {
  if (cells > UINT32_MAX - 1) return false;
  return t->size >= cells || adjust_size_dl_tab(t, static_cast<uint32_t>(cells));
}

// Decodes up to `count` postings of w values from the bytes, storing `keep`
// values a posting (the running sums); the postings decoded. With `blocked`
// 4 bytes are skipped before every block of 20.
uint32_t decode_list(const unsigned char *bytes, uint64_t length, uint32_t count, uint32_t w,
                     uint32_t keep, bool blocked, dl_tab *out) {
  const unsigned char *p = bytes;
  const unsigned char *end = bytes + length;
  // Each value takes at least one byte: no more postings than that fit.
  const uint64_t fit = length / w;
  if (count > fit) count = static_cast<uint32_t>(fit);
  if (!grow(out, static_cast<uint64_t>(count) * keep)) return 0;
  uint32_t sums[4] = {0, 0, 0, 0};
  uint32_t n = 0;
  for (; n < count; ++n) {
    if (blocked && n % kBlockOf == 0) {
      if (end - p < 4) break;
      p += 4;
    }
    uint32_t v[4] = {0, 0, 0, 0};
    bool whole = true;
    for (uint32_t k = 0; k < w; ++k) {
      const int used = decode_bounded_32(p, end, &v[k]);
      if (used == 0) {
        whole = false;
        break;
      }
      p += used;
    }
    if (!whole) break;
    sums[0] += v[0];
    sums[2] += v[2];
    sums[3] += v[3];
    int32_t *cell = out->cells + static_cast<uint64_t>(n) * keep;
    cell[0] = static_cast<int32_t>(sums[0]);
    if (keep > 1) cell[1] = static_cast<int32_t>(v[1]);
    if (keep > 2) cell[2] = static_cast<int32_t>(sums[2]);
    if (keep > 3) cell[3] = static_cast<int32_t>(sums[3]);
  }
  return n;
}

// The list's bytes and its decoding, file or blocked form.
uint32_t read_file_list(dl_tab *out, uint32_t term, const kx_index *index, uint32_t count,
                        bool blocked, uint32_t keep, std::vector<unsigned char> &bytes) {
  const uint32_t w = blocked ? std::min<uint32_t>(index->posting_width, 3) : index->posting_width;
  uint64_t want = static_cast<uint64_t>(w) * 5 * count;
  if (blocked) want += (count / kBlockOf) * 4 + 4;
  const uint64_t offset = tdpos_of(index, term);
  uint64_t got = 0;
  if (blocked) {
    if (index->blocked_file == nullptr) return 0;
    const uint64_t size = stream_size(index->blocked_file);
    if (offset >= size) return 0;
    want = std::min(want, size - offset);
    bytes.resize(want);
    got = locked_read(index->blocked_file, size, offset, want, bytes.data());
  } else {
    const uint64_t size = index->mapped_postings != nullptr ? index->mapped_postings_length
                          : index->postings_file_size != 0 ? index->postings_file_size
                          : index->postings_file != nullptr ? stream_size(index->postings_file)
                                                            : 0;
    // Where the bytes lie in what `size` measures: the postings file is
    // read at tdpos + the base offset when only it backs a preloaded index.
    uint64_t at = offset;
    if (index->mapped_postings == nullptr && index->preloaded_flag && index->preloaded == nullptr) {
      if (index->base_offset == KX_ABSENT) return 0;
      at += static_cast<uint32_t>(index->base_offset);
    }
    if (at >= size) return 0;
    want = std::min(want, size - at);
    bytes.resize(want);
    got = fetch_postings(index, offset, want, bytes.data());
  }
  return decode_list(bytes.data(), got, count, w, std::min(keep, w), blocked, out);
}

uint32_t read_memory_list(dl_tab *out, uint32_t term, const kx_index *index, uint32_t count) {
  const uint32_t w = index->posting_width;
  if (index->memory_postings == nullptr) return 0;
  const uint64_t start = tdpos_of(index, term);
  const uint64_t available = std::min<uint64_t>(static_cast<uint64_t>(index->memory_posting_count) * w,
                                                index->memory_postings->size);
  if (start >= available) return 0;
  const uint64_t room = (available - start) / w;
  if (count > room) count = static_cast<uint32_t>(room);
  if (!grow(out, static_cast<uint64_t>(count) * w)) return 0;
  std::memcpy(out->cells, index->memory_postings->cells + start, sizeof(int32_t) * count * w);
  return count;
}

uint32_t read_list(dl_tab *out, uint32_t term, const kx_index *index, uint32_t count, uint32_t keep) {
  if (PUP_FAILED(out != NULL) || PUP_FAILED(index != NULL)) return 0;
  std::vector<unsigned char> bytes;
  if (index->blocked_flag) return read_file_list(out, term, index, count, true, keep, bytes);
  if (index->postings_in_file) return read_file_list(out, term, index, count, false, keep, bytes);
  return read_memory_list(out, term, index, count);
}

}  // namespace

int (*td_list_lock_create)(pthread_mutex_t *lock) = create_default;

pthread_mutex_t *td_list_lock() {
  pthread_once(&lock_once, make_lock);
  return lock_made ? &the_lock : nullptr;
}

uint64_t locked_read(FILE *stream, uint64_t size, uint64_t offset, uint64_t want, unsigned char *out) {
  if (stream == nullptr) return 0;
  if (size == 0) size = stream_size(stream);
  if (offset >= size) return 0;
  want = std::min(want, size - offset);
  pthread_mutex_t *lock = td_list_lock();
  if (lock != nullptr) pthread_mutex_lock(lock);
  uint64_t got = 0;
  const int fd = fileno(stream);
  while (got < want) {
    const ssize_t n = pread(fd, out + got, want - got, static_cast<off_t>(offset + got));
    if (n <= 0) break;
    got += static_cast<uint64_t>(n);
  }
  if (lock != nullptr) pthread_mutex_unlock(lock);
  return got;
}

uint64_t fetch_postings(const kx_index *index, uint64_t offset, uint64_t want, unsigned char *out) {
  if (index->mapped_postings != nullptr) {
    if (offset >= index->mapped_postings_length) return 0;
    const uint64_t n = std::min(want, index->mapped_postings_length - offset);
    std::memcpy(out, index->mapped_postings + offset, n);
    return n;
  }
  if (index->preloaded_flag) {
    if (index->preloaded != nullptr) {
      // The preloaded copy is the whole postings file.
      const uint64_t size = index->postings_file_size;
      if (offset >= size) return 0;
      const uint64_t n = std::min(want, size - offset);
      std::memcpy(out, index->preloaded + offset, n);
      return n;
    }
    if (index->base_offset == KX_ABSENT) return 0;
    offset += static_cast<uint32_t>(index->base_offset);
  }
  return locked_read(index->postings_file, index->postings_file_size, offset, want, out);
}

uint32_t get_td_kx_index(dl_tab *out, uint32_t term, const kx_index *index) {
  const uint32_t ft = ft_of(index, term);
  if (ft == 0) return 0;
  return read_list(out, term, index, ft, index->posting_width);
}

uint32_t get_partial_td_kx_index(dl_tab *out, uint32_t term, const kx_index *index, uint32_t limit) {
  const uint32_t ft = ft_of(index, term);
  if (ft == 0) return 0;
  if (!index->postings_in_file && !index->blocked_flag) return read_list(out, term, index, ft, index->posting_width);
  return read_list(out, term, index, std::min(limit, ft), index->posting_width);
}

uint32_t get_tds_kx_index(dl_tab *out, uint32_t term, const kx_index *index) {
  const uint32_t ft = ft_of(index, term);
  if (ft == 0 || PUP_FAILED(out != NULL)) return 0;
  std::vector<unsigned char> bytes;
  return read_file_list(out, term, index, ft, true, 3, bytes);
}

uint32_t get_partial_tds_kx_index(dl_tab *out, uint32_t term, const kx_index *index, uint32_t limit) {
  const uint32_t ft = ft_of(index, term);
  if (ft == 0 || PUP_FAILED(out != NULL)) return 0;
  std::vector<unsigned char> bytes;
  return read_file_list(out, term, index, std::min(limit, ft), true, 3, bytes);
}

uint32_t fast_get_td_kx_index(dl_tab *out, uint32_t term, const kx_index *index, d_string *buffer,
                              dl_tab *scratch) {
  const uint32_t ft = ft_of(index, term);
  if (ft == 0 || PUP_FAILED(out != NULL) || PUP_FAILED(buffer != NULL)) return 0;
  if (!index->postings_in_file && !index->blocked_flag) return 0;
  (void)scratch;  // each posting is decoded in place
  const bool blocked = index->blocked_flag != 0;
  const uint32_t w = blocked ? std::min<uint32_t>(index->posting_width, 3) : index->posting_width;
  uint64_t want = static_cast<uint64_t>(w) * 5 * ft + (blocked ? (ft / kBlockOf) * 4 + 4 : 0);
  const uint64_t offset = tdpos_of(index, term);
  FILE *stream = blocked ? index->blocked_file : index->postings_file;
  const uint64_t size = blocked ? (stream != nullptr ? stream_size(stream) : 0)
                                : index->mapped_postings != nullptr ? index->mapped_postings_length
                                : index->postings_file_size != 0 ? index->postings_file_size
                                : stream != nullptr ? stream_size(stream) : 0;
  if (offset >= size) return 0;
  want = std::min(want, size - offset);
  if (!d_string_adjust_size(buffer, want + 1)) return 0;
  unsigned char *bytes = reinterpret_cast<unsigned char *>(buffer->buffer);
  const uint64_t got = blocked ? locked_read(stream, size, offset, want, bytes)
                               : fetch_postings(index, offset, want, bytes);
  return decode_list(bytes, got, ft, w, std::min<uint32_t>(w, 3), blocked, out);
}

uint32_t get_docs_kx_index(dl_tab *out, uint32_t term, const kx_index *index) {
  const uint32_t ft = ft_of(index, term);
  if (ft == 0 || PUP_FAILED(out != NULL)) return 0;
  dl_tab *postings = init_dl_tab(16);
  const uint32_t n = read_list(postings, term, index, ft, index->posting_width);
  const uint32_t stride = index->blocked_flag ? std::min<uint32_t>(index->posting_width, 3)
                          : index->postings_in_file ? index->posting_width : index->posting_width;
  if (grow(out, n))
    for (uint32_t k = 0; k < n; ++k) out->cells[k] = postings->cells[static_cast<uint64_t>(k) * stride];
  free_dl_tab(postings);
  return n;
}

uint32_t get_patch_td_kx_index(dl_tab *out, uint32_t term, const kx_index *index) {
  if (PUP_FAILED(out != NULL) || PUP_FAILED(index != NULL)) return 0;
  if (!index->postings_patch_flag || term > index->patched_term_count) return 0;
  const uint32_t count = static_cast<uint32_t>(get_at_dl_tab(index->patch_counts, term));
  if (count == 0 || index->postings_patch_file == nullptr) return 0;
  const uint32_t w = index->posting_width;
  const uint64_t offset = static_cast<uint64_t>(static_cast<uint32_t>(get_at_dl_tab(index->patch_offsets, term))) * 4;
  const uint64_t size = stream_size(index->postings_patch_file);
  if (offset >= size) return 0;
  const uint64_t want = std::min<uint64_t>(static_cast<uint64_t>(count) * w * 4, size - offset);
  std::vector<unsigned char> bytes(want);
  const uint64_t got = locked_read(index->postings_patch_file, size, offset, want, bytes.data());
  const uint32_t n = static_cast<uint32_t>(got / (4ull * w));
  if (!grow(out, static_cast<uint64_t>(n) * w)) return 0;
  for (uint64_t k = 0; k < static_cast<uint64_t>(n) * w; ++k)
    out->cells[k] = static_cast<int32_t>(kx_get_le32(bytes.data() + 4 * k));
  return n;
}

namespace {

// The (document, frequency) pairs of two posting arrays of width w merged
// by document; the number of pairs.
uint32_t merge_pairs(dl_tab *out, const int32_t *main, uint32_t main_count, const int32_t *patch,
                     uint32_t patch_count, uint32_t w) {
  if (!grow(out, 2ull * (main_count + patch_count))) return 0;
  uint32_t i = 0, j = 0, pairs = 0;
  while (i < main_count || j < patch_count) {
    const uint32_t g = i < main_count ? static_cast<uint32_t>(main[static_cast<uint64_t>(i) * w]) : kAbsent;
    const uint32_t f = j < patch_count ? static_cast<uint32_t>(patch[static_cast<uint64_t>(j) * w]) : kAbsent;
    int32_t *cell = out->cells + 2ull * pairs;
    if (j >= patch_count || (i < main_count && g < f)) {
      cell[0] = static_cast<int32_t>(g);
      cell[1] = main[static_cast<uint64_t>(i++) * w + 1];
    } else if (i >= main_count || f < g) {
      cell[0] = static_cast<int32_t>(f);
      cell[1] = patch[static_cast<uint64_t>(j++) * w + 1];
    } else {
      cell[0] = static_cast<int32_t>(g);
      cell[1] = main[static_cast<uint64_t>(i++) * w + 1] + patch[static_cast<uint64_t>(j++) * w + 1];
    }
    ++pairs;
  }
  return pairs;
}

}  // namespace

uint32_t merge_patch_td_kx_index(dl_tab *out, const int32_t *main, uint32_t main_count,
                                 const int32_t *patch, uint32_t patch_count, uint32_t w) {
  if (PUP_FAILED(out != NULL) || w == 0) return 0;
  return merge_pairs(out, main, main_count, patch, patch_count, w) * 2 / w;
}

uint32_t term_doc_list_kx_index(dl_tab *out, const kx_index *index, uint32_t term, uint32_t limit) {
  if (PUP_FAILED(out != NULL) || PUP_FAILED(index != NULL)) return 0;
  if (index->postings_patch_flag && (term <= index->highest_term_id || term <= index->patched_term_count)) {
    dl_tab *main = init_dl_tab(16), *patch = init_dl_tab(16);
    const uint32_t nm = get_td_kx_index(main, term, index);
    const uint32_t np = get_patch_td_kx_index(patch, term, index);
    // A document in both lists is one posting of the answer.
    const uint32_t pairs =
        nm + np > 0 ? merge_pairs(out, main->cells, nm, patch->cells, np, index->posting_width) : 0;
    free_dl_tab(main);
    free_dl_tab(patch);
    return pairs;
  }
  if (term > index->highest_term_id) return 0;
  return limit != 0 ? get_partial_td_kx_index(out, term, index, limit) : get_td_kx_index(out, term, index);
}

uint32_t get_global_ft_from_id_kx_index(uint32_t term, const kx_index *index) {
  uint32_t ft = ft_of(index, term);
  if (index->has_aux && index->aux != nullptr) ft += ft_of(index->aux, term);
  return ft;
}

uint32_t get_docs_and_fdts_kx_index(dl_tab *docs, dl_tab *freqs, uint32_t term, const kx_index *index) {
  if (PUP_FAILED(docs != NULL) || PUP_FAILED(freqs != NULL)) return 0;
  const uint32_t ft = ft_of(index, term);
  if (ft == 0) return 0;
  dl_tab *postings = init_dl_tab(16);
  const uint32_t n = read_list(postings, term, index, ft, index->posting_width);
  const uint32_t stride = index->blocked_flag ? std::min<uint32_t>(index->posting_width, 3) : index->posting_width;
  if (grow(docs, n) && grow(freqs, n))
    for (uint32_t k = 0; k < n; ++k) {
      docs->cells[k] = postings->cells[static_cast<uint64_t>(k) * stride];
      freqs->cells[k] = postings->cells[static_cast<uint64_t>(k) * stride + 1];
    }
  free_dl_tab(postings);
  return n;
}

uint32_t merge_long_list_kx_index(dl_tab *out, uint32_t na, const int32_t *a, uint32_t nb, const int32_t *b) {
  if (PUP_FAILED(out != NULL) || !grow(out, static_cast<uint64_t>(na) + nb)) return 0;
  uint32_t i = 0, j = 0, n = 0;
  while (i < na && j < nb) {
    const uint32_t x = static_cast<uint32_t>(a[i]), y = static_cast<uint32_t>(b[j]);
    if (x < y) {
      out->cells[n++] = a[i++];
    } else if (y < x) {
      out->cells[n++] = b[j++];
    } else {
      out->cells[n++] = a[i++];
      ++j;
    }
  }
  while (i < na) out->cells[n++] = a[i++];
  while (j < nb) out->cells[n++] = b[j++];
  return n;
}

uint32_t skip_doc_doc_list(const int32_t *values, uint32_t count, uint32_t position, uint32_t target) {
  for (uint32_t k = position + 1; k < count; ++k)
    if (static_cast<uint32_t>(values[k]) >= target) return k;
  return 0;
}

// ---- Co-occurrence lists ------------------------------------------------------------

uint32_t get_tc_kx_index(dl_tab *out, uint32_t term, const kx_index *index) {
  if (PUP_FAILED(out != NULL) || PUP_FAILED(index != NULL)) return 0;
  if (!index->tc_flag || index->tc_file == nullptr || term >= index->term_count) return 0;
  const uint64_t length = static_cast<uint32_t>(get_at_dl_tab(index->tc_lengths, term));
  const uint64_t start = static_cast<uint32_t>(get_at_dl_tab(index->tc_offsets, term));
  if (length == 0) return 0;
  const uint64_t size = index->tc_file_size != 0 ? index->tc_file_size : stream_size(index->tc_file);
  if (index->tc_coded) {
    if (index->tc_code == nullptr || start >= size) return 0;
    const uint64_t want = std::min(length, size - start);
    std::vector<unsigned char> bytes(want);
    const uint64_t got = locked_read(index->tc_file, size, start, want, bytes.data());
    uint32_t count = 0;
    const int used = decode_bounded_32(bytes.data(), bytes.data() + got, &count);
    if (used == 0) return 0;
    return static_cast<uint32_t>(
        decompress_n_buff_hufftab(out, bytes.data() + used, got - static_cast<uint64_t>(used), index->tc_code, count));
  }
  const uint64_t offset = start * 4;
  if (offset >= size) return 0;
  const uint64_t want = std::min(length * 4, size - offset);
  std::vector<unsigned char> bytes(want);
  const uint64_t got = locked_read(index->tc_file, size, offset, want, bytes.data());
  const uint32_t n = static_cast<uint32_t>(got / 4);
  if (!grow(out, n)) return 0;
  for (uint32_t k = 0; k < n; ++k) out->cells[k] = static_cast<int32_t>(kx_get_le32(bytes.data() + 4ull * k));
  return n;
}
