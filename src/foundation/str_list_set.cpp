#include "foundation/str_list_set.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

constexpr uint32_t kCellHeader = 8;

int32_t read_int(const str_list_set *set, uint64_t at) {
  int32_t v;
  memcpy(&v, set->buffer->buffer + at, sizeof v);
  return v;
}

void write_int(str_list_set *set, uint64_t at, int32_t v) {
  memcpy(set->buffer->buffer + at, &v, sizeof v);
}

// An offset that holds a whole cell within the bytes in use.
bool cell_in_range(const str_list_set *set, int64_t offset) {
  if (offset < 0 || static_cast<uint64_t>(offset) + kCellHeader > set->used) return false;
  int32_t length = read_int(set, static_cast<uint64_t>(offset) + 4);
  return length >= 0 &&
         static_cast<uint64_t>(offset) + kCellHeader + static_cast<uint32_t>(length) <= set->used;
}

// Makes list a known list number; 1, or 0 when the tables could not grow.
int open_list(str_list_set *set, uint32_t list) {
  if (list < set->nb_lists) return 1;
  for (uint64_t i = set->nb_lists; i <= list; ++i) {
    uint32_t j = static_cast<uint32_t>(i);
    if (set_at_dl_tab(set->counts, j, 0) == nullptr) return 0;
    if (set->oldest_first && (set_at_dl_tab(set->heads, j, 0) == nullptr ||
                              set_at_dl_tab(set->tails, j, 0) == nullptr))
      return 0;
  }
  set->nb_lists = list + 1;
  return 1;
}

// Room for one more cell of length bytes; the offset it goes to, or -1.
int64_t reserve_cell(str_list_set *set, uint32_t length) {
  uint64_t end = static_cast<uint64_t>(set->used) + length + kCellHeader;
  if (end > INT32_MAX) return -1;
  if (end >= set->buffer->capacity &&
      (!d_string_adjust_size(set->buffer, 2 * (static_cast<uint64_t>(set->used) + length) + 8) ||
       set->buffer->capacity < end))
    return -1;
  return set->used;
}

void fill_cell(str_list_set *set, uint32_t at, int32_t link, uint32_t length, const void *bytes) {
  write_int(set, at, link);
  write_int(set, at + 4, static_cast<int32_t>(length));
  if (length > 0) memcpy(set->buffer->buffer + at + kCellHeader, bytes, length);
  set->used = at + kCellHeader + length;
}

bool newest_first_only(const str_list_set *set) {
  if (!set->oldest_first) return true;
  kx_end_process(KX_STR_LIST_NOT_IMPLEMENTED);
  return false;
}

// Copies the cell's bytes to the start of out's buffer; its length, or 0.
uint32_t copy_cell(d_string *out, const str_list_set *set, uint32_t at) {
  uint32_t length = static_cast<uint32_t>(read_int(set, at + 4));
  if (out == nullptr) return length;
  if (!d_string_adjust_size(out, static_cast<uint64_t>(length) + 1) ||
      out->capacity < static_cast<uint64_t>(length) + 1)
    return 0;
  memcpy(out->buffer, set->buffer->buffer + at + kCellHeader, length);
  return length;
}

}  // namespace

str_list_set *init_str_list_set(int32_t oldest_first, uint32_t, uint32_t, uint32_t) {
  auto *set = static_cast<str_list_set *>(kx_alloc0(sizeof(str_list_set)));
  if (set == nullptr) return nullptr;
  set->heads = init_dl_tab(100);
  set->counts = init_dl_tab(100);
  set->buffer = init_d_string(1000);
  set->oldest_first = oldest_first ? 1 : 0;
  if (set->oldest_first) set->tails = init_dl_tab(100);
  if (set->heads == nullptr || set->counts == nullptr || set->buffer == nullptr ||
      (set->oldest_first && set->tails == nullptr)) {
    rm_str_list_set(set, 0);
    return nullptr;
  }
  set_at_dl_tab(set->counts, 0, 0);
  set->used = set->oldest_first ? 1 : 0;
  return set;
}

int push_cell_str_list_set(str_list_set *set, uint32_t list, uint32_t length, const void *bytes) {
  if (set == nullptr) return 0;
  return set->oldest_first ? forward_push_cell_str_list_set(set, list, length, bytes)
                           : reverse_push_cell_str_list_set(set, list, length, bytes);
}

