// Packed string table `d_strings`: many short strings kept by index in one
// character buffer, each with its terminator, addressed through a table of
// 32-bit offsets.
//
// Offset 0 is the empty string: byte 0 of the buffer is always 0 and every
// index that holds no string has offset 0, so any index reads as a valid C
// string. Strings are appended at `used`; a string replaced by a longer one
// leaves its old bytes behind as garbage, which the compacting operations
// reclaim. (Fixed-width records, set_at_d_strings_fixed, are the exception:
// they lie back to back from byte 0 without terminators.)
//
// The table is reference-counted with an owner tag; owner tag -1 marks a
// table relocated from a memory image, which lives and dies with its image
// and is never released by rm_d_strings.
//
// Failures: when the buffer or the offsets cannot grow, the allocator has
// already reported to the memory hook; the writing operations then report
// "Can't allocate more memory." to the memory hook as well and give back
// their failure value, leaving the table as it was.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/tables.h"

struct plmr;        // plmr.h
struct vio_handle;  // vio_handle.h

// The record. Field order is fixed: it is also the 48-byte image record
// (0 reference count, 4 owner tag, 8 count, 12 used, 16 highest index,
// 24 offsets, 32 buffer, 40 scratch).
struct d_strings {
  int32_t ref_count;
  int32_t owner;
  uint32_t count;     // strings 0 .. count - 1
  uint32_t used;      // next free byte; 1 in an empty table
  int32_t highest;    // highest index set; 0 in an empty table
  dl_tab *offsets;    // offset of string i; 0 for empty and unset strings
  d_string *buffer;   // the characters (buffer and capacity; its length is unused)
  d_string *scratch;  // work string (capacity 101)
};

// Reported (level 0) by the readers for a short or damaged table.
constexpr const char *KX_BAD_D_STRINGS = "Bad d_strings in file.";
// Reported to the memory hook when a writing operation cannot grow the table.
constexpr const char *KX_D_STRINGS_NO_MEMORY = "Can't allocate more memory.";

// ---------------------------------------------------------------------------
// Construction and release

// Heap table: offsets init_dl_tab(n), buffer init_d_string(n), scratch
// init_d_string(100). Null when the memory could not be had.
d_strings *init_d_strings(uint32_t n);
// The same with separate initial sizes for the offsets and the buffer.
d_strings *init2_d_strings(uint32_t nb_offsets, uint32_t buffer_size);
// Record, offsets, buffer (capacity n) and scratch in the region; freed with
// the region.
d_strings *plmr_init_d_strings(uint32_t n, plmr *region);
// Nothing unless owner equals the owner tag (and never for an image table);
// then frees the table at a reference count below 2, else decrements it.
// Heap tables only.
void rm_d_strings(d_strings *t, int32_t owner);
// Count 0, used 1, highest index 0, buffer cleared, every offset 0.
void clear_d_strings(d_strings *t);
// Heap copy with its own scratch (buffer of capacity used + 2); reference
// count and owner tag 0. Null when it could not be made.
d_strings *clone_d_strings(const d_strings *t);

// ---------------------------------------------------------------------------
// Access

// Address of string i inside the buffer (the empty string for an index never
// set or beyond the offsets), valid until the buffer next grows or is
// compacted. A non-null copy also receives the string, or is emptied when i
// is above the highest index.
//
// Inline for the plain read (no copy) of a table that is there: the
// lattice builders and matchers read strings by index in their innermost
// loops. Everything else, with every check, is the out-of-line routine.
namespace d_strings_detail {
char *get_at_d_strings(d_string *copy, const d_strings *t, uint32_t i);
}
inline char *get_at_d_strings(d_string *copy, const d_strings *t, uint32_t i) {
  if (copy == nullptr && t != nullptr) {
    const dl_tab *offsets = t->offsets;
    const uint32_t off =
        offsets != nullptr && i < offsets->size ? static_cast<uint32_t>(offsets->cells[i]) : 0;
    return t->buffer->buffer + (off < t->buffer->capacity ? off : 0);
  }
  return d_strings_detail::get_at_d_strings(copy, t, i);
}
uint32_t get_nb_strings_d_strings(const d_strings *t);
// New heap array of count heap copies of strings 0 .. count - 1 (free each
// copy and the array with kx_free); null for an empty table or when the
// memory could not be had.
char **get_buffs_d_strings(const d_strings *t);
// Prints each string 0 .. count - 1 followed by a newline on stdout.
void display_d_strings(const d_strings *t);
// Swaps the offsets of i and j when both are at most the highest index.
void exchange_d_strings(d_strings *t, uint32_t i, uint32_t j);

// ---------------------------------------------------------------------------
// Writing

