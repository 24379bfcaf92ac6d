#include "encodings/unicode/sparse_tables.h"

#include <algorithm>

#include "encodings/checked_read.h"
#include "encodings/unicode/typed_file.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

constexpr int32_t kNone = 100000000;
constexpr uint32_t kBlock = 256;
// Cells are read in slices and the table grows with what was read, so that a
// cut file with a huge stored count is refused before it costs memory.
constexpr uint32_t kSlice = 16384;

// A table of n cells set to 100000000.
dl_tab *new_cells(uint32_t n) {
  dl_tab *t = init_dl_tab(n > 0 ? n : 1);
  if (t != nullptr)
    for (uint32_t i = 0; i < n; ++i) t->cells[i] = kNone;
  return t;
}

// Appends a block of 256 cells set to fill at the end of a level whose used
// count is *count; the block's start, or -1 when the table could not grow.
int64_t append_block(dl_tab *level, uint32_t *count, int32_t fill) {
  const uint32_t start = *count;
  if (start > UINT32_MAX - kBlock) return -1;
  if (level->size < start + kBlock && !dl_tab_adjust_size(level, start + kBlock)) return -1;
  for (uint32_t i = 0; i < kBlock; ++i) level->cells[start + i] = fill;
  *count = start + kBlock;
  return start;
}

int64_t append_unit_block(d_ustring *level, uint32_t *count) {
  const uint32_t start = *count;
  if (start > UINT32_MAX - kBlock - 1) return -1;
  if (!d_ustring_adjust_size(level, start + kBlock + 1)) return -1;
  for (uint32_t i = 0; i < kBlock; ++i) level->units[start + i] = 0;
  *count = start + kBlock;
  level->length = *count;
  return start;
}

// n int32 cells of a stream into a new table; null when the stream ends first.
dl_tab *read_cells(FILE *stream, uint32_t n) {
  dl_tab *t = init_dl_tab(std::max<uint32_t>(1, std::min(n, kSlice)));
  if (t == nullptr) return nullptr;
  for (uint32_t done = 0; done < n;) {
    const uint32_t slice = std::min(n - done, kSlice);
    if ((t->size < done + slice && !dl_tab_adjust_size(t, done + slice)) ||
        !enc_io::read_i32_cells(stream, t->cells + done, slice)) {
      free_dl_tab(t);
      return nullptr;
    }
    done += slice;
  }
  return t;
}

d_ustring *read_units(FILE *stream, uint32_t n) {
  d_ustring *u = init_d_ustring(std::min(n, kSlice) + 1);
  if (u == nullptr) return nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    if ((i + 1 >= u->capacity && !d_ustring_adjust_size(u, std::min(n, 2 * i + 2) + 1)) ||
        !enc_io::read_u16(stream, &u->units[i])) {
      free_d_ustring(u);
      return nullptr;
    }
  }
  u->length = n;
  return u;
}

// A stored cell is sound when it is absent or starts a whole block of the
// level below, whose used count is below.
bool cells_point_inside(const dl_tab *level, uint32_t count, uint32_t below) {
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t c = level->cells[i];
    if (c == kNone) continue;
    if (c < 0 || static_cast<uint32_t>(c) > below || below - static_cast<uint32_t>(c) < kBlock)
      return false;
  }
  return true;
}

bool read_count(FILE *stream, uint32_t *count) {
  int32_t n;
  if (!enc_io::read_i32(stream, &n) || n < 0) return false;
  *count = static_cast<uint32_t>(n);
  return true;
}

void free_lltab(lltab *t) {
  free_dl_tab(t->directory);
  free_dl_tab(t->cells);
  kx_free(t);
}

void free_ddim(ddim_lltab *t) {
  free_dl_tab(t->level1);
  free_dl_tab(t->level2);
  free_dl_tab(t->level3);
  free_d_ustring(t->level4);
  kx_free(t);
}

}  // namespace

// --- lltab ------------------------------------------------------------------

