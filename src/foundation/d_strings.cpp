#include "foundation/d_strings.h"

#include <algorithm>
#include <cstring>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "foundation/vio_handle.h"

static_assert(sizeof(d_strings) == 48 && offsetof(d_strings, offsets) == 24 &&
              offsetof(d_strings, buffer) == 32 && offsetof(d_strings, scratch) == 40);

namespace {

constexpr uint64_t kRecord = 48;
constexpr uint64_t kMaxUsed = UINT32_MAX;

bool no_memory() {
  internal_mem_exception(KX_LEVEL_MEMORY, KX_D_STRINGS_NO_MEMORY);
  return false;
}

uint64_t capacity_of(const d_strings *t) { return t->buffer->capacity; }
char *bytes_of(const d_strings *t) { return t->buffer->buffer; }

uint32_t offset_of(const d_strings *t, uint32_t i) {
  return static_cast<uint32_t>(get_at_dl_tab(t->offsets, i));
}

// Length of the string at off, never reading past the buffer.
uint64_t length_at(const d_strings *t, uint64_t off) {
  uint64_t cap = capacity_of(t);
  if (off >= cap) return 0;
  return strnlen(bytes_of(t) + off, cap - off);
}

bool above_highest(const d_strings *t, uint32_t i) {
  return static_cast<int64_t>(i) > static_cast<int64_t>(t->highest);
}

// A text that lies inside the table's own buffer would move under the copy
// when the buffer grows or is compacted; such a text is copied out first.
struct own_text {
  const char *text = nullptr;
  char *copy = nullptr;
  bool ok = true;
  own_text(const d_strings *t, const char *s) : text(s) {
    const char *b = bytes_of(t);
    if (s >= b && s < b + capacity_of(t)) {
      copy = kx_strdup(s);
      ok = copy != nullptr;
      text = copy;
    }
  }
  ~own_text() { kx_free(copy); }
  own_text(const own_text &) = delete;
  own_text &operator=(const own_text &) = delete;
};

// Grows the buffer to 2 × (used + len + 10) when its capacity is below
// used + len + 10, which leaves room for a text of len bytes and its
// terminator at used.
bool make_room(d_strings *t, uint64_t len) {
  uint64_t need = static_cast<uint64_t>(t->used) + len + 10;
  if (static_cast<uint64_t>(t->used) + len + 1 > kMaxUsed) return no_memory();
  if (capacity_of(t) >= need) return true;
  if (!d_string_adjust_size(t->buffer, 2 * need)) return no_memory();
  return true;
}

// Packs the strings 0 .. last index back to back from byte 1 into a fresh
// buffer of the same capacity. false (table unchanged) when the buffer could
// not be had.
bool compact(d_strings *t) {
  uint64_t cap = capacity_of(t);
  plmr *region = t->buffer->region;
  uint32_t last = std::max<uint32_t>(static_cast<uint32_t>(std::max(t->highest, 0)) + 1, t->count);
  last = std::min<uint32_t>(last, t->offsets->size);
  // Strings that share bytes (a damaged or fixed-width table) could need more
  // room than there is: such a table is left as it stands.
  uint64_t need = 1;
  for (uint32_t i = 0; i < last; ++i) {
    uint32_t off = offset_of(t, i);
    if (off != 0) {
      uint64_t len = length_at(t, off);
      if (len > 0) need += len + 1;
    }
  }
  if (need > cap) return false;
  char *fresh;
  if (region != nullptr) {
    if (cap > UINT32_MAX) return false;
    fresh = static_cast<char *>(plmr_alloc(region, static_cast<uint32_t>(cap)));
    if (fresh != nullptr) memset(fresh, 0, cap);
  } else {
    fresh = static_cast<char *>(kx_alloc0(cap));
  }
  if (fresh == nullptr) return false;
  const char *old = bytes_of(t);
  uint64_t p = 1;
  for (uint32_t i = 0; i < last; ++i) {
    uint32_t off = offset_of(t, i);
    uint64_t len = off != 0 ? length_at(t, off) : 0;
    if (len == 0) {
      t->offsets->cells[i] = 0;
      continue;
    }
    memcpy(fresh + p, old + off, len);
    fresh[p + len] = 0;
    t->offsets->cells[i] = static_cast<int32_t>(p);
    p += len + 1;
  }
  if (region == nullptr) kx_free(t->buffer->buffer);
  t->buffer->buffer = fresh;
  t->used = static_cast<uint32_t>(p);
  return true;
}

void raise_count(d_strings *t, uint32_t i) {
  if (t->count < i + 1) t->count = i + 1;
}

// Steps 2 to 4 of setting string i to a non-empty text (or, for the
// compacting form, any text).
int store(d_strings *t, uint32_t i, const char *text, bool compacting) {
  if (PUP_FAILED(i <= INT32_MAX)) return 0;
  own_text owned(t, text);
  if (!owned.ok) return no_memory();
  text = owned.text;
  uint64_t len = strlen(text);
  bool set = !above_highest(t, i);
  uint32_t off = set ? offset_of(t, i) : 0;
  // In place only when the string and the new terminator fit the buffer (a
  // fixed-width record may run to its end without one).
  if (set && length_at(t, off) >= len && !(off == 0 && len > 0) &&
      off + len < capacity_of(t)) {
    memmove(bytes_of(t) + off, text, len + 1);
    raise_count(t, i);
    return 1;
  }
  if (compacting && capacity_of(t) < static_cast<uint64_t>(t->used) + len + 10) {
    if (set && off != 0 && i < t->offsets->size) t->offsets->cells[i] = 0;
    compact(t);
  }
  if (!make_room(t, len)) return 0;
  if (set_at_dl_tab(t->offsets, i, static_cast<int32_t>(t->used)) == nullptr) return no_memory();
  memcpy(bytes_of(t) + t->used, text, len + 1);
  if (above_highest(t, i)) t->highest = static_cast<int32_t>(i);
  t->used += static_cast<uint32_t>(len + 1);
  raise_count(t, i);
  return 1;
}

d_strings *assemble(dl_tab *offsets, d_string *buffer, d_string *scratch, d_strings *record,
                    bool heap) {
  if (record == nullptr || offsets == nullptr || buffer == nullptr || scratch == nullptr) {
    if (heap) {
      free_dl_tab(offsets);
      free_d_string(buffer);
      free_d_string(scratch);
      kx_free(record);
    }
    return nullptr;
  }
  memset(record, 0, sizeof *record);
  record->used = 1;
  record->offsets = offsets;
  record->buffer = buffer;
  record->scratch = scratch;
  return record;
}


// The fields of the record that are not pointers, as the image holds them.
void record_fields(unsigned char *out, const d_strings *t) {
  memset(out, 0, kRecord);
  kx_put_le32(out, static_cast<uint32_t>(t->ref_count));
  kx_put_le32(out + 4, static_cast<uint32_t>(t->owner));
  kx_put_le32(out + 8, t->count);
  kx_put_le32(out + 12, t->used);
  kx_put_le32(out + 16, static_cast<uint32_t>(t->highest));
  kx_put_le64(out + 40, am_bits(t->scratch));
}

// ---------------------------------------------------------------------------
// Binary form over a stream or a vio_handle.

struct stream_io {
  FILE *stream;
  bool get(void *buffer, size_t n) { return fread(buffer, 1, n, stream) == n; }
  bool put(const void *bytes, size_t n) { return fwrite(bytes, 1, n, stream) == n; }
  int64_t left() { return kx_stream_bytes_left(stream); }
};

struct vio_io {
  vio_handle *handle;
  bool get(void *buffer, size_t n) { return n == 0 || read_vio_handle(handle, buffer, n) == n; }
  bool put(const void *bytes, size_t n) {
    return n == 0 || write_vio_handle(handle, bytes, n) == n;
  }
  int64_t left() {
    int32_t at = tell_vio_handle(handle);
    if (at < 0 || seek_vio_handle(handle, 0, VIO_SEEK_END) != 0) return -1;
    int32_t end = tell_vio_handle(handle);
    if (seek_vio_handle(handle, at, VIO_SEEK_START) != 0 || end < at) return -1;
    return end - at;
  }
};

template <class Io>
bool put_int32(Io &io, int32_t v) {
  unsigned char b[4];
  kx_put_le32(b, static_cast<uint32_t>(v));
  return io.put(b, 4);
}

template <class Io>
bool emit(Io &io, const d_strings *t, bool offsets_as_block) {
  bool ok = put_int32(io, static_cast<int32_t>(t->count)) && put_int32(io, t->highest) &&
            put_int32(io, static_cast<int32_t>(t->used));
  if (!ok) return false;
  if (offsets_as_block && t->offsets->size >= t->count && t->count > 0) {
    // One block, converted to little-endian in bounded pieces.
    unsigned char piece[4096];
    for (uint32_t i = 0; i < t->count;) {
      uint32_t n = std::min<uint32_t>(t->count - i, sizeof piece / 4);
      for (uint32_t k = 0; k < n; ++k) kx_put_le32(piece + 4 * k, static_cast<uint32_t>(t->offsets->cells[i + k]));
      if (!io.put(piece, 4ull * n)) return false;
      i += n;
    }
  } else {
    for (uint32_t i = 0; i < t->count; ++i)
      if (!put_int32(io, get_at_dl_tab(t->offsets, i))) return false;
  }
  if (!put_int32(io, 0)) return false;
  uint64_t have = std::min<uint64_t>(t->used, capacity_of(t));
  if (!io.put(bytes_of(t), have)) return false;
  // A buffer never holds less than used bytes; should it, the form stays
  // whole with zeros.
  static const unsigned char zeros[64] = {};
  for (uint64_t rest = t->used - have; rest > 0;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(rest, sizeof zeros));
    if (!io.put(zeros, n)) return false;
    rest -= n;
  }
  return true;
}