int reverse_push_cell_str_list_set(str_list_set *set, uint32_t list, uint32_t length,
                                   const void *bytes) {
  if (set == nullptr || (length > 0 && bytes == nullptr) || !open_list(set, list)) return 0;
  int64_t at = reserve_cell(set, length);
  if (at < 0) return 0;
  int32_t link = get_at_dl_tab(set->heads, list);
  if (set_at_dl_tab(set->heads, list, static_cast<int32_t>(at)) == nullptr) return 0;
  fill_cell(set, static_cast<uint32_t>(at), link, length, bytes);
  set_at_dl_tab(set->counts, list, get_at_dl_tab(set->counts, list) + 1);
  return 1;
}

int forward_push_cell_str_list_set(str_list_set *set, uint32_t list, uint32_t length,
                                   const void *bytes) {
  if (set == nullptr || (length > 0 && bytes == nullptr) || !open_list(set, list)) return 0;
  // A set made newest-first has no tails yet and may start its cells at 0,
  // where a head would read as "empty"; both are put right here.
  if (set->tails == nullptr && (set->tails = init_dl_tab(100)) == nullptr) return 0;
  if (set->used == 0) set->used = 1;
  int64_t at = reserve_cell(set, length);
  if (at < 0) return 0;
  int32_t head = get_at_dl_tab(set->heads, list);
  int32_t old_tail = get_at_dl_tab(set->tails, list);
  if (set_at_dl_tab(set->tails, list, static_cast<int32_t>(at)) == nullptr) return 0;
  if (head == 0) {
    if (set_at_dl_tab(set->heads, list, static_cast<int32_t>(at)) == nullptr) return 0;
  } else {
    write_int(set, static_cast<uint32_t>(old_tail), static_cast<int32_t>(at));
  }
  fill_cell(set, static_cast<uint32_t>(at), -1, length, bytes);
  set_at_dl_tab(set->counts, list, get_at_dl_tab(set->counts, list) + 1);
  return 1;
}

uint32_t nb_cells_str_list_set(uint32_t list, const str_list_set *set) {
  if (set == nullptr || list >= set->nb_lists) return 0;
  return static_cast<uint32_t>(get_at_dl_tab(set->counts, list));
}

uint32_t get_cell_at_str_list_set(d_string *out, uint32_t list, uint32_t n,
                                  const str_list_set *set) {
  if (set == nullptr || !newest_first_only(set)) return 0;
  if (list >= set->nb_lists || n >= nb_cells_str_list_set(list, set)) return 0;
  int64_t at = get_at_dl_tab(set->heads, list);
  for (uint32_t k = 0; k < n; ++k) {
    if (!cell_in_range(set, at)) return 0;
    at = read_int(set, static_cast<uint64_t>(at));
  }
  if (!cell_in_range(set, at)) return 0;
  return copy_cell(out, set, static_cast<uint32_t>(at));
}

uint32_t dump_list_str_list_set(d_strings *out, uint32_t list, const str_list_set *set,
                                d_string *scratch) {
  if (set == nullptr || !newest_first_only(set)) return 0;
  if (list >= set->nb_lists) return 0;
  d_string *work = scratch != nullptr ? scratch : init_d_string(100);
  if (work == nullptr) return 0;
  uint32_t count = nb_cells_str_list_set(list, set);
  int64_t at = get_at_dl_tab(set->heads, list);
  for (uint32_t k = 0; k < count; ++k) {
    if (!cell_in_range(set, at)) break;
    uint32_t length = copy_cell(work, set, static_cast<uint32_t>(at));
    // Cells of text carry their NUL; terminate anyway for cells that do not.
    work->buffer[length] = 0;
    work->length = length;
    if (out != nullptr) set_at_d_strings(out, k, work->buffer);
    at = read_int(set, static_cast<uint64_t>(at));
  }
  if (scratch == nullptr) free_d_string(work);
  return count;
}

int32_t next_cell_str_list_set(d_string *out, uint32_t *length, int32_t offset,
                               const str_list_set *set) {
  if (offset == -1 || set == nullptr || !cell_in_range(set, offset)) {
    if (length != nullptr) *length = 0;
    return offset == -1 ? 0 : -1;
  }
  uint32_t n = copy_cell(out, set, static_cast<uint32_t>(offset));
  if (length != nullptr) *length = n;
  return read_int(set, static_cast<uint32_t>(offset));
}

void clear_str_list_set(str_list_set *set) {
  if (set == nullptr) return;
  set->nb_lists = 0;
  set->used = 0;
  set_at_dl_tab(set->counts, 0, 0);
  if (set->oldest_first) {
    clear_dl_tab(set->heads);
    clear_dl_tab(set->tails);
    set->used = 1;
  }
}

void rm_str_list_set(str_list_set *set, int32_t) {
  if (set == nullptr) return;
  free_dl_tab(set->heads);
  free_dl_tab(set->counts);
  free_dl_tab(set->tails);
  free_d_string(set->buffer);
  kx_free(set);
}
