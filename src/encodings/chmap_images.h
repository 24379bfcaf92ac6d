// Memory images of character maps and byte maps (the scheme of
// foundation/images.h; the Japanese, Big5, GB and KSC tables are imaged as
// in cjk/cjk_images.h).
//
// Byte map: 72-byte header (count, tag, image_base, map_address,
// map_length, region, forward, first code, last code, reverse length n,
// zero, reverse), the forward table (256 x uint16), the n reverse bytes.
// Character map: its 512-byte record (count, tag, image_base, map_address,
// map_length, region, twelve Japanese tables, Big5, GB, KSC, ISO count c,
// zero, ISO array, forty code pages, spare, KOI8-R), then the present
// sub-objects in that order, the ISO array (c slots) followed by each
// present ISO byte map.
//
// Relocated headers carry owner tag -1 and read the tables in place; they
// are released by free_mmap_* (or, when made on the heap, rm_relocated_*),
// never by rm_chmap or rm_byte_map, which leave them alone. Inside a
// relocation window every slot, extent, count and code range is checked
// against the window (and the tables as cjk_images.h tells); a damaged
// image gives null, and the loaders report "mmap() load error\n".
#pragma once

#include <cstdint>
#include <cstdio>

#include "encodings/byte_map.h"
#include "encodings/chmap.h"

struct plmr;

constexpr uint64_t BYTE_MAP_IMAGE_HEADER = 72;
constexpr uint64_t CHMAP_IMAGE_HEADER = 512;

uint64_t mem_byte_map(const byte_map *map);
uint64_t serialize_byte_map(void *buffer, const byte_map *map);
// Bytes written from the stream's position, 0 on failure.
uint64_t serialize_to_file_byte_map(FILE *stream, const byte_map *map);
byte_map *offset_pointers_byte_map(const void *image, uint64_t delta, int sign);
byte_map *offset_pointers_byte_map_with_plmr(const void *image, uint64_t delta, int sign,
                                             plmr *region);
byte_map *deserialize_byte_map(const void *image, plmr *region);
byte_map *get_mmap_byte_map(const char *path);
// With a null region the header is on the heap: rm_relocated_byte_map it
// after free_mmap_byte_map.
byte_map *get_mmap_byte_map_with_plmr(const char *path, plmr *region);
void free_mmap_byte_map(byte_map *map);
int write_mmapfile_byte_map(const byte_map *map, FILE *stream, uint64_t *size);
int create_mmapfile_byte_map(const byte_map *map, const char *path, uint64_t *size);
int create_mmapfile_direct_byte_map(const byte_map *map, const char *path);
void *share_mem_byte_map(const byte_map *map, int32_t key, uint64_t *size);
byte_map *get_shmem_byte_map(int32_t key, uint64_t size);
void rm_relocated_byte_map(byte_map *map);

uint64_t mem_chmap(const chmap *map);
uint64_t serialize_chmap(void *buffer, const chmap *map);
uint64_t serialize_to_file_chmap(FILE *stream, const chmap *map);
chmap *offset_pointers_chmap(const void *image, uint64_t delta, int sign);
chmap *offset_pointers_chmap_with_plmr(const void *image, uint64_t delta, int sign, plmr *region);
chmap *deserialize_chmap(const void *image, plmr *region);
chmap *get_mmap_chmap(const char *path);
chmap *get_mmap_chmap_with_plmr(const char *path, plmr *region);
void free_mmap_chmap(chmap *map);
int write_mmapfile_chmap(const chmap *map, FILE *stream, uint64_t *size);
int create_mmapfile_chmap(const chmap *map, const char *path, uint64_t *size);
int create_mmapfile_direct_chmap(const chmap *map, const char *path);
void *share_mem_chmap(const chmap *map, int32_t key, uint64_t *size);
chmap *get_shmem_chmap(int32_t key, uint64_t size);
// Frees every header a relocation without a region made (never the image).
void rm_relocated_chmap(chmap *map);