// A reader that failed half-way may have stored offsets anywhere: all go.
void clear_read_table(d_strings *t) {
  clear_dl_tab(t->offsets);
  clear_d_strings(t);
}

d_strings *bad_table(d_strings *given, d_strings *made) {
  if (made != nullptr) rm_d_strings(made, 0);
  if (given != nullptr) clear_read_table(given);
  pup_exeption(KX_LEVEL_ERROR, KX_BAD_D_STRINGS);
  return nullptr;
}

template <class Io>
d_strings *parse(d_strings *given, Io &io) {
  unsigned char head[12];
  if (!io.get(head, sizeof head)) return bad_table(given, nullptr);
  int32_t count = static_cast<int32_t>(kx_get_le32(head));
  int32_t highest = static_cast<int32_t>(kx_get_le32(head + 4));
  int32_t used = static_cast<int32_t>(kx_get_le32(head + 8));
  if (count < 0 || used < 1 || highest < 0 || highest > count) return bad_table(given, nullptr);
  uint64_t nb_offsets = static_cast<uint64_t>(count) + 1;
  int64_t left = io.left();
  if (left >= 0 && nb_offsets * 4 + static_cast<uint64_t>(used) > static_cast<uint64_t>(left))
    return bad_table(given, nullptr);

  d_strings *made = nullptr;
  d_strings *t = given;
  if (t == nullptr) {
    made = t = init_d_strings(100);
    if (t == nullptr) return nullptr;
  } else {
    clear_dl_tab(t->offsets);
  }
  auto fail_memory = [&]() -> d_strings * {
    if (made != nullptr) rm_d_strings(made, 0);
    if (given != nullptr) clear_read_table(given);
    return nullptr;
  };

  // Offsets, in pieces: a count that the source does not back never costs
  // more memory than the bytes actually read.
  unsigned char piece[4096];
  int32_t values[sizeof piece / 4];
  for (uint64_t i = 0; i < nb_offsets;) {
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(nb_offsets - i, sizeof piece / 4));
    if (!io.get(piece, 4ull * n)) return bad_table(given, made);
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t off = kx_get_le32(piece + 4 * k);
      if (off >= static_cast<uint32_t>(used)) return bad_table(given, made);
      values[k] = static_cast<int32_t>(off);
    }
    if (!lcpy_from_to_dl_tab(t->offsets, static_cast<uint32_t>(i), n, values)) return fail_memory();
    i += n;
  }
  if (!dl_tab_adjust_size(t->offsets, static_cast<uint32_t>(count) + 10)) return fail_memory();

  // Characters, in pieces as well when the source cannot tell its size.
  uint64_t goal = static_cast<uint64_t>(used) + 10;
  for (uint64_t have = 0; have < static_cast<uint64_t>(used);) {
    uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(used) - have, 1u << 20);
    if (capacity_of(t) < have + n) {
      uint64_t target = left >= 0 ? goal : std::min(goal, std::max(2 * capacity_of(t), have + n));
      if (!d_string_adjust_size(t->buffer, target)) return fail_memory();
    }
    if (!io.get(bytes_of(t) + have, n)) return bad_table(given, made);
    have += n;
  }
  if (!d_string_adjust_size(t->buffer, goal)) return fail_memory();
  // Every string then ends inside the buffer, whatever the bytes read.
  memset(bytes_of(t) + used, 0, capacity_of(t) - static_cast<uint64_t>(used));
  t->count = static_cast<uint32_t>(count);
  t->highest = highest;
  t->used = static_cast<uint32_t>(used);
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and release