lltab *init_lltab() {
  auto *t = static_cast<lltab *>(kx_alloc0(sizeof(lltab)));
  if (t == nullptr) return nullptr;
  t->directory = new_cells(kBlock);
  t->cells = init_dl_tab(kBlock);
  if (t->directory == nullptr || t->cells == nullptr) {
    free_lltab(t);
    return nullptr;
  }
  return t;
}

void set_at_lltab(lltab *table, uint32_t key, int32_t value) {
  key &= 0xFFFF;
  int32_t page = table->directory->cells[key >> 8];
  if (page == kNone) {
    const int64_t start = append_block(table->cells, &table->cell_count, kNone);
    if (start < 0) return;
    page = static_cast<int32_t>(start);
    table->directory->cells[key >> 8] = page;
  }
  table->cells->cells[static_cast<uint32_t>(page) + (key & 0xFF)] = value;
}

void rm_lltab(lltab *table, int32_t owner) {
  if (table == nullptr || table->owner != owner) return;
  if (table->ref_count >= 2) {
    --table->ref_count;
    return;
  }
  free_lltab(table);
}

void write_lltab(FILE *stream, const lltab *table) {
  kx_write_int32_t(stream, LLTAB_TYPE);
  kx_write_int32_t(stream, 1);
  kx_write_int32_t(stream, table->reserved1);
  kx_write_int32_t(stream, table->default_value);
  kx_write_int32_t(stream, table->reserved2);
  kx_write_int32_array(stream, table->directory->cells, kBlock);
  kx_write_int32_t(stream, static_cast<int32_t>(table->cell_count));
  kx_write_int32_array(stream, table->cells->cells, table->cell_count);
}

lltab *read_lltab(FILE *stream) {
  if (read_type_and_version(stream, LLTAB_TYPE, {1}, "read_lltab", "Unknown version") == 0)
    return nullptr;
  auto *t = static_cast<lltab *>(kx_alloc0(sizeof(lltab)));
  if (t == nullptr) return nullptr;
  bool good = enc_io::read_i32(stream, &t->reserved1) &&
              enc_io::read_i32(stream, &t->default_value) &&
              enc_io::read_i32(stream, &t->reserved2);
  if (good) t->directory = read_cells(stream, kBlock);
  good = good && t->directory != nullptr && read_count(stream, &t->cell_count);
  // A key's page is found by its high byte alone, so 256 pages are all a
  // table can use.
  good = good && t->cell_count <= kBlock * kBlock;
  if (good) t->cells = read_cells(stream, t->cell_count);
  good = good && t->cells != nullptr &&
         cells_point_inside(t->directory, kBlock, t->cell_count);
  if (!good) {
    free_lltab(t);
    pup_throw_exception(0, __FILE__, __LINE__, "read_lltab",
                        init_sprintf_d_string("Bad lltab in file."));
    return nullptr;
  }
  return t;
}

// --- ddim_lltab -------------------------------------------------------------

ddim_lltab *init_ddim_lltab() {
  auto *t = static_cast<ddim_lltab *>(kx_alloc0(sizeof(ddim_lltab)));
  if (t == nullptr) return nullptr;
  t->count1 = kBlock;
  t->level1 = new_cells(kBlock);
  t->level2 = init_dl_tab(kBlock);
  t->level3 = init_dl_tab(kBlock);
  t->level4 = init_d_ustring(kBlock);
  if (t->level1 == nullptr || t->level2 == nullptr || t->level3 == nullptr ||
      t->level4 == nullptr) {
    free_ddim(t);
    return nullptr;
  }
  return t;
}

uint32_t get_at_ddim_lltab(uint32_t a, uint32_t b, const ddim_lltab *table) {
  a &= 0xFFFF;
  b &= 0xFFFF;
  const uint32_t fallback = static_cast<uint32_t>(table->default_value) & 0xFFFF;
  const int32_t c1 = table->level1->cells[a >> 8];
  if (c1 == kNone) return fallback;
  const int32_t c2 = table->level2->cells[static_cast<uint32_t>(c1) + (a & 0xFF)];
  if (c2 == kNone) return fallback;
  const int32_t c3 = table->level3->cells[static_cast<uint32_t>(c2) + (b >> 8)];
  if (c3 == kNone) return 0;
  const uint16_t v = table->level4->units[static_cast<uint32_t>(c3) + (b & 0xFF)];
  return v != 0 ? v : fallback;
}

