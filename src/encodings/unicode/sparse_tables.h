// Sparse tables over 16-bit code points: `lltab` maps one key to an int32
// through pages of 256 cells; `ddim_lltab` maps a pair of keys to a 16-bit
// value through four levels of 256-wide blocks. The Unicode database keeps its
// decomposition index and its composition pairs in them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/tables.h"

struct d_ustring;

constexpr int32_t LLTAB_TYPE = 23847363;
constexpr int32_t DDIM_LLTAB_TYPE = 99345;

struct lltab {
  int32_t ref_count;
  int32_t owner;
  int32_t reserved1;      // kept and written, 0 here
  int32_t default_value;  // what a key of an absent page reads
  int32_t reserved2;
  dl_tab *directory;      // 256 cells: start of the key's page, 100000000 = none
  uint32_t cell_count;    // a multiple of 256
  dl_tab *cells;          // pages one after another; an unset cell holds 100000000
};

struct ddim_lltab {
  int32_t ref_count;
  int32_t owner;
  int32_t default_value;  // only its low 16 bits are answered; not stored in files
  uint32_t count1;        // 256
  dl_tab *level1;         // high byte of the first key -> level-2 block
  uint32_t count2;
  dl_tab *level2;         // low byte of the first key -> level-3 block
  uint32_t count3;
  dl_tab *level3;         // high byte of the second key -> level-4 block
  uint32_t count4;
  d_ustring *level4;      // low byte of the second key -> value, 0 = none
};

lltab *init_lltab();
// The value of key & 0xFFFF: the default when its page is absent,
// 100000000 when the page exists but the cell was never set.
inline int32_t get_at_lltab(uint32_t key, const lltab *table) {
  key &= 0xFFFF;
  const int32_t page = table->directory->cells[key >> 8];
  if (page == 100000000) return table->default_value;
  return table->cells->cells[static_cast<uint32_t>(page) + (key & 0xFF)];
}
void set_at_lltab(lltab *table, uint32_t key, int32_t value);
// Nothing unless owner is the table's tag; decrements from 2 up, frees below.
void rm_lltab(lltab *table, int32_t owner);
// int32 23847363, int32 1, reserved, default, reserved, 256 directory cells,
// int32 cell count n, n cells.
void write_lltab(FILE *stream, const lltab *table);
// Null after "Incorrect file type", "Unknown version" or, for a cut file or
// a directory cell that is neither 100000000 nor the start of a page inside
// the cells, "Bad lltab in file." (all at level 0).
lltab *read_lltab(FILE *stream);

ddim_lltab *init_ddim_lltab();
// The value of the pair (a & 0xFFFF, b & 0xFFFF); 0 when there is none.
uint32_t get_at_ddim_lltab(uint32_t a, uint32_t b, const ddim_lltab *table);
void set_at_ddim_lltab(ddim_lltab *table, uint32_t a, uint32_t b, uint32_t value);
void rm_ddim_lltab(ddim_lltab *table, int32_t owner);
// int32 99345, int32 1, then each level as int32 count and its cells (level
// 4 as 16-bit values).
void write_ddim_lltab(FILE *stream, const ddim_lltab *table);
// Null after "Incorrect file type", "Unknown version" or, for a cut file, a
// level-1 count other than 256 or a cell that is neither 100000000 nor the
// start of a block inside the next level, "Bad ddim_lltab in file."
ddim_lltab *read_ddim_lltab(FILE *stream);
