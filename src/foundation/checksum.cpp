#include "foundation/checksum.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"

int32_t kx_do_checksum = 1;

void set_checksum(int32_t flag) { kx_do_checksum = flag; }

namespace {

constexpr uint32_t kStep = 347;
constexpr uint32_t kModulus = 100000000;

void report_path(const char *format, const char *path) {
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string(format, path ? path : "(null)"));
}

}  // namespace

uint32_t continue_checksum_buff(uint32_t sum, const void *bytes, uint64_t count) {
  const unsigned char *p = static_cast<const unsigned char *>(bytes);
  // sum < 10^8 and b × 347 + 347 < 89000, so nothing reaches 2^32.
  for (uint64_t i = 0; i < count; ++i) sum = (sum + p[i] * kStep + kStep) % kModulus;
  return sum;
}

uint32_t compute_checksum_buff(const void *bytes, uint32_t count) {
  if (bytes == nullptr || count == 0) return 0;
  return continue_checksum_buff(0, bytes, count);
}

int kx_make_checksum(const char *path) {
  if (PUP_FAILED(path != NULL)) return 0;
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    report_path("Unable to open %s.", path);
    return 0;
  }
  struct stat st;
  if (fstat(fileno(in), &st) != 0 || st.st_size < 0) {
    p_fclose(in);
    report_path("Unable to open %s.", path);
    return 0;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  unsigned char *content = static_cast<unsigned char *>(kx_alloc(size + 1));
  if (content == nullptr) {
    p_fclose(in);
    return 0;
  }
  size_t got = size ? fread(content, 1, size, in) : 0;
  p_fclose(in);
  if (got != size) {
    // A short read would make the rewrite lose the tail of the file.
    kx_free(content);
    report_path("Unable to open %s.", path);
    return 0;
  }
  uint32_t sum = continue_checksum_buff(0, content, size);
  FILE *out = fopen(path, "wb");
  if (out == nullptr) {
    kx_free(content);
    report_path("Unable to write %s.", path);
    return 0;
  }
  kx_write_int32_t(out, KX_CHECKSUM_MAGIC);
  kx_write_int32_t(out, static_cast<int32_t>(sum));
  size_t put = size ? fwrite(content, 1, size, out) : 0;
  int failed = ferror(out);
  kx_free(content);
  if (p_fclose(out) != 0 || failed || put != size) {
    report_path("Unable to write %s.", path);
    return 0;
  }
  return 1;
}

int32_t kx_checksum_filename(const char *path) {
  if (PUP_FAILED(path != NULL)) return KX_CHECKSUM_NO_HEADER;
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    report_path("Unable to open %s.", path);
    return KX_CHECKSUM_NO_HEADER;
  }
  unsigned char header[8];
  size_t got = fread(header, 1, sizeof header, in);
  if (got < 4 || read_int32_t_from_buffer(header) != KX_CHECKSUM_MAGIC) {
    p_fclose(in);
    return KX_CHECKSUM_NO_HEADER;
  }
  if (got < 8) {
    // The magic without a whole sum field: damaged, not unguarded.
    p_fclose(in);
    return KX_CHECKSUM_BAD;
  }
  uint32_t stored = static_cast<uint32_t>(read_int32_t_from_buffer(header + 4));
  uint32_t sum = 0;
  unsigned char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, in)) > 0) sum = continue_checksum_buff(sum, chunk, n);
  int failed = ferror(in);
  p_fclose(in);
  if (failed) return KX_CHECKSUM_BAD;
  return sum == stored ? KX_CHECKSUM_OK : KX_CHECKSUM_BAD;
}
