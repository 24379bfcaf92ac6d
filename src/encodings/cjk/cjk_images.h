// Memory images of the Japanese map tables and of the Big5, GB and KSC
// tables (the scheme of foundation/images.h: 8-aligned pieces, pointer slots
// holding buffer addresses or, in an image written straight to a file, file
// offsets with image_base 0; relocation into fresh headers while the cells
// stay in the image).
//
// Map table: a 2048-byte row index (256 slots, 0 for an absent row), then
// each present row (256 x uint16) in row order.
// jp_maptb: 48-byte header (image_base, map_address, map_length, region,
// table, cp932_table), the table's image, the CP932 table's image when there
// is one. Relocation copies the header and the row indexes.
// big5_tab (gb_tab, ksc_tab): 64-byte header (mark, reserved, image_base,
// map_address, map_length, region, count, padding, uni_to_code,
// code_to_uni), then count int32 and count uint16. Relocation copies the
// header only and marks it -1.
//
// Inside a relocation window (images from outside the process) every slot
// and extent is checked against the window, a table must have all 256 rows
// laid out one after another, a Big5-family table 65536 entries of 16-bit
// codes; anything else gives null.
#pragma once

#include <cstdint>
#include <cstdio>

#include "encodings/cjk/cjk_code_tab.h"
#include "encodings/cjk/jp_maptb.h"

struct plmr;

constexpr uint64_t JP_MAPTB_IMAGE_HEADER = 48;
constexpr uint64_t CJK_CODE_TAB_IMAGE_HEADER = 64;

// --- Map tables -----------------------------------------------------------
uint64_t mem_maptable(const jp_map_table table);
uint64_t serialize_maptable(void *buffer, const jp_map_table table);
// Bytes written from the stream's position, 0 on failure.
uint64_t serialize_to_file_maptable(FILE *stream, const jp_map_table table);
// A new row index (region or heap) over the rows of the image's index.
jp_map_table offset_pointers_maptable(const void *index, uint64_t delta, int sign);
jp_map_table offset_pointers_maptable_with_plmr(const void *index, uint64_t delta, int sign,
                                                plmr *region);

// --- Three map tables -----------------------------------------------------
// Imaged only inside an enclosing image, whose owner gives the distance.
struct to_uni {
  jp_map_table tables[3];
};
uint64_t mem_to_uni(const to_uni *record);
uint64_t serialize_to_uni(void *buffer, const to_uni *record);
uint64_t serialize_to_file_to_uni(FILE *stream, const to_uni *record);
to_uni *offset_pointers_to_uni(const void *image, uint64_t delta, int sign);
to_uni *offset_pointers_to_uni_with_plmr(const void *image, uint64_t delta, int sign,
                                         plmr *region);
// Frees the copies of a record relocated without a region.
void rm_relocated_to_uni(to_uni *record);

// --- jp_maptb -------------------------------------------------------------
uint64_t mem_jp_maptb(const jp_maptb *tb);
uint64_t serialize_jp_maptb(void *buffer, const jp_maptb *tb);
uint64_t serialize_to_file_jp_maptb(FILE *stream, const jp_maptb *tb);
jp_maptb *offset_pointers_jp_maptb(const void *image, uint64_t delta, int sign);
jp_maptb *offset_pointers_jp_maptb_with_plmr(const void *image, uint64_t delta, int sign,
                                             plmr *region);
jp_maptb *deserialize_jp_maptb(const void *image, plmr *region);
// Null after "%s: cannot open file\n" or "mmap() load error\n" (a damaged
// image among them). With a null region the copies are on the heap: release
// them with rm_relocated_jp_maptb after free_mmap_jp_maptb.
jp_maptb *get_mmap_jp_maptb_with_plmr(const char *path, plmr *region);
jp_maptb *get_mmap_jp_maptb(const char *path);
void free_mmap_jp_maptb(jp_maptb *tb);
int write_mmapfile_jp_maptb(const jp_maptb *tb, FILE *stream, uint64_t *size);
int create_mmapfile_jp_maptb(const jp_maptb *tb, const char *path, uint64_t *size);
int create_mmapfile_direct_jp_maptb(const jp_maptb *tb, const char *path);
void *share_mem_jp_maptb(const jp_maptb *tb, int32_t key, uint64_t *size);
jp_maptb *get_shmem_jp_maptb(int32_t key, uint64_t size);
// Frees a header and row indexes relocated without a region (never the
// image's cells).
void rm_relocated_jp_maptb(jp_maptb *tb);

