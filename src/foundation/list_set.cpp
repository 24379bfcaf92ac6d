#include "foundation/list_set.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

// ---------------------------------------------------------------- list_set

list_set *init_list_set(int32_t cell_size) {
  if (PUP_FAILED(cell_size > 0)) return nullptr;
  auto *set = static_cast<list_set *>(kx_alloc0(sizeof(list_set)));
  if (set == nullptr) return nullptr;
  set->cell_size = cell_size;
  set->heads = init_dl_tab(100);
  set->counts = init_dl_tab(100);
  set->store = init_d_string(1000);
  if (set->heads == nullptr || set->counts == nullptr || set->store == nullptr) {
    rm_list_set(set, 0);
    return nullptr;
  }
  return set;
}

void clear_list_set(list_set *set) {
  if (PUP_FAILED(set != NULL)) return;
  set->lists = 0;
  set->used = 0;
  set_at_dl_tab(set->counts, 0, 0);
}

void rm_list_set(list_set *set, int32_t /*ignored*/) {
  if (set == nullptr) return;
  free_dl_tab(set->heads);
  free_dl_tab(set->counts);
  free_d_string(set->store);
  kx_free(set);
}

int push_cell_list_set(list_set *set, int32_t index, const void *payload) {
  if (PUP_FAILED(set != NULL && index >= 0 && payload != NULL)) return 0;
  uint64_t cell = static_cast<uint64_t>(set->cell_size) + 4;
  if (PUP_FAILED(static_cast<uint64_t>(set->used) + cell <= INT32_MAX)) return 0;
  if (index >= set->lists) {
    for (int32_t i = set->lists; i <= index; ++i)
      if (set_at_dl_tab(set->counts, static_cast<uint32_t>(i), 0) == nullptr) return 0;
    if (set_at_dl_tab(set->heads, static_cast<uint32_t>(index), 0) == nullptr) return 0;
    set->lists = index + 1;
  }
  uint64_t used = static_cast<uint64_t>(set->used);
  if (used + cell >= set->store->capacity &&
      !d_string_adjust_size(set->store, (used + static_cast<uint64_t>(set->cell_size)) * 2 + 8))
    return 0;
  auto *at = reinterpret_cast<unsigned char *>(set->store->buffer) + used;
  write_int32_t_to_buffer(at, get_at_dl_tab(set->heads, static_cast<uint32_t>(index)));
  memcpy(at + 4, payload, static_cast<size_t>(set->cell_size));
  set_at_dl_tab(set->heads, static_cast<uint32_t>(index), set->used);
  set->used += static_cast<int32_t>(cell);
  set_at_dl_tab(set->counts, static_cast<uint32_t>(index),
                get_at_dl_tab(set->counts, static_cast<uint32_t>(index)) + 1);
  return 1;
}

int32_t next_cell_list_set(void *destination, int32_t offset, const list_set *set) {
  if (PUP_FAILED(set != NULL && destination != NULL)) return -1;
  if (PUP_FAILED(offset >= 0 && static_cast<int64_t>(offset) + 4 + set->cell_size <= set->used))
    return -1;
  auto *at = reinterpret_cast<const unsigned char *>(set->store->buffer) + offset;
  memcpy(destination, at + 4, static_cast<size_t>(set->cell_size));
  return read_int32_t_from_buffer(at);
}

int32_t dump_list_list_set(d_string *out, int32_t index, const list_set *set, d_string *scratch) {
  if (PUP_FAILED(set != NULL && out != NULL)) return 0;
  if (index < 0 || index >= set->lists) return 0;
  int32_t count = get_at_dl_tab(set->counts, static_cast<uint32_t>(index));
  uint64_t size = static_cast<uint64_t>(count) * static_cast<uint64_t>(set->cell_size);
  if (!d_string_adjust_size(out, size + 1)) return 0;
  std::vector<unsigned char> temporary;
  unsigned char *cell;
  if (scratch != nullptr) {
    if (!d_string_adjust_size(scratch, static_cast<uint64_t>(set->cell_size))) return 0;
    cell = reinterpret_cast<unsigned char *>(scratch->buffer);
  } else {
    temporary.resize(static_cast<size_t>(set->cell_size));
    cell = temporary.data();
  }
  int32_t offset = get_at_dl_tab(set->heads, static_cast<uint32_t>(index));
  for (int32_t k = 0; k < count; ++k) {
    offset = next_cell_list_set(cell, offset, set);
    memcpy(out->buffer + static_cast<uint64_t>(k) * set->cell_size, cell,
           static_cast<size_t>(set->cell_size));
  }
  out->length = size;
  out->buffer[size] = 0;
  return count;
}