d_strings *init_d_strings(uint32_t n) { return init2_d_strings(n, n); }

d_strings *init2_d_strings(uint32_t nb_offsets, uint32_t buffer_size) {
  auto *record = static_cast<d_strings *>(kx_alloc0(sizeof(d_strings)));
  dl_tab *offsets = record ? init_dl_tab(nb_offsets) : nullptr;
  d_string *buffer = offsets ? init_d_string(buffer_size) : nullptr;
  d_string *scratch = buffer ? init_d_string(100) : nullptr;
  return assemble(offsets, buffer, scratch, record, true);
}

d_strings *plmr_init_d_strings(uint32_t n, plmr *region) {
  if (region == nullptr) return init_d_strings(n);
  auto *record = static_cast<d_strings *>(plmr_alloc(region, sizeof(d_strings)));
  dl_tab *offsets = record ? plmr_init_dl_tab(n, region) : nullptr;
  d_string *buffer = offsets ? plmr_init_d_string(std::max<uint32_t>(n, 1), region) : nullptr;
  d_string *scratch = buffer ? plmr_init_d_string(100, region) : nullptr;
  return assemble(offsets, buffer, scratch, record, false);
}

void rm_d_strings(d_strings *t, int32_t owner) {
  // A table relocated from an image lives with its image.
  if (t == nullptr || owner != t->owner || t->owner == -1) return;
  if (t->ref_count >= 2) {
    --t->ref_count;
    return;
  }
  // A region table goes with its region.
  if (t->buffer != nullptr && t->buffer->region != nullptr) return;
  free_d_string(t->buffer);
  free_dl_tab(t->offsets);
  free_d_string(t->scratch);
  kx_free(t);
}

