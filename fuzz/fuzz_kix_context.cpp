// Outside bytes as the context stream of a small index: the first byte
// gives the number of contexts (up to 16), then one 2-byte offset per
// context, then the stream itself. Every hit of the index is decoded,
// turned into text and trace, and walked; nothing may leave the stream.
#include <cstdint>
#include <vector>

#include "foundation/d_string.h"
#include "kix/kix.h"
#include "kix/kix_context.h"
#include "kix/kix_docs.h"
#include "quiet_reports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_reports::quiet();
  if (size < 1) return 0;
  const uint32_t n = data[0] % 17;
  if (size < 1 + 2ull * n) return 0;
  std::vector<uint64_t> offsets(n == 0 ? 1 : n);
  std::vector<int64_t> first(n == 0 ? 1 : n);
  for (uint32_t i = 0; i < n; ++i) {
    offsets[i] = data[1 + 2 * i] | (data[2 + 2 * i] << 8);
    first[i] = i;
  }
  std::vector<unsigned char> stream(data + 1 + 2 * n, data + size);
  kix_docs docs{};
  docs.nb_docs = n;
  kix x{};
  x.kind = KIX_LOCAL;
  x.context_level = 4;
  x.docs = &docs;
  x.first_context = first.data();
  x.context_offsets = offsets.data();
  x.nb_contexts = n;
  x.ctx = stream.empty() ? nullptr : stream.data();
  x.size_ctx = stream.size();
  kix_context *c = init_kix_context();
  d_string *out = init_d_string(16);
  for (uint32_t d = 0; d < n + 1; ++d) {
    kix_hit hit{0, static_cast<int32_t>(d), 0, 0, 0};
    if (extract_context_kix_context(c, &hit, &x, nullptr) == 1) {
      to_string_kix_context(out, c, nullptr, nullptr);
      to_trace_string_kix_context(out, c, nullptr, nullptr);
      kix_context_token cursor{};
      for (kix_context_token *t = get_first_token_with_pos_kix_context(&cursor, c); t != nullptr;
           t = get_next_token_with_pos_kix_context(t, c)) {
      }
    }
  }
  // The whole stream as one entry.
  if (decode_entry_kix_context(c, stream.data(), stream.size()) == 1) to_trace_string_kix_context(out, c, nullptr, nullptr);
  free_d_string(out);
  rm_kix_context(c, 0);
  return 0;
}