void set_at_ddim_lltab(ddim_lltab *table, uint32_t a, uint32_t b, uint32_t value) {
  a &= 0xFFFF;
  b &= 0xFFFF;
  int32_t *slot = &table->level1->cells[a >> 8];
  if (*slot == kNone) {
    const int64_t start = append_block(table->level2, &table->count2, kNone);
    if (start < 0) return;
    *slot = static_cast<int32_t>(start);
  }
  const uint32_t at2 = static_cast<uint32_t>(*slot) + (a & 0xFF);
  if (table->level2->cells[at2] == kNone) {
    const int64_t start = append_block(table->level3, &table->count3, kNone);
    if (start < 0) return;
    table->level2->cells[at2] = static_cast<int32_t>(start);
  }
  const uint32_t at3 = static_cast<uint32_t>(table->level2->cells[at2]) + (b >> 8);
  if (table->level3->cells[at3] == kNone) {
    const int64_t start = append_unit_block(table->level4, &table->count4);
    if (start < 0) return;
    table->level3->cells[at3] = static_cast<int32_t>(start);
  }
  table->level4->units[static_cast<uint32_t>(table->level3->cells[at3]) + (b & 0xFF)] =
      static_cast<uint16_t>(value);
}

void rm_ddim_lltab(ddim_lltab *table, int32_t owner) {
  if (table == nullptr || table->owner != owner) return;
  if (table->ref_count >= 2) {
    --table->ref_count;
    return;
  }
  free_ddim(table);
}

void write_ddim_lltab(FILE *stream, const ddim_lltab *table) {
  kx_write_int32_t(stream, DDIM_LLTAB_TYPE);
  kx_write_int32_t(stream, 1);
  kx_write_int32_t(stream, static_cast<int32_t>(table->count1));
  kx_write_int32_array(stream, table->level1->cells, table->count1);
  kx_write_int32_t(stream, static_cast<int32_t>(table->count2));
  kx_write_int32_array(stream, table->level2->cells, table->count2);
  kx_write_int32_t(stream, static_cast<int32_t>(table->count3));
  kx_write_int32_array(stream, table->level3->cells, table->count3);
  kx_write_int32_t(stream, static_cast<int32_t>(table->count4));
  for (uint32_t i = 0; i < table->count4; ++i) kx_write_int16_t(stream, table->level4->units[i]);
}

ddim_lltab *read_ddim_lltab(FILE *stream) {
  if (read_type_and_version(stream, DDIM_LLTAB_TYPE, {1}, "read_ddim_lltab", "Unknown version") == 0)
    return nullptr;
  auto *t = static_cast<ddim_lltab *>(kx_alloc0(sizeof(ddim_lltab)));
  if (t == nullptr) return nullptr;
  bool good = read_count(stream, &t->count1) && t->count1 == kBlock;
  if (good) t->level1 = read_cells(stream, t->count1);
  good = good && t->level1 != nullptr && read_count(stream, &t->count2);
  if (good) t->level2 = read_cells(stream, t->count2);
  good = good && t->level2 != nullptr && read_count(stream, &t->count3);
  if (good) t->level3 = read_cells(stream, t->count3);
  good = good && t->level3 != nullptr && read_count(stream, &t->count4);
  if (good) t->level4 = read_units(stream, t->count4);
  good = good && t->level4 != nullptr && cells_point_inside(t->level1, t->count1, t->count2) &&
         cells_point_inside(t->level2, t->count2, t->count3) &&
         cells_point_inside(t->level3, t->count3, t->count4);
  if (!good) {
    free_ddim(t);
    pup_throw_exception(0, __FILE__, __LINE__, "read_ddim_lltab",
                        init_sprintf_d_string("Bad ddim_lltab in file."));
    return nullptr;
  }
  return t;
}