// --- big5_tab, gb_tab, ksc_tab ---------------------------------------------
uint64_t mem_big5_tab(const big5_tab *tab);
uint64_t serialize_big5_tab(void *buffer, const big5_tab *tab);
uint64_t serialize_to_file_big5_tab(FILE *stream, const big5_tab *tab);
big5_tab *offset_pointers_big5_tab(const void *image, uint64_t delta, int sign);
big5_tab *offset_pointers_big5_tab_with_plmr(const void *image, uint64_t delta, int sign,
                                             plmr *region);
big5_tab *deserialize_big5_tab(const void *image, plmr *region);
big5_tab *get_mmap_big5_tab_with_plmr(const char *path, plmr *region);
big5_tab *get_mmap_big5_tab(const char *path);
void free_mmap_big5_tab(big5_tab *tab);
int write_mmapfile_big5_tab(const big5_tab *tab, FILE *stream, uint64_t *size);
int create_mmapfile_big5_tab(const big5_tab *tab, const char *path, uint64_t *size);
int create_mmapfile_direct_big5_tab(const big5_tab *tab, const char *path);
void *share_mem_big5_tab(const big5_tab *tab, int32_t key, uint64_t *size);
big5_tab *get_shmem_big5_tab(int32_t key, uint64_t size);

uint64_t mem_gb_tab(const gb_tab *tab);
uint64_t serialize_gb_tab(void *buffer, const gb_tab *tab);
uint64_t serialize_to_file_gb_tab(FILE *stream, const gb_tab *tab);
gb_tab *offset_pointers_gb_tab(const void *image, uint64_t delta, int sign);
gb_tab *offset_pointers_gb_tab_with_plmr(const void *image, uint64_t delta, int sign,
                                         plmr *region);
gb_tab *deserialize_gb_tab(const void *image, plmr *region);
gb_tab *get_mmap_gb_tab_with_plmr(const char *path, plmr *region);
gb_tab *get_mmap_gb_tab(const char *path);
void free_mmap_gb_tab(gb_tab *tab);
int write_mmapfile_gb_tab(const gb_tab *tab, FILE *stream, uint64_t *size);
int create_mmapfile_gb_tab(const gb_tab *tab, const char *path, uint64_t *size);
int create_mmapfile_direct_gb_tab(const gb_tab *tab, const char *path);
void *share_mem_gb_tab(const gb_tab *tab, int32_t key, uint64_t *size);
gb_tab *get_shmem_gb_tab(int32_t key, uint64_t size);

uint64_t mem_ksc_tab(const ksc_tab *tab);
uint64_t serialize_ksc_tab(void *buffer, const ksc_tab *tab);
uint64_t serialize_to_file_ksc_tab(FILE *stream, const ksc_tab *tab);
ksc_tab *offset_pointers_ksc_tab(const void *image, uint64_t delta, int sign);
ksc_tab *offset_pointers_ksc_tab_with_plmr(const void *image, uint64_t delta, int sign,
                                           plmr *region);
ksc_tab *deserialize_ksc_tab(const void *image, plmr *region);
ksc_tab *get_mmap_ksc_tab_with_plmr(const char *path, plmr *region);
ksc_tab *get_mmap_ksc_tab(const char *path);
void free_mmap_ksc_tab(ksc_tab *tab);
int write_mmapfile_ksc_tab(const ksc_tab *tab, FILE *stream, uint64_t *size);
int create_mmapfile_ksc_tab(const ksc_tab *tab, const char *path, uint64_t *size);
int create_mmapfile_direct_ksc_tab(const ksc_tab *tab, const char *path);
void *share_mem_ksc_tab(const ksc_tab *tab, int32_t key, uint64_t *size);
ksc_tab *get_shmem_ksc_tab(int32_t key, uint64_t size);

// Frees a Big5-family header relocated without a region (the arrays stay in
// the image). rm_big5_tab leaves headers marked -1 alone.
void rm_relocated_cjk_code_tab(cjk_code_tab *tab);
