// Memory images of the speller group: a record laid down as it lies in
// memory (every word little-endian at its fixed position), then the parts
// it refers to, depth first in member order, each at a multiple of 8 from
// the image's first byte. A stored pointer is the image's base word plus the
// target's distance from the first byte: the buffer's address in an image
// built in memory or a shared segment, 0 in one written straight to a file.
//
// Record sizes: thread_speller 80, speller 216, speller_core 72,
// speller_context 40, speller_phase 112, user_dic_set 56, user_dic 40,
// cspeller 48, thsrs_speller 32. The thread speller and the speller stand
// alone (base word at bytes 8 to 15, then mapping address, mapping length
// and region); the others live only inside an enclosing image.
//
// Writing: a part that has no image (an automaton or tokenizer without an
// image writer, such as an editable user dictionary or a union of user
// dictionaries; a thesaurus over a store) refuses the whole object:
// "%s has no memory image: nothing written.\n" naming the part, nothing
// written, 0. The direct writers stop at the first automaton ("Implement
// me. If you dare.\n"): the file forms then remove their file and fail.
//
// Relocation: fresh records (owner tag -1; a phase's mark -1) from the
// region or the heap; blocks stay where they lie. Members that no image
// carries (the speller's engine, ignore list, word state and word engine)
// are none, and the speller's own scratch is marked in use, so that it is
// reached only through a thread speller engine. A core without a checking
// automaton gets its first-letter arrivals rebuilt from its main
// automaton; a phase gets its whitespace filter and its rescoring back from
// `do_whitespaceinsertion` and `phase_scale`; capacity words equal the
// rebuilt counts. Images from outside the process are relocated inside a
// relocation window: a stored position, count or extent outside it gives
// null (and the loaders "mmap() load error\n").
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct thread_speller;
struct speller;
struct speller_core;
struct speller_context;
struct speller_phase;
struct user_dic_set;
struct user_dic;
struct cspeller;
struct thsrs_speller;
struct plmr;

#define QUV_SPELLER_IMAGE_PARTS(T)                                                      \
  uint64_t mem_##T(const T *object);                                                    \
  uint64_t serialize_##T(void *destination, const T *object);                           \
  uint64_t serialize_to_file_##T(FILE *stream, const T *object);                        \
  T *offset_pointers_##T(const void *image, uint64_t delta, int32_t sign);              \
  T *offset_pointers_##T##_with_plmr(const void *image, uint64_t delta, int32_t sign,   \
                                     plmr *region);

#define QUV_SPELLER_IMAGE_LOADERS(T)                                                    \
  T *deserialize_##T(const void *image, plmr *region);                                  \
  T *get_mmap_##T(const char *path);                                                    \
  T *get_mmap_##T##_with_plmr(const char *path, plmr *region);                          \
  void free_mmap_##T(T *object);                                                        \
  int32_t write_mmapfile_##T(const T *object, FILE *stream, uint64_t *size);            \
  int32_t create_mmapfile_##T(const T *object, const char *path, uint64_t *size);       \
  int32_t create_mmapfile_direct_##T(const T *object, const char *path);                \
  T *get_shmem_##T(int32_t key, uint64_t size);                                         \
  void *share_mem_##T(const T *object, int32_t key, uint64_t *size);

QUV_SPELLER_IMAGE_PARTS(thread_speller)
QUV_SPELLER_IMAGE_PARTS(speller)
QUV_SPELLER_IMAGE_PARTS(speller_core)
QUV_SPELLER_IMAGE_PARTS(speller_context)
QUV_SPELLER_IMAGE_PARTS(user_dic_set)
QUV_SPELLER_IMAGE_PARTS(user_dic)
QUV_SPELLER_IMAGE_PARTS(cspeller)
QUV_SPELLER_IMAGE_PARTS(thsrs_speller)
QUV_SPELLER_IMAGE_LOADERS(thread_speller)
QUV_SPELLER_IMAGE_LOADERS(speller)

// A phase's image is its 112-byte record (callback words zero).
uint64_t mem_speller_phase();
uint64_t serialize_speller_phase(void *destination, const speller_phase *phase);
uint64_t serialize_to_file_speller_phase(FILE *stream, const speller_phase *phase);
speller_phase *offset_pointers_speller_phase(const void *image, uint64_t delta, int32_t sign);
speller_phase *offset_pointers_speller_phase_with_plmr(const void *image, uint64_t delta,
                                                       int32_t sign, plmr *region);

// The name of the first part of the thread speller that has no memory
// image ("" when every part has one), for the spellers that hold one.
std::string image_blocker_thread_speller(const thread_speller *ts);

// The ".ss" loader that load_thread_speller calls: get_mmap_thread_speller
// (the owner is not used: a mapped thread speller keeps owner tag -1), with
// no holder yet. Its last rm_thread_speller releases it with
// free_mmap_thread_speller.
thread_speller *load_image_thread_speller(const char *path, uint32_t owner);

// What the process put into a thread speller relocated from an image:
// the speller's own user dictionary set and ignore list, and the parts
// (compound speller, accepted words, predefined corrections, thesaurus
// speller, a speller) that stand where the image's were, whose owner tag
// is not -1. What lies in the image or its region is left alone.
void release_own_parts_thread_speller(thread_speller *ts);

// What the relocation of a thread speller's (or a speller's) image took
// from the heap for the parts still in the image's slots: automaton
// records, the character map with its walk tables, tokenizer objects.
// They belong to the mapping: the standalone forms' release gives them back
// after release_own_parts_*, before it unmaps. Nothing for a record that is
// not an image's (owner tag -1); the image and its region are left alone.
void release_relocated_parts_thread_speller(thread_speller *ts);
void release_relocated_parts_speller(speller *sp);