// Appends text as string number count (an empty text takes no bytes and
// gets offset 0). The new count, or 0 when the table could not grow.
uint32_t d_strings_add_str(d_strings *t, const char *text);
// Sets string i: an empty text sets offset 0; a text no longer than the
// current string overwrites it in place; a longer one is appended (buffer
// grown to 2 × (used + L + 10) when its capacity is below used + L + 10).
// 1, or 0 when the table could not grow (nothing changed).
//
// Inline for the common case of a builder's table refilled in order: a
// non-empty text from outside the table, for an index that holds no string
// yet, with room in the offsets and the buffer. It is appended there as the
// out-of-line routine would; every other case, with every check, is that
// routine's.
namespace d_strings_detail {
int set_at_d_strings(d_strings *t, uint32_t i, const char *text);
}
inline int set_at_d_strings(d_strings *t, uint32_t i, const char *text) {
  if (t != nullptr && text != nullptr && text[0] != 0 && i <= INT32_MAX) {
    dl_tab *offsets = t->offsets;
    d_string *b = t->buffer;
    const bool unset = static_cast<int64_t>(i) > static_cast<int64_t>(t->highest) ||
                       (offsets != nullptr && i < offsets->size && offsets->cells[i] == 0);
    const bool outside = text < b->buffer || text >= b->buffer + b->capacity;
    const uint64_t used = t->used;
    // Room for a short text by the out-of-line routine's rule (used + its
    // length + 10, within 32 bits): copied byte by byte into the free
    // bytes at `used`, which count only once the text is whole there.
    constexpr uint64_t SHORT = 54;
    if (unset && outside && offsets != nullptr && i < offsets->size &&
        b->capacity >= used + SHORT + 10 && used + SHORT + 10 <= UINT32_MAX) {
      char *to = b->buffer + used;
      uint64_t len = 0;
      while (len < SHORT && text[len] != 0) {
        to[len] = text[len];
        ++len;
      }
      if (text[len] == 0) {
        to[len] = 0;
        offsets->cells[i] = static_cast<int32_t>(used);
        if (static_cast<int64_t>(i) > static_cast<int64_t>(t->highest))
          t->highest = static_cast<int32_t>(i);
        t->used = static_cast<uint32_t>(used + len + 1);
        if (t->count < i + 1) t->count = i + 1;
        return 1;
      }
    }
  }
  return d_strings_detail::set_at_d_strings(t, i, text);
}
// As set_at_d_strings, without the empty-text shortcut; a buffer that is too
// small is first compacted and grown only if that did not free enough room.
int compact_set_at_d_strings(d_strings *t, uint32_t i, const char *text);
// Fixed-width record i of w bytes at i × w (no terminator). 1, or 0 when the
// buffer could not grow or (i + 1) × w does not fit in 32 bits.
int set_at_d_strings_fixed(d_strings *t, uint32_t i, const void *bytes, uint32_t w);
// Appends every string of source; the new used, or 0 when t could not grow.
uint32_t strcat_d_strings(d_strings *t, const d_strings *source);
// Stores the non-empty fields of text between separator bytes as strings 0,
// 1, 2, ... (not cleared first). The number stored, or -1 when the table
// could not grow (the fields stored until then stay).
int32_t split_string_d_strings(d_strings *t, const char *text, char separator);
// As split_string_d_strings; the escape byte makes the next byte part of the
// field and is itself dropped. A separator equal to the escape is refused:
// "sep can't be the same as escape char" (level 0), -1, nothing stored. A
// text ending with the escape byte reports "no char to escape" (level 1) and
// ends the last field there.
int32_t split_escaped_string_d_strings(d_strings *t, const char *text, char separator,
                                       char escape);

// ---------------------------------------------------------------------------
// Removing

// Removes string i (nothing when i is above the highest index or not below
// the count): the bytes of the last string of the buffer are reclaimed, any
// other keeps its bytes as garbage (its first byte set to 0); the offsets
// after i move down by one, the count drops by 1 and the highest index by 1
// unless it is 0.
void remove_string_d_strings(d_strings *t, uint32_t i);
// The same removal, then compaction.
void compact_remove_string_d_strings(d_strings *t, uint32_t i);

// ---------------------------------------------------------------------------
// Binary form (little-endian int32, no header): count, highest index, used,
// count offsets, 0, then the first used bytes of the buffer.

// Offsets as one block; 1, or 0 on a null argument or a write error.
int write_d_strings(FILE *stream, const d_strings *t);
// The same bytes, offsets one int32 at a time (note the argument order).
int fwrite_d_strings(const d_strings *t, FILE *stream);
// Fills t (or a new heap table when t is null): offsets grown to count + 10,
// buffer to used + 10. A negative count, a used below 1, a highest index
// outside 0 .. count, an offset not below used, sizes beyond the stream's
// bytes or a short stream give KX_BAD_D_STRINGS (level 0) and null; a given
// table is then left empty (cleared).
d_strings *read_d_strings(d_strings *t, FILE *stream);
d_strings *fread_d_strings(FILE *stream);
// The same form over a vio_handle; the writer answers 1 when every byte was
// accepted.
int vio_write_d_strings(const d_strings *t, vio_handle *handle);
d_strings *vio_read_d_strings(vio_handle *handle, d_strings *t);

// ---------------------------------------------------------------------------
// Memory image: the 48-byte record, the offsets' image and the buffer's
// image, each at the next multiple of 8. The scratch slot is stored as it
// stands and means nothing in the image.

uint64_t mem_d_strings(const d_strings *t);
// Bytes used (mem_d_strings).
uint64_t serialize_d_strings(void *destination, const d_strings *t);
// Writes the image at the stream position with file offsets in the pointer
// slots; the stream must be a file open for reading and writing. Bytes
// written, 0 on failure.
uint64_t serialize_to_file_d_strings(FILE *stream, const d_strings *t);
// Relocated read-only copy (owner tag -1, scratch null); characters and cells
// stay in the image. Null when a moved pointer leaves the relocation window
// in force or the record is inconsistent. The copy made without a region is
// one heap block: release it with kx_free.
d_strings *offset_pointers_d_strings(const d_strings *image, uint64_t delta, int sign);
d_strings *offset_pointers_d_strings_with_plmr(const d_strings *image, uint64_t delta, int sign,
                                               plmr *region);
