// Memory images of the index (P.sidx) and of its term alphabet (P.salph):
// a header followed by blocks, every piece at a multiple of 8 from the
// image start, each pointer slot holding its block's address against the
// image's base (the buffer's address, or 0 for the direct file writer).
// Readers relocate copies of the headers only; the blocks are used where
// they lie, read-only, and every stored address, count and offset is
// checked against the mapping before use ("mmap() load error\n").
//
// Alphabet header (112 bytes): 0 reference count, 4 owner tag, 8 base,
// 16 mapping, 24 mapping length, 32 region, 48 id count, 52 offsets count,
// 56 offsets table, 64 buffer length, 72 string buffer, 80 frozen flag,
// 88 static hash, 96 word types; blocks in that order (integer table,
// string, static string hash and string images of the foundation). The
// image is made from a frozen alphabet.
//
// Index header (400 bytes): see kix_image.cpp for the full layout; the
// document table (240 bytes), field mapping (32) and concordance (48) are
// nested images.
#pragma once

#include <cstdint>
#include <cstdio>

struct kix;
struct kix_alph;
struct kix_docs;
struct field_mapping;
struct kix_concordance;
struct plmr;

constexpr uint64_t KIX_IMAGE_HEADER = 400;
constexpr uint64_t KIX_ALPH_IMAGE_HEADER = 112;
constexpr uint64_t KIX_DOCS_IMAGE_HEADER = 240;
constexpr uint64_t FIELD_MAPPING_IMAGE_HEADER = 32;
constexpr uint64_t KIX_CONCORDANCE_IMAGE_HEADER = 48;

// ---- Term alphabet ---------------------------------------------------------
uint64_t mem_kix_alph(const kix_alph *alph);
uint64_t serialize_kix_alph(void *buffer, const kix_alph *alph);
uint64_t serialize_to_file_kix_alph(FILE *stream, const kix_alph *alph);
kix_alph *offset_pointers_kix_alph(const void *image, uint64_t delta, int sign);
kix_alph *offset_pointers_kix_alph_with_plmr(const void *image, uint64_t delta, int sign,
                                             plmr *region);
int write_mmapfile_kix_alph(const kix_alph *alph, FILE *stream, uint64_t *size);
int create_mmapfile_kix_alph(const kix_alph *alph, const char *path, uint64_t *size);
int create_mmapfile_direct_kix_alph(const kix_alph *alph, const char *path);
void *share_mem_kix_alph(const kix_alph *alph, int32_t key, uint64_t *size);
kix_alph *get_mmap_kix_alph_with_plmr(const char *path, plmr *region);
kix_alph *get_mmap_kix_alph(const char *path);
kix_alph *get_shmem_kix_alph(int32_t key, uint64_t size);
kix_alph *deserialize_kix_alph(const void *image, plmr *region);
void free_mmap_kix_alph(kix_alph *alph);

// ---- Index -------------------------------------------------------------------
uint64_t mem_kix(const kix *index);
uint64_t serialize_kix(void *buffer, const kix *index);
uint64_t serialize_to_file_kix(FILE *stream, const kix *index);
kix *offset_pointers_kix(const void *image, uint64_t delta, int sign);
kix *offset_pointers_kix_with_plmr(const void *image, uint64_t delta, int sign, plmr *region);
int write_mmapfile_kix(const kix *index, FILE *stream, uint64_t *size);
int create_mmapfile_kix(const kix *index, const char *path, uint64_t *size);
int create_mmapfile_direct_kix(const kix *index, const char *path);
void *share_mem_kix(const kix *index, int32_t key, uint64_t *size);
kix *get_mmap_kix_with_plmr(const char *path, plmr *region);
kix *get_mmap_kix(const char *path);
kix *get_shmem_kix(int32_t key, uint64_t size);
kix *deserialize_kix(const void *image, plmr *region);
void free_mmap_kix(kix *index);

// ---- Nested images -------------------------------------------------------------
uint64_t mem_kix_docs(const kix_docs *docs);
uint64_t serialize_kix_docs(void *buffer, const kix_docs *docs);
uint64_t serialize_to_file_kix_docs(FILE *stream, const kix_docs *docs);
kix_docs *offset_pointers_kix_docs(const void *image, uint64_t delta, int sign);
kix_docs *offset_pointers_kix_docs_with_plmr(const void *image, uint64_t delta, int sign,
                                             plmr *region);
uint64_t mem_field_mapping(const field_mapping *mapping);
uint64_t serialize_field_mapping(void *buffer, const field_mapping *mapping);
uint64_t serialize_to_file_field_mapping(FILE *stream, const field_mapping *mapping);
field_mapping *offset_pointers_field_mapping(const void *image, uint64_t delta, int sign);
field_mapping *offset_pointers_field_mapping_with_plmr(const void *image, uint64_t delta,
                                                       int sign, plmr *region);
uint64_t mem_kix_concordance(const kix_concordance *ccd);
uint64_t serialize_kix_concordance(void *buffer, const kix_concordance *ccd);
uint64_t serialize_to_file_kix_concordance(FILE *stream, const kix_concordance *ccd);
kix_concordance *offset_pointers_kix_concordance(const void *image, uint64_t delta,
                                                 int sign);
kix_concordance *offset_pointers_kix_concordance_with_plmr(const void *image,
                                                           uint64_t delta, int sign, plmr *region);
