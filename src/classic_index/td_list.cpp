// The term-document cursor: a long list read a block at a time, so that a
// query never decodes more than one block of a term.
#include <algorithm>
#include <cstring>

#include "classic_index/kx_index.h"
#include "classic_index/postings.h"
#include "classic_index/postings_internal.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "foundation/tables.h"

namespace {

constexpr uint32_t kAbsent = static_cast<uint32_t>(KX_ABSENT);

// Reads the block that starts at next_offset (or at memory_start) holding
// in_block postings; fewer when the bytes run out, which then ends the list.
bool read_block(td_list *c) {
  const kx_index *index = c->index;
  const uint32_t w = c->width;
  const uint32_t before = (c->block_no - 1) * c->block_size;
  if (!index->postings_in_file) {
    const uint64_t start = c->memory_start + static_cast<uint64_t>(before) * w;
    const uint64_t available =
        index->memory_postings != nullptr
            ? std::min<uint64_t>(static_cast<uint64_t>(index->memory_posting_count) * w, index->memory_postings->size)
            : 0;
    const uint64_t room = start < available ? (available - start) / w : 0;
    if (c->in_block > room) c->in_block = static_cast<uint32_t>(room);
    for (uint32_t k = 0; k < c->in_block; ++k) {
      const int32_t *p = index->memory_postings->cells + start + static_cast<uint64_t>(k) * w;
      c->block->cells[2 * k] = p[0];
      c->block->cells[2 * k + 1] = p[1];
    }
    if (c->in_block < c->block_size) c->nb_postings = before + c->in_block;
    return true;
  }
  uint64_t want = static_cast<uint64_t>(c->in_block) * w * 5;
  if (c->next_offset >= c->end_offset) want = 0;
  want = std::min<uint64_t>(want, c->end_offset - std::min<uint64_t>(c->next_offset, c->end_offset));
  if (!d_string_adjust_size(c->raw, want + 1)) return false;
  unsigned char *bytes = reinterpret_cast<unsigned char *>(c->raw->buffer);
  uint64_t got = 0;
  if (want > 0 && c->map != nullptr) {
    // Mapped postings are read without the lock.
    got = std::min<uint64_t>(want, c->map_length - c->next_offset);
    std::memcpy(bytes, c->map + c->next_offset, got);
  } else if (want > 0) {
    got = locked_read(index->postings_file, index->postings_file_size, c->next_offset, want, bytes);
  }
  const unsigned char *p = bytes;
  const unsigned char *end = bytes + got;
  uint32_t n = 0;
  for (; n < c->in_block; ++n) {
    uint32_t v[4] = {0, 0, 0, 0};
    const unsigned char *q = p;
    bool whole = true;
    for (uint32_t k = 0; k < w; ++k) {
      const int used = decode_bounded_32(q, end, &v[k]);
      if (used == 0) {
        whole = false;
        break;
      }
      q += used;
    }
    if (!whole) break;
    p = q;
    c->last_doc += v[0];
    c->block->cells[2 * n] = static_cast<int32_t>(c->last_doc);
    c->block->cells[2 * n + 1] = static_cast<int32_t>(v[1]);
  }
  if (n < c->in_block) {
    // The bytes ran out before the list did: the list ends here.
    c->in_block = n;
    c->nb_postings = before + n;
  }
  c->next_offset += static_cast<uint32_t>(p - bytes);
  return true;
}

bool next_block(td_list *c) {
  const uint32_t read = c->block_no * c->block_size;
  if (read >= c->nb_postings) return false;
  c->block_no++;
  c->in_block = std::min(c->block_size, c->nb_postings - read);
  return read_block(c) && c->in_block > 0;
}

// Makes posting k's block the current one; false when k lies behind it or
// beyond the list.
bool reach(td_list *c, uint32_t k) {
  if (c->index == nullptr || k >= c->nb_postings) return false;
  if (k < (c->block_no - 1) * c->block_size) return false;
  while (k >= c->block_no * c->block_size)
    if (!next_block(c)) return false;
  return k < c->nb_postings;
}

}  // namespace

td_list *init_td_list(uint32_t block_size, uint32_t width) {
  if (block_size == 0) block_size = 1;
  if (width == 0) width = 2;
  td_list_lock();
  td_list *c = static_cast<td_list *>(kx_alloc0(sizeof(td_list)));
  if (c == nullptr) return nullptr;
  c->block_size = block_size;
  c->width = width;
  c->block = init_dl_tab(block_size * 2 + 1);
  c->raw = init_d_string(static_cast<uint64_t>(block_size) * width * 5 + 1);
  c->scratch = init_dl_tab(width + 1);
  if (c->block == nullptr || c->raw == nullptr || c->scratch == nullptr) {
    rm_td_list(c);
    return nullptr;
  }
  return c;
}

void rm_td_list(td_list *c) {
  if (c == nullptr) return;
  free_dl_tab(c->block);
  free_d_string(c->raw);
  free_dl_tab(c->scratch);
  kx_free(c);
}

uint32_t get_first_td_list_kx_index(td_list *c, uint32_t term, const kx_index *index) {
  if (PUP_FAILED(c != NULL) || PUP_FAILED(index != NULL)) return 0;
  if (term > index->highest_term_id || index->ft == nullptr) return 0;
  const uint32_t n = static_cast<uint32_t>(get_at_dl_tab(index->ft, term));
  if (n == 0) return 0;
  const uint32_t w = index->posting_width;
  if (w < 2 || w > 4) return 0;
  c->width = w;
  if (c->scratch->size < w) adjust_size_dl_tab(c->scratch, w);
  c->index = index;
  c->nb_postings = n;
  c->block_no = 1;
  c->last_doc = 0;
  c->map = index->mapped_postings;
  c->map_length = index->mapped_postings_length;
  c->in_block = std::min(c->block_size, n);
  const uint64_t start = static_cast<uint32_t>(get_at_dl_tab(index->tdpos, term));
  c->memory_start = start;
  c->next_offset = static_cast<uint32_t>(start);
  c->end_offset = c->map != nullptr ? c->map_length : index->postings_file_size;
  if (c->map == nullptr && c->end_offset == 0 && index->postings_file != nullptr)
    c->end_offset = kx_get_file_size_fp(index->postings_file);
  if (!read_block(c) || c->in_block == 0) {
    c->nb_postings = 0;
    return 0;
  }
  return c->in_block;
}

uint32_t get_next_td_list_kx_index(td_list *c) {
  if (PUP_FAILED(c != NULL) || c->index == nullptr) return 0;
  return next_block(c) ? c->in_block : 0;
}

uint32_t get_doc_td_list(td_list *c, uint32_t k) {
  if (!reach(c, k)) return kAbsent;
  return static_cast<uint32_t>(c->block->cells[2 * (k % c->block_size)]);
}

uint32_t get_freq_td_list(td_list *c, uint32_t k) {
  if (!reach(c, k)) return kAbsent;
  return static_cast<uint32_t>(c->block->cells[2 * (k % c->block_size) + 1]);
}

uint32_t skip_doc_td_list(td_list *c, uint32_t k, uint32_t target) {
  if (!reach(c, k)) return kAbsent;
  for (;;) {
    const uint32_t block_start = (c->block_no - 1) * c->block_size;
    for (uint32_t i = k - block_start; i < c->in_block; ++i)
      if (static_cast<uint32_t>(c->block->cells[2 * i]) >= target) return block_start + i;
    if (!next_block(c)) return kAbsent;
    k = (c->block_no - 1) * c->block_size;
  }
}