// ---------------------------------------------------------------- long_list_set

namespace {

long_list_set *make_long_list_set(uint32_t lists_size, uint32_t cells_size, uint32_t tails_size,
                                  int32_t insertion_order) {
  auto *set = static_cast<long_list_set *>(kx_alloc0(sizeof(long_list_set)));
  if (set == nullptr) return nullptr;
  set->heads = init_dl_tab(lists_size);
  set->counts = init_dl_tab(lists_size);
  set->cells = init_dl_tab(cells_size);
  set->tails = init_dl_tab(tails_size);
  if (set->heads == nullptr || set->counts == nullptr || set->cells == nullptr ||
      set->tails == nullptr) {
    rm_long_list_set(set, 0);
    return nullptr;
  }
  set->insertion_order = insertion_order;
  set->next = insertion_order ? 1 : 0;
  return set;
}

// Makes room for list `index`; both pushes start here. 1, or 0 when a table
// could not grow.
int extend_lists(long_list_set *set, int32_t index) {
  if (index < set->lists) return 1;
  uint32_t wanted = static_cast<uint32_t>(index) * 2;
  if (wanted <= static_cast<uint32_t>(index)) wanted = static_cast<uint32_t>(index) + 1;
  if (set->heads->size <= static_cast<uint32_t>(index) && !dl_tab_adjust_size(set->heads, wanted))
    return 0;
  if (set->counts->size <= static_cast<uint32_t>(index) &&
      !dl_tab_adjust_size(set->counts, wanted))
    return 0;
  for (int32_t i = set->lists; i <= index; ++i) {
    set->heads->cells[i] = 0;
    set->counts->cells[i] = 0;
  }
  set->lists = index + 1;
  return 1;
}

int make_room_for_cell(long_list_set *set) {
  if (PUP_FAILED(set->next >= 0 && set->next <= INT32_MAX - 2)) return 0;
  uint32_t next = static_cast<uint32_t>(set->next);
  if (next + 2 < set->cells->size) return 1;
  uint64_t wanted = static_cast<uint64_t>(next) * 2;
  if (wanted < next + 2) wanted = next + 2;
  if (wanted > UINT32_MAX) wanted = UINT32_MAX;
  return dl_tab_adjust_size(set->cells, static_cast<uint32_t>(wanted));
}

}  // namespace

long_list_set *init_long_list_set(uint32_t size, int32_t insertion_order) {
  long_list_set *set = make_long_list_set(size, size, 100, insertion_order);
  if (set != nullptr) set_at_dl_tab(set->counts, 0, 0);
  return set;
}

void clear_long_list_set(long_list_set *set) {
  if (PUP_FAILED(set != NULL)) return;
  set->lists = 0;
  set->next = 0;
  set_at_dl_tab(set->counts, 0, 0);
  if (set->insertion_order) {
    clear_dl_tab(set->heads);
    set->next = 1;
  }
}

void rm_long_list_set(long_list_set *set, int32_t /*ignored*/) {
  if (set == nullptr) return;
  free_dl_tab(set->heads);
  free_dl_tab(set->counts);
  free_dl_tab(set->cells);
  free_dl_tab(set->tails);
  kx_free(set);
}

int push_cell_long_list_set(long_list_set *set, int32_t index, int32_t value) {
  if (PUP_FAILED(set != NULL)) return 0;
  return set->insertion_order ? forward_push_cell_long_list_set(set, index, value)
                              : reverse_push_cell_long_list_set(set, index, value);
}

