// Optional checksum header of prebuilt data files.
//
// A guarded file starts with int32 1212121212 and an int32 sum over every
// byte after these 8; the rest is the file's former content. The sum is an
// integrity test only (no key): s = (s + b × 347 + 347) mod 100000000 per
// byte b, starting at 0. A file without the header is accepted as it is.
#pragma once

#include <cstdint>

constexpr int32_t KX_CHECKSUM_MAGIC = 1212121212;

// Results of kx_checksum_filename.
enum : int32_t {
  KX_CHECKSUM_BAD = 0,        // header present, sum differs
  KX_CHECKSUM_NO_HEADER = 1,  // no header (or the file cannot be opened)
  KX_CHECKSUM_OK = 2,         // header present, sum matches
};

// Process-wide switch read by the loaders that honour the header; 1 (on)
// unless set_checksum changes it.
extern int32_t kx_do_checksum;
void set_checksum(int32_t flag);

// The sum of count bytes; 0 for none.
uint32_t compute_checksum_buff(const void *bytes, uint32_t count);
// Continues a sum over further bytes (compute_checksum_buff starts at 0).
uint32_t continue_checksum_buff(uint32_t sum, const void *bytes, uint64_t count);

// Prefixes the file with the header over its current content; it does not
// look for an existing header. "Unable to open %s." / "Unable to write %s."
// (level 0) on failure. 1 when the file was rewritten, else 0.
int kx_make_checksum(const char *path);

// 2, 1 or 0 as above; "Unable to open %s." (level 0) and 1 when the file
// cannot be opened.
int32_t kx_checksum_filename(const char *path);