void clear_d_strings(d_strings *t) {
  if (PUP_FAILED(t != NULL)) return;
  // Every offset past the count and the highest index is 0 already (each
  // writer raises one of them to its index, a removal zeroes the cell it
  // frees, a reader may leave one more cell: the form's closing offset, and
  // a reader that fails clears all): only those up to it are zeroed.
  dl_tab *offsets = t->offsets;
  if (offsets != nullptr && offsets->cells != nullptr) {
    const uint64_t below =
        std::max<uint64_t>(t->count, static_cast<uint64_t>(std::max(t->highest, 0)) + 1) + 1;
    std::fill(offsets->cells, offsets->cells + std::min<uint64_t>(below, offsets->size), 0);
  }
  t->count = 0;
  t->used = 1;
  t->highest = 0;
  clear_d_string(t->buffer);
}

d_strings *clone_d_strings(const d_strings *t) {
  if (PUP_FAILED(t != NULL)) return nullptr;
  auto *record = static_cast<d_strings *>(kx_alloc0(sizeof(d_strings)));
  dl_tab *offsets = record ? clone_dl_tab(t->offsets) : nullptr;
  d_string *buffer = offsets ? init_d_string(static_cast<uint64_t>(t->used) + 1) : nullptr;
  d_string *scratch = buffer ? init_d_string(100) : nullptr;
  d_strings *copy = assemble(offsets, buffer, scratch, record, true);
  if (copy == nullptr) return nullptr;
  memcpy(copy->buffer->buffer, bytes_of(t), std::min<uint64_t>(t->used, capacity_of(t)));
  copy->count = t->count;
  copy->used = t->used;
  copy->highest = t->highest;
  return copy;
}