int reverse_push_cell_long_list_set(long_list_set *set, int32_t index, int32_t value) {
  if (PUP_FAILED(set != NULL && index >= 0)) return 0;
  if (!extend_lists(set, index) || !make_room_for_cell(set)) return 0;
  int32_t *cells = set->cells->cells;
  cells[set->next] = set->heads->cells[index];
  cells[set->next + 1] = value;
  set->heads->cells[index] = set->next;
  set->next += 2;
  set->counts->cells[index]++;
  return 1;
}

int forward_push_cell_long_list_set(long_list_set *set, int32_t index, int32_t value) {
  if (PUP_FAILED(set != NULL && index >= 0)) return 0;
  if (!extend_lists(set, index) || !make_room_for_cell(set)) return 0;
  if (static_cast<uint32_t>(index) >= set->tails->size &&
      set_at_dl_tab(set->tails, static_cast<uint32_t>(index), 0) == nullptr)
    return 0;
  int32_t *cells = set->cells->cells;
  // A list with cells has a head (cell indexes start at 1 in this mode);
  // the count tells it without trusting a head left over from earlier use.
  if (set->counts->cells[index] > 0) {
    int32_t tail = set->tails->cells[index];
    if (PUP_FAILED(tail > 0 && tail < set->next)) return 0;
    cells[tail] = set->next;
  } else {
    set->heads->cells[index] = set->next;
  }
  set->tails->cells[index] = set->next;
  cells[set->next] = 0;
  cells[set->next + 1] = value;
  set->next += 2;
  set->counts->cells[index]++;
  return 1;
}

int32_t dump_list_long_list_set(dl_tab *out, int32_t index, const long_list_set *set) {
  if (PUP_FAILED(set != NULL && out != NULL)) return 0;
  if (index < 0 || index >= set->lists) return 0;
  int32_t count = set->counts->cells[index];
  if (count <= 0) return 0;
  if (!dl_tab_adjust_size(out, static_cast<uint32_t>(count))) return 0;
  int32_t c = set->heads->cells[index];
  for (int32_t k = 0; k < count; ++k) {
    if (PUP_FAILED(c >= 0 && static_cast<uint32_t>(c) + 1 < set->cells->size)) return k;
    out->cells[k] = set->cells->cells[c + 1];
    c = set->cells->cells[c];
  }
  return count;
}

// ---------------------------------------------------------------- file and memory forms

namespace {

// Where the words of the form come from: a stream or a memory cursor, with
// the number of bytes left when it is known (-1 otherwise).
struct word_source {
  FILE *stream = nullptr;
  const unsigned char **cursor = nullptr;
  int64_t left = -1;
  bool failed = false;

