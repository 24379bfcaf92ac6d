// Memory images of a classic index: the index record, its index type, its
// tokenizer, its document table and the per-term tables ft, doc_ft, tdpos
// and lastdoc laid out in one relocatable block (foundation/images.h), so
// that an index is mapped from P".sidx" or attached from a shared segment
// instead of being parsed. The postings stay in P".td".
//
// Pieces, each at a multiple of 8: the index record (120 bytes: 298338, 1,
// the image base, the scalar fields, then seven 8-byte piece pointers:
// type, tokenizer, document table, ft, doc_ft, tdpos, lastdoc), the index
// type (18 words), the tokenizer's image, the document table (192 bytes:
// 39928373, 1, its scalar fields, then sixteen piece pointers) followed by
// its tables in this order: info offsets, info buffer, token counts, dates,
// external ids, the external-to-internal map, document types, boolean-term
// string offsets and buffer, boolean-term flags, btpos, boolean-term list,
// disabled flags, parent ids, boolean-term owners, end dates; then the four
// per-term tables. Absent pieces take no room and leave a null pointer.
//
// Nothing else of the index is in the image: the alphabet, postings,
// occurrences, co-occurrence lists, postings patch, norms, string ids, type
// bits, the field mapping and compressed information strings are empty in
// an index taken from one. Relocated records carry owner tag -1 and are
// never released field by field: free_mmap_kx_index releases a mapped
// index, free_plmr the region of a deserialised or attached one.
//
// An image from a file or a segment is checked while relocated: every
// stored pointer and the extent it addresses must lie inside the image,
// and every count must fit its table; a failed check gives
// "mmap() load error\n" and no index.
#pragma once

#include <cstdint>
#include <cstdio>

struct index_type;
struct kx_index;
struct kx_index_docs;
struct plmr;

uint64_t mem_index_type(const index_type *type);
uint64_t mem_kx_index_docs(const kx_index_docs *docs);
uint64_t mem_kx_index(const kx_index *index);

uint64_t serialize_index_type(void *buffer, const index_type *type);
uint64_t serialize_kx_index_docs(void *buffer, const kx_index_docs *docs);
// Into a zeroed buffer of mem_kx_index bytes; the image base is the
// buffer's address. Bytes used, 0 on failure.
uint64_t serialize_kx_index(void *buffer, const kx_index *index);

// At the stream's position (a stream opened for reading and writing), each
// piece padded to 8 with zero bytes and its file offset recorded in its
// parent; the image base is 0. Bytes written, 0 on failure.
uint64_t serialize_to_file_index_type(FILE *stream, const index_type *type);
uint64_t serialize_to_file_kx_index_docs(FILE *stream, const kx_index_docs *docs);
uint64_t serialize_to_file_kx_index(FILE *stream, const kx_index *index);

// Copies of the records (in the region when given, else from the
// allocator) with owner tag -1, every piece pointer moved by sign x delta.
// Null when a check fails.
index_type *offset_pointers_index_type(const index_type *image, uint64_t delta, int sign);
index_type *offset_pointers_index_type_with_plmr(const index_type *image, uint64_t delta, int sign,
                                                 plmr *region);
kx_index_docs *offset_pointers_kx_index_docs(const kx_index_docs *image, uint64_t delta, int sign);
kx_index_docs *offset_pointers_kx_index_docs_with_plmr(const kx_index_docs *image, uint64_t delta,
                                                       int sign, plmr *region);
kx_index *offset_pointers_kx_index(const kx_index *image, uint64_t delta, int sign);
kx_index *offset_pointers_kx_index_with_plmr(const kx_index *image, uint64_t delta, int sign,
                                             plmr *region);
// A buffer image attached at another address than the one it was built at.
kx_index *deserialize_kx_index(const kx_index *image, plmr *region);

// The image file mapped read-only and relocated. The first form makes a
// region of its own, kept in the record; the second uses the caller's and
// keeps none. Null after "%s: cannot open file\n" or "mmap() load error\n".
kx_index *get_mmap_kx_index(const char *path);
kx_index *get_mmap_kx_index_with_plmr(const char *path, plmr *region);
// Closes the files and releases the companions a mapped loader added, unmaps
// the image and the mapped postings and frees the record's region. "Not a
// valid mmap()'ed object\n" when the record maps nothing.
void free_mmap_kx_index(kx_index *index);

// A memory image written whole to the stream or to a new file; *size
// (optional) receives its size. 1, or 0 after "%s: cannot open file for
// writing\n" or a write error.
int write_mmapfile_kx_index(const kx_index *index, FILE *stream, uint64_t *size);
int create_mmapfile_kx_index(const kx_index *index, const char *path, uint64_t *size);
// The file image written piece by piece.
int create_mmapfile_direct_kx_index(const kx_index *index, const char *path);

// A new shared segment (exclusive, mode 0600) holding the memory image;
// its address, null after the segment's report.
void *share_mem_kx_index(const kx_index *index, int32_t key, uint64_t *size);
// Attaches the segment of key and relocates its image into a region of its
// own, stored in the record (release with free_plmr(index->region) and
// detach the segment). Null after the segment's report or "mmap() load
// error\n".
kx_index *get_shmem_kx_index(int32_t key);

// The mapped loaders: P".sidx" mapped, the postings P".td" opened (and, for
// the second, mapped), the auxiliary index (P".aux", or Q for the second
// when given), the alphabet P".alph" (the second takes the auxiliary
// index's alphabet when it has one), the index patch, the document sets,
// the matchers and the category index as load_kx_index has them. Null after
// the image's messages or "%s: cannot open file\n" for a missing P".td".
kx_index *load_mmap_kx_index(const char *prefix);
kx_index *load_td_mmap_kx_index(const char *prefix, const char *aux_prefix);