// ---------------------------------------------------------------------------
// Access

namespace d_strings_detail {
char *get_at_d_strings(d_string *copy, const d_strings *t, uint32_t i) {
  if (PUP_FAILED(t != NULL)) return nullptr;
  uint32_t off = offset_of(t, i);
  char *s = bytes_of(t) + (off < capacity_of(t) ? off : 0);
  if (copy != nullptr) {
    if (above_highest(t, i))
      clear_d_string(copy);
    else
      strcpy_d_string(copy, s);
  }
  return s;
}
}  // namespace d_strings_detail

uint32_t get_nb_strings_d_strings(const d_strings *t) { return t != nullptr ? t->count : 0; }

char **get_buffs_d_strings(const d_strings *t) {
  if (t == nullptr || t->count == 0) return nullptr;
  auto **all = static_cast<char **>(kx_alloc0(static_cast<uint64_t>(t->count) * sizeof(char *)));
  if (all == nullptr) return nullptr;
  for (uint32_t i = 0; i < t->count; ++i) {
    all[i] = kx_strdup(get_at_d_strings(nullptr, t, i));
    if (all[i] == nullptr) {
      for (uint32_t k = 0; k < i; ++k) kx_free(all[k]);
      kx_free(all);
      return nullptr;
    }
  }
  return all;
}

void display_d_strings(const d_strings *t) {
  if (PUP_FAILED(t != NULL)) return;
  for (uint32_t i = 0; i < t->count; ++i) printf("%s\n", get_at_d_strings(nullptr, t, i));
}

void exchange_d_strings(d_strings *t, uint32_t i, uint32_t j) {
  if (PUP_FAILED(t != NULL)) return;
  if (above_highest(t, i) || above_highest(t, j)) return;
  int32_t a = get_at_dl_tab(t->offsets, i);
  int32_t b = get_at_dl_tab(t->offsets, j);
  uint32_t top = std::max(i, j);
  // Both cells must exist before either is written.
  if (set_at_dl_tab(t->offsets, top, get_at_dl_tab(t->offsets, top)) == nullptr) return;
  t->offsets->cells[i] = b;
  t->offsets->cells[j] = a;
}

// ---------------------------------------------------------------------------
// Writing

uint32_t d_strings_add_str(d_strings *t, const char *text) {
  if (PUP_FAILED(t != NULL) || PUP_FAILED(text != NULL)) return 0;
  if (PUP_FAILED(t->count < INT32_MAX)) return 0;
  own_text owned(t, text);
  if (!owned.ok) return no_memory();
  text = owned.text;
  uint64_t len = strlen(text);
  if (!make_room(t, len)) return 0;
  uint32_t i = t->count;
  if (set_at_dl_tab(t->offsets, i, len == 0 ? 0 : static_cast<int32_t>(t->used)) == nullptr)
    return no_memory();
  if (len > 0) {
    memcpy(bytes_of(t) + t->used, text, len + 1);
    t->used += static_cast<uint32_t>(len + 1);
  }
  if (static_cast<int64_t>(t->count) >= t->highest) t->highest = static_cast<int32_t>(t->count);
  return ++t->count;
}

namespace d_strings_detail {
int set_at_d_strings(d_strings *t, uint32_t i, const char *text) {
  if (PUP_FAILED(t != NULL) || PUP_FAILED(text != NULL)) return 0;
  if (text[0] == 0) {
    if (PUP_FAILED(i <= INT32_MAX)) return 0;
    if (set_at_dl_tab(t->offsets, i, 0) == nullptr) return no_memory();
    if (i >= t->count) {
      t->count = i + 1;
      t->highest = static_cast<int32_t>(i);
    }
    return 1;
  }
  return store(t, i, text, false);
}
}  // namespace d_strings_detail

