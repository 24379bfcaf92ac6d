// Outside bytes as concordance text: the first byte's low bits give the
// number of entries (up to 8), then one byte per entry offset step, then
// the packed text. The coder is the one a build makes from a fixed first
// text; every entry decodes without leaving its bytes, and a text encoded
// with the coder decodes back to itself.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "kix/kix_concordance.h"
#include "quiet_reports.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_reports::quiet();
  if (size < 1) return 0;
  static hf_ascii *coder = make_coder_kix_concordance("the quick brown fox jumps over the lazy dog");
  const uint32_t n = data[0] % 9;
  if (size < 1 + n) return 0;
  std::vector<unsigned char> text(data + 1 + n, data + size);
  std::vector<uint64_t> offsets(n == 0 ? 1 : n);
  uint64_t at = 0;
  for (uint32_t i = 0; i < n; ++i) {
    offsets[i] = at;
    at += data[1 + i];
  }
  kix_concordance c{};
  c.offsets = offsets.data();
  c.nb_entries = n;
  c.total_length = text.size();
  c.mapped = text.empty() ? nullptr : text.data();
  c.mapped_length = text.size();
  c.coder = coder;
  d_string *out = init_d_string(16);
  for (uint32_t i = 0; i <= n; ++i) get_entry_kix_concordance(out, &c, i, nullptr);
  // The input's bytes up to its first 0 as a text: it comes back.
  std::string plain;
  if (!text.empty())
    plain.assign(reinterpret_cast<const char *>(text.data()),
                 strnlen(reinterpret_cast<const char *>(text.data()), text.size()));
  bit_vector *bits = init_bit_vector(static_cast<uint32_t>(plain.size() * 32 + 64));
  const uint64_t bytes = hf_ascii_encode_concordance_kix(bits, plain.c_str(), coder);
  hf_ascii_decode_concordance_kix(out, bits->bytes, bytes, coder);
  check(std::string(out->buffer, out->length) == plain);
  free_bit_vector(bits);
  free_d_string(out);
  return 0;
}