  int32_t next() {
    if (failed) return 0;
    if (left >= 0 && left < 4) {
      failed = true;
      return 0;
    }
    int32_t v;
    if (stream != nullptr) {
      unsigned char b[4];
      if (fread(b, 1, 4, stream) != 4) {
        failed = true;
        return 0;
      }
      v = read_int32_t_from_buffer(b);
    } else {
      v = kx_mem_read_int32_t(cursor);
    }
    if (left >= 0) left -= 4;
    return v;
  }
};

int64_t stream_bytes_left(FILE *stream) {
  long at = ftell(stream);
  struct stat st {};
  if (at < 0 || fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size) - at;
}

// Checks that every list can be walked inside the cells: nothing a dump or
// a later push follows can leave them.
bool well_formed(const long_list_set *set) {
  int64_t total = 0;
  uint32_t n = static_cast<uint32_t>(set->next);
  for (int32_t i = 0; i < set->lists; ++i) {
    int32_t count = set->counts->cells[i];
    if (count < 0) return false;
    total += count;
  }
  if (total * 2 > set->next) return false;
  for (int32_t i = 0; i < set->lists; ++i) {
    int32_t count = set->counts->cells[i];
    if (count == 0) continue;
    int32_t c = set->heads->cells[i];
    for (int32_t k = 0; k < count; ++k) {
      if (c < 0 || static_cast<uint32_t>(c) + 1 >= n) return false;
      c = set->cells->cells[c];
    }
    if (set->insertion_order) {
      int32_t tail = get_at_dl_tab(set->tails, static_cast<uint32_t>(i));
      if (tail <= 0 || static_cast<uint32_t>(tail) + 1 >= n) return false;
    }
  }
  return true;
}

long_list_set *read_form(word_source &in) {
  auto bad = [](long_list_set *set) -> long_list_set * {
    rm_long_list_set(set, 0);
    pup_exeption(KX_LEVEL_ERROR, KX_BAD_LONG_LIST_SET);
    return nullptr;
  };
  int32_t flag = in.next();
  int32_t lists = in.next();
  int32_t next = in.next();
  if (in.failed || lists < 0 || next < 0 || next > INT32_MAX - 2) return bad(nullptr);
  uint64_t body = 12 * static_cast<uint64_t>(lists) + 4 * static_cast<uint64_t>(next);
  bool known = in.left >= 0;
  if (known && body > static_cast<uint64_t>(in.left)) return bad(nullptr);
  // Size the tables as the form says only once the bytes are known to be
  // there; otherwise grow them as the words arrive.
  uint64_t lists_size = known ? 2 * static_cast<uint64_t>(lists) : 16;
  uint64_t cells_size = known ? 2 * static_cast<uint64_t>(next) : 16;
  if (lists_size > UINT32_MAX) lists_size = UINT32_MAX;
  if (cells_size > UINT32_MAX) cells_size = UINT32_MAX;
  long_list_set *set = make_long_list_set(static_cast<uint32_t>(lists_size),
                                          static_cast<uint32_t>(cells_size),
                                          static_cast<uint32_t>(lists_size), flag);
  if (set == nullptr) return nullptr;
  set->lists = lists;
  set->next = next;
  for (dl_tab *t : {set->heads, set->counts, set->tails}) {
    for (int32_t i = 0; i < lists; ++i) {
      int32_t v = in.next();
      if (in.failed || set_at_dl_tab(t, static_cast<uint32_t>(i), v) == nullptr) return bad(set);
    }
  }
  for (int32_t i = 0; i < next; ++i) {
    int32_t v = in.next();
    if (in.failed || set_at_dl_tab(set->cells, static_cast<uint32_t>(i), v) == nullptr)
      return bad(set);
  }
  // Room for the pair that the next push writes at `next`.
  if (!dl_tab_adjust_size(set->cells, static_cast<uint32_t>(next) + 3)) return bad(set);
  if (!dl_tab_adjust_size(set->counts, 1)) return bad(set);
  if (!well_formed(set)) return bad(set);
  return set;
}

template <typename Put>
void write_form(const long_list_set *set, Put put) {
  put(set->insertion_order);
  put(set->lists);
  put(set->next);
  for (const dl_tab *t : {set->heads, set->counts, set->tails})
    for (int32_t i = 0; i < set->lists; ++i) put(get_at_dl_tab(t, static_cast<uint32_t>(i)));
  for (int32_t i = 0; i < set->next; ++i) put(get_at_dl_tab(set->cells, static_cast<uint32_t>(i)));
}

}  // namespace

int write_long_list_set(FILE *stream, const long_list_set *set) {
  if (PUP_FAILED(stream != NULL && set != NULL)) return 0;
  write_form(set, [stream](int32_t v) { kx_write_int32_t(stream, v); });
  return ferror(stream) ? 0 : 1;
}

long_list_set *read_long_list_set(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  word_source in;
  in.stream = stream;
  in.left = stream_bytes_left(stream);
  return read_form(in);
}

int32_t mem_write_long_list_set(unsigned char **cursor, const long_list_set *set) {
  if (PUP_FAILED(cursor != NULL && *cursor != NULL && set != NULL)) return 0;
  write_form(set, [cursor](int32_t v) { kx_mem_write_int32_t(cursor, v); });
  return set->next;
}

long_list_set *mem_read_long_list_set(const unsigned char **cursor) {
  if (PUP_FAILED(cursor != NULL && *cursor != NULL)) return nullptr;
  word_source in;
  in.cursor = cursor;
  return read_form(in);
}

uint64_t file_size_long_list_set(const long_list_set *set) {
  if (PUP_FAILED(set != NULL)) return 0;
  return 12 + 12 * static_cast<uint64_t>(set->lists) + 4 * static_cast<uint64_t>(set->next);
}