int compact_set_at_d_strings(d_strings *t, uint32_t i, const char *text) {
  if (PUP_FAILED(t != NULL) || PUP_FAILED(text != NULL)) return 0;
  return store(t, i, text, true);
}

int set_at_d_strings_fixed(d_strings *t, uint32_t i, const void *bytes, uint32_t w) {
  if (PUP_FAILED(t != NULL) || PUP_FAILED(bytes != NULL)) return 0;
  uint64_t end = (static_cast<uint64_t>(i) + 1) * w;
  if (end > kMaxUsed || i > INT32_MAX) return no_memory();
  if (capacity_of(t) < end && !d_string_adjust_size(t->buffer, 2 * end)) return no_memory();
  if (set_at_dl_tab(t->offsets, i, static_cast<int32_t>(static_cast<uint64_t>(i) * w)) == nullptr)
    return no_memory();
  memcpy(bytes_of(t) + static_cast<uint64_t>(i) * w, bytes, w);
  if (above_highest(t, i)) t->highest = static_cast<int32_t>(i);
  raise_count(t, i);
  if (t->used < end) t->used = static_cast<uint32_t>(end);
  return 1;
}

uint32_t strcat_d_strings(d_strings *t, const d_strings *source) {
  if (PUP_FAILED(t != NULL) || PUP_FAILED(source != NULL)) return 0;
  uint64_t tu = t->used, su = source->used;
  uint32_t sc = source->count;
  if (tu + su > kMaxUsed || static_cast<uint64_t>(t->count) + sc > INT32_MAX) return no_memory();
  if (capacity_of(t) < tu + su + 10 && !d_string_adjust_size(t->buffer, 2 * (tu + su) + 20))
    return no_memory();
  // Offsets first, so that a failure leaves the table as it was.
  if (t->offsets->size < t->count + sc && !dl_tab_adjust_size(t->offsets, t->count + sc))
    return no_memory();
  // The source's empty byte 0 falls on t's last terminator.
  memmove(bytes_of(t) + tu - 1, bytes_of(source), std::min<uint64_t>(su, capacity_of(source)));
  for (uint32_t k = 0; k < sc; ++k)
    t->offsets->cells[t->count + k] =
        static_cast<int32_t>(static_cast<uint32_t>(get_at_dl_tab(source->offsets, k)) + tu - 1);
  t->highest += static_cast<int32_t>(sc);
  t->count += sc;
  t->used = static_cast<uint32_t>(tu + su - 1);
  return t->used;
}

int32_t split_string_d_strings(d_strings *t, const char *text, char separator) {
  if (PUP_FAILED(t != NULL) || PUP_FAILED(text != NULL)) return -1;
  char *work = kx_strdup(text);
  if (work == nullptr) {
    no_memory();
    return -1;
  }
  int32_t n = 0;
  char *p = work;
  while (*p != 0) {
    char *start = p;
    while (*p != 0 && *p != separator) ++p;
    bool more = *p != 0;
    *p = 0;
    if (p > start && !set_at_d_strings(t, static_cast<uint32_t>(n++), start)) {
      kx_free(work);
      return -1;
    }
    if (more) ++p;
  }
  kx_free(work);
  return n;
}

int32_t split_escaped_string_d_strings(d_strings *t, const char *text, char separator,
                                       char escape) {
  if (PUP_FAILED(t != NULL) || PUP_FAILED(text != NULL)) return -1;
  if (separator == escape) {
    pup_exeption(KX_LEVEL_ERROR, "sep can't be the same as escape char");
    return -1;
  }
  char *field = static_cast<char *>(kx_alloc(strlen(text) + 1));
  if (field == nullptr) {
    no_memory();
    return -1;
  }
  int32_t n = 0;
  size_t w = 0;
  auto flush = [&]() {
    if (w == 0) return true;
    field[w] = 0;
    w = 0;
    return set_at_d_strings(t, static_cast<uint32_t>(n++), field) != 0;
  };
  bool ok = true;
  for (const char *p = text; *p != 0 && ok; ++p) {
    if (*p == separator) {
      ok = flush();
    } else if (*p == escape) {
      if (p[1] == 0) {
        pup_exeption(KX_LEVEL_WARNING, "no char to escape");
        break;
      }
      field[w++] = *++p;
    } else {
      field[w++] = *p;
    }
  }
  if (ok) ok = flush();
  kx_free(field);
  return ok ? n : -1;
}

// ---------------------------------------------------------------------------
// Removing

namespace {

bool unlink_string(d_strings *t, uint32_t i, bool reclaim) {
  if (above_highest(t, i) || i >= t->count) return false;
  uint32_t off = offset_of(t, i);
  if (off != 0 && off < capacity_of(t)) {
    if (reclaim && off + length_at(t, off) + 1 == t->used)
      t->used = off;
    else
      bytes_of(t)[off] = 0;
  }
  if (i + 1 < t->offsets->size)
    shift_dl_tab(t->offsets, i + 1, -1);
  else if (i < t->offsets->size)
    t->offsets->cells[i] = 0;
  --t->count;
  if (t->highest > 0) --t->highest;
  return true;
}

}  // namespace

void remove_string_d_strings(d_strings *t, uint32_t i) {
  if (PUP_FAILED(t != NULL)) return;
  unlink_string(t, i, true);
}

void compact_remove_string_d_strings(d_strings *t, uint32_t i) {
  if (PUP_FAILED(t != NULL)) return;
  if (unlink_string(t, i, false)) compact(t);
}

// ---------------------------------------------------------------------------
// Binary form

int write_d_strings(FILE *stream, const d_strings *t) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(t != NULL)) return 0;
  stream_io io{stream};
  return emit(io, t, true) && !ferror(stream) ? 1 : 0;
}

int fwrite_d_strings(const d_strings *t, FILE *stream) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(t != NULL)) return 0;
  stream_io io{stream};
  return emit(io, t, false) && !ferror(stream) ? 1 : 0;
}

d_strings *read_d_strings(d_strings *t, FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  stream_io io{stream};
  return parse(t, io);
}

d_strings *fread_d_strings(FILE *stream) { return read_d_strings(nullptr, stream); }

int vio_write_d_strings(const d_strings *t, vio_handle *handle) {
  if (PUP_FAILED(handle != NULL) || PUP_FAILED(t != NULL)) return 0;
  vio_io io{handle};
  return emit(io, t, false) ? 1 : 0;
}

d_strings *vio_read_d_strings(vio_handle *handle, d_strings *t) {
  if (PUP_FAILED(handle != NULL)) return nullptr;
  vio_io io{handle};
  return parse(t, io);
}

// ---------------------------------------------------------------------------
// Memory image

uint64_t mem_d_strings(const d_strings *t) {
  if (t == nullptr) return 0;
  return amem_size(kRecord) + (t->offsets ? mem_dl_tab(t->offsets) : 0) +
         (t->buffer ? mem_d_string(t->buffer) : 0);
}

uint64_t serialize_d_strings(void *destination, const d_strings *t) {
  if (PUP_FAILED(destination != NULL) || PUP_FAILED(t != NULL)) return 0;
  auto *out = static_cast<unsigned char *>(destination);
  record_fields(out, t);
  uint64_t pos = amem_size(kRecord);
  if (t->offsets != nullptr) {
    kx_put_le64(out + 24, am_bits(out + pos));
    pos += serialize_dl_tab(out + pos, t->offsets);
  }
  if (t->buffer != nullptr) {
    kx_put_le64(out + 32, am_bits(out + pos));
    pos += serialize_d_string(out + pos, t->buffer);
  }
  return pos;
}

uint64_t serialize_to_file_d_strings(FILE *stream, const d_strings *t) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(t != NULL)) return 0;
  long start = ftell(stream);
  if (start < 0) return 0;
  unsigned char record[kRecord];
  record_fields(record, t);
  if (fwrite(record, 1, kRecord, stream) != kRecord) return 0;
  am_align_filep(stream);
  if (t->offsets != nullptr) {
    long at = ftell(stream);
    if (at < 0 || serialize_to_file_dl_tab(stream, t->offsets) == 0) return 0;
    am_align_filep(stream);
    if (!patch_pointer_in_stream(stream, static_cast<uint64_t>(start) + 24, static_cast<uint64_t>(at)))
      return 0;
  }
  if (t->buffer != nullptr) {
    long at = ftell(stream);
    if (at < 0 || serialize_to_file_d_string(stream, t->buffer) == 0) return 0;
    am_align_filep(stream);
    if (!patch_pointer_in_stream(stream, static_cast<uint64_t>(start) + 32, static_cast<uint64_t>(at)))
      return 0;
  }
  long end = ftell(stream);
  return end < start ? 0 : static_cast<uint64_t>(end - start);
}

d_strings *offset_pointers_d_strings_with_plmr(const d_strings *image, uint64_t delta, int sign,
                                               plmr *region) {
  if (PUP_FAILED(image != NULL)) return nullptr;
  if (!am_in_relocation_window(image, kRecord) || reinterpret_cast<uintptr_t>(image) % 8 != 0)
    return nullptr;
  const auto *in = reinterpret_cast<const unsigned char *>(image);
  d_strings fields;
  fields.ref_count = static_cast<int32_t>(kx_get_le32(in));
  fields.owner = -1;
  fields.count = kx_get_le32(in + 8);
  fields.used = kx_get_le32(in + 12);
  fields.highest = static_cast<int32_t>(kx_get_le32(in + 16));
  fields.scratch = nullptr;
  int ok = 1;
  auto *offsets_image = static_cast<const dl_tab *>(offset_pointer_checked(
      am_pointer(kx_get_le64(in + 24)), delta, sign, 32, &ok));
  auto *buffer_image = static_cast<const d_string *>(offset_pointer_checked(
      am_pointer(kx_get_le64(in + 32)), delta, sign, 40, &ok));
  // Both parts are needed to answer a lookup.
  if (!ok || offsets_image == nullptr || buffer_image == nullptr) return nullptr;
  if (fields.used < 1 || fields.highest < 0 || static_cast<uint32_t>(fields.highest) > fields.count)
    return nullptr;

  dl_tab *offsets = offset_pointers_dl_tab_with_plmr(offsets_image, delta, sign, region);
  d_string *buffer = offsets ? offset_pointers_d_string_with_plmr(buffer_image, delta, sign, region)
                             : nullptr;
  auto drop = [&]() -> d_strings * {
    if (region == nullptr) {
      kx_free(offsets);
      kx_free(buffer);
    }
    return nullptr;
  };
  if (buffer == nullptr || buffer->buffer == nullptr || fields.used > buffer->capacity)
    return drop();
  for (uint32_t i = 0; i < offsets->size; ++i)
    if (static_cast<uint32_t>(offsets->cells[i]) >= fields.used) return drop();
  // Bytes from outside the process must hold a terminator at or after the
  // last used byte, so that every string ends inside the buffer.
  if (am_in_relocation_window(nullptr, 1) == 0 &&
      memchr(buffer->buffer + fields.used - 1, 0, buffer->capacity - fields.used + 1) == nullptr)
    return drop();

  d_strings *copy;
  if (region != nullptr) {
    copy = static_cast<d_strings *>(plmr_alloc(region, sizeof(d_strings)));
    if (copy == nullptr) return nullptr;
    fields.offsets = offsets;
    fields.buffer = buffer;
  } else {
    // One heap block holds the record and both sub-records.
    auto *block = static_cast<unsigned char *>(
        kx_alloc(sizeof(d_strings) + sizeof(dl_tab) + sizeof(d_string)));
    if (block == nullptr) return drop();
    copy = reinterpret_cast<d_strings *>(block);
    auto *o = reinterpret_cast<dl_tab *>(block + sizeof(d_strings));
    auto *b = reinterpret_cast<d_string *>(block + sizeof(d_strings) + sizeof(dl_tab));
    *o = *offsets;
    *b = *buffer;
    kx_free(offsets);
    kx_free(buffer);
    fields.offsets = o;
    fields.buffer = b;
  }
  *copy = fields;
  return copy;
}

d_strings *offset_pointers_d_strings(const d_strings *image, uint64_t delta, int sign) {
  return offset_pointers_d_strings_with_plmr(image, delta, sign, nullptr);
}
